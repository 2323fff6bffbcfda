# Browser build (configure through emcmake): WebAssembly from Debian's
# Emscripten, with no port that would be downloaded. The same sources' tests
# run here under node, as the Windows ones run under Wine.
if(NOT CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "The browser build is configured through Emscripten: emcmake cmake ...")
endif()

# The game and its parsers catch std::bad_alloc; Emscripten leaves exceptions
# out unless asked. Memory grows on demand: the tables alone take megabytes.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

# Programs of this build run on the build machine (tests through CTest, the
# replay tool) through this launcher.
find_program(KESTRAVON_NODE NAMES node nodejs REQUIRED)
set(KESTRAVON_NODE_RUN ${CMAKE_BINARY_DIR}/node-run)
configure_file(${PROJECT_SOURCE_DIR}/cmake/node-run.in ${KESTRAVON_NODE_RUN} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRAVON_NODE_RUN})
