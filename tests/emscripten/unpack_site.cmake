cmake_minimum_required(VERSION 3.25)
# Unpacks the site's zip as a web host would get it: cmake -DZIP= -DOUT= -P this.
# The tests serve what the zip holds, so a file missing from it shows.
if(NOT EXISTS ${ZIP})
  message(FATAL_ERROR "no ${ZIP}: build the web_site target")
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${OUT})
foreach(name index.html records.js manifest.webmanifest sw.js kestravon.js kestravon.wasm kestravon.data.gz
             sounds.json)
  if(NOT EXISTS ${OUT}/${name})
    message(FATAL_ERROR "the zip has no ${name}")
  endif()
endforeach()
