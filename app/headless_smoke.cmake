# Runs `tarvola --headless 3000 --data DATA` (DATA emptied first) and fails unless it exits 0 and
# prints "schermata 1" (the login screen: start-up and anonymous sign-in completed).
# cmake -DTARVOLA=<program> -DDATA=<folder> -P headless_smoke.cmake
file(REMOVE_RECURSE "${DATA}")
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{SDL_AUDIODRIVER} dummy)
execute_process(COMMAND "${TARVOLA}" --headless 3000 --data "${DATA}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tarvola --headless exited with ${rc}\n${out}\n${err}")
endif()
if(NOT out MATCHES "(^|\n)schermata 1\n")
  message(FATAL_ERROR "tarvola --headless did not reach the login screen:\n${out}\n${err}")
endif()
if(NOT err MATCHES "database service on ws://127\\.0\\.0\\.1:[0-9]+")
  message(FATAL_ERROR "tarvola --headless did not start its own database service:\n${err}")
endif()
if(NOT EXISTS "${DATA}/db")
  message(FATAL_ERROR "the embedded service kept no data under ${DATA}/db")
endif()
message(STATUS "${out}")
