// The demo install of the game benchmarks: written once per run into a temporary folder of its own (with the
// data folder beside it) and removed when the run ends.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "port/start/port_launch_options.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace bench_support {

struct DemoFolder {
    std::string root;
    std::string install;
    std::string error;
    DemoFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vantrell-demo-bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            error = "no temporary folder";
            return;
        }
        root    = pattern;
        install = root + "/install";
        set_data_folder_for_test(root + "/data/");
        fixture::write_classic_install(install, fixture::demo_install(), &error);
    }
    ~DemoFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

inline DemoFolder& demo_folder() {
    static DemoFolder folder;
    return folder;
}

}  // namespace bench_support
