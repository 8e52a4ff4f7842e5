# Test wiring: GoogleTest from Debian, registered through CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

# A test that needs no display must not find one: with DISPLAY unset the framework opens :0, which
# an end-to-end test's own X server may hold, and the process dies when that server goes away.
set(KELVOR_NO_DISPLAY "DISPLAY=:9999")

# What tests and benchmarks share: fixtures and the MIDI loopback.
add_library(KelvorTestHelpers STATIC
    tests/helpers/LoopbackAudio.cpp
    tests/helpers/LoopbackMidi.cpp)

# Tests compile against the same JUCE configuration as the application.
target_include_directories(KelvorTestHelpers PUBLIC
    $<TARGET_PROPERTY:Kelvor,INCLUDE_DIRECTORIES>
    "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_compile_definitions(KelvorTestHelpers PUBLIC
    $<TARGET_PROPERTY:Kelvor,COMPILE_DEFINITIONS>
    # The version the build gives the programs, for the tests to expect.
    "KELVOR_PROJECT_VERSION=\"${PROJECT_VERSION}\"")
# The tests reach into every front-end, and through them into the core.
target_link_libraries(KelvorTestHelpers PUBLIC KelvorStandaloneLib KelvorPlugInLib KelvorRenderLib GTest::gtest)
target_compile_options(KelvorTestHelpers PRIVATE ${KELVOR_WARNING_FLAGS})

function(kelvor_add_test_binary name)
    add_executable(${name} tests/helpers/TestMain.cpp ${ARGN})
    target_link_libraries(${name} PRIVATE KelvorTestHelpers KelvorBox2D)
    target_compile_options(${name} PRIVATE ${KELVOR_WARNING_FLAGS})
    # A test binary that hangs fails instead of stalling CI.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 LABELS unit ENVIRONMENT ${KELVOR_NO_DISPLAY})
endfunction()

kelvor_add_test_binary(KelvorUnitTests
    tests/ProcessorTests.cpp
    tests/EditorTests.cpp
    tests/WidgetTests.cpp
    tests/PolygonTests.cpp
    tests/WorldTests.cpp
    tests/DynamicsTests.cpp
    tests/OutputTests.cpp
    tests/TimedMidiSenderTests.cpp
    tests/DeviceFollowingTests.cpp
    tests/DrawingTests.cpp
    tests/NoteStrategyTests.cpp
    tests/NoteLengthTests.cpp
    tests/KeyAndMouseTests.cpp
    tests/MidiInputTests.cpp
    tests/ControlsTests.cpp
    tests/OverloadTests.cpp
    tests/RenderTests.cpp
    tests/RecordingTests.cpp
    tests/SceneTests.cpp
    tests/UndoTests.cpp
    tests/HostedInstrumentTests.cpp
    tests/HostClockTests.cpp
    tests/PluginPartsTests.cpp
    tests/PlugInRoleTests.cpp
    tests/HostParametersTests.cpp
    tests/TextNumbersTests.cpp
    tests/MidiClockTests.cpp
    tests/SoundTests.cpp
    tests/BuiltInSoundTests.cpp)

# End-to-end: the real application in a real window under Xvfb, one script a behaviour.
function(kelvor_add_e2e_test name script)
    add_test(NAME EndToEnd.${name}
        COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/${script}"
                "$<TARGET_FILE:Kelvor_Standalone>" "${CMAKE_CURRENT_BINARY_DIR}/e2e-artifacts")
    set_tests_properties(EndToEnd.${name} PROPERTIES TIMEOUT 420 LABELS e2e ENVIRONMENT "KELVOR_VERSION=${PROJECT_VERSION}")
endfunction()

kelvor_add_e2e_test(WindowOpensCentredAndSavesItsSettingsOnClose window_test.sh)
kelvor_add_e2e_test(StateFilesHoldTheSceneAndWhatCannotBeLoadedIsSaid state_test.sh)
kelvor_add_e2e_test(SceneIsSavedReopenedLoadedAndUndone scene_test.sh)
kelvor_add_e2e_test(WorldIsDrawnInDebugColoursWithTheBallCount drawing_test.sh)
kelvor_add_e2e_test(PlayingWithMouseKeysAndBoxes play_test.sh)
kelvor_add_e2e_test(BrokenSettingsFilesAreSurvived bad_settings_test.sh)
kelvor_add_e2e_test(UnreadableStateFilesAreReported unreadable_state_test.sh)
kelvor_add_e2e_test(WindowAnswersAtOnceWithABurstOfBallsSpinning overload_test.sh)
kelvor_add_e2e_test(RecordingHoldsWhatWasPlayedHoweverTheApplicationEnds record_test.sh)
kelvor_add_e2e_test(ClockIsChosenInTheOptionsMenuAndKept clock_test.sh)
kelvor_add_e2e_test(DynamicsAndNoteLengthAreChosenInTheOptionsMenuAndKept expression_test.sh)

# The standalone on a real ALSA sequencer, in a virtual machine booted for the test.
add_test(NAME RealMidi.NotesReachOtherProgramsThroughTheSystemsSequencer
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/vm/midi_test.sh"
            "$<TARGET_FILE:Kelvor_Standalone>" "${CMAKE_CURRENT_BINARY_DIR}/vm-artifacts")
set_tests_properties(RealMidi.NotesReachOtherProgramsThroughTheSystemsSequencer PROPERTIES TIMEOUT 900 LABELS vm)
kelvor_add_e2e_test(BuiltInSoundPlaysEveryNoteOnJackAndIsKept sound_test.sh)
# It lines the recorded audio up with the printed notes in time and chooses from the window's menus
# as a user does: under a sanitizer the window runs several times slower than that allows, so only
# the Release suite runs it (the sanitizer presets leave out the label).
set_property(TEST EndToEnd.BuiltInSoundPlaysEveryNoteOnJackAndIsKept APPEND PROPERTY LABELS sound)

# The renderer from the outside: its files read back by mido (Debian's python3-mido, a MIDI parser
# this project did not write), and its answers to bad input. Debian's own Python has mido.
add_test(NAME Render.FilesReadBackWithMidoAndBadInputRefused
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/tests/midi/render_test.py" "$<TARGET_FILE:kelvor-render>"
            "${CMAKE_CURRENT_SOURCE_DIR}/examples" "${CMAKE_CURRENT_BINARY_DIR}/render-test")
set_tests_properties(Render.FilesReadBackWithMidoAndBadInputRefused PROPERTIES TIMEOUT 300 LABELS cli ENVIRONMENT "KELVOR_VERSION=${PROJECT_VERSION};${KELVOR_NO_DISPLAY}")

# The renderer's audio files from the outside: read back with Python's wave module, numpy, sox and
# flac, and held against the MIDI file of the same script read with mido.
add_test(NAME Render.AudioFilesSoundEveryNoteOfTheMidiFileAndBadInputRefused
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/tests/sound/render_sound_test.py" "$<TARGET_FILE:kelvor-render>"
            "${CMAKE_CURRENT_SOURCE_DIR}/examples" "${CMAKE_CURRENT_BINARY_DIR}/render-sound-test")
set_tests_properties(Render.AudioFilesSoundEveryNoteOfTheMidiFileAndBadInputRefused PROPERTIES TIMEOUT 300 LABELS cli ENVIRONMENT ${KELVOR_NO_DISPLAY})

# The renderer links the core and its own code, and none of the window's.
add_test(NAME Render.ProgramHoldsNoWindowCode
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/render/symbols_test.sh" "$<TARGET_FILE:kelvor-render>")
set_tests_properties(Render.ProgramHoldsNoWindowCode PROPERTIES TIMEOUT 120 LABELS cli)

# The folders' includes point one way, as the picture of the layout (docs/layout.md) has them.
add_test(NAME Layout.IncludesPointOneWay
    COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/tests/layout/include_directions.py" "${CMAKE_CURRENT_SOURCE_DIR}")

add_test(NAME Format.SourcesAreClangFormatted COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-format.sh")

# Benchmarks print figures; they are run on demand, never as tests.
add_executable(KelvorBenchmark tests/benchmarks/KelvorBenchmark.cpp)
target_link_libraries(KelvorBenchmark PRIVATE KelvorTestHelpers KelvorBox2D)
target_compile_options(KelvorBenchmark PRIVATE ${KELVOR_WARNING_FLAGS})

# The same benchmark on the engine as the framework ships it, for a side-by-side comparison.
add_executable(KelvorBenchmarkStock tests/benchmarks/KelvorBenchmark.cpp)
target_link_libraries(KelvorBenchmarkStock PRIVATE KelvorTestHelpers KelvorBox2DStock)
target_compile_options(KelvorBenchmarkStock PRIVATE ${KELVOR_WARNING_FLAGS})

# An hour of simulated play; too slow for ThreadSanitizer's run, so it carries a label of its own.
add_executable(KelvorSoak tests/helpers/TestMain.cpp tests/SoakTest.cpp)
target_link_libraries(KelvorSoak PRIVATE KelvorTestHelpers KelvorBox2D)
target_compile_options(KelvorSoak PRIVATE ${KELVOR_WARNING_FLAGS})
gtest_discover_tests(KelvorSoak DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 1800 LABELS soak ENVIRONMENT ${KELVOR_NO_DISPLAY})

# Full polygons for simulated minutes: 90 s in Release, several times that under a sanitizer, so
# only the Release suite runs them.
add_executable(KelvorContainment tests/helpers/TestMain.cpp tests/ContainmentTest.cpp)
target_link_libraries(KelvorContainment PRIVATE KelvorTestHelpers KelvorBox2D)
target_compile_options(KelvorContainment PRIVATE ${KELVOR_WARNING_FLAGS})
gtest_discover_tests(KelvorContainment DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 1200 LABELS containment ENVIRONMENT ${KELVOR_NO_DISPLAY})

# A fuzz target's body also replays its seed corpus in every build, sanitizer builds included; the
# fuzzer itself needs clang's libFuzzer, which scripts/fuzz.sh configures with KELVOR_FUZZ on.
function(kelvor_add_fuzz_target fuzzer replayer source corpus test)
    add_executable(${replayer} ${source} tests/fuzz/ReplayCorpus.cpp)
    target_link_libraries(${replayer} PRIVATE KelvorTestHelpers KelvorBox2D)
    target_compile_options(${replayer} PRIVATE ${KELVOR_WARNING_FLAGS})
    add_test(NAME ${test} COMMAND ${replayer} "${CMAKE_CURRENT_SOURCE_DIR}/${corpus}")
    set_tests_properties(${test} PROPERTIES TIMEOUT 300 LABELS unit ENVIRONMENT ${KELVOR_NO_DISPLAY})

    if(KELVOR_FUZZ)
        add_executable(${fuzzer} ${source})
        target_link_libraries(${fuzzer} PRIVATE KelvorTestHelpers KelvorBox2D)
        target_link_options(${fuzzer} PRIVATE -fsanitize=fuzzer)
    endif()
endfunction()

kelvor_add_fuzz_target(KelvorMidiFuzzer KelvorFuzzReplay tests/fuzz/MidiInputFuzzer.cpp tests/fuzz/corpus Fuzz.SeedCorpusReplaysCleanly)
kelvor_add_fuzz_target(KelvorStateFuzzer KelvorStateFuzzReplay tests/fuzz/StateFuzzer.cpp tests/fuzz/state-corpus Fuzz.StateCorpusReplaysCleanly)

# The plug-ins as a host sees them: loaded from their bundles through the framework's hosting
# classes, in a test binary of its own (hosting is compiled into the framework it links, not into
# the plug-ins' shared code).
if(KELVOR_BUILD_TESTS AND TARGET Kelvor_LV2 AND TARGET Kelvor_VST3)
    add_executable(KelvorPluginHostTests tests/helpers/TestMain.cpp tests/plugin/PluginHostTests.cpp)
    add_dependencies(KelvorPluginHostTests Kelvor_LV2 Kelvor_VST3)
    target_include_directories(KelvorPluginHostTests PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/tests")
    target_include_directories(KelvorPluginHostTests SYSTEM PRIVATE "${JUCE_MODULES_DIR}")
    target_compile_definitions(KelvorPluginHostTests PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        ${KELVOR_JUCE_CONFIGURATION}
        "KELVOR_LV2_URI=\"${KELVOR_LV2_URI}\""
        "KELVOR_LV2_FOLDER=\"$<TARGET_FILE_DIR:Kelvor_LV2>/..\""
        "KELVOR_VST3_BUNDLE=\"${KELVOR_VST3_BUNDLE}\"")
    target_link_libraries(KelvorPluginHostTests PRIVATE
        juce::juce_audio_processors
        juce::juce_recommended_config_flags
        # Debian's framework draws images with the system's libraries, which its targets link.
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
        GTest::gtest)
    # The framework's sources are compiled into this binary: warnings for the test's own file only.
    set_source_files_properties(tests/plugin/PluginHostTests.cpp PROPERTIES COMPILE_OPTIONS "${KELVOR_WARNING_FLAGS}")
    gtest_discover_tests(KelvorPluginHostTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 600 LABELS plugin ENVIRONMENT ${KELVOR_NO_DISPLAY})
endif()

if(TARGET Kelvor_LV2 AND TARGET Kelvor_VST3)
    add_test(NAME Plugin.InstallsIntoStandardFoldersAndLv2ListsItsMidiPorts
        COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/plugin/install_test.sh"
                "${CMAKE_CURRENT_BINARY_DIR}" "${CMAKE_CURRENT_BINARY_DIR}/plugin-install-test" "${KELVOR_LV2_URI}")
    set_tests_properties(Plugin.InstallsIntoStandardFoldersAndLv2ListsItsMidiPorts PROPERTIES TIMEOUT 120 LABELS plugin ENVIRONMENT ${KELVOR_NO_DISPLAY})
endif()

# The LV2 plug-in in a plain LV2 host under a JACK server of the test's own, following JACK's transport.
if(TARGET Kelvor_LV2)
    add_test(NAME Plugin.JalvUnderJackPlaysOnTheTransportsGrid
        COMMAND /usr/bin/python3 "${CMAKE_CURRENT_SOURCE_DIR}/tests/plugin/jalv_test.py"
                "$<TARGET_FILE_DIR:Kelvor_LV2>/.." "${KELVOR_LV2_URI}")
    set_tests_properties(Plugin.JalvUnderJackPlaysOnTheTransportsGrid PROPERTIES
        TIMEOUT 300 LABELS plugin ENVIRONMENT "KELVOR_TEST_LOGS=${CMAKE_CURRENT_BINARY_DIR};${KELVOR_NO_DISPLAY}")
endif()

# The plug-in libraries link the core and the plug-in's library alone: none of the other front-ends.
if(TARGET Kelvor_LV2 AND TARGET Kelvor_VST3)
    add_test(NAME Plugin.LibrariesHoldNoneOfTheOtherFrontEndsCode
        COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/plugin/symbols_test.sh"
                "$<TARGET_FILE:Kelvor_LV2>" "$<TARGET_FILE:Kelvor_VST3>")
    set_tests_properties(Plugin.LibrariesHoldNoneOfTheOtherFrontEndsCode PROPERTIES TIMEOUT 120 LABELS plugin ENVIRONMENT ${KELVOR_NO_DISPLAY})
endif()
