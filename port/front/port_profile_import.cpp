// The classic IDs' scan, the import dialog and the import.
#include "port/front/port_profile_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/base/compress.h"
#include "engine/base/game_archives.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "port/base/port_cp949.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/front/port_fonts.h"
#include "port/front/port_frontlobby.h"
#include "port/front/port_profile_dialogs.h"
#include "port/front/port_profiles.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

// Finds classic player records in up to two folders, lays out a dialog to tick them, and turns the
// ticked ones into profiles or merges their progress into a profile of the same name. The vector
// below is the state that the scan, the dialog and the import share: the scan fills it, a row
// edits its entry's tick and choice in place, and the import reads them. The profile list has to
// be loaded before a scan, because entries are judged against it; classic_id_import_open does both
// in that order. Profiles are written through the profile store, and the source files are opened
// for reading.
std::vector<PortClassicId> found;

// A record's campaign progress: bytes 40 to 63, the classic and the expansion words.
constexpr size_t kProgressOffset = offsetof(PlayerProfile, classic_progress);
constexpr size_t kProgressBytes  = 24;
// Progress is compared and merged as raw bytes at a fixed offset, so the layout is pinned here.
// The classic words fill bytes 40 to 51 and the expansion words follow at 52 with no gap, which
// lets one run of 24 bytes cover all six.
static_assert(kProgressOffset == 40);
static_assert(offsetof(PlayerProfile, expansion_progress) == kProgressOffset + 12);

constexpr size_t kKeptNameBytes = 17;

const PortColour kPale   = {0.94f, 0.95f, 0.97f, 1};
const PortColour kBlue   = {0.58f, 0.70f, 0.88f, 1};
const PortColour kOrange = {0.96f, 0.62f, 0.30f, 1};
const PortColour kGreen  = {0.482f, 0.847f, 0.561f, 1};

// The size must exceed 4, so a file called just ".spc" is refused, as it would give an ID with an
// empty name. Letter case is ignored: "ANN.SPC" passes.
bool ends_with_spc(const std::string& name) {
    return name.size() > 4 && plat::ascii_iequal(name.substr(name.size() - 4), ".spc");
}

// The pointer leads into the profile store's own vector, so it must not be kept past the next
// profile_list_reload.
const PortProfileEntry* profile_named(const std::string& name) {
    const int row = profile_index(name);
    return row >= 0 ? &profile_list()[static_cast<size_t>(row)] : nullptr;
}

void text_line(const std::string& text, int32_t font, float size, const PortColour& colour,
               float line_height = 0, uint8_t wrap = kUiWrapWords) {
    ui_text(ui_frame_string(text), font, size, 0, colour, -1, line_height, wrap);
}

// Rounds to the nearest whole pixel instead of cutting: where ui_px(3) is 4.5, the gap is 5.
uint16_t gap_of(float units) {
    return static_cast<uint16_t>(std::lround(ui_px(units)));
}

// Screen pixels over the pixels of one unit. At 1.5 pixels a unit, a screen 1920 wide is 1280
// units, and the dialog then takes 1280 - 200 = 1080 of them instead of its full 1180.
float window_units_wide() {
    return static_cast<float>(ui_screen_width()) / ui_px(1);
}
float window_units_high() {
    return static_cast<float>(ui_screen_height()) / ui_px(1);
}

// "Made 2021-03-04 · " for a record with a creation time that converts, else nothing.
std::string made_text(uint32_t created) {
    // Zero stands for no creation time; formatting it would show a date around the start of 1970.
    if (created == 0) {
        return {};
    }
    const time_t when = static_cast<time_t>(created);
    tm           local{};
    char         date[32];
    if (localtime_r(&when, &local) == nullptr || std::strftime(date, sizeof date, "%Y-%m-%d", &local) == 0) {
        return {};
    }
    // The middle dot belongs to the returned text, so a record without a date starts straight with
    // its progress and has no stray separator.
    return translate_format("Made {0}", {date}) + " \xc2\xb7 ";
}

void close_dialog() {
    profile_dialog_state().import_open = false;
    front_open_dropdown().clear();
}

// The row of one entry: its tick box, its name and line, its choice when the name is a profile's, and its
// status.
void entry_row(size_t i) {
    PortClassicId&          entry = found[i];
    const uint32_t          index = static_cast<uint32_t>(i);
    // Looked up on every layout, unlike entry.already, which keeps what the scan found. An
    // unreadable file does not count as taken even when a profile has its name, so it gets no
    // choice.
    const bool              taken = entry.readable && profile_index(entry.name) >= 0;
    const PortThemePalette& pal   = theme_palette();
    PortUiElement           row   = ui_decl("pfirow", index);
    row.layout.width              = ui_grow();
    // These 64 units and the well's gap of 4 make up the 68 that classic_id_import_dialog divides
    // by to count the rows that fit; change them together.
    row.layout.height             = ui_fixed(ui_px(64));
    row.layout.padding            = ui_padding(16, 16, 0, 0);
    row.layout.childGap           = gap_of(16);
    row.layout.alignY             = kUiAlignCentre;
    ui_open(row);

    PortUiElement check = ui_decl("pficheck", index);
    check.layout.width  = ui_fixed(ui_px(26));
    // Readability is tested again beside the widget's answer, so an unreadable entry cannot become
    // ticked.
    if (ui_checkbox(check, "", 0, entry.readable && entry.ticked, entry.readable) && entry.readable) {
        entry.ticked = !entry.ticked;
        // An ID whose progress is here already starts unticked and on Skip. Ticking it must move
        // the choice as well, or the row would look chosen while the count and the import still
        // passed it over.
        if (entry.ticked && entry.choice == kClassicIdSkip) {
            entry.choice = kClassicIdImportNew;
        }
    }

    PortUiElement names    = ui_decl(nullptr, 0);
    names.layout.width     = ui_grow();
    names.layout.direction = kUiTopToBottom;
    names.layout.childGap  = gap_of(3);
    ui_open(names);
    const PortColour& name_colour = !entry.readable ? kBlue : entry.ticked ? kPale : pal.labelDisabled;
    text_line(entry.name + ".spc", kFontBold, 19, name_colour, 0, kUiWrapNever);
    std::string line;
    if (entry.readable) {
        line = made_text(entry.record.created) + campaign_progress_summary(entry.record);
    } else {
        line = translate_format("In {0}", {entry.folder}) + " \xc2\xb7 " +
               translate_format("{0} bytes, not a Dunmarrow ID it can read", {std::to_string(entry.size)});
    }
    text_line(line, kFontText, 15, pal.labelSecondary, 0, kUiWrapNever);
    ui_close();

    if (taken) {
        // The order is that of ClassicIdChoice: the dropdown's index is cast straight to the enum,
        // so a new or moved line has to be matched there.
        const std::vector<std::string> words = {
            translate_format("Import as {0}", {classic_id_import_name(entry)}),
            translate_format("Add its progress to {0}", {entry.name}),
            translate("Skip it"),
        };
        const int32_t picked =
            ui_dropdown("pfhow", static_cast<int32_t>(i), 330, words, entry.choice,
                        entry.ticked ? kDropdownNormal : kDropdownLocked, nullptr, nullptr, 0);
        // A result outside 0 to 2 leaves the choice as it was, and so does a pick on an unticked
        // row.
        if (picked >= 0 && picked <= kClassicIdSkip && entry.ticked) {
            entry.choice = static_cast<ClassicIdChoice>(picked);
        }
    }

    PortUiElement status = ui_decl(nullptr, 0);
    status.layout.width  = ui_fixed(ui_px(!entry.readable || taken ? 300 : 200));
    ui_open(status);
    // Tested before the taken case: an entry with the same progress normally has a taken name too,
    // and would otherwise show just the warning about the name.
    if (entry.already) {
        text_line(translate_format("{0} has this progress already", {entry.name}), kFontText, 14,
                  pal.labelDisabled);
    } else if (taken) {
        text_line(translate_format("A profile is called {0}", {entry.name}), kFontText, 14, kOrange);
    } else if (entry.readable) {
        text_line(translate("New profile"), kFontText, 14, entry.ticked ? kGreen : pal.labelDisabled);
    } else {
        text_line(translate("Unreadable, left out"), kFontText, 14, pal.labelDisabled);
    }
    ui_close();
    ui_close();
}

std::string lead_text() {
    const int32_t readable = classic_id_readable_count();
    // all_of is true for an empty list, hence the count in front. Unreadable files are passed
    // over: two IDs already here beside one damaged file still give this text.
    const bool all_kept = readable > 0 && std::all_of(found.begin(), found.end(), [](const PortClassicId& e) {
                              return !e.readable || e.already;
                          });
    if (all_kept) {
        return translate_format(
            "Every ID found in {0} is a profile here already, with the same progress. Tick one to bring it "
            "in "
            "again under another name.",
            {classic_id_folders_text()});
    }
    if (readable == 0 && found.empty()) {
        return translate(
            "No Dunmarrow IDs were found. Vantrell looks in characters\\ where Dunmarrow is installed, and "
            "in "
            "Documents\\Dunmarrow\\characters\\.");
    }
    // Files were listed but none could be read; the empty list has returned above.
    if (readable == 0) {
        return translate(
            "No Dunmarrow ID here can be imported. The files below were found and are left as they are.");
    }
    return translate_format(
        "Vantrell found these IDs in {0}. Each becomes a profile with the missions it reached. The .spc "
        "files "
        "are read, never changed: the original and Vividset keep playing with them as before.",
        {classic_id_folders_text()});
}

}  // namespace

std::vector<PortClassicId>& classic_id_list() {
    return found;
}

bool classic_id_same_progress(const PlayerProfile& a, const PlayerProfile& b) {
    // Name and creation time play no part, so two records made on different days are the same here
    // when their 24 bytes agree.
    return std::memcmp(reinterpret_cast<const uint8_t*>(&a) + kProgressOffset,
                       reinterpret_cast<const uint8_t*>(&b) + kProgressOffset, kProgressBytes) == 0;
}

std::vector<std::string> classic_id_scan_folders() {
    const std::string        own = player_record_folder();
    std::vector<std::string> folders;
    // The game's own folder stands where the classic program kept its IDs beside itself; its "characters"
    // is found whatever the letter case it was copied with.
    const std::string install =
        plat::with_trailing_separator(file_in_game_folder(game_install_folder(), "characters"));
    // The data folder's own "characters/" holds the profiles themselves; scanning it would offer
    // them for import into the store they came from.
    if (!plat::ascii_iequal(install, own)) {
        folders.push_back(install);
    }
    const std::string documents = plat::documents_folder();
    // Without a documents folder the joined text would be a relative path, looked up wherever the
    // program happens to run.
    if (!documents.empty()) {
        const std::string docs = documents + "Dunmarrow/characters/";
        if (!plat::ascii_iequal(docs, own)) {
            folders.push_back(docs);
        }
    }
    return folders;
}

// The output is cleared first and filled after the last test, so a refused file leaves a zero
// record and no half-read one.
bool read_classic_id(const std::string& path, uint64_t size, PlayerProfile* out) {
    *out = PlayerProfile{};
    // A file whose size could not be read arrives here as 0 and is refused by the lower bound
    // before it is opened.
    if (size < 12 || size > 1024) {
        return false;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t      head[12];
    const size_t got = std::fread(head, 1, sizeof head, file);
    uint32_t     words[3];
    std::memcpy(words, head, sizeof words);
    // A file that changed size since the scan is judged by what this read sees.
    struct stat now {};
    const bool  sized = ::fstat(fileno(file), &now) == 0;
    // The third word must be the count of bytes after the 12-byte head: a file of 112 bytes has to
    // say 100. The sum is made in 64 bits, since 0xFFFFFFFF + 12 would wrap to 11 in 32. The read
    // count is tested first, so words from a short read are not judged.
    bool        fits  = got == sizeof head && words[1] == 1 && sized &&
                static_cast<uint64_t>(words[2]) + 12 == static_cast<uint64_t>(now.st_size);
    PlayerProfile record{};
    // The head has moved the file position, so it goes back to the start before the record is
    // read. A file that failed above does not get this far.
    fits = fits && std::fseek(file, 0, SEEK_SET) == 0 && read_player_record(file, &record);
    std::fclose(file);
    if (!fits || record.magic != kProfileMagic || (record.multiplayer & 0xFF) != 0) {
        return false;
    }
    *out = record;
    return true;
}

void classic_id_scan_folder(const std::string& folder) {
    for (const plat::DirEntry& e : plat::list_directory(folder)) {
        if (e.is_directory || !ends_with_spc(e.name)) {
            continue;
        }
        PortClassicId entry;
        entry.name          = e.name.substr(0, e.name.size() - 4);
        entry.folder        = plat::with_trailing_separator(folder);
        entry.path          = entry.folder + e.name;
        const uint64_t size = plat::file_size(entry.path).value_or(0);
        // The narrowed size is for the row's text; the test below gets the full 64-bit one.
        entry.size          = static_cast<uint32_t>(size);
        // An overlong name ends the test before the file is opened, and the entry is still listed,
        // as unreadable.
        entry.readable =
            entry.name.size() <= kProfileNameSize - 1 && read_classic_id(entry.path, size, &entry.record);
        if (entry.readable) {
            // The same ID in both folders is listed once, from the folder scanned first. Two
            // called "Ann" with different progress both stay, and unreadable files are not folded
            // together.
            const bool seen = std::any_of(found.begin(), found.end(), [&](const PortClassicId& other) {
                return other.readable && plat::ascii_iequal(other.name, entry.name) &&
                       classic_id_same_progress(other.record, entry.record);
            });
            if (seen) {
                continue;
            }
        }
        found.push_back(std::move(entry));
    }
}

void classic_id_scan() {
    found.clear();
    for (const std::string& folder : classic_id_scan_folders()) {
        classic_id_scan_folder(folder);
    }
    for (PortClassicId& entry : found) {
        const PortProfileEntry* profile = entry.readable ? profile_named(entry.name) : nullptr;
        entry.already = profile != nullptr && classic_id_same_progress(profile->record, entry.record);
        // A taken name with different progress starts as import new, not as a merge: an existing
        // profile changes when the player picks that.
        entry.choice  = entry.already ? kClassicIdSkip : kClassicIdImportNew;
        entry.ticked  = entry.readable && !entry.already;
    }
}

int32_t classic_id_readable_count() {
    return static_cast<int32_t>(
        std::count_if(found.begin(), found.end(), [](const PortClassicId& e) { return e.readable; }));
}

int32_t classic_id_import_count() {
    // The choice counts only while a profile has the name, so a Skip on a free name does not hold
    // the entry back. classic_id_import applies the same tests; keep them alike, or the number on
    // the button will not match what it tries.
    return static_cast<int32_t>(std::count_if(found.begin(), found.end(), [](const PortClassicId& e) {
        return e.readable && e.ticked && (profile_index(e.name) < 0 || e.choice != kClassicIdSkip);
    }));
}

std::string classic_id_import_name(const PortClassicId& entry) {
    if (profile_index(entry.name) < 0) {
        return entry.name;
    }
    // A cut inside a character would give a name no file system shows alike.
    return entry.name.substr(0, utf8_cut_size(entry.name, kKeptNameBytes)) + " (Classic)";
}

std::string classic_id_folders_text() {
    std::string text;
    for (const PortClassicId& entry : found) {
        if (!entry.readable || (!text.empty() && text.find(entry.folder) != std::string::npos)) {
            continue;
        }
        text = text.empty() ? entry.folder : translate_format("{0} and {1}", {text, entry.folder});
    }
    return text;
}

std::string classic_id_found_text() {
    std::string names;
    for (const PortClassicId& entry : found) {
        if (entry.readable) {
            names += (names.empty() ? "" : ", ") + entry.name;
        }
    }
    const int32_t count = classic_id_readable_count();
    return translate_plural("{0} Dunmarrow ID found on this computer ({1}), with the missions it reached.",
                            "{0} Dunmarrow IDs found on this computer ({1}), with the missions each reached.",
                            count, {std::to_string(count), names});
}

void classic_id_import_open() {
    profile_list_reload();
    classic_id_scan();
    // The dialog ignores a press on its scrim while a dropdown is open, so a leftover one must not
    // carry over into it.
    front_open_dropdown().clear();
    profile_dialog_state().import_open = true;
}

void classic_id_import_dialog(int16_t z) {
    const PortThemePalette& pal    = theme_palette();
    const float             height = std::min(760.0f, window_units_high() - 260);
    const float             width  = std::min(1180.0f, window_units_wide() - 200);
    const bool              scrim  = ui_modal_box("pfimport", width, height, 180, z);
    ui_dialog_title(translate("IMPORT DUNMARROW IDS"));
    text_line(lead_text(), kFontText, 17, pal.dialogText, 1.45f);

    PortUiElement well    = ui_decl("pfiwell", 0);
    well.layout.width     = ui_grow();
    well.layout.height    = ui_grow();
    well.layout.direction = kUiTopToBottom;
    well.layout.padding   = ui_padding(8, 8, 8, 8);
    well.layout.childGap  = gap_of(4);
    ui_panel_look(well, 2);
    ui_open(well);
    // No scrolling: the rows that fit, and a count of the rest.
    const size_t rows = static_cast<size_t>(std::max(0.0f, (height - 150 - 120 - 16) / 68));
    for (size_t i = 0; i < std::min(rows, found.size()); ++i) {
        entry_row(i);
    }
    ui_close();
    // Entries without a row keep their ticks, so they are still counted and imported.
    if (found.size() > rows) {
        text_line(translate_format("and {0} more", {std::to_string(found.size() - rows)}), kFontText, 15,
                  pal.labelSecondary);
    }

    PortUiElement buttons   = ui_decl(nullptr, 0);
    buttons.layout.width    = ui_grow();
    buttons.layout.childGap = gap_of(12);
    buttons.layout.alignY   = kUiAlignCentre;
    ui_open(buttons);
    const int32_t count        = classic_id_import_count();
    PortUiElement go           = ui_decl("pfigo", 0);
    go.layout.width            = ui_fixed(ui_px(275));
    go.layout.height           = ui_fixed(ui_px(52));
    const std::string go_label = count > 0 ? translate_format("Import {0}", {std::to_string(count)})
                                           : std::string(translate("Import"));
    const bool        import   = ui_button(go, ui_frame_string(go_label), 'I', true, count > 0);
    PortUiElement     no       = ui_decl("pfino", 0);
    no.layout.width            = ui_fixed(ui_px(200));
    no.layout.height           = ui_fixed(ui_px(52));
    const bool    cancel       = ui_button(no, translate("Cancel"), 'C', false, true);
    // An empty element that grows takes up the free width and pushes the note to the right edge.
    PortUiElement spacer       = ui_decl(nullptr, 0);
    spacer.layout.width        = ui_grow();
    ui_open(spacer);
    ui_close();
    text_line(
        translate(
            "Settings stay Vantrell\xe2\x80\x99s own; the original\xe2\x80\x99s are in its registry key and "
            "are not brought over."),
        kFontText, 15, pal.labelSecondary);
    ui_close();
    ui_close();  // the box ui_modal_box opened

    // Acted on after the last element is closed, so the profile list does not change under rows
    // still being laid out. Import comes first, then Cancel or a press on the scrim with no
    // dropdown open.
    if (import && count > 0) {
        classic_id_import();
    } else if (cancel || (scrim && front_open_dropdown().empty())) {
        close_dialog();
    }
}

void classic_id_import() {
    // The name of the first new profile, for the selection at the end. Merged entries do not set
    // it.
    std::string first;
    for (const PortClassicId& entry : found) {
        if (!entry.readable || !entry.ticked) {
            continue;
        }
        // Looked up afresh for each entry, as earlier ones may have added profiles. With two
        // different IDs called "Ann" and no such profile, the first becomes "Ann"; the second then
        // finds that name taken and its own choice applies.
        const int row = profile_index(entry.name);
        if (row >= 0 && entry.choice == kClassicIdSkip) {
            continue;
        }
        if (row >= 0 && entry.choice == kClassicIdAddProgress) {
            // Starts from the profile's record, so its name and creation time stay and just the
            // progress words change.
            PlayerProfile merged = profile_list()[static_cast<size_t>(row)].record;
            // The record is packed: its words are copied out and back, never read in place.
            uint32_t ours[6], theirs[6];
            std::memcpy(ours, reinterpret_cast<const uint8_t*>(&merged) + kProgressOffset, kProgressBytes);
            std::memcpy(theirs, reinterpret_cast<const uint8_t*>(&entry.record) + kProgressOffset,
                        kProgressBytes);
            for (int w = 0; w < 6; ++w) {
                // The larger value wins word by word, so no word of the profile goes down: 3 here
                // and 5 in the file give 5, and 5 and 3 give 5 too.
                ours[w] = std::max(ours[w], theirs[w]);
            }
            std::memcpy(reinterpret_cast<uint8_t*>(&merged) + kProgressOffset, ours, kProgressBytes);
            const std::string profile = profile_list()[static_cast<size_t>(row)].name;
            if (save_player_profile(&merged)) {
                front_log("profile: %s's progress added to %s", entry.path.c_str(), profile.c_str());
            }
            // A further ID merged into this profile must start from the words just saved, not from
            // the old list.
            profile_list_reload();
            continue;
        }
        const std::string name    = classic_id_import_name(entry);
        // The empty old name has it checked as a new profile, against duplicates and the limit on
        // their number too. A refused entry is logged and the rest go on; an "Ann (Classic)" left
        // by an earlier import is refused this way.
        const std::string refusal = profile_name_check(name, {});
        if (!refusal.empty()) {
            front_log("profile: %s not imported: %s", entry.path.c_str(), refusal.c_str());
            continue;
        }
        PlayerProfile record = entry.record;
        // The profile list takes its names from this field, so it must hold the new name. It is
        // cleared first so that no tail of a longer old name remains, and the last byte is kept
        // for the NUL.
        std::memset(record.name, 0, sizeof record.name);
        std::memcpy(record.name, name.data(), std::min(name.size(), sizeof record.name - 1));
        if (!save_player_profile(&record)) {
            front_log("profile: %s could not be written as %s", entry.path.c_str(), name.c_str());
            continue;
        }
        // Written once the record is saved, so a failed import leaves no profile.json behind. It
        // starts with no last race and no games, and notes the source path.
        profile_write(name, PortProfile{{}, 0, entry.path});
        front_log("profile: %s imported as %s", entry.path.c_str(), name.c_str());
        profile_list_reload();
        if (first.empty()) {
            first = name;
        }
    }
    profile_list_reload();
    if (current_profile_name().empty() && !profile_list().empty()) {
        // Reached when no profile is current; a player who has one keeps it. With nothing newly
        // imported the index would be missing or -1, and row 0 is chosen.
        profile_choose(std::max(first.empty() ? 0 : profile_index(first), 0));
    }
    const int first_row   = first.empty() ? -1 : profile_index(first);
    const int current_row = profile_index(current_profile_name());
    // The first new profile is selected, else the current one, else the top row.
    profile_set_selected_row(first_row >= 0 ? first_row : current_row >= 0 ? current_row : 0);
    close_dialog();
    // The first-start flow goes on once a profile is current. If every entry was refused and none
    // existed, the dialog closes and the flow waits.
    if (profile_dialog_state().mode == kProfileEditFirstStart && !current_profile_name().empty()) {
        profile_flow_resume();
    }
}
