# SPDX-License-Identifier: MIT

cmake_minimum_required(VERSION 3.16)
# Fails unless the zip for users holds exactly FOLDER/dokk.dll and
# FOLDER/INSTALL.txt: the text as it is in the sources, the module stripped
# of its own symbols (where NM reads them) and exporting what the module must.
#   cmake -DZIP=... -DFOLDER=... -DINSTALL_TXT=... -DWORK=... [-DNM=...]
#         -DEXPORTS_TOOL=... -DEXPORTS_FORMAT=... -DEXPECTED=a,b -P check-package.cmake
if(NOT EXISTS "${ZIP}")
    message(FATAL_ERROR "${ZIP}: no such zip")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ZIP}: not a zip that can be read")
endif()
string(REPLACE "\r" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
set(files "")
foreach(entry IN LISTS entries)
    if(entry AND NOT entry MATCHES "/$") # folders hold nothing of their own
        list(APPEND files "${entry}")
    endif()
endforeach()
list(SORT files)
set(expected "${FOLDER}/INSTALL.txt" "${FOLDER}/dokk.dll")
if(NOT files STREQUAL expected)
    message(FATAL_ERROR "${ZIP} holds\n  ${files}\nnot exactly\n  ${expected}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ZIP}: cannot be unpacked")
endif()
file(SHA256 ${WORK}/${FOLDER}/INSTALL.txt packed)
file(SHA256 ${INSTALL_TXT} source)
if(NOT packed STREQUAL source)
    message(FATAL_ERROR "${ZIP}: INSTALL.txt is not ${INSTALL_TXT}")
endif()
if(NM)
    execute_process(COMMAND ${NM} ${WORK}/${FOLDER}/dokk.dll OUTPUT_VARIABLE symbols ERROR_VARIABLE said)
    # Stripped, only the names of what it imports are left (type I).
    string(REGEX MATCH "(^|\n)[0-9a-fA-F]* +[A-HJ-Za-z] [^\n]+" kept "${symbols}")
    if(kept)
        message(FATAL_ERROR "${ZIP}: dokk.dll keeps symbols of its own (${kept}): it was not stripped")
    endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} "-DMODULE=${WORK}/${FOLDER}/dokk.dll" "-DTOOL=${EXPORTS_TOOL}"
    "-DFORMAT=${EXPORTS_FORMAT}" "-DEXPECTED=${EXPECTED}" -P ${CMAKE_CURRENT_LIST_DIR}/check-exports.cmake RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ZIP}: its dokk.dll exports more or less than the module must")
endif()
message("${ZIP} holds exactly the stripped dokk.dll and INSTALL.txt")
