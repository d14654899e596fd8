#pragma once

// A fuzz target's scratch folder: varnel-fuzz-<pid> in the temporary folder
// (TMPDIR, else /tmp), made on first use and removed with everything in it
// when the run ends (libFuzzer ends a run that finds nothing with exit(); a
// crash leaves the folder beside the input that did it). One per process,
// so targets running side by side keep apart.
//
// Threading: the fuzzer's thread only, like everything in a fuzz target.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace fuzz {

// Never destroyed, so the exit handler can still use it.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path* folder = [] {
        auto* path = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                               ("varnel-fuzz-" + std::to_string(::getpid())));
        std::filesystem::remove_all(*path);
        std::filesystem::create_directories(*path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder(), ignored);
        });
        return path;
    }();
    return *folder;
}

// The system's internal form of a path ('\' separators).
inline std::string internalForm(const std::filesystem::path& path) {
    std::string text = path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

} // namespace fuzz
