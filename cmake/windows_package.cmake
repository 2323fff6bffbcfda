# The zip a Windows player unpacks: kestravon/ with the exe, DATA, the first
# save and a page of keys.
set(WINDOWS_ZIP ${CMAKE_BINARY_DIR}/kestravon-windows.zip)
configure_file(${PROJECT_SOURCE_DIR}/src/platform/backends/windows/README.txt ${CMAKE_BINARY_DIR}/zip-readme.txt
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
