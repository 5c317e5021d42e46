# SPDX-License-Identifier: MIT

cmake_minimum_required(VERSION 3.16)
# Runs the module's Windows suite on Windows itself (run-module-suite.sh is its
# counterpart under Wine): the recording taskbar is registered under the
# shell's class id for the current user while the suite runs, and the
# registration goes again at the end, whatever the suite's result. Per-user
# classes are ignored in an elevated process: run it unelevated.
#   cmake -DSUITE=tst_windows.exe -DMODULE=dokk.dll -DRECORDER=recordingtaskbar.dll
#         -DQT_BIN=... -DQT_PLUGINS=... -DBADGES=... -P run-module-suite.cmake
set(class "HKCU\\Software\\Classes\\CLSID\\{56FDF344-FD6D-11d0-958A-006097C9A090}")
execute_process(COMMAND reg query "${class}" RESULT_VARIABLE absent OUTPUT_QUIET ERROR_QUIET)
if(absent EQUAL 0)
    message(FATAL_ERROR "${class} is registered already: the suite would replace it and then remove it")
endif()

file(TO_NATIVE_PATH "${RECORDER}" recorder)
execute_process(COMMAND reg add "${class}\\InprocServer32" /ve /d "${recorder}" /f RESULT_VARIABLE failed)
execute_process(COMMAND reg add "${class}\\InprocServer32" /v ThreadingModel /d Both /f
    RESULT_VARIABLE failed_too)

file(TO_NATIVE_PATH "${QT_BIN}" qt_bin)
file(TO_NATIVE_PATH "${QT_PLUGINS}" qt_plugins)
file(TO_NATIVE_PATH "${MODULE}" module)
file(TO_NATIVE_PATH "${BADGES}" badges)
set(ENV{PATH} "${qt_bin};$ENV{PATH}")
set(ENV{QT_PLUGIN_PATH} "${qt_plugins}")
set(ENV{QT_QPA_PLATFORM} windows)
set(ENV{DOKK_PLUGIN_PATH} "${module}")
set(ENV{DOKK_RECORDER} "${recorder}")
set(ENV{DOKK_BADGE_PICTURES} "${badges}")
set(status 1)
if(failed EQUAL 0 AND failed_too EQUAL 0)
    execute_process(COMMAND ${SUITE} RESULT_VARIABLE status)
endif()
execute_process(COMMAND reg delete "${class}" /f OUTPUT_QUIET)
if(NOT failed EQUAL 0 OR NOT failed_too EQUAL 0)
    message(FATAL_ERROR "could not register the recording taskbar under ${class}")
endif()
if(NOT status EQUAL 0)
    message(FATAL_ERROR "the module's Windows suite failed (${status})")
endif()
