# What a static web host serves: the page, the game (kestravon.js, .wasm and
# .data, made in the backend folder), the icon; as a folder and as a zip.
set(WEB_ZIP ${CMAKE_BINARY_DIR}/kestravon-web.zip)
# The page, its record store and the game's icon as the tab's.
set(WEB_PAGE_DIR ${PROJECT_SOURCE_DIR}/src/platform/backends/web)
add_custom_command(
  OUTPUT ${WEB_SITE_DIR}/index.html ${WEB_SITE_DIR}/records.js ${WEB_SITE_DIR}/icon.png
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_DIR}/index.html ${WEB_SITE_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_PAGE_DIR}/records.js ${WEB_SITE_DIR}/records.js
  COMMAND ${CMAKE_COMMAND} -E copy ${GENERATED_DIR}/icon-48.png ${WEB_SITE_DIR}/icon.png
  DEPENDS ${WEB_PAGE_DIR}/index.html ${WEB_PAGE_DIR}/records.js game_assets ${GENERATED_DIR}/icon-48.png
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
