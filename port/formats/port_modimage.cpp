/*
 * Gives an image row its frames by one of three routes. The kind of the row's grp value picks a
 * picture sheet, a single GRP file or no file, and each file named is looked for before one is
 * read, so a missing one sends the row to its base's frames. A sheet is cut into a canvas and
 * packed as a frame set; a GRP's bytes are widened into one. Both then get their overlay tables. A
 * route that succeeds first hands the row's image job, or null, to mod_art_calls and ends in
 * set_mod_image; a refusal leaves its text in the mod store.
 */
#include "port/formats/port_modimage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/files.h"
#include "port/base/port_alloc.h"
#include "port/base/port_json.h"
#include "port/base/port_string.h"
#include "port/data/port_modchecks.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modimages.h"
#include "port/data/port_picture.h"
#include "port/formats/port_formats.h"
#include "port/formats/port_modsheet.h"

namespace {

// Returns false so that a caller can set the error and fail in one statement; the text replaces an
// error already there.
bool refuse(const std::string& text) {
    mod_tables().error = text;
    return false;
}

// Column c lies between offsets c and c + 1, so the offset list needs c + 2 entries: with offsets
// 0, 4 and 6, column 1 is bytes 4 and 5 and the row must hold 6. An unknown column or a row too
// short gives an empty span, over which the callers' loops do nothing.
std::span<uint8_t> column_of(PortModRow& row, const char* key) {
    const int                    column = mod_column_by_key(kModImages, key);
    const std::vector<uint32_t>& at     = mod_tables().tables[kModImages].column_offsets;
    if (column < 0 || at.size() < static_cast<size_t>(column) + 2 || row.values.size() < at[column + 1]) {
        return {};
    }
    return mod_row_column(kModImages, row, column);
}

// Testing for a nonzero byte works for a column of whatever width; one that cannot be reached
// counts as not set.
bool column_set(PortModRow& row, const char* key) {
    const std::span<uint8_t> bytes = column_of(row, key);
    return std::any_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b != 0; });
}

// The row's script column takes its base's classic value: a missing picture is drawn as the base, and runs
// the base's animation too, so its frames always cover what the script shows.
void take_base_script(PortModRow& row) {
    const std::span<uint8_t> script = column_of(row, "script");
    // Only a base among the classic rows has a classic value to copy. With another base, or a
    // negative one, the script stays as the row has it.
    if (script.empty() || row.base < 0 || row.base >= mod_table_info(kModImages).classic_rows) {
        return;
    }
    const std::vector<uint8_t>   classic = classic_row_values(kModImages, row.base);
    const std::vector<uint32_t>& at      = mod_tables().tables[kModImages].column_offsets;
    // The script span is not empty, which already proves that this column and its offsets exist.
    const int                    column  = mod_column_by_key(kModImages, "script");
    if (classic.size() >= at[column + 1]) {
        std::memcpy(script.data(), classic.data() + at[column], script.size());
    }
}

}  // namespace

bool read_mod_image(const std::string& data_folder, PortModRow& row, PortModHash* hash) {
    const std::string context = "images " + row.name;
    const PortJson&   grp     = json_member(*row.value, "grp");
    // An array or an object is a sheet whatever its files are called; a string is one only by its
    // ending. Another string is a GRP, and an absent grp leaves the file list empty.
    const bool        sheet   = (grp.kind == kJsonString && is_picture_file_name(grp.text)) ||
                       grp.kind == kJsonArray || grp.kind == kJsonObject;

    const PortJson& directions = json_member(*row.value, "directions");
    // A value that is not a number counts as absent. Of the two counts only 32 has an effect
    // later, where it sets directions32.
    int32_t         count      = 17;
    if (directions.kind == kJsonNumber) {
        if (directions.number != 17 && directions.number != 32) {
            return refuse(context + ".directions is 17 or 32");
        }
        count = static_cast<int32_t>(directions.number);
    }
    if (count == 32 && !sheet) {
        return refuse(context + " has 32 directions, which a sheet gives, not a GRP");
    }

    PortModImage image;
    // The image starts out sharing its base's frames and is stored so on the early return below;
    // only a row that gets its own frames changes this to -1.
    image.shared_base = row.base;
    std::vector<std::string>    files;
    std::vector<PortSheetLevel> grp_levels, team_levels;
    if (sheet) {
        if (!read_sheet_levels(row, "grp", grp_levels) || !read_sheet_levels(row, "team", team_levels)) {
            return false;
        }
        for (const auto* levels : {&grp_levels, &team_levels}) {
            for (const PortSheetLevel& level : *levels) {
                files.insert(files.end(), level.files.begin(), level.files.end());
            }
        }
    } else if (grp.kind == kJsonString && !grp.text.empty()) {
        files.push_back(grp.text);
    }

    // With several files missing, the last of them is the one noted and hashed.
    std::string missing;
    for (const std::string& file : files) {
        if (!mod_image_file(data_folder, file)) {
            missing = file;
        }
    }
    if (!missing.empty()) {
        mod_note(context + " has no " + missing + "; it is drawn as its base");
        take_base_script(row);
        // A missing file has no bytes to hash, so its name goes into the hash instead.
        if (hash != nullptr && hash->add != nullptr) {
            hash->add(hash->context, missing.data(), missing.size());
        }
    }
    if (files.empty() || !missing.empty()) {
        mod_art_calls.set_mod_image_job(row.id, nullptr);
        return set_mod_image(row.id, image);
    }

    if (sheet) {
        PortSheetCanvas canvas;
        PortModSheetJob info;
        if (!read_image_sheet(data_folder, row, hash, canvas, info)) {
            return false;
        }
        image.frames = make_wide_frame_set(canvas);
        if (image.frames == nullptr) {
            return refuse("no memory for images " + row.name);
        }
        image.directions32 = count == 32;
        image.frame_count  = static_cast<int32_t>(canvas.frames.size());
        // The HD image is cut from the same sheet later, when the renderer first asks for it.
        mod_art_calls.set_mod_image_job(row.id, &info);
    } else {
        mod_art_calls.set_mod_image_job(row.id, nullptr);
        std::string                      bytes;
        const std::optional<std::string> path = mod_image_file(data_folder, files.front());
        // A GRP opens with six bytes: the frame count, the width and the height, two bytes each. A
        // shorter file has no header for the count below to come from.
        if (!path || !read_file_capped(*path, bytes, kReadFileCap) || bytes.size() < 6) {
            return refuse(context + "'s grp " + files.front() + " does not read");
        }
        hash_mod_file(hash, files.front(), bytes);
        void* block = kovel_alloc(static_cast<uint32_t>(bytes.size()), "port_modimage.cpp", __LINE__, 0);
        if (block == nullptr) {
            return refuse("no memory for images " + row.name);
        }
        std::memcpy(block, bytes.data(), bytes.size());
        // The file is the mod's: a frame whose table points past its end becomes an empty frame.
        image.frames = widen_grp(block, true);
        if (image.frames == nullptr) {
            return refuse("no memory for images " + row.name);
        }
        // The count is stored low byte first and its top bit is masked off: bytes 05 80 give 5.
        // The casts keep a byte above 127 from turning negative where char is signed.
        image.frame_count = (static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8)) & 0x7FFF;
    }

    // Own frames: no damage overlays, and empty overlay tables where the row asks for one, as long as the
    // frames and never fewer than the engine's 32 a frame set may be turned through.
    image.shared_base               = -1;
    image.damage_overlay_count      = 0;
    const std::span<uint8_t> damage = column_of(row, "damage_overlay");
    // The row's own column is zeroed along with the count, so that the row asks for no damage
    // overlay its image lacks.
    std::fill(damage.begin(), damage.end(), uint8_t{0});
    // A row of 17 frames gets tables of 32 entries, a row of 170 frames tables of 170.
    const int32_t                     tables  = std::max(image.frame_count, int32_t{32});
    const std::pair<int, const char*> kinds[] = {
        {kModOverlayAttack, "attack_overlay"},
        {kModOverlaySpecial, "special_overlay"},
        {kModOverlayLandingDust, "landing_dust_overlay"},
        {kModOverlayLiftoffDust, "liftoff_dust_overlay"},
        {kModOverlayShield, "shield_overlay"},
    };
    for (const auto& [kind, key] : kinds) {
        if (column_set(row, key)) {
            image.overlays[static_cast<size_t>(kind)] = new_overlay_table(tables, 8);
        }
    }
    return set_mod_image(row.id, image);
}
