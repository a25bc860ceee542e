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

# The art toolkit: the app's look drawn with Cairo.
add_library(tarvola_art
  ${CMAKE_CURRENT_LIST_DIR}/art/art.cc
  ${CMAKE_CURRENT_LIST_DIR}/art/cards.cc
  ${CMAKE_CURRENT_LIST_DIR}/art/pictures.cc
)
target_link_libraries(tarvola_art PUBLIC tarvola_display PkgConfig::TARVOLA_CAIRO)

# The SDL2 back-end and the mixer audio.
pkg_check_modules(TARVOLA_SDL REQUIRED IMPORTED_TARGET sdl2 SDL2_ttf SDL2_image SDL2_mixer fontconfig)
add_library(tarvola_display_sdl
  ${CMAKE_CURRENT_LIST_DIR}/sdl/sdl_fonts.cc
  ${CMAKE_CURRENT_LIST_DIR}/sdl/sdl_backend.cc
  ${CMAKE_CURRENT_LIST_DIR}/sdl/sdl_audio.cc
)
target_link_libraries(tarvola_display_sdl PUBLIC tarvola_display tarvola_audio PRIVATE PkgConfig::TARVOLA_SDL)

# For test programs under AddressSanitizer: library-owned allocations that are not leaks.
add_library(tarvola_sdl_leak_suppressions OBJECT ${CMAKE_CURRENT_LIST_DIR}/sdl/sdl_leak_suppressions.cc)

tarvola_test(display_sdl_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sdl/sdl_backend_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/art/art_test.cc
  LIBS tarvola_display_sdl tarvola_art tarvola_sdl_leak_suppressions PkgConfig::TARVOLA_SDL)
