# Sanitizer builds of the whole project (JUCE included), one kind per build directory.
set(KELVOR_SANITIZER "" CACHE STRING "Sanitizer build: empty, 'address' (ASan + UBSan) or 'thread' (TSan)")
set_property(CACHE KELVOR_SANITIZER PROPERTY STRINGS "" address thread)

if(KELVOR_SANITIZER STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(KELVOR_SANITIZER STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT KELVOR_SANITIZER STREQUAL "")
    message(FATAL_ERROR "Unknown KELVOR_SANITIZER '${KELVOR_SANITIZER}'")
endif()
