# Windows target (cross-built with cmake/mingw-w64-x86_64.cmake): the Windows
# API only. What runs on the build machine meanwhile (the asset generator, the
# reference images) comes from a native build of this same source tree, made
# here as a sub-build.
if(NOT CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "The Windows build is cross-built here: configure with "
                      "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake")
endif()

# Unicode Windows API; only what windows.h must have. The C library's printf
# family from mingw-w64 itself (C99, linked in) rather than msvcrt.dll's, so
# formatted numbers come out as they do on Linux.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX __USE_MINGW_ANSI_STDIO=1)

include(${CMAKE_CURRENT_LIST_DIR}/host_tools_subbuild.cmake)

# Windows programs run under Wine on the build machine: tests through CTest,
# the end-to-end tests and the benchmark through this launcher.
set(KESTRAVON_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.in ${KESTRAVON_WINE_RUN} @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KESTRAVON_WINE_RUN})
# What the launcher starts in a shared prefix to keep its desktop open.
add_executable(wine_desktop_holder WIN32 ${PROJECT_SOURCE_DIR}/tools/wine/desktop_holder.cpp)
target_link_libraries(wine_desktop_holder PRIVATE shell32)
target_link_options(wine_desktop_holder PRIVATE -municode)
set_target_properties(wine_desktop_holder PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/wine-tools)
