# SPDX-License-Identifier: MIT

cmake_minimum_required(VERSION 3.16)
# Fails unless the module exports exactly the expected symbols, no more, no fewer.
#   cmake -DMODULE=... -DTOOL=... -DFORMAT=elf|pe|dumpbin "-DEXPECTED=a,b" -P check-exports.cmake
# elf: TOOL is nm, read with -D --defined-only; the linker's own section
# markers, which every ELF module defines, are not exports of ours.
# pe: TOOL is objdump, read with -p; every entry of the export address table
# must have a name, so nothing leaves by ordinal alone.
# dumpbin: TOOL is Visual C++'s dumpbin, read with /exports.
if(NOT EXISTS "${MODULE}")
    message(FATAL_ERROR "${MODULE}: no such module")
endif()
string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT expected)

if(FORMAT STREQUAL "elf")
    execute_process(COMMAND ${TOOL} -D --defined-only ${MODULE}
        OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE problem)
elseif(FORMAT STREQUAL "pe")
    execute_process(COMMAND ${TOOL} -p ${MODULE}
        OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE problem)
elseif(FORMAT STREQUAL "dumpbin")
    execute_process(COMMAND ${TOOL} /nologo /exports ${MODULE}
        OUTPUT_VARIABLE listing RESULT_VARIABLE status ERROR_VARIABLE problem)
else()
    message(FATAL_ERROR "FORMAT is elf, pe or dumpbin, not '${FORMAT}'")
endif()
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} could not read ${MODULE}: ${problem}")
endif()

string(REPLACE "\r" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(found "")
set(addresses 0)
set(in_names FALSE)
foreach(line IN LISTS lines)
    if(FORMAT STREQUAL "elf")
        if(line MATCHES "^[0-9a-fA-F]* *[A-Za-z] (.+)$")
            set(name "${CMAKE_MATCH_1}")
            if(NOT name MATCHES "^(__bss_start|_edata|_end|_init|_fini)$")
                list(APPEND found "${name}")
            endif()
        endif()
    elseif(FORMAT STREQUAL "pe")
        if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
            set(in_names TRUE)
        elseif(line STREQUAL "")
            set(in_names FALSE)
        elseif(in_names AND line MATCHES "^[\t ]+\\[ *[0-9]+\\] ([^ ]+)$")
            list(APPEND found "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^[\t ]+\\[ *[0-9]+\\] \\+base\\[")
            math(EXPR addresses "${addresses} + 1")
        endif()
    elseif(line MATCHES "^ +[0-9]+ +[0-9A-F]+ [0-9A-F]+ ([^ ]+)")
        list(APPEND found "${CMAKE_MATCH_1}")
    endif()
endforeach()
list(SORT found)

list(LENGTH found count)
if(FORMAT STREQUAL "pe" AND NOT addresses EQUAL count)
    message(FATAL_ERROR "${MODULE} has ${addresses} exports, of which ${count} have a name: ${found}")
endif()
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${MODULE} exports\n  ${found}\nnot exactly\n  ${expected}")
endif()
message("${MODULE} exports exactly ${count} symbols: ${found}")
