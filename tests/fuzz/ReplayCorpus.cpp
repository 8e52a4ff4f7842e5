// Runs the fuzz target over files and folders of inputs, without libFuzzer: the seed corpus is
// replayed this way in every test build, and a crashing input found by the fuzzer can be rerun.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" void kelvorFuzzTargetShutdown();

int main (int argc, char** argv)
{
    auto replayed = 0;

    for (auto i = 1; i < argc; ++i)
    {
        std::vector<std::filesystem::path> files;

        // A path that is not there replays nothing: a mistyped corpus must not pass for an empty one.
        if (! std::filesystem::exists (argv[i]))
        {
            std::cerr << "No such input or folder: " << argv[i] << std::endl;
            return 1;
        }

        if (std::filesystem::is_directory (argv[i]))
        {
            for (const auto& entry : std::filesystem::directory_iterator (argv[i]))
                if (entry.is_regular_file())
                    files.push_back (entry.path());
        }
        else
        {
            files.emplace_back (argv[i]);
        }

        for (const auto& file : files)
        {
            std::ifstream stream (file, std::ios::binary);
            const std::vector<uint8_t> bytes ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput (bytes.data(), bytes.size());
            ++replayed;
        }
    }

    kelvorFuzzTargetShutdown();
    std::cout << "Replayed " << replayed << " inputs" << std::endl;
    return replayed > 0 ? 0 : 1;
}
