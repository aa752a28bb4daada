# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers (the posix threads variant,
# so std::thread and std::mutex work), linked statically so the programs run without MinGW DLLs.
# Test programs run under Wine when it is installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELOMIRE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELOMIRE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELOMIRE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VELOMIRE_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${VELOMIRE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Wine runs the test programs for CTest and for test discovery.
find_program(VELOMIRE_WINE NAMES wine wine64)
if(VELOMIRE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${VELOMIRE_WINE})
endif()
