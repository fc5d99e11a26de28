# SPDX-License-Identifier: MIT
# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX-thread
# compilers, which Qt needs). Qt for Windows is built with this file, and
# copies of it are what Qt's own toolchain file loads for the game.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(ZELVIK_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELVIK_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELVIK_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELVIK_MINGW}-windres)
set(CMAKE_AR ${ZELVIK_MINGW}-ar)
set(CMAKE_RANLIB ${ZELVIK_MINGW}-ranlib)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELVIK_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
