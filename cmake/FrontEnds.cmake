# A library of the project's own: compiled against the framework's headers (those of
# KelvorJuceBase, or with WINDOW those of every module and the plug-in's configuration), and
# linking whichever framework its program takes (KelvorFramework). Position-independent, since the
# plug-ins are shared libraries.
function(kelvor_add_library name)
    cmake_parse_arguments(PARSE_ARGV 1 KELVOR "WINDOW" "" "")
    add_library(${name} STATIC ${KELVOR_UNPARSED_ARGUMENTS})
    target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")

    # The plug-in's configuration stays with the library: each format's program says which it is.
    if(KELVOR_WINDOW)
        target_include_directories(${name} SYSTEM PRIVATE $<TARGET_PROPERTY:Kelvor,INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:Kelvor,COMPILE_DEFINITIONS>)
    else()
        target_include_directories(${name} SYSTEM PUBLIC $<TARGET_PROPERTY:KelvorJuceBase,INTERFACE_INCLUDE_DIRECTORIES>)
        target_compile_definitions(${name} PUBLIC $<TARGET_PROPERTY:KelvorJuceBase,INTERFACE_COMPILE_DEFINITIONS>)
    endif()

    target_link_libraries(${name} PUBLIC juce::juce_recommended_config_flags $<LINK_ONLY:KelvorFramework>)
    target_compile_options(${name} PRIVATE ${KELVOR_WARNING_FLAGS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
