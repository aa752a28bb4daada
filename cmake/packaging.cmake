# The Windows zip of the portable folder, made by CPack (`make windows-package`). The Debian
# packages are made by debhelper from debian/ (`make package`: dpkg-buildpackage).
if(WIN32)
  set(CPACK_PACKAGE_NAME velomire)
  set(CPACK_PACKAGE_VENDOR "the Velomire developers")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL program)
  set(CPACK_ARCHIVE_PROGRAM_FILE_NAME velomire-${PROJECT_VERSION}-windows)
  include(CPack)
endif()
