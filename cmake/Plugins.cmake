# The LV2 and VST3 plug-ins: the plug-in's library and the engine they link, the LV2 identifier,
# and where they install.

# Standard folders, under the install prefix unless absolute: hosts search /usr/lib/lv2 and
# /usr/local/lib/lv2 (and ~/.lv2), /usr/lib/vst3 and /usr/local/lib/vst3 (and ~/.vst3).
set(KELVOR_LV2_INSTALL_DIR lib/lv2 CACHE STRING "Where the LV2 bundle is installed")
set(KELVOR_VST3_INSTALL_DIR lib/vst3 CACHE STRING "Where the VST3 bundle is installed")

# Every instance a host makes is the plug-in's processor.
foreach(format Kelvor_LV2 Kelvor_VST3)
    if(TARGET ${format})
        target_sources(${format} PRIVATE plugin/PluginEntry.cpp)
        target_link_libraries(${format} PRIVATE KelvorPlugInLib KelvorBox2D)
    endif()
endforeach()
set_source_files_properties(plugin/PluginEntry.cpp PROPERTIES COMPILE_OPTIONS "${KELVOR_WARNING_FLAGS}")

if(TARGET Kelvor_LV2)
    # Debian's JUCE names the plug-in by its bare name, which is not a valid IRI, before the
    # configured identifier is seen, in every source built for LV2: the shared code's as well as
    # the wrapper's. Defined on the shared code, and so on the LV2 target that links it, the
    # configured one wins everywhere.
    target_compile_definitions(Kelvor PUBLIC "JucePlugin_LV2URI=\"${KELVOR_LV2_URI}\"")
    # A host gives an atom port the buffer its description asks for, and the framework asks for
    # 8 KiB, about 340 MIDI events; a block can hold a whole tick's Note Ons and the Note Offs of
    # an earlier one, over a thousand at the ball limit, and an event that does not fit is lost.
    # So the description, written after linking by the framework's helper, is mended to ask for
    # 64 KiB (with what else it needs: see the script).
    add_custom_command(TARGET Kelvor_LV2 POST_BUILD
        COMMAND awk -v "output=$<TARGET_FILE_DIR:Kelvor_LV2>/dsp.ttl.new" -f "${CMAKE_CURRENT_SOURCE_DIR}/cmake/lv2-description.awk" "$<TARGET_FILE_DIR:Kelvor_LV2>/dsp.ttl"
        COMMAND "${CMAKE_COMMAND}" -E rename "$<TARGET_FILE_DIR:Kelvor_LV2>/dsp.ttl.new" "$<TARGET_FILE_DIR:Kelvor_LV2>/dsp.ttl"
        VERBATIM)
    install(DIRECTORY "$<TARGET_FILE_DIR:Kelvor_LV2>" DESTINATION "${KELVOR_LV2_INSTALL_DIR}" COMPONENT plugins)
endif()

if(TARGET Kelvor_VST3)
    # The bundle is the folder two levels above the library (Contents/x86_64-linux).
    set(KELVOR_VST3_BUNDLE "${CMAKE_CURRENT_BINARY_DIR}/Kelvor_artefacts/$<CONFIG>/VST3/Kelvor Project.vst3")
    install(DIRECTORY "${KELVOR_VST3_BUNDLE}" DESTINATION "${KELVOR_VST3_INSTALL_DIR}" COMPONENT plugins)
endif()

