# Cross-compiles for Windows x86-64 with Debian's MinGW-w64 (posix threads, for
# std::thread and std::mutex).
#
#   cmake -S . -B build-win -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#     -DBRASK_WINDOWS_PREFIX=$(tools/windows/build-deps.sh --print)
#
# BRASK_WINDOWS_PREFIX is the prefix of the cross-built libraries
# (tools/windows/build-deps.sh). Programs built here run through Wine
# (CMAKE_CROSSCOMPILING_EMULATOR), so ctest runs the tests there.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BRASK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BRASK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BRASK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BRASK_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${BRASK_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${BRASK_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")

set(BRASK_WINDOWS_PREFIX "" CACHE PATH "Prefix of the cross-built libraries")
# Passed on to try_compile projects, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRASK_WINDOWS_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${BRASK_MINGW_TRIPLET})
if(BRASK_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${BRASK_WINDOWS_PREFIX})
  # The prefix's pkg-config answers for the prefix only, with static libraries.
  if(EXISTS ${BRASK_WINDOWS_PREFIX}/bin/${BRASK_MINGW_TRIPLET}-pkg-config)
    set(PKG_CONFIG_EXECUTABLE ${BRASK_WINDOWS_PREFIX}/bin/${BRASK_MINGW_TRIPLET}-pkg-config CACHE FILEPATH "")
  endif()
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(BRASK_WINE NAMES wine)
if(BRASK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BRASK_WINE})
endif()
