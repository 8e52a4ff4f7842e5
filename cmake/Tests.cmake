# Test wiring: GoogleTest from Debian, registered through CTest.
find_package(GTest REQUIRED)
include(GoogleTest)

# The helpers every test binary shares: a main with JUCE's GUI layer, fixtures and the MIDI loopback.
add_library(KelvorTestHelpers STATIC
    tests/helpers/TestMain.cpp)

# Tests compile against the same JUCE configuration as the application.
target_include_directories(KelvorTestHelpers PUBLIC
    $<TARGET_PROPERTY:Kelvor,INCLUDE_DIRECTORIES>
    "${CMAKE_CURRENT_SOURCE_DIR}/tests")
target_compile_definitions(KelvorTestHelpers PUBLIC
    $<TARGET_PROPERTY:Kelvor,COMPILE_DEFINITIONS>)
target_link_libraries(KelvorTestHelpers PUBLIC Kelvor GTest::gtest)
target_compile_options(KelvorTestHelpers PRIVATE ${KELVOR_WARNING_FLAGS})

function(kelvor_add_test_binary name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE KelvorTestHelpers)
    target_compile_options(${name} PRIVATE ${KELVOR_WARNING_FLAGS})
    # A test binary that hangs fails instead of stalling CI.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()

kelvor_add_test_binary(KelvorUnitTests
    tests/ProcessorTests.cpp
    tests/EditorTests.cpp
    tests/WidgetTests.cpp)

# End-to-end: the real application in a real window under Xvfb.
add_test(NAME EndToEnd.WindowOpensCentredAndSavesItsSettingsOnClose
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/window_test.sh"
            "$<TARGET_FILE:Kelvor_Standalone>" "${CMAKE_CURRENT_BINARY_DIR}/e2e-artifacts")
set_tests_properties(EndToEnd.WindowOpensCentredAndSavesItsSettingsOnClose PROPERTIES
    TIMEOUT 180 LABELS e2e)

add_test(NAME EndToEnd.StateFilesAreWrittenAndLoadingChangesNothing
    COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/tests/e2e/state_test.sh"
            "$<TARGET_FILE:Kelvor_Standalone>" "${CMAKE_CURRENT_BINARY_DIR}/e2e-artifacts")
set_tests_properties(EndToEnd.StateFilesAreWrittenAndLoadingChangesNothing PROPERTIES
    TIMEOUT 180 LABELS e2e)

add_test(NAME Format.SourcesAreClangFormatted COMMAND "${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-format.sh")
