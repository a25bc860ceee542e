# The sound and haptics interfaces with their silent and recording stand-ins. The app's own
# sounds are made in assets/; the mixer that plays them is platform/sdl/.
add_library(tarvola_audio
  ${CMAKE_CURRENT_LIST_DIR}/audio.cc
  ${CMAKE_CURRENT_LIST_DIR}/haptics.cc
)
# No test of their own: the stand-ins are checked through the UI tests of sounds and vibrations
# (tests/app_ui_test.cc), which fail when they record wrongly.
