# cmake --install: the game, its DATA and first save, the desktop entry,
# icons, AppStream metadata, manual page and README, laid out as a desktop
# expects under PREFIX/bin and PREFIX/share.
#
# The game finds its install as ../share/kestravon from the folder that holds
# it, so these destinations are fixed, whatever GNUInstallDirs would say. A
# Debian package keeps games in /usr/games, which stands beside /usr/share
# just as /usr/bin does.

option(KESTRAVON_DEBIAN_PACKAGE
       "Install as the Debian package does: the game in games/, with a copyright file and changelog"
       OFF)

set(KESTRAVON_APP_ID org.kestravon.Kestravon CACHE STRING
    "Reverse-DNS id of the desktop entry, icons and AppStream metadata")
set(KESTRAVON_RELEASE_DATE 2026-12-16 CACHE STRING "Release date of this version (YYYY-MM-DD)")

if(KESTRAVON_DEBIAN_PACKAGE)
  set(KESTRAVON_BIN_DIR games)
else()
  set(KESTRAVON_BIN_DIR bin)
endif()
set(KESTRAVON_SHARE_DIR share/kestravon)
set(KESTRAVON_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(KESTRAVON_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

find_program(GZIP_PROGRAM gzip REQUIRED)

# gzip_file(SOURCE): SOURCE.gz beside it, compressed at build time with no
# name or time stamp inside, so the bytes are the same on every build.
function(gzip_file source)
  add_custom_command(OUTPUT ${source}.gz
                     COMMAND ${GZIP_PROGRAM} -9nkf ${source}
                     DEPENDS ${source} VERBATIM)
endfunction()

configure_file(${KESTRAVON_PACKAGING_DIR}/kestravon.desktop.in
               ${KESTRAVON_PACKAGING_OUT}/${KESTRAVON_APP_ID}.desktop @ONLY)
configure_file(${KESTRAVON_PACKAGING_DIR}/kestravon.metainfo.xml.in
               ${KESTRAVON_PACKAGING_OUT}/${KESTRAVON_APP_ID}.metainfo.xml @ONLY)
configure_file(${KESTRAVON_PACKAGING_DIR}/kestravon.6.in ${KESTRAVON_PACKAGING_OUT}/kestravon.6 @ONLY)
gzip_file(${KESTRAVON_PACKAGING_OUT}/kestravon.6)
add_custom_target(manual_page ALL DEPENDS ${KESTRAVON_PACKAGING_OUT}/kestravon.6.gz)

install(TARGETS kestravon RUNTIME DESTINATION ${KESTRAVON_BIN_DIR})
install(DIRECTORY ${GAME_DIR}/DATA DESTINATION ${KESTRAVON_SHARE_DIR}
        PATTERN .complete EXCLUDE)
install(FILES ${GAME_DIR}/first-save/SD.kestravon DESTINATION ${KESTRAVON_SHARE_DIR})

install(FILES ${KESTRAVON_PACKAGING_OUT}/${KESTRAVON_APP_ID}.desktop DESTINATION share/applications)
foreach(size ${DESKTOP_ICON_SIZES})
  install(FILES ${GENERATED_DIR}/icon-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${KESTRAVON_APP_ID}.png)
endforeach()
install(FILES ${KESTRAVON_PACKAGING_OUT}/${KESTRAVON_APP_ID}.metainfo.xml DESTINATION share/metainfo)
# The run files' type, which the desktop entry opens: a double-click watches the run.
install(FILES ${KESTRAVON_PACKAGING_DIR}/kestravon-mime.xml DESTINATION share/mime/packages
        RENAME ${KESTRAVON_APP_ID}.xml)
install(FILES ${KESTRAVON_PACKAGING_OUT}/kestravon.6.gz DESTINATION share/man/man6)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION share/doc/kestravon)
