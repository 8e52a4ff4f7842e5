# Sanitizer builds of the whole project (JUCE included), one kind per build directory.
set(KELVOR_SANITIZER "" CACHE STRING "Sanitizer build: empty, 'address' (ASan + UBSan), 'thread' (TSan) or 'fuzzer' (libFuzzer + ASan + UBSan, clang only)")
set_property(CACHE KELVOR_SANITIZER PROPERTY STRINGS "" address thread fuzzer)

if(KELVOR_SANITIZER STREQUAL "address")
    # Recoverable, so that the runtime's suppressions apply; UBSAN_OPTIONS=halt_on_error=1 still
    # stops at the first report that is not suppressed.
    set(KELVOR_UNDEFINED_SANITIZER ON)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(KELVOR_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(KELVOR_SANITIZER STREQUAL "fuzzer")
    # libFuzzer's coverage hooks everywhere, with ASan and UBSan; the fuzz target links libFuzzer's main.
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "The fuzzer build needs clang")
    endif()
    set(KELVOR_FUZZ ON)
    set(KELVOR_UNDEFINED_SANITIZER ON)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(NOT KELVOR_SANITIZER STREQUAL "")
    message(FATAL_ERROR "Unknown KELVOR_SANITIZER '${KELVOR_SANITIZER}'")
endif()
