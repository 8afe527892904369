// What the looks' and colours' tests share: JSON of a look given to the live `look` command, and the player
// colour files in an archive of the test's own folder.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "port/base/port_json.h"
#include "port/data/port_kovelfile.h"
#include "port/svc/svc_control.h"
#include "tests/support/temp_folder.h"
#include "tools/fixture/fixture_colours.h"
#include "tools/fixture/fixture_mpq.h"

namespace look_test {

inline PortJson parse(const std::string& text) {
    PortJson    value;
    std::string error;
    EXPECT_TRUE(json_parse(text, value, &error)) << text << ": " << error;
    return value;
}

// define: the look of the JSON made by the live `look` command; its id.
inline int define(const std::string& json) {
    std::string reply;
    EXPECT_TRUE(run_control_command("look", parse(json), reply)) << json << ": " << reply;
    const size_t colon = reply.find(':');
    return colon == std::string::npos ? 0 : std::stoi(reply.substr(colon + 1));
}

// The player colour files ("game\tunit.pcx", "game\tminimap.pcx") in an archive that stays open while the
// object lives: custom colours read their rows from it.
class ColourFiles {
public:
    ColourFiles() {
        std::string error;
        EXPECT_TRUE(fixture::write_mpq(tmp_ / "Colours.mpq", fixture::player_colour_files(), &error))
            << error;
        EXPECT_EQ(kovel_archive_open((tmp_ / "Colours.mpq").c_str(), 1000, 0, &archive_), 1);
    }
    ~ColourFiles() {
        if (archive_ != nullptr) {
            kovel_archive_close(archive_);
        }
    }
    ColourFiles(const ColourFiles&)            = delete;
    ColourFiles& operator=(const ColourFiles&) = delete;
    bool         open() const { return archive_ != nullptr; }

private:
    test_support::TempFolder tmp_;
    KovelArchive*            archive_ = nullptr;
};

}  // namespace look_test
