# SPDX-License-Identifier: MIT

# A test for every scenario in the calling folder: dokk-host plays it and it
# must pass, every taskbar button held against the rules after every line
# (--check-rules). A first line "# dokk-host options: ..." gives the options
# it is played with. Each test is named PREFIX_NAME.
function(dokk_add_scenario_tests prefix)
    file(GLOB scenarios CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.scn)
    foreach(scenario ${scenarios})
        get_filename_component(name ${scenario} NAME_WE)
        file(STRINGS ${scenario} first_line LIMIT_COUNT 1)
        set(options "")
        if(first_line MATCHES "^# dokk-host options: (.*)$")
            separate_arguments(options UNIX_COMMAND "${CMAKE_MATCH_1}")
        endif()
        add_test(NAME ${prefix}_${name} COMMAND dokk-host --quiet --check-rules ${options} ${scenario})
        set_tests_properties(${prefix}_${name} PROPERTIES ENVIRONMENT
            "${DOKK_TEST_ENVIRONMENT};XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/config/${name}")
    endforeach()
endfunction()
