cmake_minimum_required(VERSION 3.25)
# Plays two whole runs with a cross-built replay tool and with the native one
# and compares the traces and the files each run leaves (save, score board,
# screenshot), byte for byte: the same course, motion, collisions, scores and
# trigonometry on both, thousands of frames long.
#   cmake -DRUN= (the launcher: node, Wine) -DREPLAY= -DNATIVE= -DWORK= -P this
# The key scripts are made here:
#   hover: Space in short even taps with Enter held: the player hugs the top
#          line, clears the first stage, loses lives to blocks later, goes on
#          after every result and finishes; the view changes, a screenshot;
#   retry: uneven taps, Shift every 60 frames and Enter now and then: many
#          failed attempts retried, coins taken, stages left for the next one.
file(REMOVE_RECURSE ${WORK})

set(hover "1 100000 ENTER\n2000 2000 V\n4000 4000 V\n6000 6000 V\n3000 3001 F1\n")
foreach(start RANGE 100 59999 8)
  math(EXPR last "${start} + 3")
  string(APPEND hover "${start} ${last} SPACE\n")
endforeach()

set(retry "")
set(start 100)
set(i 0)
while(start LESS 60000)
  math(EXPR hold "2 + (${i} * 3) % 4")
  math(EXPR last "${start} + ${hold} - 1")
  string(APPEND retry "${start} ${last} SPACE\n")
  math(EXPR start "${start} + ${hold} + 3 + (${i} * 7) % 3")
  math(EXPR i "${i} + 1")
endwhile()
foreach(at RANGE 1 59999 60)
  string(APPEND retry "${at} ${at} LSHIFT\n")
endforeach()
foreach(at RANGE 30 59999 240)
  string(APPEND retry "${at} ${at} ENTER\n")
endforeach()

set(differences "")
foreach(run hover retry)
  foreach(side native cross)
    file(MAKE_DIRECTORY ${WORK}/${run}/${side}/w)
    file(WRITE ${WORK}/${run}/${side}/script.txt "${${run}}")
    if(side STREQUAL "native")
      set(command ${NATIVE})
    else()
      set(command ${RUN} ${REPLAY})
    endif()
    execute_process(
      COMMAND ${command} script.txt --seed 3 --date 2015-08-09T10:11:12 --dir w
      WORKING_DIRECTORY ${WORK}/${run}/${side}
      OUTPUT_FILE ${WORK}/${run}/${side}/trace.jsonl
      ERROR_VARIABLE errors
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "the ${side} replay tool failed on the ${run} run (${result}): ${errors}")
    endif()
  endforeach()
  file(STRINGS ${WORK}/${run}/native/trace.jsonl last REGEX "^{\"end\":")
  if(NOT last MATCHES "\"finished\"")
    message(FATAL_ERROR "the ${run} run did not play to the finish: ${last}")
  endif()
  foreach(file trace.jsonl w/SD.kestravon w/KESTRAVONSCOREBOAD.txt)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${run}/native/${file}
                            ${WORK}/${run}/cross/${file}
                    RESULT_VARIABLE differs)
    if(differs)
      list(APPEND differences "${run}/{native,cross}/${file}")
    endif()
  endforeach()
endforeach()
set(shot w/KestravonSystemImage1.bmp)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/hover/native/${shot} ${WORK}/hover/cross/${shot}
                RESULT_VARIABLE differs)
if(differs)
  list(APPEND differences "hover/{native,cross}/${shot}")
endif()
if(differences)
  message(FATAL_ERROR "differ in ${WORK}: ${differences}")
endif()
message(STATUS "both runs the same on both sides")
file(REMOVE_RECURSE ${WORK})
