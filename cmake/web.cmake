# Browser target (configured with emcmake, Debian's Emscripten): the page's
# own APIs only, nothing downloaded at build time (no Emscripten ports). What
# runs on the build machine meanwhile (the asset generator, the reference
# images) comes from a native build of this same source tree, made here as a
# sub-build, as for the Windows build.
if(NOT CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "The browser build is configured with emcmake (Emscripten)")
endif()

# The decoders and the MQO parser keep their out-of-memory answers.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

include(${CMAKE_CURRENT_LIST_DIR}/host_tools_subbuild.cmake)

# stb_image (Debian's libstb-dev) decodes PNG and JPEG in the browser.
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
