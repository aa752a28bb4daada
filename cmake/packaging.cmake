# The packages, made by CPack (`make package`, `make windows-package`). On Linux two Debian
# packages: velomire, the program, which needs only the C library, so that "/W" installs and
# runs on a server without Qt; and velomire-window, the setup window, which brings Qt. On Windows
# the zip of the portable folder.
set(CPACK_PACKAGE_NAME velomire)
set(CPACK_PACKAGE_VENDOR "the Velomire developers")
set(CPACK_PACKAGE_CONTACT "the Velomire developers <velomire@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program)
  set(CPACK_ARCHIVE_PROGRAM_FILE_NAME velomire-${PROJECT_VERSION}-windows)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program window)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME velomire)
  set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS velomire-window)
  set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "birthday screens for a Tarquel BBS
Velomire reads the configuration file and the user file of a Tarquel BBS,
finds the callers whose birthday falls in the coming seven days, and writes
the HELLO screen and the bulletin, plain and in ANSI colour. Run with /W from
cron or a systemd timer it needs no display; the setup window is in the
package velomire-window.")
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME velomire-window)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS
      "velomire (= ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})")
  set(CPACK_DEBIAN_WINDOW_DESCRIPTION "setup window of Velomire, the birthday screens of a BBS
The Qt window in which the sysop sets the paths of the BBS configuration and
of the two screens, tests them and saves them for the unattended runs of
velomire.")
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress-package-files.cmake)
endif()

include(CPack)
