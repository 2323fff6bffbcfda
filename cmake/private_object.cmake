# Makes OUT from IN, a relocatable object, so that only the symbol KEEP stays
# global: every other symbol it defines is renamed and made local. Renaming
# matters as much as hiding: the copy's inline functions sit in link-once
# groups named after their symbols, and a group sharing its name with the
# program's own would be dropped by the linker in favour of the program's.
# In PE/COFF a group is named by the symbol after its section's own symbol:
# that one is renamed, while section symbols keep their sections' names.
# cmake -DNM=... -DOBJDUMP=... -DOBJCOPY=... -DIN=... -DOUT=... -DKEEP=... -P private_object.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -h ${IN} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump failed on ${IN}")
endif()
string(REGEX MATCHALL "\n +[0-9]+ [^ \n]+" found "${headers}")
set(sections "")
foreach(entry IN LISTS found)
  string(REGEX REPLACE "^\n +[0-9]+ " "" section "${entry}")
  list(APPEND sections "${section}")
endforeach()
execute_process(COMMAND ${NM} --defined-only --format=posix ${IN}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${IN}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(map "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([^ ]+) [A-Za-z] " found "${line}")
  if(NOT found)
    continue()
  endif()
  set(name "${CMAKE_MATCH_1}")
  # Local symbols too: a group's name may be a local symbol of its own.
  # The assembler's own labels are local, and many objects have the same ones.
  if(name STREQUAL KEEP OR name MATCHES "^\\.L" OR name IN_LIST seen OR name IN_LIST sections)
    continue()
  endif()
  list(APPEND seen "${name}")
  string(APPEND map "${name} ghost.${name}\n")
endforeach()
file(WRITE ${OUT}.symbols "${map}")
execute_process(COMMAND ${OBJCOPY} --redefine-syms=${OUT}.symbols --keep-global-symbol=${KEEP} ${IN} ${OUT}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objcopy failed on ${IN}")
endif()
