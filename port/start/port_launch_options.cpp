#include "port/start/port_launch_options.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/process.h"
#include "port/data/port_casc.h"
#include "port/data/port_datasource.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool iequals(std::string_view a, std::string_view b) {
    return plat::ascii_iequal(a, b);
}

bool istarts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

std::string cut(std::string text, size_t limit) {
    if (text.size() > limit) {
        text.resize(limit);
    }
    return text;
}

bool ends_in_separator(std::string_view path) {
    return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

// The valued options, in the order the parse tries them. A name must be followed by the word's end or "=",
// so the order decides nothing between different names; it is kept as the classic program had it.
struct ValuedOption {
    const char* name;
    std::string LaunchOptions::*field;
    size_t                      limit;
};

const ValuedOption kValuedOptions[] = {
    {"--mode-settings", &LaunchOptions::mode_settings, kModeSettingsLimit},
    {"--data", &LaunchOptions::data, kOptionTextLimit},
    {"--install", &LaunchOptions::install, kOptionTextLimit},
    // Kept whole, so that a folder too long for the game is refused by its length instead of being cut
    // into the name of another folder.
    {"--install-folder", &LaunchOptions::install_folder, kInstallFolderTextLimit},
    {"--replay", &LaunchOptions::replay, kOptionTextLimit},
    {"--map", &LaunchOptions::map, kOptionTextLimit},
    {"--load", &LaunchOptions::load, kOptionTextLimit},
    {"--race", &LaunchOptions::race, kOptionTextLimit},
    {"--computers", &LaunchOptions::computers, kOptionTextLimit},
    {"--view", &LaunchOptions::view, kOptionTextLimit},
    {"--seed", &LaunchOptions::seed, kOptionTextLimit},
    {"--record", &LaunchOptions::record, kOptionTextLimit},
    {"--record-orders", &LaunchOptions::record_orders, kOptionTextLimit},
    {"--colour", &LaunchOptions::colour, kOptionTextLimit},
    {"--teams", &LaunchOptions::teams, kOptionTextLimit},
    {"--starts", &LaunchOptions::starts, kOptionTextLimit},
    {"--ai-levels", &LaunchOptions::ai_levels, kOptionTextLimit},
    {"--handicaps", &LaunchOptions::handicaps, kOptionTextLimit},
    {"--mutators", &LaunchOptions::mutators, kOptionTextLimit},
    {"--mode", &LaunchOptions::mode, kOptionTextLimit},
    {"--mode-seed", &LaunchOptions::mode_seed, kOptionTextLimit},
    {"--rules", &LaunchOptions::rules, kOptionTextLimit},
    {"--mod", &LaunchOptions::mod, kOptionTextLimit},
    {"--computer-race", &LaunchOptions::computer_race, kOptionTextLimit},
    {"--players", &LaunchOptions::players, kOptionTextLimit},
    {"--bench-frames", &LaunchOptions::bench_frames, kOptionTextLimit},
    {"--bench-speed", &LaunchOptions::bench_speed, kOptionTextLimit},
    {"--bench-replay", &LaunchOptions::bench_replay, kOptionTextLimit},
    {"--bench-races", &LaunchOptions::bench_races, kOptionTextLimit},
    {"--bench-shown", &LaunchOptions::bench_shown, kOptionTextLimit},
    {"--overlay", &LaunchOptions::overlay, kOptionTextLimit},
    {"--overlay-at", &LaunchOptions::overlay_at, kOptionTextLimit},
    {"--overlay-size", &LaunchOptions::overlay_size, kOptionTextLimit},
    {"--overlay-density", &LaunchOptions::overlay_density, kOptionTextLimit},
    {"--overlay-show", &LaunchOptions::overlay_show, kOptionTextLimit},
    {"--overlay-figures", &LaunchOptions::overlay_figures, kOptionTextLimit},
    {"--overlay-see", &LaunchOptions::overlay_see, kOptionTextLimit},
    {"--bench-frames-shown", &LaunchOptions::bench_frames_shown, kOptionTextLimit},
    {"--bench-picture", &LaunchOptions::bench_picture, kOptionTextLimit},
    {"--bench-against", &LaunchOptions::bench_against, kOptionTextLimit},
    {"--bench-type", &LaunchOptions::bench_type, kOptionTextLimit},
    {"--bench-army", &LaunchOptions::bench_army, kOptionTextLimit},
    {"--bench-pools", &LaunchOptions::bench_pools, kOptionTextLimit},
    {"--room-key", &LaunchOptions::room_key, kOptionTextLimit},
    {"--room-name", &LaunchOptions::room_name, kOptionTextLimit},
    {"--room-password", &LaunchOptions::room_password, kOptionTextLimit},
    {"--join", &LaunchOptions::join, kOptionTextLimit},
    {"--lan-name", &LaunchOptions::lan_name, kOptionTextLimit},
    {"--lan-copy", &LaunchOptions::lan_copy, kOptionTextLimit},
    {"--lan-stream", &LaunchOptions::lan_stream, kOptionTextLimit},
    {"--lan-tab", &LaunchOptions::lan_tab, kOptionTextLimit},
    {"--lab-worker", &LaunchOptions::lab_worker, kOptionTextLimit},
    {"--lab-game", &LaunchOptions::lab_game, kOptionTextLimit},
    {"--lab-out", &LaunchOptions::lab_out, kOptionTextLimit},
    {"--after", &LaunchOptions::after, kOptionTextLimit},
    {"--renderer", &LaunchOptions::renderer, kOptionTextLimit},
};

struct FlagOption {
    const char* name;
    bool LaunchOptions::*field;
};

const FlagOption kFlagOptions[] = {
    {"--bench", &LaunchOptions::bench},
    {"--trainer", &LaunchOptions::trainer},
    {"--bench-frames-csv", &LaunchOptions::bench_frames_csv},
    {"--room", &LaunchOptions::room},
    {"--lan-ready", &LaunchOptions::lan_ready},
    {"--lan-watch", &LaunchOptions::lan_watch},
    {"--mode-trace", &LaunchOptions::mode_trace},
    {"--ums", &LaunchOptions::ums},
};

// The optional second value of `--mod-check` and `--mode-roll`: a next word that is no option.
void take_second_value(CommandWords& cursor, std::string& out) {
    auto next = cursor.peek();
    if (next && !(next->text.size() > 0 && next->text[0] == '-')) {
        out = cut(cursor.next()->text, kOptionTextLimit);
    }
}

void append_classic(std::string& classic, std::string_view text) {
    size_t room = kClassicCommandLineLimit - std::min(classic.size(), kClassicCommandLineLimit);
    classic.append(text.substr(0, std::min(room, text.size())));
}

// Replaces the letters "env" of the first ":env" that ends the text or is followed by ":".
void put_child_token(std::string& field, const std::string& token) {
    size_t at = field.find(":env");
    if (at == std::string::npos) {
        return;
    }
    size_t after = at + 4;
    if (after != field.size() && field[after] != ':') {
        return;
    }
    field = cut(field.substr(0, at + 1) + token + field.substr(after), kOptionTextLimit);
}

// Reads a variable and removes it from the environment at once, whether or not it is used.
std::string take_env(const char* name) {
    auto value = plat::get_env(name);
    plat::unset_env(name);
    if (!value || value->empty() || value->size() > kOptionTextLimit) {
        return std::string();
    }
    return *value;
}

std::string make_full(const std::string& text) {
    if (text.empty()) {
        return text;
    }
    std::string full = plat::full_path(text);
    if (full.empty() || full.size() > kOptionTextLimit) {
        return text;
    }
    return full;
}

std::string maps_rest(std::string_view name, bool& is_maps) {
    is_maps = false;
    if (!istarts_with(name, "maps")) {
        return std::string();
    }
    if (name.size() == 4) {
        is_maps = true;
        return std::string();
    }
    if (name[4] != '\\' && name[4] != '/') {
        return std::string();
    }
    is_maps = true;
    return std::string(name.substr(5));
}

}  // namespace

//======================================================================================================
// CommandWords
//======================================================================================================
std::optional<CommandWords::Word> CommandWords::peek() const {
    CommandWords copy = *this;
    return copy.next();
}

std::optional<CommandWords::Word> CommandWords::next() {
    size_t lead_start = pos_;
    while (pos_ < line_.size() && is_blank(line_[pos_])) {
        ++pos_;
    }
    if (pos_ >= line_.size()) {
        return std::nullopt;
    }
    Word   word;
    size_t start  = pos_;
    bool   quoted = false;
    while (pos_ < line_.size() && (quoted || !is_blank(line_[pos_]))) {
        if (line_[pos_] == '"') {
            quoted = !quoted;
        } else {
            word.text.push_back(line_[pos_]);
        }
        ++pos_;
    }
    word.lead = line_.substr(lead_start, start - lead_start);
    word.raw  = line_.substr(start, pos_ - start);
    return word;
}

//======================================================================================================
// match_option
//======================================================================================================
bool match_option(const std::string& word, std::string_view name, CommandWords& cursor, std::string& out,
                  size_t limit) {
    if (!istarts_with(word, name)) {
        return false;
    }
    if (word.size() == name.size()) {
        auto next = cursor.next();
        out       = next ? cut(next->text, limit) : std::string();
        return true;
    }
    if (word[name.size()] != '=') {
        return false;
    }
    out = word.substr(name.size() + 1);
    return true;
}

//======================================================================================================
// parse_launch_options
//======================================================================================================
void parse_launch_options(std::string_view command_line, std::string& classic, LaunchOptions& options) {
    options = LaunchOptions{};
    classic.clear();
    CommandWords cursor(command_line);
    if (auto program = cursor.next()) {
        append_classic(classic, program->lead);
        append_classic(classic, program->raw);
    }
    while (auto next = cursor.next()) {
        const std::string word  = cut(next->text, kOptionTextLimit);
        bool              taken = false;
        if (match_option(word, "--mod-check", cursor, options.mod_check)) {
            options.mod_check_out.clear();
            take_second_value(cursor, options.mod_check_out);
            options.mod = options.mod_check;
            taken       = true;
        } else if (match_option(word, "--mode-roll", cursor, options.mode_roll)) {
            options.mode_roll_out.clear();
            take_second_value(cursor, options.mode_roll_out);
            options.mod  = options.mode_roll;
            options.mode = options.mode_roll;
            taken        = true;
        }
        for (size_t i = 0; !taken && i < std::size(kValuedOptions); ++i) {
            const ValuedOption& o = kValuedOptions[i];
            taken                 = match_option(word, o.name, cursor, options.*o.field, o.limit);
        }
        for (size_t i = 0; !taken && i < std::size(kFlagOptions); ++i) {
            if (iequals(word, kFlagOptions[i].name)) {
                options.*kFlagOptions[i].field = true;
                taken                          = true;
            }
        }
        if (!taken) {
            if (iequals(word, "--canvas")) {
                options.canvas = "jungle";
                taken          = true;
            } else if (istarts_with(word, "--canvas=")) {
                options.canvas = word.substr(9);
                taken          = true;
            } else if (iequals(word, "--control")) {
                options.control = "0";
                taken           = true;
            } else if (istarts_with(word, "--control=")) {
                options.control = word.substr(10);
                taken           = true;
            } else {
                std::string folder;
                if (match_option(word, "--maps", cursor, folder)) {
                    // A ninth and later one is taken and dropped.
                    if (options.maps_count < kMaxMapsFolders) {
                        options.maps[options.maps_count++] = folder;
                    }
                    taken = true;
                }
            }
        }
        if (!taken) {
            append_classic(classic, next->lead);
            append_classic(classic, next->raw);
        }
    }
}

//======================================================================================================
// take_room_secrets_from_environment
//======================================================================================================
void take_room_secrets_from_environment(LaunchOptions& options) {
    std::string key      = take_env("VANTRELL_ROOM_KEY");
    std::string password = take_env("VANTRELL_ROOM_PASSWORD");
    std::string token    = take_env("VANTRELL_CHILD_TOKEN");
    if (options.room_key.empty()) {
        options.room_key = key;
    }
    if (options.room_password.empty()) {
        options.room_password = password;
    }
    if (!token.empty()) {
        put_child_token(options.lan_copy, token);
        put_child_token(options.lan_stream, token);
        put_child_token(options.lab_worker, token);
    }
}

//======================================================================================================
// LaunchSetup::data_path
//======================================================================================================
std::string LaunchSetup::data_path(std::string_view name) const {
    std::string tool;
    if (!options.mod_check.empty()) {
        tool = "mod-check/";
    } else if (!options.mode_roll.empty()) {
        tool = "mode-roll/";
    }
    std::string native = plat::classic_to_native(name);
    if (data_folder.size() + tool.size() + native.size() > kOptionTextLimit) {
        return std::string(name);
    }
    if (!tool.empty() && !data_folder.empty()) {
        plat::create_directories(data_folder + tool);
    }
    return data_folder + tool + native;
}

//======================================================================================================
// make_launch_setup
//======================================================================================================
LaunchSetup make_launch_setup(std::string_view command_line, const std::string& program_folder,
                              std::string_view default_data_folder) {
    LaunchSetup setup;
    setup.program_folder = program_folder;
    setup.data_subfolder = plat::file_exists(program_folder + ".build.info") ||
                                   plat::directory_exists(program_folder + ".build.info")
                               ? "Vantrell/"
                               : "Data/";
    LaunchOptions& o     = setup.options;
    parse_launch_options(command_line, setup.classic_command, o);
    take_room_secrets_from_environment(o);

    if (!o.bench_replay.empty()) {
        o.bench_replay = make_full(o.bench_replay);
        if (!o.bench_replay.empty() && o.replay.empty()) {
            o.replay = o.bench_replay;
            if (o.bench_replay.size() < 251) {
                o.replay = plat::join_path(o.bench_replay, "run.rep");
            }
        }
    }
    o.replay = make_full(o.replay);
    o.map    = make_full(o.map);
    o.load   = make_full(o.load);
    // A folder given the Windows way names a place inside the Wine prefix.
    o.install_folder = make_full(plat::windows_path_in_wine(o.install_folder));
    for (int i = 0; i < o.maps_count; ++i) {
        o.maps[i] = make_full(o.maps[i]);
        if (!o.maps[i].empty() && o.maps[i].size() <= 258 && !ends_in_separator(o.maps[i])) {
            o.maps[i].push_back('/');
        }
    }

    bool        is_default = true;
    std::string folder;
    if (!o.data.empty()) {
        std::string full = plat::full_path(o.data);
        if (!full.empty() && full.size() <= 258) {
            folder     = full;
            is_default = false;
        }
    }
    if (is_default) {
        folder = default_data_folder.empty() ? cut(program_folder, 249) + setup.data_subfolder
                                             : std::string(default_data_folder);
    }
    if (!ends_in_separator(folder)) {
        folder.push_back('/');
    }
    plat::create_directories(folder);
    setup.data_folder = folder;

    // An older release kept its data in "Vantrell" beside the program: its files move into "Data".
    if (is_default && default_data_folder.empty() && setup.data_subfolder == "Data/" &&
        program_folder.size() < 250) {
        std::string old_folder = program_folder + "Vantrell/";
        if (plat::directory_exists(old_folder)) {
            bool has_docs = plat::directory_exists(program_folder + "docs");
            if (has_docs &&
                (plat::directory_exists(old_folder + "docs") || plat::file_exists(old_folder + "docs"))) {
                merge_folder(old_folder + "docs/", program_folder + "docs/", nullptr);
            }
            merge_folder(old_folder, setup.data_folder, has_docs ? "docs" : nullptr);
        }
    }
    return setup;
}

//======================================================================================================
// merge_folder / files_identical / write_text_file
//======================================================================================================
void merge_folder(const std::string& source, const std::string& destination, const char* skip_name) {
    std::string src = plat::with_trailing_separator(source);
    std::string dst = plat::with_trailing_separator(destination);
    // Listed first, so that moving entries does not disturb the walk.
    std::vector<plat::DirEntry> entries = plat::list_directory(src);
    for (const plat::DirEntry& e : entries) {
        if (skip_name != nullptr && iequals(e.name, skip_name)) {
            continue;
        }
        std::string from      = src + e.name;
        std::string to        = dst + e.name;
        bool        to_dir    = plat::directory_exists(to);
        bool        to_exists = to_dir || plat::file_exists(to);
        if (!to_exists) {
            plat::rename_file(from, to);
        } else if (e.is_directory && to_dir) {
            merge_folder(from + "/", to + "/", nullptr);
        } else if (!e.is_directory && !to_dir && files_identical(from, to)) {
            plat::remove_file(from);
        }
    }
    plat::remove_directory(src);
}

bool files_identical(const std::string& a, const std::string& b) {
    auto size_a = plat::file_size(a);
    auto size_b = plat::file_size(b);
    if (!size_a || !size_b || *size_a != *size_b) {
        return false;
    }
    plat::InputFile fa(a);
    plat::InputFile fb(b);
    if (!fa.is_open() || !fb.is_open()) {
        return false;
    }
    std::vector<char> ba(65536);
    std::vector<char> bb(65536);
    for (;;) {
        long long na = fa.read(ba.data(), ba.size());
        long long nb = fb.read(bb.data(), bb.size());
        if (na < 0 || nb < 0 || na != nb) {
            return false;
        }
        if (na == 0) {
            return true;
        }
        if (std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0) {
            return false;
        }
    }
}

bool write_text_file(const std::string& path, std::string_view text) {
    return plat::write_file_atomic(path, text);
}

//======================================================================================================
// The process's record, built once by whichever caller comes first
//======================================================================================================
namespace {

std::once_flag g_setup_once;
LaunchSetup*   g_setup = nullptr;

const LaunchSetup& setup() {
    std::call_once(g_setup_once, [] {
        g_setup = new LaunchSetup(make_launch_setup(plat::process_command_line(), get_program_folder()));
    });
    return *g_setup;
}

}  // namespace

void set_data_folder_for_test(const std::string& folder) {
    std::call_once(g_setup_once, [&] {
        g_setup =
            new LaunchSetup(make_launch_setup(plat::process_command_line(), get_program_folder(), folder));
    });
    g_setup->data_folder = plat::with_trailing_separator(folder);
}

bool build_launch_options() {
    setup();
    return true;
}

const LaunchOptions& get_launch_options() {
    return setup().options;
}

const std::string& get_data_folder() {
    return setup().data_folder;
}

const std::string& classic_command_line() {
    return setup().classic_command;
}

bool is_check_run() {
    const LaunchOptions& o = get_launch_options();
    return !o.mod_check.empty() || !o.mode_roll.empty();
}

std::string data_path(std::string_view name) {
    return setup().data_path(name);
}

const std::string& get_program_folder() {
    static const std::string folder = [] {
        std::string f = plat::program_folder();
        return f.size() >= 260 ? std::string() : f;
    }();
    return folder;
}

const std::string& program_data_subfolder() {
    return setup().data_subfolder;
}

std::string program_data_path(std::string_view name) {
    const std::string& program = get_program_folder();
    const std::string& sub     = program_data_subfolder();
    std::string        native  = plat::classic_to_native(name);
    if (program.size() + sub.size() + native.size() >= 260) {
        return std::string(name);
    }
    std::string inside = program + sub + native;
    if (plat::file_exists(inside) || plat::directory_exists(inside)) {
        return inside;
    }
    return program + native;
}

const std::string& get_explorer_path() {
    static const std::string path = [] {
        std::string search = plat::get_env("PATH").value_or("/usr/bin:/bin");
        size_t      start  = 0;
        while (start <= search.size()) {
            size_t      end = search.find(':', start);
            std::string dir =
                search.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!dir.empty() && plat::file_exists(plat::join_path(dir, "xdg-open"))) {
                return plat::join_path(dir, "xdg-open");
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        return std::string("/usr/bin/xdg-open");
    }();
    return path;
}

//======================================================================================================
// "maps\" paths
//======================================================================================================
namespace {

struct MapsFolders {
    std::array<std::string, kMaxMapsFolders> folders;
    int                                      count = 0;
};

// Built on first use: the `--maps` folders in order, then the Vividset install's "Maps" folder when the
// storage is the only data source.
const MapsFolders& maps_list() {
    static const MapsFolders list = [] {
        MapsFolders          m;
        const LaunchOptions& o = get_launch_options();
        for (int i = 0; i < o.maps_count; ++i) {
            m.folders[m.count++] = o.maps[i];
        }
        if (m.count < kMaxMapsFolders && uses_casc_data()) {
            std::string root = casc_install_folder();
            if (!root.empty()) {
                std::string maps = plat::join_path(root, "Maps/");
                if (maps.size() <= 259 && plat::directory_exists(maps)) {
                    m.folders[m.count++] = maps;
                }
            }
        }
        return m;
    }();
    return list;
}

}  // namespace

bool uses_casc_data() {
    return get_data_source() == kDataVividset;
}

const std::array<std::string, kMaxMapsFolders>& maps_folders() {
    return maps_list().folders;
}

int maps_folder_count() {
    return maps_list().count;
}

std::optional<std::string> maps_folder_path_in(const std::string* folders, int count, int index,
                                               std::string_view name) {
    bool        is_maps = false;
    std::string rest    = maps_rest(name, is_maps);
    // Names come from saved games and maps: the rest must stay inside the maps folder.
    if (!is_maps || index < 0 || index >= count || (!rest.empty() && !plat::is_contained_name(rest))) {
        return std::nullopt;
    }
    std::string out = folders[index] + plat::classic_to_native(rest);
    if (out.size() >= 260) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> find_maps_file_in(const std::string* folders, int count, std::string_view name) {
    bool        is_maps = false;
    std::string rest    = maps_rest(name, is_maps);
    if (!is_maps || rest.empty() || !plat::is_contained_name(rest)) {
        return std::nullopt;
    }
    for (int i = 0; i < count; ++i) {
        std::string path = folders[i] + plat::classic_to_native(rest);
        if (path.size() < 260 && plat::file_exists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

bool make_maps_relative_path_in(const std::string* folders, int count, std::string& path) {
    for (int i = 0; i < count; ++i) {
        const std::string& folder = folders[i];
        if (folder.empty() || !istarts_with(path, folder)) {
            continue;
        }
        std::string relative = "maps\\" + path.substr(folder.size());
        if (relative.size() < 260) {
            path = relative;
            return true;
        }
    }
    return false;
}

std::optional<std::string> maps_folder_path(int index, std::string_view name) {
    return maps_folder_path_in(maps_folders().data(), maps_folder_count(), index, name);
}

std::optional<std::string> find_maps_file(std::string_view name) {
    return find_maps_file_in(maps_folders().data(), maps_folder_count(), name);
}

bool make_maps_relative_path(std::string& path) {
    return make_maps_relative_path_in(maps_folders().data(), maps_folder_count(), path);
}
