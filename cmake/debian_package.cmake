# The Debian package (cpack -G DEB), as scripts/package builds it: the install
# of cmake/install.cmake under /usr, with the copyright file and the Debian
# changelog a package carries, dependencies computed from the binary.

set(KESTRAVON_MAINTAINER "KESTRAVON developers <developers@kestravon.org>" CACHE STRING
    "Maintainer named in the Debian package")
set(KESTRAVON_DEBIAN_REVISION 1)

if(KESTRAVON_DEBIAN_PACKAGE)
  # The changelog's date, in the form Debian wants, from the release date.
  execute_process(COMMAND date -u -R -d "${KESTRAVON_RELEASE_DATE}"
                  OUTPUT_VARIABLE KESTRAVON_RELEASE_DATE_RFC2822
                  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  configure_file(${KESTRAVON_PACKAGING_DIR}/debian/changelog.in
                 ${KESTRAVON_PACKAGING_OUT}/changelog.Debian @ONLY)
  gzip_file(${KESTRAVON_PACKAGING_OUT}/changelog.Debian)
  add_custom_target(debian_changelog ALL DEPENDS ${KESTRAVON_PACKAGING_OUT}/changelog.Debian.gz)
  install(FILES ${KESTRAVON_PACKAGING_DIR}/debian/copyright
                ${KESTRAVON_PACKAGING_OUT}/changelog.Debian.gz
          DESTINATION share/doc/kestravon)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestravon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "one-button 3D arcade game with a light trail")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)   # kestravon_VERSION-REVISION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KESTRAVON_DEBIAN_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KESTRAVON_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: SDL opens libGL.so.1 for the OpenGL
# window at run time, so no tool sees that the game needs it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libgl1)
# Fonts are not linked, so no tool finds them: the texts on screen include
# Japanese, which these proportional Japanese faces draw.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk | fonts-vlgothic")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "You are a glowing green light trail; a course of blocks and turning coins\n"
    "scrolls past from right to left. Hold Space to thrust up against gravity,\n"
    "dodge the blocks, pick up the coins and reach the end of each of the four\n"
    "stages. Three camera views, high scores for the run and for each stage,\n"
    "a score board of every run, and screenshots at the press of a key.")

include(CPack)
