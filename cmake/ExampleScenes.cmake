# The example scenes: each script in examples/scenes is played by the renderer for a few seconds
# and the scene it leaves is kept, so that the scenes are always in the record this version
# reads. The standalone and the plug-ins carry them (KelvorScenes); the package installs them.
set(KELVOR_SCENE_SECONDS 10)
file(GLOB KELVOR_SCENE_SCRIPTS CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/examples/scenes/*.txt")
set(KELVOR_SCENES_DIR "${CMAKE_CURRENT_BINARY_DIR}/scenes")
set(KELVOR_SCENE_FILES "")

foreach(script IN LISTS KELVOR_SCENE_SCRIPTS)
    get_filename_component(name "${script}" NAME_WE)
    set(scene "${KELVOR_SCENES_DIR}/${name}.kelvor")
    add_custom_command(OUTPUT "${scene}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${KELVOR_SCENES_DIR}"
        COMMAND kelvor-render --script "${script}" --seconds ${KELVOR_SCENE_SECONDS}
                --out "${KELVOR_SCENES_DIR}/${name}.mid" --scene "${scene}" > "${KELVOR_SCENES_DIR}/${name}.log"
        DEPENDS kelvor-render "${script}"
        COMMENT "Making the example scene ${name}"
        VERBATIM)
    list(APPEND KELVOR_SCENE_FILES "${scene}")
endforeach()

# The scenes' texts, compiled into the library (the framework's binary data wants its files
# before they are made).
set(KELVOR_SCENE_SOURCE "${KELVOR_SCENES_DIR}/ExampleSceneFiles.cpp")
string(REPLACE ";" "|" scene_list "${KELVOR_SCENE_FILES}")
add_custom_command(OUTPUT "${KELVOR_SCENE_SOURCE}"
    COMMAND "${CMAKE_COMMAND}" "-DSCENES=${scene_list}" "-DOUTPUT=${KELVOR_SCENE_SOURCE}" -P "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedScenes.cmake"
    DEPENDS ${KELVOR_SCENE_FILES} "${CMAKE_CURRENT_SOURCE_DIR}/cmake/EmbedScenes.cmake"
    VERBATIM)

kelvor_add_library(KelvorScenes scenes/ExampleScenes.cpp "${KELVOR_SCENE_SOURCE}")
