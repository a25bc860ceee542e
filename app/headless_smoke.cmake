# Runs `tarvola --headless 1500 --data DATA` (DATA emptied first) and fails unless it exits 0 and
# prints "schermata 1" (the login screen: start-up and anonymous sign-in completed).
# cmake -DTARVOLA=<program> -DDATA=<folder> -P headless_smoke.cmake
file(REMOVE_RECURSE "${DATA}")
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND "${TARVOLA}" --headless 1500 --data "${DATA}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tarvola --headless exited with ${rc}\n${out}\n${err}")
endif()
if(NOT out MATCHES "(^|\n)schermata 1\n")
  message(FATAL_ERROR "tarvola --headless did not reach the login screen:\n${out}\n${err}")
endif()
message(STATUS "${out}")
