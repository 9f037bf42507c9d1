include(GoogleTest)
find_package(GTest REQUIRED)

# tolvane_add_test(<name> SOURCES ... LIBS ... [LAUNCHER <script> [<argument>...]]
#                  [SHARED_RESOURCE <lock> TESTS_USING_IT <regex>])
# One GoogleTest executable; every test case runs as its own CTest process with its own
# temporary HOME and XDG_DATA_HOME (see tests/support/TestMain.cpp). A launcher, when given,
# runs each of them (and the listing of the tests) through that script. The cases whose names
# match TESTS_USING_IT take the CTest resource lock SHARED_RESOURCE, so that no two of them run
# at once.
function(tolvane_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT;SHARED_RESOURCE;TESTS_USING_IT" "SOURCES;LIBS;PROPERTIES;LAUNCHER" ${ARGN})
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
    if(ARG_SHARED_RESOURCE)
        # The cases are known only once CTest lists them, so the lock is set by a file CTest
        # reads after the list (include files are read in the order they were added).
        set(lock_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_shared_resource.cmake")
        file(WRITE "${lock_file}"
            "foreach(test IN LISTS ${name}_TESTS)\n"
            "    if(test MATCHES \"${ARG_TESTS_USING_IT}\")\n"
            "        set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK ${ARG_SHARED_RESOURCE})\n"
            "    endif()\n"
            "endforeach()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${lock_file}")
    endif()
endfunction()
