# The Debian package: install rules for everything the package holds, and CPack's DEB generator.
# Off unless asked for (scripts/package.sh does), so that ordinary builds need none of the tools
# that draw the icon and none of CPack's files.
option(KELVOR_PACKAGING "Install rules and the Debian package (scripts/package.sh)" OFF)
if(NOT KELVOR_PACKAGING)
    return()
endif()

include(GNUInstallDirs)

set(KELVOR_PACKAGE_NAME kelvor-project)
# Placeholders until the project has a public address; the AppStream identifier is the reversed
# domain of the homepage and must not change once the package is published.
set(KELVOR_HOMEPAGE "https://kelvor.example/")
set(KELVOR_APPSTREAM_ID "example.kelvor.KelvorProject")
set(KELVOR_PACKAGE_MAINTAINER "Kelvor Project maintainers <maintainers@users.noreply.c-seed-62cb54a2.example>")

set(KELVOR_PACKAGING_DIR "${CMAKE_CURRENT_SOURCE_DIR}/packaging")
set(KELVOR_PACKAGING_BUILD_DIR "${CMAKE_CURRENT_BINARY_DIR}/packaging")
set(KELVOR_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/${KELVOR_PACKAGE_NAME}")
set(KELVOR_ICON_DIR "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor")

# Directories the package creates are 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The program is installed under a command's name; its window title and settings file keep
# "Kelvor Project", which come from the application name compiled into it.
install(PROGRAMS "$<TARGET_FILE:Kelvor_Standalone>"
    DESTINATION "${CMAKE_INSTALL_BINDIR}"
    RENAME "${KELVOR_PACKAGE_NAME}")
install(TARGETS kelvor-render RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
set(KELVOR_PACKAGED_PROGRAMS "${KELVOR_PACKAGE_NAME}" kelvor-render)
set(KELVOR_MAN_PAGES "${KELVOR_PACKAGE_NAME}.1" kelvor-render.1)

# CPack's own stripping (CPACK_STRIP_FILES) leaves out the renamed program, which is no target,
# and keeps the sections that Debian strips too; so the installed programs are stripped here.
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(program ${KELVOR_PACKAGED_PROGRAMS})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")
# The plug-ins are copied as bundles, which CPack never strips; a plug-in keeps the symbols it
# exports to its host, as Debian strips shared libraries.
set(KELVOR_PACKAGED_PLUGINS
    "${KELVOR_LV2_INSTALL_DIR}/Kelvor Project.lv2/libKelvor Project.so"
    "${KELVOR_VST3_INSTALL_DIR}/Kelvor Project.vst3/Contents/x86_64-linux/Kelvor Project.so")
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        set(plugins \"${KELVOR_PACKAGED_PLUGINS}\")
        foreach(plugin IN LISTS plugins)
            execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note
                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${plugin}\"
                COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")

# The metainfo names every command the package holds.
set(KELVOR_PROVIDED_BINARIES "")
foreach(program IN LISTS KELVOR_PACKAGED_PROGRAMS)
    string(APPEND KELVOR_PROVIDED_BINARIES "    <binary>${program}</binary>\n")
endforeach()

# The packaged programs' and plug-ins' global offset table is read-only once loaded (Debian's "bindnow");
# a link option only, so that the objects stay the same as in the other builds and ccache's.
foreach(program Kelvor_Standalone kelvor-render Kelvor_LV2 Kelvor_VST3)
    target_link_options(${program} PRIVATE "LINKER:-z,relro,-z,now")
endforeach()

# Generated at build time: the icon's bitmap, and the compressed pages and changelog that Debian
# wants (gzip -n leaves out the name and time, so the same input gives the same bytes).
find_program(KELVOR_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(KELVOR_GZIP gzip REQUIRED)

set(KELVOR_ICON_PNG "${KELVOR_PACKAGING_BUILD_DIR}/${KELVOR_PACKAGE_NAME}.png")
add_custom_command(OUTPUT "${KELVOR_ICON_PNG}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${KELVOR_PACKAGING_BUILD_DIR}"
    COMMAND "${KELVOR_RSVG_CONVERT}" --width 256 --height 256 --output "${KELVOR_ICON_PNG}"
            "${KELVOR_PACKAGING_DIR}/${KELVOR_PACKAGE_NAME}.svg"
    DEPENDS "${KELVOR_PACKAGING_DIR}/${KELVOR_PACKAGE_NAME}.svg"
    COMMENT "Drawing the 256-pixel icon"
    VERBATIM)

set(KELVOR_GENERATED_FILES "${KELVOR_ICON_PNG}")
set(KELVOR_MAN_PAGES_GZ "")
foreach(source IN LISTS KELVOR_MAN_PAGES ITEMS changelog)
    set(compressed "${KELVOR_PACKAGING_BUILD_DIR}/${source}.gz")
    add_custom_command(OUTPUT "${compressed}"
        COMMAND "${CMAKE_COMMAND}" -E make_directory "${KELVOR_PACKAGING_BUILD_DIR}"
        COMMAND sh -c "\"$1\" -9n -c \"$2\" > \"$3\"" gzip "${KELVOR_GZIP}" "${KELVOR_PACKAGING_DIR}/${source}" "${compressed}"
        DEPENDS "${KELVOR_PACKAGING_DIR}/${source}"
        VERBATIM)
    list(APPEND KELVOR_GENERATED_FILES "${compressed}")
    if(NOT source STREQUAL "changelog")
        list(APPEND KELVOR_MAN_PAGES_GZ "${compressed}")
    endif()
endforeach()
add_custom_target(kelvor-packaging-files ALL DEPENDS ${KELVOR_GENERATED_FILES})

configure_file("${KELVOR_PACKAGING_DIR}/metainfo.xml.in"
    "${KELVOR_PACKAGING_BUILD_DIR}/${KELVOR_APPSTREAM_ID}.metainfo.xml" @ONLY)

install(FILES "${KELVOR_PACKAGING_DIR}/${KELVOR_PACKAGE_NAME}.desktop"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
install(FILES "${KELVOR_PACKAGING_DIR}/${KELVOR_PACKAGE_NAME}.svg"
    DESTINATION "${KELVOR_ICON_DIR}/scalable/apps")
install(FILES "${KELVOR_ICON_PNG}"
    DESTINATION "${KELVOR_ICON_DIR}/256x256/apps")
install(FILES "${KELVOR_PACKAGING_BUILD_DIR}/${KELVOR_APPSTREAM_ID}.metainfo.xml"
    DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
install(FILES ${KELVOR_MAN_PAGES_GZ}
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${KELVOR_PACKAGING_DIR}/copyright" "${KELVOR_PACKAGING_BUILD_DIR}/changelog.gz"
    DESTINATION "${KELVOR_DOC_DIR}")
# The example script that kelvor-render's manual page renders.
install(FILES "${CMAKE_CURRENT_SOURCE_DIR}/examples/first-piece.txt" "${CMAKE_CURRENT_SOURCE_DIR}/examples/expression.txt"
    DESTINATION "${KELVOR_DOC_DIR}/examples")
# The example scenes, which the programs carry too, as files to load, and the scripts they are made from.
install(FILES ${KELVOR_SCENE_FILES} DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/${KELVOR_PACKAGE_NAME}/scenes")
install(FILES ${KELVOR_SCENE_SCRIPTS} DESTINATION "${KELVOR_DOC_DIR}/examples/scenes")

# CPack: one Debian package, its version the project's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${KELVOR_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Kelvor Project contributors")
set(CPACK_PACKAGE_CONTACT "${KELVOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "generative MIDI instrument of balls bouncing in a turning polygon")
set(CPACK_PACKAGE_DESCRIPTION
"Kelvor Project is a generative MIDI instrument for the desktop. A regular
polygon of 3 to 9 sides turns in a two-dimensional physics world and balls
fall inside it and bounce; every time a ball begins to touch a side or
another ball it plays its own note as a short MIDI note on the chosen MIDI
output. Balls come from mouse clicks, with random notes of a chosen key and
scale, and from notes arriving on a MIDI input; the keyboard changes the
polygon, its speed and the gaps at its corners. Its built-in sound, a
General MIDI synthesizer (FluidSynth) playing the system's GM sound font,
can play the notes itself on the audio device (ALSA or JACK).

The package also holds kelvor-render, which plays a script of clicks, keys
and MIDI messages on the instrument without a window and writes the notes
to a Standard MIDI File, or through the built-in sound to a WAV or FLAC
file, and an example script for it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELVOR_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KELVOR_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries the programs link come from dpkg-shlibdeps, FluidSynth's among them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# JUCE opens the X libraries with dlopen, where dpkg-shlibdeps cannot see them: libX11 and libXext
# it cannot do without; the cursor, Xinerama and XRandR ones it uses when present. Its text needs
# fontconfig's list of font folders and a font in them. The built-in sound and audio files need a
# General MIDI sound font at /usr/share/sounds/sf2/default-GM.sf2, which every Debian package that
# provides sf2-soundfont-gm puts there (timgm6mb-soundfont is the smallest); without one, the rest
# works and the built-in sound says it has none.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libxcursor1, libxinerama1, libxrandr2, fontconfig-config, fonts-dejavu-core, timgm6mb-soundfont | sf2-soundfont-gm")

include(CPack)
