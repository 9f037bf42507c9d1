# Debian's JUCE, compiled once into one static library that the plug-in, the tools and the tests link.
# Each juce_add_* target would otherwise compile every module again.

find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(TOLVANE_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg zlib)
pkg_check_modules(TOLVANE_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(TOLVANE_ALSA REQUIRED IMPORTED_TARGET alsa)

add_library(tolvane_juce STATIC)

set(TOLVANE_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_formats juce_audio_processors juce_audio_utils juce_audio_devices
    juce_dsp juce_cryptography)

foreach(module IN LISTS TOLVANE_JUCE_MODULES)
    target_link_libraries(tolvane_juce PRIVATE juce::${module})
endforeach()

set(TOLVANE_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_PLUGINHOST_VST3=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_USE_XRANDR=1
    JUCE_USE_XINERAMA=1
    JUCE_USE_XCURSOR=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_compile_definitions(tolvane_juce PUBLIC ${TOLVANE_JUCE_DEFINITIONS}
    $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1>)

# Consumers see JUCE's headers as system headers (our warnings stay on our code) and the
# modules' own definitions, but not the modules' sources, which live in this library only.
foreach(module IN LISTS TOLVANE_JUCE_MODULES)
    target_include_directories(tolvane_juce SYSTEM INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(tolvane_juce INTERFACE
        $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()

target_link_libraries(tolvane_juce
    PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC PkgConfig::TOLVANE_CODECS PkgConfig::TOLVANE_FREETYPE PkgConfig::TOLVANE_ALSA
           Threads::Threads ${CMAKE_DL_LIBS} rt)

# JUCE's own sources are not ours to police.
target_compile_options(tolvane_juce PRIVATE -w)

# Nor, for the most part, to instrument: uninstrumented, the library builds faster, and the
# tests that paint whole windows through JUCE's renderer run at their ordinary speed. The
# sanitizers' runtime still watches every allocation and every libc copy made on JUCE's side.
# The audio module is instrumented all the same: our code hands its vector operations and
# buffers the pointers and counts of every block, and a wrong count is read or written there.
if(TOLVANE_SANITIZE)
    target_compile_options(tolvane_juce PRIVATE -fno-sanitize=all)
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_basics/juce_audio_basics.cpp"
        TARGET_DIRECTORY tolvane_juce
        PROPERTIES COMPILE_OPTIONS "-fsanitize=address,undefined")
endif()
