// The fixture's HD console art read by the program's own readers from files held in memory, and handed to
// the console in place of the program's HD store: the race consoles' three pieces and (when given) the
// console contents, at scale 2, with the HD console at full strength while `ready` says so.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "port/console/port_console_spread.h"
#include "port/hd/port_hd_art.h"
#include "tests/port/hd/hd_fake_source.h"
#include "tools/fixture/fixture_hd_console.h"

namespace test_support {

class ConsoleHdArt {
public:
    static constexpr int kScale = 2;

    ConsoleHdArt() {
        for (int race = 0; race < 3; ++race) {
            for (auto& [name, bytes] : fixture::hd_console_piece_files(kScale, race)) {
                files_.put(std::string("HD2/game/consoles/") + kHdConsoleFolders[race] + "/" + name,
                           std::move(bytes));
            }
        }
        access_.console_ready = [this] { return ready; };
        access_.console       = [this](int race) { return console(race); };
        access_.contents      = [this](int kind) { return contents(kind); };
        access_.store_open    = [this] { return ready; };
        access_.scale         = [] { return kScale; };
        access_.load          = [this](const std::string& name) { return files_.source().load(name); };
    }
    ~ConsoleHdArt() { set_console_hd_access(nullptr); }
    ConsoleHdArt(const ConsoleHdArt&)            = delete;
    ConsoleHdArt& operator=(const ConsoleHdArt&) = delete;

    // use: the console asks this art from now on (until the object goes).
    void use() { set_console_hd_access(&access_); }
    // put: a further file of the art (a console contents' frame set, say), its name as the store asks it.
    void put(const std::string& name, std::vector<uint8_t> bytes) { files_.put(name, std::move(bytes)); }

    const PortHdConsoleArt* console(int race) {
        if (race < 0 || race > 2) {
            return nullptr;
        }
        auto& held = consoles_[race];
        if (held == nullptr) {
            held = read_hd_console(files_.source(), race, kScale);
        }
        return held.get();
    }
    const PortHdConsoleContents* contents(int kind) {
        auto& held = contents_[kind];
        if (held == nullptr) {
            held = read_hd_console_contents(files_.source(), kind, kScale);
        }
        return held.get();
    }

    bool ready = true;

private:
    HdFakeFiles                                           files_;
    ConsoleHdAccess                                       access_;
    std::map<int, std::unique_ptr<PortHdConsoleArt>>      consoles_;
    std::map<int, std::unique_ptr<PortHdConsoleContents>> contents_;
};

}  // namespace test_support
