# Running tarvola-db as a child process (the embedded service, the tests, the load tool), and its
# CPU and memory read from /proc.
add_library(tarvola_service_process ${CMAKE_CURRENT_LIST_DIR}/service_process.cc ${CMAKE_CURRENT_LIST_DIR}/process_usage.cc)

tarvola_test(service_process_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/service_process_test.cc
  LIBS tarvola_service_process)

# The exclusive lock of a folder (the service's data directory, the game's data folder).
add_library(tarvola_folder_lock ${CMAKE_CURRENT_LIST_DIR}/folder_lock.cc)

tarvola_test(folder_lock_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/folder_lock_test.cc
  LIBS tarvola_folder_lock)
