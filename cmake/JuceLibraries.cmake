# JUCE's modules, compiled once into two static libraries that every executable shares:
#   korv_juce_base: juce_core, juce_audio_basics, juce_audio_formats (what korvcore needs)
#   korv_juce_gui:  the window, device and GUI modules, on top of korv_juce_base
# Linking JUCE's module targets directly would recompile every module per executable.

set(KORV_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_JACK=1
    JUCE_ALSA=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    $<$<CONFIG:Debug>:DEBUG=1>
    $<$<CONFIG:Debug>:_DEBUG=1>
    $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)

set(KORV_JUCE_BASE_MODULES juce_core juce_audio_basics juce_audio_formats)
set(KORV_JUCE_GUI_MODULES juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_devices juce_audio_processors juce_audio_utils)

# Adds the sources, search paths and system libraries of the given modules to a target,
# without the modules they depend on (those live in the other library).
function(korv_add_juce_modules target)
    foreach(module IN LISTS ARGN)
        get_target_property(sources juce::${module} INTERFACE_JUCE_MODULE_SOURCES)
        target_sources(${target} PRIVATE ${sources})
        get_target_property(includes juce::${module} INTERFACE_INCLUDE_DIRECTORIES)
        target_include_directories(${target} SYSTEM PUBLIC ${includes})
        get_target_property(definitions juce::${module} INTERFACE_COMPILE_DEFINITIONS)
        target_compile_definitions(${target} PUBLIC ${definitions})
        get_target_property(libs juce::${module} INTERFACE_LINK_LIBRARIES)
        foreach(lib IN LISTS libs)
            if(lib MATCHES "^(juce::)?juce_(core|audio|events|data|graphics|gui|atomic)")
                continue()
            endif()
            target_link_libraries(${target} PUBLIC ${lib})
        endforeach()
        get_target_property(features juce::${module} INTERFACE_COMPILE_FEATURES)
        if(features)
            target_compile_features(${target} PUBLIC ${features})
        endif()
    endforeach()
endfunction()

add_library(korv_juce_base STATIC)
korv_add_juce_modules(korv_juce_base ${KORV_JUCE_BASE_MODULES})
target_compile_definitions(korv_juce_base PUBLIC ${KORV_JUCE_DEFINITIONS})
target_link_libraries(korv_juce_base PUBLIC PkgConfig::KORV_CODECS Threads::Threads juce::juce_atomic_wrapper)
# JUCE's own code is not ours to keep warning-free.
target_compile_options(korv_juce_base PRIVATE -w)

# JUCE's FLAC reader shifts negative sample values left on every ordinary FLAC file, and its
# WAV reader turns any extensible channel mask into an enum value: undefined behaviour that a
# -fno-sanitize-recover build stops on, so a sanitized program could not read real files.
# JUCE is not ours to change: its modules go without UBSan (AddressSanitizer stays), while
# korvcore, the program and the tests keep it.
function(korv_juce_without_ubsan target)
    if(KORV_SANITIZE MATCHES "undefined")
        target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
    endif()
endfunction()
korv_juce_without_ubsan(korv_juce_base)

if(NOT KORV_BUILD_APP)
    return()
endif()

# The window and device modules for a program of our own (the editor, its tests) or, with
# plugin hosting on, for the test that hosts the plugin. The base modules do not depend on
# whether the program is a standalone application; a plugin (plugin/) compiles these modules
# itself, with the plugin wrapper's settings, over the same korv_juce_base.
function(korv_add_juce_gui_library target)
    add_library(${target} STATIC)
    korv_add_juce_modules(${target} ${KORV_JUCE_GUI_MODULES})
    target_compile_definitions(${target} PUBLIC JUCE_STANDALONE_APPLICATION=1 JUCE_PLUGINHOST_LADSPA=0 ${ARGN})
    target_link_libraries(${target} PUBLIC korv_juce_base)
    target_compile_options(${target} PRIVATE -w)
    korv_juce_without_ubsan(${target})
    # Debian's JUCE decodes images with the system's libpng and libjpeg.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endfunction()

korv_add_juce_gui_library(korv_juce_gui JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0)
