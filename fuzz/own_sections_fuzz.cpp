// Feeds changed copies of a real saved game of an extended game to the program's load of a save, aimed at
// the program's own sections: the rules section after the game block (its rules record, extended-players
// flag and first list table) and the state section after the view (its state record and second list table).
// The save is made once per process, of a game of the demo install's eight computers on a map of their
// own just over 256 tiles a side: the game is extended and its saves carry the own sections, while each
// load sets up and reads a fifteenth of the great map's ground (that map's loads gave some 200 inputs a
// minute). An input's first byte picks the own section
// (bit 6: the rest of the input replaces its body whole; bit 7: the file is also cut at the first change);
// otherwise each following group of four bytes sets the byte at an offset (three bytes, taken modulo the
// body's length) to a value. A load that took the file is played on for a few frames; one that refused it
// must say why.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/base/player_slot.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/net/net_slots.h"
#include "engine/shell/engine_main.h"
#include "fuzz/fuzz_temp_folder.h"
#include "fuzz/load_and_play.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/data/port_mutators.h"
#include "port/replay/port_saved_sections.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_launch_options.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

constexpr uint32_t kSaveFrame = 30;
// The smallest side of the eight computers' map that still makes the game extended.
constexpr uint16_t kMapSide         = 264;
constexpr char     kMapName[]       = "maps\\demo\\(8)Mire Rim.kxm";
constexpr int      kFramesAfterLoad = 4;
// The unit capacity of the base game: the least that gives its tables the large games' forms (24-bit unit ids
// from 2,048 units on, the large path and computer-player pools past the classic 1,700).
constexpr int32_t kBaseGameUnits = 2048;

struct OwnSection {
    size_t header;  // where its 20-byte header starts
    size_t length;  // of its body
};

// The own sections ("VQ..") among the save's sections, walked by their headers from the first (PLYR).
std::vector<OwnSection> find_own_sections(const std::vector<uint8_t>& bytes) {
    std::vector<OwnSection> found;
    size_t                  at = 0;
    while (at + 5 <= bytes.size() && std::memcmp(bytes.data() + at, "PLYR\x01", 5) != 0) {
        ++at;
    }
    while (at + 20 <= bytes.size()) {
        const size_t length = plat::read_le32(bytes.data() + at + 16);
        if (length > bytes.size() - at - 20) {
            break;
        }
        if (bytes[at] == 'V' && bytes[at + 1] == 'Q') {
            found.push_back({at, length});
        }
        at += 20 + length;
    }
    return found;
}

struct Setup {
    DemoInstallSession      session;
    std::vector<uint8_t>    bytes;
    std::vector<OwnSection> sections;
    std::string             input_path;

    explicit Setup(const std::string& folder) {
        std::string error;
        set_data_folder(folder + "data");
        const std::string       install = folder + "install";
        fixture::ClassicInstall demo    = fixture::demo_install();
        demo.maps.push_back({kMapName, fixture::eight_computer_scenario(kMapSide)});
        if (!fixture::write_classic_install(install, demo, &error) || !session.open(install, &error)) {
            std::fprintf(stderr, "own_sections_fuzz: the demo install: %s\n", error.c_str());
            return;
        }
        const std::string saved = folder + "base.snx";
        // An extended game sizes its tables for the most units a game may have (262,144), and a load sets up
        // and walks every record of them: at the least capacity of the large forms the game is still
        // extended, with the same own sections, and loads in a small fraction of the time.
        PortMutators small;
        small.units = kBaseGameUnits;
        set_setup_mutators(small);
        DemoGameOptions options;
        options.map       = plat::classic_to_native(install + "/" + kMapName);
        options.watcher   = false;
        options.frame_cap = kSaveFrame + 1;
        // The great map's eight seats are its computers': the save is made as the first would make it had a
        // human taken that seat (a save needs its one human).
        options.after_frame = [&saved](uint32_t frame) {
            if (frame == kSaveFrame) {
                const uint8_t type   = player_slots[0].type;
                player_slots[0].type = kSlotHumanOccupied;
                set_save_path_override(saved.c_str());
                if (save_game(1, "Mire", 0) != 1) {
                    std::fprintf(stderr, "own_sections_fuzz: the save: %s\n", saved_game_error());
                }
                set_save_path_override(nullptr);
                player_slots[0].type = type;
            }
        };
        const DemoGameResult played = play_demo_game(options);
        set_setup_mutators(PortMutators{});
        if (!played.ready || !plat::read_file(saved, bytes)) {
            std::fprintf(stderr, "own_sections_fuzz: the game was not saved: %s\n", played.error.c_str());
            bytes.clear();
            return;
        }
        plat::remove_file(saved);
        sections   = find_own_sections(bytes);
        input_path = folder + "input.snx";
    }
};

// The save with the input's change made to one own section.
std::vector<uint8_t> changed_save(const Setup& setup, const uint8_t* data, size_t size) {
    const OwnSection     s     = setup.sections[(data[0] & 0x3F) % setup.sections.size()];
    const size_t         body  = s.header + 20;
    std::vector<uint8_t> bytes = setup.bytes;
    if ((data[0] & 0x40) != 0) {
        std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(body));
        plat::write_le32(out.data() + s.header + 16, static_cast<uint32_t>(size - 1));
        out.insert(out.end(), data + 1, data + size);
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body + s.length), bytes.end());
        return out;
    }
    for (size_t at = 1; at + 4 <= size && s.length != 0; at += 4) {
        const size_t offset = body + (data[at] | (data[at + 1] << 8) | (data[at + 2] << 16)) % s.length;
        bytes[offset]       = data[at + 3];
        if ((data[0] & 0x80) != 0 && at == 1) {
            bytes.resize(offset + 1);
            break;
        }
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup(fuzz_support::run_folder("vantrell-own-sections-fuzz"));
    if (setup.bytes.empty() || setup.sections.size() < 2) {
        __builtin_trap();  // without a save of both own sections, the target reaches nothing
    }
    if (size < 1) {
        return 0;
    }
    const std::vector<uint8_t> bytes = changed_save(setup, data, size);
    const bool accepted = fuzz_support::load_and_play_save(setup.input_path, bytes, kFramesAfterLoad);
    if (!accepted && (saved_game_error()[0] == '\0' || own_sections_read())) {
        __builtin_trap();  // a refusal always says why, and keeps nothing
    }
    forget_own_sections();
    return 0;
}
