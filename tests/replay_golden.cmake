cmake_minimum_required(VERSION 3.25)
# Runs a cross-built replay tool on the golden run of the replay tests
# (tests/game/replay_test.cpp, GoldenTitleAndCountdownTrace: same keys, seed,
# date and frame count) and compares its trace with the golden file, byte for
# byte. cmake -P, with -DRUN= (the launcher: Wine, node) -DREPLAY= -DGOLDEN= -DWORK=.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/w)
file(WRITE ${WORK}/script.txt "1 1 ENTER\n70 71 F1\n80 80 V\n")
execute_process(
  COMMAND ${RUN} ${REPLAY} script.txt --frames 100 --seed 12 --date 2014-03-05T21:07:09 --dir w
  WORKING_DIRECTORY ${WORK}
  OUTPUT_FILE ${WORK}/trace.jsonl
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the replay tool failed (${result}): ${errors}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${GOLDEN} ${WORK}/trace.jsonl
                RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "the trace ${WORK}/trace.jsonl differs from ${GOLDEN}")
endif()
