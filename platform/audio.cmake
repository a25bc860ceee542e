# The sound and haptics interfaces with their silent and recording stand-ins. The app's own
# sounds are made in assets/; the mixer that plays them is platform/sdl/.
add_library(tarvola_audio
  ${CMAKE_CURRENT_LIST_DIR}/audio.cc
  ${CMAKE_CURRENT_LIST_DIR}/haptics.cc
)

tarvola_test(audio_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_test.cc
  LIBS tarvola_audio)
