// Feeds changed copies of a real saved game to the restore of its sections: the images, sprites, thingies,
// flingies, units, bullets, orders, creep, map, triggers, strings, selections, pathing, computer players and
// the rest, each read back into the tables of one running game. The save is made once, of the unit scene's
// small world with a few units of two players; an input's first byte picks the section to change (its top
// bit: also cut the file at the first change), and each following group of four bytes sets the byte at an
// offset (three bytes, taken modulo the section's length) to a value. Changing one section of a whole save
// gets past the open's framing and every section before it, so the change lands in that section's reader.
// Each restore clears the tables it reads before reading them, so one game serves every input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/player_slot.h"
#include "engine/game/saveload.h"
#include "engine/net/net_slots.h"
#include "engine/units/CUnit.h"
#include "engine/units/CUnitInit.h"
#include "fuzz/fuzz_temp_folder.h"
#include "platform/files.h"
#include "platform/little_endian.h"
#include "tests/support/unit_scene_data.h"

namespace {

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

BaseSave make_base(unit_scene::UnitGame& game, const std::string& folder) {
    BaseSave base;
    game.start(1700, 3);
    player_slots[0].type = kSlotHumanOccupied;
    player_slots[1].type = 1;
    for (int i = 0; i < 3; ++i) {
        create_unit(unit_scene::kSoldier, 300 + 64 * i, 300, 0);
        create_unit(unit_scene::kWorker, 900 + 64 * i, 700, 1);
    }
    const std::string saved = folder + "base.snx";
    set_save_path_override(saved.c_str());
    const int written = save_game(1, "Base", 0);
    set_save_path_override(nullptr);
    if (written != 1 || !plat::read_file(saved, base.bytes)) {
        base.bytes.clear();
        return base;
    }
    plat::remove_file(saved);
    base.sections   = find_sections(base.bytes);
    base.input_path = folder + "input.snx";
    return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string&   folder = fuzz_support::run_folder("vantrell-save-restore-fuzz");
    static unit_scene::UnitGame game(folder);
    static const BaseSave       base = make_base(game, folder);
    if (!game.error.empty() || base.bytes.empty() || base.sections.empty()) {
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
    if (!plat::write_file_atomic(base.input_path, bytes.data(), bytes.size())) {
        __builtin_trap();
    }
    if (open_saved_game_path(base.input_path.c_str()) == 1) {
        if (read_saved_game_header() == 1) {
            restore_saved_game();
        }
        close_saved_game();
        clear_restoring_flag();
    } else if (saved_game_error()[0] == '\0') {
        __builtin_trap();  // a refusal always says why
    }
    plat::remove_file(base.input_path);
    return 0;
}
