include(GoogleTest)
find_package(GTest REQUIRED)

# tolvane_add_test(<name> SOURCES ... LIBS ... [LAUNCHER <script> [<argument>...]])
# One GoogleTest executable; every test case runs as its own CTest process with its own
# temporary HOME and XDG_DATA_HOME (see tests/support/TestMain.cpp). A launcher, when given,
# runs each of them (and the listing of the tests) through that script.
function(tolvane_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;PROPERTIES;LAUNCHER" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE tolvane_test_main ${ARG_LIBS})
    tolvane_strict_warnings(${name})
    if(ARG_LAUNCHER)
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${ARG_LAUNCHER}")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} ${ARG_PROPERTIES})
endfunction()
