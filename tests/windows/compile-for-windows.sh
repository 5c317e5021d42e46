#!/usr/bin/env bash
# Compiles every source of the plugin and its Windows platform code for 64-bit
# Windows (syntax only, against this machine's Qt 5 headers), so that code only
# a Windows build sees cannot rot. Usage: compile-for-windows.sh CXX QTINCLUDE SOURCEDIR BUILDDIR
set -euo pipefail
cxx=$1 qt=$2 src=$3 build=$4
flags=(-std=c++17 -fsyntax-only -Wall -Wextra -Werror=return-type
       '-DDOKK_BUILD_KEY="windows x86_64 g++ full-config"' -DDOKK_DEBUG_BUILD=0
       -I"$qt" -I"$qt/QtCore" -I"$qt/QtGui" -I"$qt/QtWidgets"
       -I"$src/sdk" -I"$src/taskbar" -I"$src/settings" -I"$src/plugin" -I"$src/platform"
       -I"$build/dokkobjects_autogen/include")
sources=("$src"/sdk/*.cpp "$src"/taskbar/*.cpp "$src"/settings/*.cpp "$src"/plugin/*.cpp
         "$src"/platform/windows/*.cpp "$src"/tools/*.cpp "$build"/dokkobjects_autogen/mocs_compilation.cpp)
failed=0
for source in "${sources[@]}"; do
    if "$cxx" "${flags[@]}" "$source"; then
        echo "compiles for Windows: ${source#"$src"/}"
    else
        echo "DOES NOT COMPILE for Windows: $source"
        failed=1
    fi
done
echo "${#sources[@]} sources checked for 64-bit Windows with $(basename "$cxx")"
exit $failed
