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

include(ExternalProject)
set(HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host)
set(KESTRAVON_HOST_ASSETGEN ${HOST_TOOLS_DIR}/tools/assetgen)
set(KESTRAVON_HOST_IMAGE_REFERENCE ${HOST_TOOLS_DIR}/tools/image_reference)
ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${HOST_TOOLS_DIR}
  # The native compiler, not Emscripten's.
  CMAKE_COMMAND env -u CC -u CXX -u EMSDK ${CMAKE_COMMAND}
  CMAKE_ARGS -DKESTRAVON_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${KESTRAVON_HOST_ASSETGEN} ${KESTRAVON_HOST_IMAGE_REFERENCE}
  USES_TERMINAL_BUILD ON)

# stb_image (Debian's libstb-dev) decodes PNG and JPEG in the browser.
find_path(STB_INCLUDE_DIR stb_image.h PATHS /usr/include/stb NO_CMAKE_FIND_ROOT_PATH REQUIRED)
