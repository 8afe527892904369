// The classic player records' files: their names, paths, reading and writing.
#include "base/player_record.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/classic_files.h"
#include "base/compress.h"
#include "base/network_texts.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "port/data/port_kovelfile.h"

// Read anew at each path and each new record: changing it between a load and a save sends the
// record to the other flow's file.
uint8_t glue_multiplayer = 0;

namespace {

const char* const kReservedNames[] = {"nul",  "con",  "prn",  "aux",  "conin$", "conout$", "clock$",
                                      "com1", "com2", "com3", "com4", "com5",   "com6",    "com7",
                                      "com8", "com9", "lpt1", "lpt2", "lpt3",   "lpt4",    "lpt5",
                                      "lpt6", "lpt7", "lpt8", "lpt9"};

// Characters that no file name may hold, whatever network text 17 says.
constexpr const char* kNeverInNames = "\\/:*?\"<>|";

const char* flow_extension() {
    return glue_multiplayer != 0 ? ".mpc" : ".spc";
}

// Everything not set here, the progress included, is zero. A name longer than 24 characters is cut
// to leave room for its NUL, and a null name becomes an empty one. The name must not lie inside
// *out, which is cleared before the name is read.
void new_record(const char* name, PlayerProfile* out) {
    std::memset(out, 0, sizeof *out);
    out->magic       = kProfileMagic;
    out->multiplayer = glue_multiplayer != 0 ? 1 : 0;
    out->created     = static_cast<uint32_t>(std::time(nullptr));
    std::snprintf(out->name, sizeof out->name, "%s", name != nullptr ? name : "");
}

// The file follows from the record's own name and the current flow, not from the record's
// multiplayer field. A changed name therefore writes another file and leaves the former one in
// place.
bool write_record(const PlayerProfile* record) {
    char path[1100];
    if (!profile_path(record->name, path, sizeof path)) {
        return false;
    }
    if (!plat::create_directories(player_record_folder())) {
        return false;
    }
    // The stream writes a temporary file that replaces the profile only when it closes whole: a failed
    // write keeps the old profile.
    FILE* file = pfopen(path, kPfopenWrite);
    if (file == nullptr) {
        return false;
    }
    if (write_compressed_block(record, sizeof *record, file) == 0) {
        // Closing here instead would put the incomplete file in the old profile's place.
        pfabandon(file);
        return false;
    }
    if (!pfclose(file)) {
        return false;
    }
    return true;
}

}  // namespace

// --- names
std::string player_record_folder() {
    char base[1024];
    kovel_get_base_path(base, sizeof base, 1);
    // The folder is appended without a separator, so the base path has to end in one.
    return std::string(base) + "characters/";
}

// Tries the larger form first, since the size is what tells the two apart. On failure *out is left
// untouched.
bool read_player_record(FILE* file, PlayerProfile* out) {
    PlayerProfile record{};
    bool          read = read_compressed_block(&record, sizeof record, file) == 1;
    if (!read) {
        // Clears whatever the first attempt left. The old form's 52 bytes are 12 of numbers, 25 of
        // name, 3 of padding and 12 of classic progress, so expansion_progress and reserved stay
        // zero.
        std::memset(&record, 0, sizeof record);
        read =
            std::fseek(file, 0, SEEK_SET) == 0 && read_compressed_block(&record, kOldProfileSize, file) == 1;
    }
    if (read) {
        *out = record;
    }
    return read;
}

// --------------------------------------------------------------------------------------------------
bool is_invalid_file_name(const char* text, size_t size, bool path) {
    // This has to come first: the loops below run to the NUL and rely on its being there.
    if (text == nullptr || size == 0 || std::memchr(text, 0, size) == nullptr) {
        return true;
    }
    for (const char* c = text; *c != '\0'; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (u >= 1 && u <= 31) {
            return true;
        }
    }
    std::string forbidden = kNeverInNames;
    if (const char* listed = get_network_text(17)) {
        // At most 63 characters of the text are taken; when the text is not loaded, the fixed set
        // alone applies.
        forbidden.append(listed, std::min<size_t>(std::strlen(listed), 63));
    }
    if (path) {
        // Done after the append, so that separators listed by the network text are allowed in a
        // path as well.
        std::erase_if(forbidden, [](char c) { return c == '/' || c == '\\'; });
    }
    const char* at = text;
    // A drive only leads a path: in a plain name "C:" would name a place on another drive.
    if (path && ((at[0] | 0x20) >= 'a' && (at[0] | 0x20) <= 'z') && at[1] == ':') {
        // Stepping over the drive keeps its colon from being found in the forbidden set.
        at += 2;
    }
    for (const char* c = at; *c != '\0'; ++c) {
        if (forbidden.find(*c) != std::string::npos) {
            return true;
        }
    }
    if (path) {
        // Leaves `at` on the last component: "maps/con.txt" goes on as "con.txt", and a path
        // ending in a separator goes on as empty and is refused next.
        for (const char* c = at; *c != '\0'; ++c) {
            if (*c == '/' || *c == '\\') {
                at = c + 1;
            }
        }
    }
    if (*at == '\0') {
        return true;
    }
    // Cut at the first dot, not the last, so "con.tar.gz" is compared as "con".
    std::string base(at, std::strcspn(at, "."));
    // The system drops trailing spaces of a name, so "con " is the device too.
    while (!base.empty() && base.back() == ' ') {
        base.pop_back();
    }
    for (const char* reserved : kReservedNames) {
        if (plat::ascii_iequal(base, reserved)) {
            return true;
        }
    }
    return false;
}

// --- profile files
// ------------------------------------------------------------------------------------------
bool profile_path(const char* name, char* out, size_t size) {
    if (is_invalid_file_name(name, kProfileNameSize, false)) {
        return false;
    }
    const std::string path = player_record_folder() + name + flow_extension();
    // snprintf answers the full length it wanted, so a path cut short by the buffer counts as a
    // failure.
    return std::snprintf(out, size, "%s", path.c_str()) < static_cast<int>(size);
}

// An existing profile of the name is replaced. When only the writing fails, *out already holds the
// new record.
bool create_player_profile(const char* name, PlayerProfile* out) {
    if (is_invalid_file_name(name, kProfileNameSize, false)) {
        return false;
    }
    new_record(name, out);
    return write_record(out);
}

// *out starts as a fresh record of the name and is replaced only by a record that read well, so
// after a failure the caller holds an empty profile, not a partly read one.
bool load_player_profile(const char* name, PlayerProfile* out) {
    new_record(name, out);
    char path[1100];
    if (!profile_path(name, path, sizeof path)) {
        return false;
    }
    FILE* file = pfopen(path, kPfopenRead);
    if (file == nullptr) {
        return false;
    }
    PlayerProfile record{};
    const bool    read = read_player_record(file, &record);
    pfclose(file);
    if (!read || record.magic != kProfileMagic) {
        return false;
    }
    // The file's name is the profile's: a record that names another player (or no NUL-ended one) takes it.
    if (std::memchr(record.name, 0, sizeof record.name) == nullptr || std::strcmp(record.name, name) != 0) {
        // All 25 bytes are cleared so that nothing of a longer former name stays behind the new
        // one's NUL. The new name fits, as profile_path has already found its NUL within that
        // size.
        std::memset(record.name, 0, sizeof record.name);
        std::snprintf(record.name, sizeof record.name, "%s", name);
    }
    *out = record;
    return true;
}

bool save_player_profile(const PlayerProfile* record) {
    return record != nullptr && write_record(record);
}

bool delete_player_profile(const char* name) {
    char path[1100];
    return profile_path(name, path, sizeof path) && plat::remove_file(path);
}

// Each file goes through load_player_profile, so one with a refused name, a wrong magic or an
// unreadable block is passed over and not counted.
int enumerate_player_profiles(void (*callback)(const PlayerProfile& record, void* context), void* context) {
    const std::string extension = flow_extension();
    int               passed    = 0;
    for (const plat::DirEntry& e : plat::list_directory(player_record_folder())) {
        if (e.is_directory || e.name.empty() || e.name[0] == '.') {
            continue;
        }
        const size_t dot = e.name.rfind('.');
        if (dot == std::string::npos || !plat::ascii_iequal(e.name.substr(dot), extension)) {
            continue;
        }
        // The last dot ends the name: "a.b.spc" is the player "a.b".
        const std::string name = e.name.substr(0, dot);
        PlayerProfile     record;
        if (name.size() < static_cast<size_t>(kProfileNameSize) &&
            load_player_profile(name.c_str(), &record)) {
            // The record is a local of this loop turn, so a callback that wants to keep it must
            // copy it.
            callback(record, context);
            ++passed;
        }
    }
    return passed;
}
