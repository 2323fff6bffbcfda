# The browser game: kestravon.js, .wasm and .data (DATA and the first save,
# preloaded), the page, and the site folder and zip a static web host serves.
file(GLOB KIT_WEB_SOURCES CONFIGURE_DEPENDS src/platform/web/*.cpp)
# main.cpp is the program; the code page belongs to kit_common.
list(FILTER KIT_WEB_SOURCES EXCLUDE REGEX ".*/web/(main|shiftjis_codepage)\\.cpp$")
add_library(kit_web STATIC ${KIT_WEB_SOURCES} ${KIT_SHARED_SOURCES})
target_link_libraries(kit_web PUBLIC kit_common)
target_link_options(kit_web INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal)

set(WEB_SITE_DIR ${CMAKE_BINARY_DIR}/site)
add_executable(kestravon src/platform/web/main.cpp)
target_link_libraries(kestravon PRIVATE game_core kit_web)
target_compile_definitions(kestravon PRIVATE KESTRAVON_VERSION="${PROJECT_VERSION}")
set_target_properties(kestravon PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE_DIR} SUFFIX ".js")
add_dependencies(kestravon game_assets)
target_link_options(kestravon PRIVATE
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sEXPORTED_FUNCTIONS=_main,_malloc,_free
  # The page offers the game's own files for download when storage refused them.
  -sEXPORTED_RUNTIME_METHODS=FS
  # DATA as the game names it, and the save a new player starts from.
  "SHELL:--preload-file ${GAME_DIR}/DATA@/DATA"
  "SHELL:--preload-file ${GAME_DIR}/first-save/SD.kestravon@/first-save/SD.kestravon"
  "SHELL:--exclude-file ${GAME_DIR}/DATA/.complete")
set_property(TARGET kestravon APPEND PROPERTY LINK_DEPENDS ${GAME_DIR}/DATA/.complete)

set(WEB_ZIP ${CMAKE_BINARY_DIR}/kestravon-web.zip)
# The page, its record store and the game's icon as the tab's.
add_custom_command(
  OUTPUT ${WEB_SITE_DIR}/index.html ${WEB_SITE_DIR}/records.js ${WEB_SITE_DIR}/icon.png
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/dist/web/index.html ${WEB_SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/dist/web/records.js ${WEB_SITE_DIR}/records.js
  COMMAND ${CMAKE_COMMAND} -E copy ${GENERATED_DIR}/icon-48.png ${WEB_SITE_DIR}/icon.png
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/web/index.html ${PROJECT_SOURCE_DIR}/dist/web/records.js game_assets ${GENERATED_DIR}/icon-48.png
  COMMENT "The page")
add_custom_command(
  OUTPUT ${WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${WEB_SITE_DIR} ${CMAKE_COMMAND} -E tar cf ${WEB_ZIP} --format=zip
          index.html records.js icon.png kestravon.js kestravon.wasm kestravon.data
  DEPENDS kestravon ${WEB_SITE_DIR}/index.html ${WEB_SITE_DIR}/records.js ${WEB_SITE_DIR}/icon.png
  COMMENT "Packing kestravon-web.zip")
add_custom_target(web_site ALL DEPENDS ${WEB_SITE_DIR}/index.html ${WEB_SITE_DIR}/records.js
                  ${WEB_SITE_DIR}/icon.png ${WEB_ZIP})
