# Where an installation puts each file, and the version header that every shown version number
# comes from.
#
# Linux follows the file system hierarchy: the program in bin/, its window library in a directory
# of its own where only the program looks for it (program/window_loader.cpp), the rest under
# share/. Windows keeps one folder: the program and its settings file side by side.

file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE VELOMIRE_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${PROJECT_BINARY_DIR}/version/velomire_version.h @ONLY)

if(WIN32)
  set(VELOMIRE_BIN_DIR .)
  set(VELOMIRE_DOC_DIR .)
else()
  # The Debian packages' prefix (debian/rules builds with CMake's /usr).
  set(VELOMIRE_PACKAGE_PREFIX /usr)
  set(VELOMIRE_BIN_DIR bin)
  set(VELOMIRE_WINDOW_DIR lib/velomire)
  set(VELOMIRE_DOC_DIR share/doc/velomire)
endif()

# velomire_install_configured(TEMPLATE DESTINATION COMPONENT): installs TEMPLATE, without its
# ".in", with @bindir@ replaced by the absolute directory the program is installed in. That is
# known only at install time (`cmake --install --prefix`), so the file is written then, into the
# build tree (a folder for each place installed to, so that installs side by side do not share
# it), and installed from there like any other file, DESTDIR included.
function(velomire_install_configured template destination component)
  get_filename_component(name ${template} NAME_WLE)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${template})
  install(CODE "
    get_filename_component(bindir \"\${CMAKE_INSTALL_PREFIX}/${VELOMIRE_BIN_DIR}\" ABSOLUTE)
    string(MD5 place \"\$ENV{DESTDIR}\${bindir}\")
    set(written \"${CMAKE_CURRENT_BINARY_DIR}/installed/\${place}/${name}\")
    configure_file(\"${source}\" \"\${written}\" @ONLY)
    file(INSTALL \"\${written}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\")
  " COMPONENT ${component})
endfunction()
