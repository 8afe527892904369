/*
 * Turns the filled mod tables into lines to print and files to decode. mod_data_summary stops at a
 * load error; otherwise it writes the table lines in table order, then scripts, races and
 * tilesets, and then collects the files of sounds, portraits, images and unit pictures. The
 * helpers append to the caller's vectors and read the one store behind mod_tables(), so they need
 * it as the load left it. A name that leads to no file is skipped. The image pass runs the sheet
 * reader, which can write the store's error, so the load's error is tested before that pass and
 * the store's error cleared after it.
 */
#include "port/formats/port_mod_summary.h"

#include <array>
#include <climits>
#include <cstdio>
#include <string_view>

#include "platform/ascii.h"
#include "port/base/port_json.h"
#include "port/data/port_modchecks.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modraces.h"
#include "port/data/port_modtileset.h"
#include "port/data/port_unitpictures.h"
#include "port/formats/port_modsheet.h"

namespace {

// The endings a portrait's video is tried with, in the order the video player tries them.
constexpr std::array<const char*, 6> kVideoEndings = {".webm", ".mkv", ".mp4", ".m4v", ".mov", ".smk"};

// The range comes from the first and last new row, so it relies on new_rows being in id order.
// With new ids 300 to 302, a first_new_id of 300, an end_id of 1000 and one edit, the table's name
// is followed by ": 3 new, ids 300 to 302 of the 300 to 999 the build holds; 1 edit".
std::string table_line(int table) {
    const PortModTable&     t    = mod_tables().tables[static_cast<size_t>(table)];
    const PortModTableInfo& info = mod_table_info(table);
    std::string             line = info.name;
    char                    text[160];
    if (!t.new_rows.empty()) {
        std::snprintf(text, sizeof text, ": %zu new, ids %d to %d of the %d to %d the build holds",
                      t.new_rows.size(), t.new_rows.front().id, t.new_rows.back().id, info.first_new_id,
                      info.end_id - 1);
        line += text;
    }
    if (!t.edited_rows.empty()) {
        std::snprintf(text, sizeof text, "%s%zu edit%s", t.new_rows.empty() ? ": " : "; ",
                      t.edited_rows.size(), t.edited_rows.size() == 1 ? "" : "s");
        line += text;
    }
    return line;
}

std::optional<std::string> resolved(const std::string& name) {
    char path[4096];
    if (!resolve_mod_path(name.c_str(), path, sizeof path)) {
        return std::nullopt;
    }
    return std::string(path);
}

// A name without a backslash comes back whole; "a\b0.webm" gives "b0.webm".
std::string after_last_backslash(const std::string& name) {
    const size_t at = name.rfind('\\');
    return at == std::string::npos ? name : name.substr(at + 1);
}

// The file columns of one row of the sounds or the portraits that the row's object gives.
void add_row_media(int table, const PortModRow& row, std::vector<std::string>& notes,
                   std::vector<PortModFileEntry>& files) {
    const std::vector<const char*> keys =
        table == kModSounds ? std::vector<const char*>{"file"} : std::vector<const char*>{"idle", "talking"};
    for (const char* key : keys) {
        const int column = mod_column_by_key(table, key);
        // The text is read from the table below, but only for a key the row's own object has.
        // Without this test an edited row that changes some other column would list a file it does
        // not name.
        if (column < 0 || row.value == nullptr || json_member(*row.value, key).kind == kJsonAbsent) {
            continue;
        }
        const char* stored = mod_column_text(mod_row_column(table, row, column));
        if (stored == nullptr || *stored == '\0') {
            continue;
        }
        const std::string context = std::string(mod_table_info(table).name) + " " + row.name + "." + key;
        if (table == kModSounds) {
            if (const auto path = resolved(stored)) {
                // The lookup takes the stored name as it is; the "sound\" prefix goes only into
                // the entry's name.
                files.push_back({context, *path, std::string("sound\\") + stored, kModFileSound});
            }
            continue;
        }
        // Each digit is its own clip; of a digit's files only the first the player tries is ever played.
        for (char digit = '0'; digit <= '3'; ++digit) {
            std::string first;
            for (const char* ending : kVideoEndings) {
                // For a stored "a\b" and digit 1 the names run from "a\b1.webm" to "a\b1.smk". If
                // only the .mkv and the .mp4 exist, the .mkv is listed and the .mp4 gets a note.
                const std::string name = std::string(stored) + digit + ending;
                const auto        path = resolved(name);
                if (!path) {
                    continue;
                }
                const std::string file_name = after_last_backslash(name);
                if (first.empty()) {
                    first = file_name;
                    files.push_back({context, *path, file_name, kModFileVideo});
                } else {
                    notes.push_back(context + ": " + file_name + " is passed over for " + first +
                                    ", as .webm, .mkv, .mp4, .m4v, .mov and .smk are tried in that order");
                }
            }
        }
    }
}

// Decides by the name alone, without opening the file: a grp string with one of these endings is
// taken as a sheet, another string as a GRP.
bool is_picture_name(std::string_view text) {
    return plat::ascii_iends_with(text, ".png") || plat::ascii_iends_with(text, ".webp") ||
           plat::ascii_iends_with(text, ".tga");
}

void add_image_files(std::vector<PortModFileEntry>& files) {
    const PortModTables& store = mod_tables();
    for (const PortModRow& row : store.tables[kModImages].new_rows) {
        if (row.value == nullptr) {
            continue;
        }
        const PortJson& grp = json_member(*row.value, "grp");
        if (grp.kind == kJsonAbsent) {
            continue;
        }
        // A file name is relative to the data folder of the load that gave the row, and two loads
        // may use the same name for different files. A row whose folder is not known is therefore
        // left out.
        const auto folder_it = store.load_folders.find(row.load_index);
        if (folder_it == store.load_folders.end()) {
            continue;
        }
        const std::string& folder = folder_it->second;
        if (grp.kind == kJsonString && !is_picture_name(grp.text)) {
            if (const auto path = mod_image_file(folder, grp.text)) {
                files.push_back({"images " + row.name + ".grp", *path, "", kModFileGrpImage});
            }
            continue;
        }
        for (const char* key : {"grp", "team"}) {
            // A refused key and an absent key both come back with no levels, so nothing is listed
            // for that key and the other one is still tried.
            std::vector<PortSheetLevel> levels;
            read_sheet_levels(row, key, levels);  // a refusal only lists fewer files
            for (const PortSheetLevel& level : levels) {
                for (const std::string& file : level.files) {
                    if (const auto path = mod_image_file(folder, file)) {
                        files.push_back({"images " + row.name + "." + key, *path, "", kModFilePicture});
                    }
                }
            }
        }
    }
}

// New rows are searched before edited ones, and both from the back, so of several rows with one id
// the latest names the unit. A unit without a row is named by its number, as "12".
std::string unit_row_name(int32_t unit_type) {
    const PortModTable& units = mod_tables().tables[kModUnits];
    for (auto it = units.new_rows.rbegin(); it != units.new_rows.rend(); ++it) {
        if (it->id == unit_type) {
            return it->name;
        }
    }
    for (auto it = units.edited_rows.rbegin(); it != units.edited_rows.rend(); ++it) {
        if (it->id == unit_type) {
            return it->name;
        }
    }
    return std::to_string(unit_type);
}

void add_unit_pictures(std::vector<PortModFileEntry>& files) {
    for (const auto& [unit_type, pictures] : mod_tables().unit_pictures) {
        for (int slot = 0; slot < kUnitPictureSlots; ++slot) {
            const std::string& stored = pictures.slots[static_cast<size_t>(slot)].path;
            if (stored.empty()) {
                continue;
            }
            const auto path = resolved(stored);
            if (!path) {
                continue;
            }
            // The kind follows the ending of the stored name, not of the path it resolved to.
            files.push_back({"units " + unit_row_name(unit_type) + "." + kUnitPictureKeys[slot], *path, "",
                             plat::ascii_iends_with(stored, ".grp") ? kModFileGrpImage : kModFilePicture});
        }
    }
}

}  // namespace

// On success `lines` and `files` are appended to and `notes` is replaced; `error` is written only
// on failure. A caller that reuses its vectors has to clear those two itself.
bool mod_data_summary(std::string& error, std::vector<std::string>& notes, std::vector<std::string>& lines,
                      std::vector<PortModFileEntry>& files) {
    // Taken before the error test, so that a failed load still hands back the notes it gave.
    notes = captured_mod_notes();
    if (!mod_error_text().empty()) {
        error = mod_error_text();
        return false;
    }
    const PortModTables& store = mod_tables();
    for (int table = 0; table < kModTableCount; ++table) {
        const PortModTable& t = store.tables[static_cast<size_t>(table)];
        // A table the mod left alone gets no line.
        if (!t.new_rows.empty() || !t.edited_rows.empty()) {
            lines.push_back(table_line(table));
        }
    }
    if (!store.script_ids.empty()) {
        lines.push_back("scripts: " + std::to_string(store.script_ids.size()));
    }
    if (mod_race_count() > 0) {
        lines.push_back("races: " + std::to_string(mod_race_count()));
    }
    for (const std::string& line : mod_tileset_summary()) {
        lines.push_back(line);
    }
    for (int table : {static_cast<int>(kModSounds), static_cast<int>(kModPortraits)}) {
        for (const PortModRow& row : store.tables[static_cast<size_t>(table)].new_rows) {
            add_row_media(table, row, notes, files);
        }
        for (const PortModRow& row : store.tables[static_cast<size_t>(table)].edited_rows) {
            add_row_media(table, row, notes, files);
        }
    }
    // The sheet reader names its refusals in the store's error; the load's own error stays empty here.
    add_image_files(files);
    mod_tables().error.clear();
    add_unit_pictures(files);
    return true;
}
