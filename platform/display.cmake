# The display framework: scene graph, stage, text, tweens and scroller (tarvola_display, no SDL),
# the generated art toolkit (tarvola_art, Cairo), sounds and haptics (tarvola_audio), and the SDL2
# back-end with its mixer audio (tarvola_display_sdl).
pkg_check_modules(TARVOLA_CAIRO REQUIRED IMPORTED_TARGET cairo)

add_library(tarvola_display
  ${CMAKE_CURRENT_LIST_DIR}/display_geometry.cc
  ${CMAKE_CURRENT_LIST_DIR}/display_object.cc
  ${CMAKE_CURRENT_LIST_DIR}/display_clip.cc
  ${CMAKE_CURRENT_LIST_DIR}/display_picture.cc
  ${CMAKE_CURRENT_LIST_DIR}/display_utf8.cc
  ${CMAKE_CURRENT_LIST_DIR}/display_text.cc
  ${CMAKE_CURRENT_LIST_DIR}/display_stage.cc
  ${CMAKE_CURRENT_LIST_DIR}/display_backend.cc
  ${CMAKE_CURRENT_LIST_DIR}/tween.cc
  ${CMAKE_CURRENT_LIST_DIR}/scroller.cc
)
# Pictures are drawn by Cairo callbacks, so the headers name cairo_t; the core never draws.
target_link_libraries(tarvola_display PUBLIC tarvola_platform_core PkgConfig::TARVOLA_CAIRO)

add_library(tarvola_audio
  ${CMAKE_CURRENT_LIST_DIR}/audio.cc
  ${CMAKE_CURRENT_LIST_DIR}/audio_synth.cc
  ${CMAKE_CURRENT_LIST_DIR}/haptics.cc
)

tarvola_test(display_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/display_object_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/display_text_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/display_stage_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/tween_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/scroller_test.cc
  LIBS tarvola_display)

tarvola_test(audio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cc
  LIBS tarvola_audio)
