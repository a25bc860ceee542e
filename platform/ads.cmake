# Adverts: the interface and the local house-ads provider (panels of the app's own art).
add_library(tarvola_ads ${CMAKE_CURRENT_LIST_DIR}/ads_house.cc)
target_link_libraries(tarvola_ads PUBLIC tarvola_display tarvola_art)
