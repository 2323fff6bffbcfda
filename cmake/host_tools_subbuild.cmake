# What a cross build runs on the build machine (the asset generator, the
# reference images) comes from a native build of this same source tree, made
# here as a sub-build with the native compiler, not the cross one.
include(ExternalProject)
set(HOST_TOOLS_DIR ${CMAKE_BINARY_DIR}/host)
set(KESTRAVON_HOST_ASSETGEN ${HOST_TOOLS_DIR}/tools/assetgen)
set(KESTRAVON_HOST_IMAGE_REFERENCE ${HOST_TOOLS_DIR}/tools/image_reference)
ExternalProject_Add(host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${HOST_TOOLS_DIR}
  CMAKE_COMMAND env -u CC -u CXX -u EMSDK ${CMAKE_COMMAND}
  CMAKE_ARGS -DKESTRAVON_HOST_TOOLS_ONLY=ON -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_C_COMPILER=cc -DCMAKE_CXX_COMPILER=c++
  # The native build decides for itself whether its programs are up to date.
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${KESTRAVON_HOST_ASSETGEN} ${KESTRAVON_HOST_IMAGE_REFERENCE}
  USES_TERMINAL_BUILD ON)
