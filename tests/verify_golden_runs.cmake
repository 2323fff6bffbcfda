cmake_minimum_required(VERSION 3.25)
# Verifies each golden run (tests/runs/golden/*.krun) with a replay tool, of
# this build or a cross build under its launcher, and compares the verdict
# with the one kept beside the run, byte for byte: every build simulates a run
# to the same numbers. cmake -P, with -DRUN= (Wine, node, or empty) -DREPLAY= -DGOLDEN=.
file(GLOB runs RELATIVE ${GOLDEN} ${GOLDEN}/*.krun)
if(NOT runs)
  message(FATAL_ERROR "no golden runs in ${GOLDEN}")
endif()
foreach(run ${runs})
  string(REGEX REPLACE "\\.krun$" ".verdict.json" kept ${run})
  execute_process(COMMAND ${RUN} ${REPLAY} --verify ${run}
                  WORKING_DIRECTORY ${GOLDEN}
                  OUTPUT_VARIABLE verdict ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${run} does not verify (${result}): ${errors}")
  endif()
  file(READ ${GOLDEN}/${kept} expected)
  if(NOT verdict STREQUAL expected)
    message(FATAL_ERROR "${run}: the verdict\n${verdict}differs from ${kept}:\n${expected}")
  endif()
endforeach()
