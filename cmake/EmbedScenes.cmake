# Run as a script (cmake -P): writes OUTPUT, a C++ source that holds each of the files named in
# SCENES (separated by |) as a text, with its file name.
string(REPLACE "|" ";" scenes "${SCENES}")
set(text "// Made by cmake/EmbedScenes.cmake from the renderer's scenes.\n#include <cstddef>\n\nnamespace ExampleScenes\n{\nstruct EmbeddedFile\n{\n    const char* fileName;\n    const char* text;\n};\n\nextern const EmbeddedFile embeddedFiles[];\nextern const size_t numEmbeddedFiles;\n\nconst EmbeddedFile embeddedFiles[] = {\n")
foreach(scene IN LISTS scenes)
    get_filename_component(name "${scene}" NAME)
    file(READ "${scene}" content)
    string(APPEND text "    { \"${name}\", R\"kelvor(${content})kelvor\" },\n")
endforeach()
list(LENGTH scenes count)
string(APPEND text "};\n\nconst size_t numEmbeddedFiles = ${count};\n} // namespace ExampleScenes\n")
file(WRITE "${OUTPUT}" "${text}")
