# A front-end's library: its sources compiled against the core with the same framework
# configuration, so that its program and the tests can both link it. Position-independent, since
# the plug-ins are shared libraries.
function(kelvor_add_front_end name)
    add_library(${name} STATIC ${ARGN})
    target_link_libraries(${name} PUBLIC KelvorCore)
    target_include_directories(${name} PRIVATE $<TARGET_PROPERTY:Kelvor,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${name} PRIVATE $<TARGET_PROPERTY:Kelvor,COMPILE_DEFINITIONS>)
    target_compile_options(${name} PRIVATE ${KELVOR_WARNING_FLAGS})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()
