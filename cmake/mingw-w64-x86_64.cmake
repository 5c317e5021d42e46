# SPDX-License-Identifier: MIT

# Cross-building dokk for 64-bit Windows on Debian with MinGW-w64 (posix
# threads, as Qt for Windows is built). Only this file knows the cross
# compiler; the project itself builds the same with MSVC on Windows.
# Qt for Windows: -DDOKK_QT_WINDOWS=<its prefix> (scripts/build-windows.sh builds it).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT DOKK_QT_WINDOWS AND DEFINED ENV{DOKK_QT_WINDOWS})
    set(DOKK_QT_WINDOWS $ENV{DOKK_QT_WINDOWS})
endif()
set(DOKK_QT_WINDOWS "${DOKK_QT_WINDOWS}" CACHE PATH "Qt 5 built for 64-bit Windows")
# Try-compile projects see the toolchain file again, with this variable passed on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES DOKK_QT_WINDOWS)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${DOKK_QT_WINDOWS})
set(CMAKE_PREFIX_PATH ${DOKK_QT_WINDOWS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
