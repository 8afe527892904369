// A folder of the temp folder for a fuzz target that must write files, made once per run and removed
// when the run ends (libFuzzer ends a timed run through exit), so that runs leave nothing behind.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_support {

inline std::string& run_folder_path() {
    static std::string path;
    return path;
}

inline void remove_run_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(run_folder_path(), ignored);
}

// The folder with a trailing "/"; empty when none could be made. `in_memory`: under /dev/shm where it
// exists, for a target that rewrites files for every input: on a disk folder each rename over a file waits
// for the file system to flush it, which would bound the target's runs instead of its own work.
inline const std::string& run_folder(const char* stem, bool in_memory = false) {
    static const std::string& made = [stem, in_memory]() -> const std::string& {
        std::error_code             ignored;
        const std::filesystem::path base    = in_memory && std::filesystem::is_directory("/dev/shm", ignored)
                                                  ? std::filesystem::path("/dev/shm")
                                                  : std::filesystem::temp_directory_path();
        std::string                 pattern = (base / (std::string(stem) + ".XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            run_folder_path() = pattern + "/";
            std::atexit(&remove_run_folder);
        }
        return run_folder_path();
    }();
    return made;
}

}  // namespace fuzz_support
