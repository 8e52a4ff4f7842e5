# The physics engine, compiled from the framework's Box2D sources into object libraries that each
# executable links directly: KelvorBox2D is tuned to this world (physics/Box2DEngine.cpp says how),
# and KelvorBox2DStock is the engine as the framework ships it, kept for the benchmark's
# comparison. Neither holds the framework's drawing of a world, which the window compiles, nor is
# linked into a library, so that each executable takes one or the other.
add_library(KelvorBox2D OBJECT physics/Box2DEngine.cpp)
add_library(KelvorBox2DStock OBJECT physics/Box2DEngine.cpp)
target_compile_definitions(KelvorBox2DStock PRIVATE KELVOR_STOCK_BROAD_PHASE=1)

foreach(engine KelvorBox2D KelvorBox2DStock)
    # The same framework configuration as the code that calls it.
    target_include_directories(${engine} PRIVATE $<TARGET_PROPERTY:KelvorJuceBase,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${engine} PRIVATE $<TARGET_PROPERTY:KelvorJuceBase,INTERFACE_COMPILE_DEFINITIONS>)
    target_link_libraries(${engine} PRIVATE juce::juce_recommended_config_flags)
    # The plug-ins are shared libraries.
    set_target_properties(${engine} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()

# Box2D 2.2.1's stack allocator hands out 4-byte-aligned blocks once an island outgrows its 100 KB
# buffer, and then stores pointers in them: harmless on x86-64 and ARMv8, but UBSan's alignment
# check stops there. That check is left out for the engine's own code only.
if(KELVOR_UNDEFINED_SANITIZER)
    set_source_files_properties(physics/Box2DEngine.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=alignment)
endif()
