#include "shell/init.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/AiTablesDump.h"
#include "base/local_player.h"
#include "console/cur.h"
#include "dialogs/CtxtHelp.h"
#include "dialogs/dlg.h"
#include "dialogs/opt_dlgs.h"
#include "dialogs/vid_dlg.h"
#include "game/cheats.h"
#include "game/game_events.h"
#include "game/gamedata.h"
#include "game/gametype.h"
#include "menus/glue.h"
#include "net/net_glue.h"
#include "platform/ascii.h"
#include "platform/files.h"
#include "port/base/port_error.h"
#include "port/base/port_registry.h"
#include "port/base/port_version.h"
#include "port/data/port_builtin.h"
#include "port/data/port_datasource.h"
#include "port/data/port_kovelfile.h"
#include "port/front/port_settings_events.h"
#include "port/hud/port_hud_state_json.h"
#include "port/start/port_launch_options.h"
#include "port/start/port_start_events.h"
#include "port/start/port_startup_log.h"
#include "port/start/port_system_facts.h"
#include "port/view/port_game_view.h"
#include "shell/appexi.h"
#include "shell/classic_registry.h"
#include "shell/error.h"
#include "shell/language_library.h"
#include "shell/wndproc.h"
#include "sound/snd.h"
#include "video/font.h"
#include "video/vidblit.h"
#include "video/vidinimo.h"

ArchiveInfo archive_info;
bool        sound_switched_off = false;

#include "shell/engine_main.h"

namespace {

// The handles are the archives' record (base/game_archives.h), under the names the opening code uses.
KovelArchive*& main_archive_handle      = game_archives.main;
KovelArchive*& patch_archive_handle     = game_archives.patch;
KovelArchive*& expansion_archive_handle = game_archives.expansion;
KovelArchive*& disc_archive_handle      = game_archives.disc;

void copy_text(char* to, size_t room, const std::string& text) {
    std::snprintf(to, room, "%s", text.c_str());
}

uint8_t* load_font_bytes(const char* path, uint32_t* size) {
    void* block = nullptr;
    if (!kovel_file_load(path, &block, size, 0, nullptr)) {
        return nullptr;
    }
    return static_cast<uint8_t*>(block);
}

void free_font_bytes(uint8_t* bytes) {
    kovel_file_unload(bytes);
}

// The fonts this loader read, whatever the slots hold now: only these are ever freed, and a set counts as
// loaded only while every slot still holds its font (a screen may lend the slots fonts of its own).
ClassicFont* owned_fonts[kFontSlots];

bool slots_hold_owned_fonts() {
    return std::equal(font_slots, font_slots + kFontSlots, owned_fonts);
}

void load_font_set(int set) {
    if (loaded_font_set == set && slots_hold_owned_fonts()) {
        return;
    }
    free_fonts();
    static const char* const kMenuSet[kFontSlots] = {"font10", "font14", "font16", "font16x"};
    static const char* const kGameSet[kFontSlots] = {"font8", "font10", "font16", "font16x"};
    const char* const*       names                = set == 1 ? kMenuSet : kGameSet;
    loaded_font_set                               = set;
    for (int slot = kFontSlots - 1; slot >= 0; --slot) {
        font_slots[slot]  = load_font_file(names[slot], &load_font_bytes, &free_font_bytes);
        owned_fonts[slot] = font_slots[slot];
        if (font_slots[slot] == nullptr) {
            fatal_errorf("Unable to read the font file font\\%s.fnt", names[slot]);
        }
    }
}

[[noreturn]] void force_access_fault() {
    // The crash handler's own test: a write through a null pointer that the compiler must not drop.
    volatile int* volatile nowhere = nullptr;
    *nowhere                       = 0;
    std::abort();
}

void read_classic_words() {
    const std::string& line     = classic_command_line();
    const char*        position = line.c_str();
    char               word[260];
    while (next_classic_word(&position, word, sizeof word)) {
        apply_classic_word(word);
    }
}

}  // namespace

bool next_classic_word(const char** position, char* word, size_t room) {
    if (position == nullptr || *position == nullptr || word == nullptr || room == 0) {
        return false;
    }
    const char* p = *position;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p == '\0') {
        *position = p;
        return false;
    }
    size_t length = 0;
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"') {
            if (length + 1 < room) {
                word[length++] = *p;
            }
            ++p;
        }
        if (*p == '"') {
            ++p;
        }
    } else {
        while (*p != '\0' && *p != ' ' && *p != '\t') {
            if (length + 1 < room) {
                word[length++] = *p;
            }
            ++p;
        }
    }
    word[length] = '\0';
    *position    = p;
    return true;
}

void apply_classic_word(const char* word) {
    if (word == nullptr || *word == '\0') {
        return;
    }
    // A code on the command line takes effect at once, before any game.
    uint32_t cheats = cheat_flags();
    if (check_cheat_code(word, &cheats) != 0) {
        apply_cheat_flags(cheats, nullptr);
        return;
    }
    // Any beginning of the word will do, as the classic command line took it.
    if (plat::ascii_istarts_with("nosound", word)) {
        sound_switched_off = true;
        return;
    }
    // A deliberate crash only for the whole word: a stray "c" on a command line must stay harmless.
    if (plat::ascii_iequal(word, "crash")) {
        force_access_fault();
    }
}

void engine_init() {
    install_stream_error_hook();
    add_exit_callback(&shutdown_network);
    // The classic program ignored a console's Ctrl+C here; the program's entry has taken SIGINT and SIGTERM
    // over to end a game cleanly (its replay and settings kept), so only SIGQUIT is still ignored.
    std::signal(SIGQUIT, SIG_IGN);
    read_classic_words();
    add_exit_callback(&close_game_archives);
    open_game_archives();
    check_data_version("rez\\DataVersion.txt");
    if (disc_archive_handle != nullptr) {
        check_data_version("rez\\CDversion.txt");
    }
    classic_options.flags |= 0x1 | 0x2 | 0x4;
    load_registry_settings();
    add_exit_callback(&save_registry_settings);
    // A setting changed on the live channel is written at once, as the classic options dialogs write theirs.
    settings_committed.listen(SettingsCommittedPlace::shell, [](const SettingsCommitted&, void*) {
        save_registry_settings(0);
        video_options_save(0);
    });
    load_network_texts();
    load_accelerator_tables();
    add_exit_callback(&free_accelerator_tables);
    load_menu_fonts();
    add_exit_callback(&free_fonts);
    log_startup_step("fonts", "the menus' set read: font16x, font16, font14, font10");
    init_image_layer();
    add_exit_callback(&free_image_layer);
    load_cursors();
    dialogs_init();
    set_dialog_background(&screen_bitmap);
    context_help_init();
    add_exit_callback(&context_help_free);
    // The summary names only what was read: a part whose loader is missing says so on its own line.
    std::string read = "the menus' fonts, the accelerator tables, the network texts";
    load_map_data();
    read += ", the map data";
    add_exit_callback(&free_map_data_texts);
    load_game_templates();
    read += ", the game templates";
    add_exit_callback(&free_game_templates);
    log_startup_step("game data", "read: %s", read.c_str());
    register_ai_tables_command();
    register_view_commands();
    register_hud_commands();
}

namespace {

std::string main_archive_path(DataSource source, const std::string& folder) {
    return source == kDataVividset ? std::string(kVividsetArchiveName)
                                   : file_in_game_folder(folder, "Marrdat.mpq");
}

}  // namespace

bool open_game_archives_early() {
    if (main_archive_handle != nullptr) {
        return true;
    }
    // A missing main archive stays the engine's start to report, where it always has.
    const DataSource source = get_data_source();
    if (source != kDataVividset && !plat::file_exists(main_archive_path(source, game_install_folder()))) {
        return false;
    }
    open_game_archives();
    return main_archive_handle != nullptr;
}

namespace {

// A copy joining a room greets it before the engine's entry: the archives its data fingerprint reads open
// now (a missing main one the entry's start reports as it always has).
[[maybe_unused]] const bool kArchivesOpenForTheHello =
    (room_hello_due.listen(RoomHelloDuePlace::shell,
                           [](const RoomHelloDue&, void*) { open_game_archives_early(); }),
     true);

}  // namespace

void open_game_archives() {
    // Once: a copy joining a room opens them before its hello, whose data fingerprint reads them.
    if (main_archive_handle != nullptr) {
        return;
    }
    archive_info      = {};
    archive_info.size = 40;
    copy_text(archive_info.program_path, sizeof archive_info.program_path, get_program_folder());
    std::snprintf(archive_info.version, sizeof archive_info.version, "Version %d.%d.%d",
                  kProgramVersion.major, kProgramVersion.minor, kProgramVersion.build);
    const DataSource  source    = get_data_source();
    const std::string folder    = game_install_folder();
    const std::string main_path = main_archive_path(source, folder);
    main_archive_handle         = open_game_archive(main_path, kPriorityMain, kArchiveFlags);
    if (main_archive_handle == nullptr) {
        const uint32_t error = kovel_get_last_error();
        fatal_error_code("Marrdat.mpq", error != 0 ? error : 2);
    }
    std::string list;
    if (source != kDataVividset) {
        const std::string patch = file_in_game_folder(folder, "ridov_or.oza");
        patch_archive_handle    = open_game_archive(patch, kPriorityPatch, kArchiveFlags);
        if (patch_archive_handle != nullptr) {
            copy_text(archive_info.patch_path, sizeof archive_info.patch_path, patch);
        }
        find_cd_archive(nullptr);
        const std::string expansion = file_in_game_folder(folder, "Ashndat.mpq");
        expansion_archive_handle    = open_game_archive(expansion, kPriorityExpansion, kArchiveFlags);
        if (expansion_archive_handle != nullptr) {
            list = expansion + ";";
        }
    }
    if (source == kDataBoth) {
        // Opened as one more archive above every classic one, so its files win.
        if (open_game_archive(kVividsetArchiveName, kPriorityVividsetBeside, kArchiveFlags) == nullptr) {
            log_startup_step("archives", "the Vividset storage did not open beside the classic archives");
        }
    }
    detect_expansion();
    list += main_path;
    copy_text(archive_info.archive_list, sizeof archive_info.archive_list, list);
    log_startup_step("archives", "%s; ridov_or.oza %s; Ashen Rim %s; CD archive %s",
                     mask_user_profile(main_path).c_str(), patch_archive_handle ? "open" : "none",
                     expansion_archive_handle ? "open" : "none", disc_archive_handle ? "open" : "none");
}

void check_data_version(const char* name) {
    void*    block = nullptr;
    uint32_t size  = 0;
    long     found = 0;
    bool     ended = false;
    if (kovel_file_load(name, &block, &size, 1, nullptr) && block != nullptr) {
        char* text = static_cast<char*>(block);
        for (uint32_t i = 0; i < size; ++i) {
            if (text[i] == '\n' || text[i] == '\r' || text[i] == 26) {
                text[i] = '\0';
                ended   = true;
                break;
            }
        }
        if (ended) {
            found = std::strtol(text, nullptr, 0);
        }
        kovel_file_unload(block);
    }
    if (ended && found == kExpectedDataVersion) {
        return;
    }
    fatal_errorf("Invalid data file version number %s\nProgram version:  %d\nDatafile version: %d\n", name,
                 kExpectedDataVersion, ended ? static_cast<int>(found) : 0);
}

void close_game_archives(uint8_t) {
    close_cd_archive();
    for (KovelArchive** a : {&expansion_archive_handle, &patch_archive_handle, &main_archive_handle}) {
        if (*a != nullptr) {
            kovel_archive_close(*a);
            *a = nullptr;
        }
    }
}

void load_language_library() {
    std::string path = file_in_game_folder(game_install_folder(), "local.dll");
    if (!plat::file_exists(path)) {
        char vividset[260] = {};
        if (find_vividset_local_library(vividset, sizeof vividset)) {
            path = vividset;
        }
    }
    if (load_language_library_file(path.c_str())) {
        log_startup_step("Local.dll", "%s", mask_user_profile(path).c_str());
    } else {
        enable_builtin_files();
        log_startup_step("Local.dll", "none loaded from %s (error %lu): Vantrell's own stands in",
                         mask_user_profile(path).c_str(),
                         static_cast<unsigned long>(language_library_error()));
    }
    kovel_file_set_locale(language_id());
    add_exit_callback(&unload_language_library);
}

void load_game_fonts() {
    load_font_set(2);
}

namespace {

// The game's text (the console's numbers, the tooltips, the chat) draws in the game's font set, loaded once
// the set-up has a map; the menus get theirs back when the game is over.
void load_fonts_for_game(const GameSettingUp& setting_up, void*) {
    if (setting_up.stage == GameSettingUp::Stage::map_chosen) {
        load_game_fonts();
    }
}
[[maybe_unused]] const bool kGameFontsListenerPlaced =
    (game_setting_up.listen(GameSettingUpPlace::shell, load_fonts_for_game), true);

}  // namespace

void load_menu_fonts() {
    load_font_set(1);
}

void free_fonts(uint8_t) {
    for (int slot = 0; slot < kFontSlots; ++slot) {
        if (font_slots[slot] == owned_fonts[slot]) {
            font_slots[slot] = nullptr;
        }
        free_font(owned_fonts[slot], &free_font_bytes);
        owned_fonts[slot] = nullptr;
    }
    loaded_font_set = 0;
}

void start_video_and_sound() {
    video_options_load();
    init_video_mode();
    add_exit_callback(&shutdown_video);
    // The start-up palette: a grey ramp until the menus load their own, so that the first frames are
    // legible.
    PaletteEntry ramp[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) {
        ramp[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    }
    set_palette_entries(0, kPaletteSize, ramp);
    refresh_screen();
    load_sfxdata();
    add_exit_callback(&free_sfxdata);
    if (!sound_switched_off && sound_init(engine_window)) {
        add_exit_callback([](uint8_t) { stop_sound_device(); });
    }
}
