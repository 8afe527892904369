// Feeds changed copies of a real saved game to the program's load of a save: the open that walks the
// framing, then start_game, whose header step applies the record, the slots and the game-state block and
// whose restore reads every section (images, sprites, thingies, flingies, units, bullets, orders, creep, map,
// triggers, strings, selections, pathing, computer players, map settings, view) into the tables the game's
// set-up made; a restore that took the file is played on for a few frames. The save is made once per
// process, of the demo install's game of two computers after a few hundred frames, so that every table a
// loaded game has is set up and full. An input's first byte picks the section to change (its top bit:
// also cut the file at the first change), and each following group of four bytes sets the byte at an offset
// (three bytes, taken modulo the section's length) to a value: changing one section of a whole save gets
// past the open's framing and the sections before it, so the change lands in that section's reader.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/game_random.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_setup.h"
#include "engine/game/saveload.h"
#include "engine/shell/engine_main.h"
#include "fuzz/fuzz_temp_folder.h"
#include "fuzz/load_and_play.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "port/data/port_mutators.h"
#include "port/start/port_demo_game.h"
#include "port/start/port_launch_options.h"
#include "tools/fixture/fixture_demo.h"
#include "tools/fixture/fixture_install.h"

namespace {

// The frame the base game is saved at: the computers have founded their towns, their workers gather and
// build, so that units, orders, bullets, creep, pathing and the computer players' towns all hold records.
constexpr uint32_t kSaveFrame = 400;
// Frames a restored game is played on: the restored records are stepped by orders, movers and scripts.
constexpr int kFramesAfterLoad = 4;
// The unit capacity of the base game: the least that gives its tables the large games' forms (24-bit unit ids
// from 2,048 units on, the large path and computer-player pools past the classic 1,700).
constexpr int32_t kBaseGameUnits = 2048;

struct BaseSave {
    std::string                            input_path;
    std::vector<uint8_t>                   bytes;
    std::vector<std::pair<size_t, size_t>> sections;  // each body's offset and length
};

// The sections after the save's "VANTRELL" tag and its layout version: 20-byte headers, the body's length
// in the last word.
std::vector<std::pair<size_t, size_t>> find_sections(const std::vector<uint8_t>& bytes) {
    std::vector<std::pair<size_t, size_t>> found;
    static const char                      kTag[] = "VANTRELL";
    size_t                                 at     = 0;
    while (at + 8 <= bytes.size() && std::memcmp(bytes.data() + at, kTag, 8) != 0) {
        ++at;
    }
    for (at += 12; at + 20 <= bytes.size();) {
        const size_t length = plat::read_le32(bytes.data() + at + 16);
        if (length > bytes.size() - at - 20) {
            break;
        }
        found.emplace_back(at + 20, length);
        at += 20 + length;
    }
    return found;
}

// The demo install written and opened for the whole run, and its game saved once; empty bytes when any
// step failed (the reason on standard error).
struct Setup {
    DemoInstallSession session;
    BaseSave           base;

    explicit Setup(const std::string& folder) {
        std::string error;
        set_data_folder(folder + "data");
        const std::string install = folder + "install";
        if (!fixture::write_classic_install(install, fixture::demo_install(), &error) ||
            !session.open(install, &error)) {
            std::fprintf(stderr, "save_restore_fuzz: the demo install: %s\n", error.c_str());
            return;
        }
        const std::string saved = folder + "base.snx";
        // The game's own rules size its tables for the most units a game may have (262,144), and a load
        // sets up and walks every record of them: at the least capacity of the large forms the same sections
        // and readers load in a small fraction of the time.
        PortMutators small;
        small.units = kBaseGameUnits;
        set_setup_mutators(small);
        DemoGameOptions options;
        options.map         = plat::classic_to_native(install + "/" + fixture::kDemoMapName);
        options.frame_cap   = kSaveFrame;
        options.after_frame = [&saved](uint32_t frame) {
            if (frame == kSaveFrame) {
                set_save_path_override(saved.c_str());
                if (save_game(1, "Fen", 0) != 1) {
                    std::fprintf(stderr, "save_restore_fuzz: the save: %s\n", saved_game_error());
                }
                set_save_path_override(nullptr);
            }
        };
        const DemoGameResult played = play_demo_game(options);
        set_setup_mutators(PortMutators{});
        if (!played.ready || !plat::read_file(saved, base.bytes)) {
            std::fprintf(stderr, "save_restore_fuzz: the demo game was not saved: %s\n",
                         played.error.c_str());
            base.bytes.clear();
            return;
        }
        plat::remove_file(saved);
        base.sections   = find_sections(base.bytes);
        base.input_path = folder + "input.snx";
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup           setup(fuzz_support::run_folder("vantrell-save-restore-fuzz"));
    static const BaseSave& base = setup.base;
    if (base.bytes.empty() || base.sections.empty()) {
        __builtin_trap();  // without a save to change, the target reaches nothing
    }
    if (size < 1) {
        return 0;
    }
    const auto [body, length]  = base.sections[(data[0] & 0x7F) % base.sections.size()];
    std::vector<uint8_t> bytes = base.bytes;
    for (size_t at = 1; at + 4 <= size && length != 0; at += 4) {
        const size_t offset = body + (data[at] | (data[at + 1] << 8) | (data[at + 2] << 16)) % length;
        bytes[offset]       = data[at + 3];
        if ((data[0] & 0x80) != 0 && at == 1) {
            bytes.resize(offset + 1);
            break;
        }
    }
    const bool accepted = fuzz_support::load_and_play_save(base.input_path, bytes, kFramesAfterLoad);
    if (!accepted && saved_game_error()[0] == '\0') {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
