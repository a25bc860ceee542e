# The realtime JSON tree engine, shared by the in-memory database and the network service.
# Depends only on the standard library, nlohmann/json and the header-only intrusive_ptr of Boost.
add_library(tarvola_db
  ${CMAKE_CURRENT_LIST_DIR}/path.cc
  ${CMAKE_CURRENT_LIST_DIR}/child_map.cc
  ${CMAKE_CURRENT_LIST_DIR}/node.cc
  ${CMAKE_CURRENT_LIST_DIR}/snapshot.cc
  ${CMAKE_CURRENT_LIST_DIR}/update.cc
  ${CMAKE_CURRENT_LIST_DIR}/condition.cc
  ${CMAKE_CURRENT_LIST_DIR}/subscription_index.cc
  ${CMAKE_CURRENT_LIST_DIR}/child_query.cc
  ${CMAKE_CURRENT_LIST_DIR}/child_index.cc
  ${CMAKE_CURRENT_LIST_DIR}/delta.cc
)
target_link_libraries(tarvola_db PUBLIC nlohmann_json::nlohmann_json)

tarvola_test(db_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/path_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/child_map_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/node_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/snapshot_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/update_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/subscription_index_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/child_query_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/child_index_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/delta_test.cc
  LIBS tarvola_db)
