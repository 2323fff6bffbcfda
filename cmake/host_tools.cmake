# The native half of a cross build: the programs that run on the build machine
# while the Windows programs are made. The Windows build configures this tree
# itself (KESTRAVON_HOST_TOOLS_ONLY) and runs what it builds.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
find_package(JPEG REQUIRED)

# The asset generator: DATA, the window icon and the first save; it reads
# models with the game's own parser.
add_subdirectory(src/platform/assets/formats)
add_subdirectory(tools/assetgen ${CMAKE_BINARY_DIR}/subbuild/assetgen)

# Sample images and the Linux decoder's pixels for them, which the Windows
# decoder must reproduce.
add_library(image_samples STATIC tests/support/image_samples.cpp)
target_include_directories(image_samples PUBLIC tests/support)
target_link_libraries(image_samples PUBLIC PkgConfig::PNG JPEG::JPEG)
add_executable(image_reference tests/support/image_reference.cpp src/platform/assets/formats/image_decode.cpp
               src/platform/backends/linux/os/image_decoder.cpp src/platform/assets/formats/file_read.cpp)
target_include_directories(image_reference PRIVATE src)
target_link_libraries(image_reference PRIVATE image_samples)
set_target_properties(image_reference PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
