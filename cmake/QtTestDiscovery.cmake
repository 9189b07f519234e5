# Lists the functions of a Qt Test program after each build and makes each one a ctest entry of
# its own (named PROGRAM.function), so a failure names the function and one can run alone.
set(TARVOLIN_QT_TEST_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/QtTestDiscoveryScript.cmake")

function(tarvolin_discover_qt_tests target timeout)
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_functions.cmake")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" -D "TEST_PROGRAM=$<TARGET_FILE:${target}>"
                -D "TEST_NAME=${target}" -D "CTEST_FILE=${ctest_file}" -D "TIMEOUT=${timeout}"
                -P "${TARVOLIN_QT_TEST_SCRIPT}"
        BYPRODUCTS "${ctest_file}"
        VERBATIM)
    # Before the first build the list does not exist yet: then one entry says so and fails.
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
    file(WRITE "${include_file}"
         "if(EXISTS [=[${ctest_file}]=])\n"
         "  include([=[${ctest_file}]=])\n"
         "else()\n"
         "  add_test([=[${target}_NOT_BUILT]=] [=[${target}_NOT_BUILT]=])\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
