# What a static web host serves: the page, its record store, the web app
# manifest and icons, the game (kestravon.js and .wasm, made in the backend
# folder, and its package of DATA and the first save, compressed), the longer
# sounds as Opus and the service worker that keeps the site for playing
# offline; as a folder and as a zip.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(KESTRAVON_OPUSENC opusenc REQUIRED)
set(WEB_ZIP ${CMAKE_BINARY_DIR}/kestravon-web.zip)
set(WEB_PAGE_DIR ${PROJECT_SOURCE_DIR}/src/platform/backends/web)
set(WEB_SITE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/web_site.py)

# The page names the version, from project() as everything else does, and the
# record store the game's file names and save size, read from the game's own
# definitions, so the page and its tests cannot drift from the game.
function(game_definition out file pattern)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${file} line REGEX "${pattern}")
  string(REGEX MATCH "${pattern}" found "${line}")
  if(NOT found)
    message(FATAL_ERROR "${file} no longer holds ${pattern}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
game_definition(KESTRAVON_SAVE_NAME src/game/game_session.h "kSaveFileName = \"([^\"]+)\"")
game_definition(KESTRAVON_BOARD_NAME src/game/game_session.h "kScoreBoardFileName = \"([^\"]+)\"")
game_definition(KESTRAVON_RUNS_FOLDER src/game/game_session.h "kRunsFolderName = \"([^\"]+)\"")
game_definition(KESTRAVON_SAVE_BYTES src/persist/persist.h "sizeof\\(SaveRecordData\\) == ([0-9]+)")
set(WEB_PAGE_VERSIONED ${CMAKE_CURRENT_BINARY_DIR}/page/index.html)
set(WEB_RECORDS_CONFIGURED ${CMAKE_CURRENT_BINARY_DIR}/page/records.js)
configure_file(${WEB_PAGE_DIR}/index.html ${WEB_PAGE_VERSIONED} @ONLY)
configure_file(${WEB_PAGE_DIR}/records.js.in ${WEB_RECORDS_CONFIGURED} @ONLY)
set(WEB_PAGE_FILES manifest.webmanifest)
set(WEB_ICON_FILES icon.png icon-192.png icon-512.png icon-maskable-512.png)
set(WEB_PAGE_OUTPUTS)
set(WEB_PAGE_COPIES)
foreach(name ${WEB_PAGE_FILES})
  list(APPEND WEB_PAGE_OUTPUTS ${WEB_SITE_DIR}/${name})
  list(APPEND WEB_PAGE_COPIES COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_DIR}/${name} ${WEB_SITE_DIR}/${name})
endforeach()
add_custom_command(
  OUTPUT ${WEB_PAGE_OUTPUTS} ${WEB_SITE_DIR}/index.html ${WEB_SITE_DIR}/records.js ${WEB_SITE_DIR}/icon.png ${WEB_SITE_DIR}/icon-192.png ${WEB_SITE_DIR}/icon-512.png
         ${WEB_SITE_DIR}/icon-maskable-512.png
  ${WEB_PAGE_COPIES}
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_VERSIONED} ${WEB_SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_RECORDS_CONFIGURED} ${WEB_SITE_DIR}/records.js
  COMMAND ${CMAKE_COMMAND} -E copy ${GENERATED_DIR}/icon-48.png ${WEB_SITE_DIR}/icon.png
  COMMAND ${CMAKE_COMMAND} -E copy ${GENERATED_DIR}/icon-192.png ${GENERATED_DIR}/icon-512.png
          ${GENERATED_DIR}/icon-maskable-512.png ${WEB_SITE_DIR}
  DEPENDS ${WEB_PAGE_VERSIONED} ${WEB_RECORDS_CONFIGURED} ${WEB_PAGE_DIR}/manifest.webmanifest
          game_assets ${GENERATED_DIR}/icon-48.png
  COMMENT "The page")

set(WEB_SOUND_FILES)
foreach(sound ${WEB_COMPRESSED_SOUNDS})
  list(APPEND WEB_SOUND_FILES sounds/${sound}.opus)
endforeach()
list(TRANSFORM WEB_SOUND_FILES PREPEND ${WEB_SITE_DIR}/ OUTPUT_VARIABLE WEB_SOUND_OUTPUTS)
add_custom_command(
  OUTPUT ${WEB_SOUND_OUTPUTS} ${WEB_SITE_DIR}/sounds.json
  COMMAND ${Python3_EXECUTABLE} ${WEB_SITE_SCRIPT} sounds ${GAME_DIR}/DATA ${WEB_SITE_DIR} ${WEB_COMPRESSED_SOUNDS}
  DEPENDS game_assets ${GAME_DIR}/DATA/.complete ${WEB_SITE_SCRIPT}
  COMMENT "Compressing the longer sounds")

# Everything the site serves; the service worker keeps exactly these.
set(WEB_SITE_FILES index.html records.js ${WEB_PAGE_FILES} ${WEB_ICON_FILES} kestravon.js kestravon.wasm kestravon.data.gz
    sounds.json ${WEB_SOUND_FILES})
add_custom_command(
  OUTPUT ${WEB_SITE_DIR}/kestravon.data.gz ${WEB_SITE_DIR}/sw.js
  COMMAND ${Python3_EXECUTABLE} ${WEB_SITE_SCRIPT} pack ${WEB_SITE_DIR} ${WEB_PAGE_DIR}/sw.js.in ${WEB_SITE_FILES}
  DEPENDS kestravon ${WEB_PAGE_OUTPUTS} ${WEB_SITE_DIR}/index.html ${WEB_SITE_DIR}/records.js ${WEB_SITE_DIR}/icon.png ${WEB_SOUND_OUTPUTS} ${WEB_SITE_DIR}/sounds.json
          ${WEB_PAGE_DIR}/sw.js.in ${WEB_SITE_SCRIPT}
  COMMENT "Packing DATA and the service worker")
add_custom_command(
  OUTPUT ${WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${WEB_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${WEB_SITE_DIR} ${CMAKE_COMMAND} -E tar cf ${WEB_ZIP} --format=zip
          ${WEB_SITE_FILES} sw.js
  DEPENDS ${WEB_SITE_DIR}/kestravon.data.gz ${WEB_SITE_DIR}/sw.js
  COMMENT "Packing kestravon-web.zip")
add_custom_target(web_site ALL DEPENDS ${WEB_ZIP})
