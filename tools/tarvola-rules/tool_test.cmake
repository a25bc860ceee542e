# Runs the tool on INPUT and checks one expected fragment per output line.
execute_process(COMMAND ${TOOL} INPUT_FILE ${INPUT} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "tarvola-rules exited with ${rc}")
endif()
string(REPLACE "\n" ";" lines "${out}")
list(FILTER lines EXCLUDE REGEX "^$")
set(expected
  [["playable":["9c"],"requirement":"6c"]]
  [[{"error":"malformed JSON"}]]
  [["card":"9s","trumpedBy":"b","winner":"b"]]
  [[{"error":"unknown op \"nosuchop\""}]]
  [[{"cards":["8s","0s","6d","3d","1d","9c","7c","5b","2b"]}]]
  [["message":"Nel mazzo mancano tutti i due e il tre di mazze"]]
  [["comment":"a non ha fatto il minimo di 18 punti"]]
  [["settlement":{"a":4,"b":4,"c":-16,"d":4,"e":4}]]
  [[{"error":"field \"hand\" must be an array of strings"}]]
  [[{"error":"field \"Abb\": \"z\" is not one of the players"}]]
  [[{"error":"the key \"a\" appears twice in one object"}]]
  [["settlement":{"a":4,"b":-1,"c":-1,"d":-1,"e":-1},"sideA":17,"sideB":5,"sum":0]])
list(LENGTH lines n)
list(LENGTH expected m)
if(NOT n EQUAL m)
  message(FATAL_ERROR "expected ${m} output lines, got ${n}:\n${out}")
endif()
math(EXPR last "${m} - 1")
foreach(i RANGE ${last})
  list(GET lines ${i} line)
  list(GET expected ${i} want)
  string(FIND "${line}" "${want}" pos)
  if(pos EQUAL -1)
    message(FATAL_ERROR "line ${i}: expected to contain\n  ${want}\ngot\n  ${line}")
  endif()
endforeach()
message(STATUS "all ${m} lines as expected")
