# GoogleTest for a cross build: compiled for the target from Debian's sources (package googletest)
# instead of found prebuilt. A build loads this through find_package(GTest) when GTest_DIR points
# here; GoogleTest's own build names its targets GTest::gtest, GTest::gtest_main, GTest::gmock and
# GTest::gmock_main, as the prebuilt package does.
set(VELOMIRE_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "Install GoogleTest" FORCE)
  add_subdirectory(${VELOMIRE_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                   SYSTEM)
endif()
set(GTest_FOUND TRUE)
