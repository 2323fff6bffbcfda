cmake_minimum_required(VERSION 3.25)
# Unpacks the Windows zip into a clean folder (cmake -P, -DZIP= -DOUT=).
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${OUT})
if(NOT EXISTS ${OUT}/kestravon/kestravon.exe)
  message(FATAL_ERROR "${ZIP} holds no kestravon/kestravon.exe")
endif()
