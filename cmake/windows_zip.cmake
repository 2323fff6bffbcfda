cmake_minimum_required(VERSION 3.25)
# Packs the Windows zip (cmake -P): kestravon/ holding kestravon.exe, DATA/,
# SD.kestravon (the first save) and README.txt. Entries are sorted, and dated
# SOURCE_DATE_EPOCH when that is set, so the same files make the same zip.
foreach(var EXE DATA_DIR FIRST_SAVE README STAGE ZIP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "windows_zip.cmake needs -D${var}=...")
  endif()
endforeach()

set(folder ${STAGE}/kestravon)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${folder}/DATA)
file(COPY_FILE ${EXE} ${folder}/kestravon.exe)
file(COPY_FILE ${FIRST_SAVE} ${folder}/SD.kestravon)
file(COPY_FILE ${README} ${folder}/README.txt)
# DATA as the generator wrote it, without the build's stamp file.
file(GLOB data_files RELATIVE ${DATA_DIR} ${DATA_DIR}/*)
list(FILTER data_files EXCLUDE REGEX "^\\.")
list(SORT data_files)
if(NOT data_files)
  message(FATAL_ERROR "no DATA files in ${DATA_DIR}")
endif()
set(entries kestravon/kestravon.exe kestravon/README.txt kestravon/SD.kestravon)
foreach(name ${data_files})
  file(COPY_FILE ${DATA_DIR}/${name} ${folder}/DATA/${name})
  list(APPEND entries kestravon/DATA/${name})
endforeach()

set(mtime)
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  string(TIMESTAMP mtime "%Y-%m-%d %H:%M:%S" UTC)  # honours SOURCE_DATE_EPOCH
  set(mtime "--mtime=${mtime} UTC")
endif()
file(REMOVE ${ZIP}.part)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP}.part --format=zip ${mtime} -- ${entries}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${ZIP}.part)
  message(FATAL_ERROR "packing ${ZIP} failed")
endif()
file(RENAME ${ZIP}.part ${ZIP})
