# Run at build time by tarvolin_discover_qt_tests: writes CTEST_FILE with one test per function.
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env QT_QPA_PLATFORM=offscreen "${TEST_PROGRAM}" -functions
    OUTPUT_VARIABLE listing
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TEST_PROGRAM} -functions failed (${status}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
set(content "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)\\(\\)$")
        set(function "${CMAKE_MATCH_1}")
        string(APPEND content
            "add_test([=[${TEST_NAME}.${function}]=] [=[${TEST_PROGRAM}]=] [=[${function}]=])\n"
            "set_tests_properties([=[${TEST_NAME}.${function}]=] PROPERTIES TIMEOUT ${TIMEOUT} "
            "ENVIRONMENT QT_QPA_PLATFORM=offscreen)\n")
    endif()
endforeach()
if(content STREQUAL "")
    message(FATAL_ERROR "${TEST_PROGRAM} -functions listed no test function")
endif()
file(WRITE "${CTEST_FILE}" "${content}")
