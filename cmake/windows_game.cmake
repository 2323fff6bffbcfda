# The Windows game: kestravon.exe on the Windows backend, and the zip a player
# unpacks: kestravon/ with the exe, DATA, the first save and a page of keys.
if(NOT TARGET kit_win32)
  message(STATUS "No Windows backend (kit_win32): kestravon.exe and the zip are not built")
  return()
endif()

add_executable(kestravon WIN32 src/app/main.cpp)
target_link_libraries(kestravon PRIVATE game_core kit_win32)
target_compile_definitions(kestravon PRIVATE KESTRAVON_VERSION="${PROJECT_VERSION}"
                           KESTRAVON_SITE_URL="${KESTRAVON_SITE_URL}")
set_target_properties(kestravon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${GAME_DIR})
add_dependencies(kestravon game_assets)

set(WINDOWS_ZIP ${CMAKE_BINARY_DIR}/kestravon-windows.zip)
configure_file(${PROJECT_SOURCE_DIR}/dist/windows/README.txt ${CMAKE_BINARY_DIR}/zip-readme.txt
               NEWLINE_STYLE CRLF)
add_custom_command(
  OUTPUT ${WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:kestravon> -DDATA_DIR=${GAME_DIR}/DATA
          -DFIRST_SAVE=${GAME_DIR}/first-save/SD.kestravon -DREADME=${CMAKE_BINARY_DIR}/zip-readme.txt
          -DSTAGE=${CMAKE_BINARY_DIR}/zip -DZIP=${WINDOWS_ZIP}
          -P ${PROJECT_SOURCE_DIR}/cmake/windows_zip.cmake
  DEPENDS kestravon game_assets ${GAME_DIR}/DATA/.complete ${GAME_DIR}/first-save/SD.kestravon
          ${CMAKE_BINARY_DIR}/zip-readme.txt ${PROJECT_SOURCE_DIR}/cmake/windows_zip.cmake
  COMMENT "Packing kestravon-windows.zip")
add_custom_target(windows_zip ALL DEPENDS ${WINDOWS_ZIP})
