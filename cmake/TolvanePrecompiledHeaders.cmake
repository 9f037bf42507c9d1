# Parsing JUCE's headers is most of what compiling one of our source files costs (about 85 % of
# a typical test file's time). Two precompiled headers carry them, built once per build tree:
# one for the libraries (position-independent code) and one for the test programs
# (position-independent executables, with GoogleTest). Every library and test program reuses
# one of them; -Winvalid-pch with -Werror fails the build should a target's flags ever drift
# from its donor's, instead of silently parsing the headers again.

set(TOLVANE_PCH_HEADERS
    <juce_core/juce_core.h>
    <juce_events/juce_events.h>
    <juce_graphics/juce_graphics.h>
    <juce_gui_basics/juce_gui_basics.h>
    <juce_audio_basics/juce_audio_basics.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_audio_processors/juce_audio_processors.h>)

function(tolvane_add_header_donor name)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
    set(anchor ${CMAKE_BINARY_DIR}/${name}.cpp)
    file(WRITE ${anchor} "// This target exists to build a precompiled header that others reuse.\n")
    add_library(${name} OBJECT ${anchor})
    target_link_libraries(${name} PRIVATE tolvane_juce ${ARG_LIBS})
    target_compile_options(${name} PRIVATE ${ARG_OPTIONS})
    target_precompile_headers(${name} PRIVATE ${ARG_HEADERS})
    # Its consumers' warning flags change the predefined macros (-Wpedantic hides GNU extensions).
    tolvane_strict_warnings(${name})
endfunction()

# Whether the target reaches JUCE's headers through what it links.
function(tolvane_links_juce target out)
    set(found FALSE)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(libs)
        foreach(lib IN LISTS libs)
            if(lib STREQUAL "tolvane_juce")
                set(found TRUE)
            elseif(TARGET ${lib})
                get_target_property(imported ${lib} IMPORTED)
                get_target_property(type ${lib} TYPE)
                if(NOT imported AND NOT type STREQUAL "INTERFACE_LIBRARY")
                    tolvane_links_juce(${lib} found)
                endif()
            endif()
            if(found)
                break()
            endif()
        endforeach()
    endif()
    set(${out} ${found} PARENT_SCOPE)
endfunction()

function(tolvane_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        tolvane_collect_targets(${sub} more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Every library of ours reuses the library header; every program linked with the test main
# reuses the test header. Other programs (tools, benchmarks) are few files each and keep
# parsing the headers themselves, as do the JUCE library and the media generator, whose flags
# are their own.
function(tolvane_precompile_headers)
    cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
    tolvane_add_header_donor(tolvane_library_headers HEADERS ${TOLVANE_PCH_HEADERS})
    set_target_properties(tolvane_library_headers PROPERTIES POSITION_INDEPENDENT_CODE ON)

    set(have_tests FALSE)
    if(TARGET tolvane_test_main)
        set(have_tests TRUE)
        find_package(GTest REQUIRED)
        # A header precompiled as position-independent code does not fit an executable's
        # position-independent code, so the test programs get a donor of their own kind.
        tolvane_add_header_donor(tolvane_test_headers
            HEADERS ${TOLVANE_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>
            LIBS GTest::gtest GTest::gmock
            OPTIONS -fPIE)
        set_target_properties(tolvane_test_headers PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    endif()

    tolvane_collect_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target IN LISTS targets)
        if(target IN_LIST ARG_EXCLUDE OR target MATCHES "^tolvane_(library|test)_headers$")
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        get_target_property(libs ${target} LINK_LIBRARIES)
        tolvane_links_juce(${target} uses_juce)
        if(NOT uses_juce)
            continue()
        endif()
        if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY)$")
            set(donor tolvane_library_headers)
        elseif(type STREQUAL "EXECUTABLE" AND have_tests AND "tolvane_test_main" IN_LIST libs)
            set(donor tolvane_test_headers)
        else()
            continue()
        endif()
        target_precompile_headers(${target} REUSE_FROM ${donor})
        target_compile_options(${target} PRIVATE -Winvalid-pch)
    endforeach()
endfunction()
