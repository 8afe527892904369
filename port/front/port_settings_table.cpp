// The settings table's rows, their getters and setters, and the questions the dialog and the live channel
// ask of a row.
#include "port/front/port_settings_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/base/classic_options.h"
#include "engine/base/game_flags.h"
#include "engine/base/local_player.h"
#include "engine/base/program_state.h"
#include "engine/game/colour_cycling_option.h"
#include "engine/game/game_loop.h"
#include "engine/game/portraits_option.h"
#include "engine/net/NetTurns.h"
#include "engine/video/vidinimo.h"
#include "platform/ascii.h"
#include "port/base/port_front_log.h"
#include "port/base/port_hotkeys.h"
#include "port/base/port_locale.h"
#include "port/base/port_loop_switches.h"
#include "port/base/port_settings.h"
#include "port/base/port_translation.h"
#include "port/data/port_casc.h"
#include "port/data/port_install_kind.h"
#include "port/front/port_function_keys.h"
#include "port/front/port_menu_quality.h"
#include "port/front/port_settings_events.h"

namespace {

constexpr const char* kSection = "vantrell";

// One copy of each for the whole process, handed out by reference through the accessors further
// down. The folder setters, the in-game locks and the install test read the dialog directly, so
// their results depend on what it holds at the moment of the call.
SettingsHooks       hooks;
SettingsDialogState dialog;
SettingsDisplays    displays;

// The Language row's words, rebuilt by its getter each time it runs.
char language_words[kLanguageWordsSize] = "The install\xe2\x80\x99s (English)";

// The position is the meaning: the Language row's value is this index plus 1, with 0 for the
// install's own language. A code added or moved here also concerns the bounds 13 and 14 in the
// row's getter and setter.
constexpr const char* kLanguageCodes[13] = {"enUS", "deDE", "esES", "esMX", "frFR", "itIT", "jaJP",
                                            "koKR", "plPL", "ptBR", "ruRU", "zhCN", "zhTW"};

// --- small helpers ----------------------------------------------------------------------------------------

double stored_number(const char* key, double fallback) {
    double value = fallback;
    // The fallback is returned explicitly on failure, so it holds whatever the failed read left in
    // value.
    return settings_get_number(kSection, key, value) ? value : fallback;
}

void store_number(const char* key, double value) {
    settings_set_number(kSection, key, value);
}

// clamp_to: NaN gives the low end, so that no comparison downstream sees one.
double clamp_to(double value, double low, double high) {
    // The test is negated because every comparison with NaN is false: value < low would let a NaN
    // through to the return below.
    if (!(value >= low)) {
        return low;
    }
    return value > high ? high : value;
}

// round_index: clamped in double first, so that 1e300 never meets an integer conversion; halves go away
// from zero.
int32_t round_index(double value, int32_t low, int32_t high) {
    // With the range 0 to 6, 2.5 gives 3, 1e300 gives 6, and NaN or a negative value gives 0.
    return static_cast<int32_t>(std::round(clamp_to(value, low, high)));
}

// The game speed, the scroll speeds and the latency turn on this test: while a game runs, speed
// and latency travel as events for its command stream instead of being written to the options
// here.
bool settings_game_runs() {
    return program_state == 3;
}

// Words are counted as separators plus one, so "Classic|Even" has 2; null and empty text are taken
// out first, or they would count as one word.
int32_t word_count(const char* words) {
    if (words == nullptr || words[0] == '\0') {
        return 0;
    }
    int32_t count = 1;
    for (const char* at = words; *at != '\0'; ++at) {
        count += *at == '|' ? 1 : 0;
    }
    return count;
}

// Rows without a switch leave `on` at true, and setting_unchanged does not compare it for them.
SettingValue of(double value, bool on = true) {
    return SettingValue{static_cast<float>(value), on};
}

// The comparison is strict: exactly 0.5 is off, and so is NaN. The live channel has already turned
// its toggles into 0 or 1 before a setter sees them.
bool above_half(SettingValue value) {
    return value.value > 0.5f;
}

// --- the shared pair and the setters that hand the new state on -----------------------------------------

using Setting = SettingChanged::Setting;

// The three tell helpers name only the fields their setting uses; the rest keep SettingChanged's
// defaults, so a listener that reads number after a plain switch gets 0.
void tell(Setting what, bool on) {
    setting_changed.raise({.what = what, .on = on});
}
void tell_number(Setting what, int32_t number) {
    setting_changed.raise({.what = what, .number = number});
}
void tell_amount(Setting what, bool on, float amount) {
    setting_changed.raise({.what = what, .on = on, .amount = amount});
}

// Stores like the shared setter, then tells the subsystem that keeps the setting live.
template <Setting What>
bool shared_then(const SettingRow& row, SettingValue value) {
    // The store comes first, so a listener that reads the key again finds the new value. The
    // setting is a template argument, which makes each instance a plain function that fits the
    // table's setter column.
    shared_setting_set(row, value);
    tell(What, above_half(value));
    return false;
}

bool set_art(const SettingRow& row, SettingValue value) {
    shared_setting_set(row, value);
    // The result is whether a restart is needed. When the HD art can show now, the change is told
    // and takes effect at once; otherwise nothing is told, and choosing HD asks for a restart
    // while going back to classic does not. An unset hook counts as unable to show.
    if (hooks.hd_art_can_show != nullptr && hooks.hd_art_can_show()) {
        tell(Setting::hd_art, above_half(value));
        return false;
    }
    return above_half(value);
}

// --- rows with their own pair -----------------------------------------------------------------------------

SettingValue get_game_speed(const SettingRow&) {
    const double speed = replay_playing ? replay_pace_speed_now() : classic_options.game_speed;
    // Capped at 6, the index of "Fastest", so that a faster replay pace still lands on one of the
    // row's seven words.
    return of(std::min(speed, 6.0));
}
bool set_game_speed(const SettingRow&, SettingValue value) {
    const int32_t speed = round_index(value.value, 0, 6);
    // Three cases: without a running game the classic option is written; in a single-player game
    // the speed is only told, to go through the game's command stream; in a multiplayer game or a
    // replay the request is dropped.
    if (!settings_game_runs()) {
        classic_options.game_speed = static_cast<uint32_t>(speed);
    } else if (!multiplayer_game && !replay_playing) {
        tell_number(Setting::game_speed, speed);
    }
    return false;
}

SettingValue get_frame_timing(const SettingRow&) {
    return of(frame_timing_on() ? 1 : 0);
}
bool set_frame_timing(const SettingRow&, SettingValue value) {
    store_number("frameTiming", above_half(value) ? 1 : 0);
    tell(Setting::frame_timing, above_half(value));
    return false;
}

// Rows 2 and 3: the classic scroll speeds, in sixths.
SettingValue get_scroll_speed(const SettingRow& row) {
    // Special 1 marks the mouse row and special 2 the keyboard row. A multiplayer game has its own
    // pair of speeds, and the row shows whichever pair is in force: 3 reads as 0.5, and a stored
    // speed above 6 is held at 1.
    const bool     mouse       = row.special == 1;
    const bool     multiplayer = settings_game_runs() && multiplayer_game;
    const uint32_t speed       = mouse ? (multiplayer ? classic_options.multiplayer_mouse_scroll_speed
                                                      : classic_options.mouse_scroll_speed)
                                       : (multiplayer ? classic_options.multiplayer_key_scroll_speed
                                                      : classic_options.key_scroll_speed);
    return of(clamp_to(speed / 6.0, 0, 1));
}
bool set_scroll_speed(const SettingRow& row, SettingValue value) {
    // Both the single-player and the multiplayer field are written, so the getter gives the same
    // answer in either kind of game. The slider settles on sixths: 0.7 becomes 4.2, is stored as 4
    // and reads back as about 0.667.
    const uint32_t speed = static_cast<uint32_t>(round_index(value.value * 6.0, 0, 6));
    if (row.special == 1) {
        classic_options.mouse_scroll_speed             = speed;
        classic_options.multiplayer_mouse_scroll_speed = speed;
    } else {
        classic_options.key_scroll_speed             = speed;
        classic_options.multiplayer_key_scroll_speed = speed;
    }
    return false;
}

// Rows 4 and 60: a switch kept under one key and a speed under another.
struct SwitchedSpeed {
    const char* on_key;
    double      on_default;
    const char* speed_key;
};
// Sensitivity starts switched off and drag scroll starts switched on, while their sliders start at
// 0.5 and 0.3 from the table.
constexpr SwitchedSpeed kSensitivity = {"mouseSensitivity", 0, "mouseSensitivitySpeed"};
constexpr SwitchedSpeed kDragScroll  = {"dragScroll", 1, "dragScrollSpeed"};

SettingValue get_switched_speed(const SettingRow& row, const SwitchedSpeed& keys) {
    return of(clamp_to(stored_number(keys.speed_key, row.default_value), 0, 1),
              stored_number(keys.on_key, keys.on_default) != 0);
}
SettingValue get_sensitivity(const SettingRow& row) {
    return get_switched_speed(row, kSensitivity);
}
SettingValue get_drag_scroll(const SettingRow& row) {
    return get_switched_speed(row, kDragScroll);
}
bool set_sensitivity(const SettingRow&, SettingValue value) {
    // The speed is narrowed to float once, so the key and the listener receive the same number. It
    // is stored even when the switch is off, which lets the slider come back where it was.
    const float speed = static_cast<float>(clamp_to(value.value, 0, 1));
    store_number(kSensitivity.on_key, value.on ? 1 : 0);
    store_number(kSensitivity.speed_key, speed);
    tell_amount(Setting::mouse_sensitivity, value.on, speed);
    return false;
}
bool set_drag_scroll(const SettingRow&, SettingValue value) {
    const float speed = static_cast<float>(clamp_to(value.value, 0, 1));
    store_number(kDragScroll.on_key, value.on ? 1 : 0);
    store_number(kDragScroll.speed_key, speed);
    tell_amount(Setting::drag_scroll, value.on, speed);
    return false;
}

SettingValue get_latency(const SettingRow&) {
    // The clamp holds the value to the row's three words, whatever number of turns the network
    // layer reports.
    return of(std::clamp(get_latency_turns(), 0, 2));
}
bool set_latency(const SettingRow&, SettingValue value) {
    // Outside a multiplayer game the value is dropped without a word here. The live channel does
    // not reach this point then, because setting_needs_text has already given it a reason to
    // refuse.
    if (settings_in_multiplayer_game()) {
        tell_number(Setting::latency, round_index(value.value, 0, 2));
    }
    return false;
}

SettingValue get_display(const SettingRow&) {
    return of(std::clamp(displays.saved_kind, 0, 2));
}
// Accept applies the display through its confirmation; the row's own setter has nothing to do.
bool set_display_by_accept(const SettingRow&, SettingValue) {
    return false;
}

SettingValue get_renderer(const SettingRow&) {
    std::string renderer;
    settings_get_text(kSection, "renderer", renderer);
    // Only "direct3d12", in any letter case, selects the second word; a missing key or any other
    // text reads as Vulkan.
    return of(plat::ascii_iequal(renderer, "direct3d12") ? 1 : 0);
}
bool set_renderer(const SettingRow&, SettingValue value) {
    const bool direct3d = above_half(value);
    settings_set_text(kSection, "renderer", direct3d ? "direct3d12" : "vulkan");
    if (direct3d) {
        // The choice is kept for the settings file's other readers; this system has no Direct3D 12.
        front_log("settings: renderer \"direct3d12\" kept; the presenter draws through Vulkan here");
    }
    // A restart is asked for whichever renderer was chosen, since nothing here tells a running
    // presenter.
    return true;
}

// The game view keeps its shape in the store, where its in-game key writes it too: 0 classic, 2 wide, any
// other value its default, 1.
SettingValue get_view_shape(const SettingRow&) {
    const auto view = static_cast<int32_t>(stored_number("view", 1));
    // This is the inverse of the table in set_view_shape. The words and the stored views are in
    // different orders: "Widescreen, 16:9" is index 1 but view 2, and "Fit the screen" is index 2
    // but view 1.
    return of(view == 0 ? 0 : view == 2 ? 1 : 2);
}
bool set_view_shape(const SettingRow&, SettingValue value) {
    constexpr int32_t kViewOfIndex[3] = {0, 2, 1};
    // Nothing is stored here: the event carries the view, and without a listener the key "view"
    // keeps its old value and the row reads back unchanged.
    tell_number(Setting::view, kViewOfIndex[round_index(value.value, 0, 2)]);
    return false;
}

// Rows 16, 35 and 40: an index 0..3 stored under the row's key.
SettingValue get_index_of_four(const SettingRow& row) {
    // The getter floors where the setter rounds, so a stored 2.7 reads as 2. A stored value
    // outside 0 to 3 is held at the nearer end.
    return of(std::floor(clamp_to(stored_number(row.key, row.default_value), 0, 3)));
}
bool set_index_of_four(const SettingRow& row, SettingValue value) {
    const int32_t index = round_index(value.value, 0, 3);
    store_number(row.key, index);
    // One setter serves three keys, and only the art filter has something to switch live; the
    // console skin and the unit voices are stored and nothing is told.
    if (std::strcmp(row.key, "artFilter") == 0) {
        tell_number(Setting::art_filter, index);
    }
    // The re-recorded voices (row 35) need the later edition's paid content, which this version never
    // uses: they stay off whatever is stored.
    return false;
}

SettingValue get_frame_rate(const SettingRow&) {
    return of(stored_frame_rate_choice());
}
bool set_frame_rate(const SettingRow&, SettingValue value) {
    const int32_t rate = round_index(value.value, 0, 5);
    store_number("frameRate", rate);
    tell_number(Setting::frame_rate, rate);
    return false;
}

SettingValue get_frames_ahead(const SettingRow&) {
    const double frames = stored_number("framesAhead", 2);
    // The key holds the frames themselves, 1 to 3, and the row an index one lower: the default of
    // 2 frames shows as index 1. A fraction such as 2.5 also reads as 2 frames.
    return of(frames < 2 ? 0 : frames < 3 ? 1 : 2);
}
bool set_frames_ahead(const SettingRow&, SettingValue value) {
    const int32_t frames = round_index(value.value, 0, 2) + 1;
    store_number("framesAhead", frames);
    tell_number(Setting::frames_ahead, frames);
    return false;
}

SettingValue get_menu_quality(const SettingRow&) {
    return of(menu_quality());
}
bool set_menu_quality(const SettingRow&, SettingValue value) {
    const int32_t quality = round_index(value.value, 0, 2);
    // The event goes out before the store, the reverse of most setters here, so a listener must
    // take the quality from the event's number: the key still holds the old one.
    tell_number(Setting::menu_quality, quality);
    store_number("menuQuality", quality);
    return false;
}

// The gamma is the classic video options' own, kept by the engine's palette.
SettingValue get_gamma_row(const SettingRow&) {
    // The classic gamma runs from 60 to 140 and the slider from 0 to 1, so a gamma of 100 reads as
    // 0.5. Values outside that range are held at the slider's ends.
    return of(clamp_to((::get_gamma() - 60) / 80.0, 0, 1));
}
// The slider's 80 steps are added to the base of 60: 0.5 gives 40 and so a gamma of 100. The clamp
// before the multiplication turns NaN into the dark end.
bool set_gamma_row(const SettingRow&, SettingValue value) {
    ::set_gamma(round_index(clamp_to(value.value, 0, 1) * 80.0, 0, 80) + 60);
    return false;
}

SettingValue get_colour_cycling(const SettingRow&) {
    return of(colour_cycling_option ? 1 : 0);
}
bool set_colour_cycling(const SettingRow&, SettingValue value) {
    // The classic option is left to the listener; the getter reads that option, so the row changes
    // only once the listener has acted.
    tell(Setting::colour_cycling, above_half(value));
    return false;
}

// Rows 26 and 27: the slider's on is the classic volume being above 0; when it is 0 the level the player
// last had stays kept under the row's key, so that switching the sound on again gives it back.
SettingValue get_volume(const SettingRow& row) {
    // The key does double duty: it names the stored level and also tells the music row from the
    // sound row. A third volume row would be taken for sound.
    const bool     music  = std::strcmp(row.key, "musicLevel") == 0;
    const uint32_t volume = music ? classic_options.music_volume : classic_options.sound_volume;
    if (volume > 0) {
        return of(clamp_to(volume / 100.0, 0, 1), true);
    }
    const double level = stored_number(row.key, 0);
    // With the volume at 0 and a stored level of 40 the row reads as 0.4, switched off. A stored
    // level of 0 or above 100 is passed over for the row's default, 0.25 for Music.
    return of(level > 0 && level <= 100 ? level / 100.0 : row.default_value, false);
}
bool set_volume(const SettingRow& row, SettingValue value) {
    const bool    music = std::strcmp(row.key, "musicLevel") == 0;
    const int32_t level = round_index(clamp_to(value.value, 0, 1) * 100.0, 0, 100);
    // The level is stored whatever the switch says, and only the classic volume drops to 0 when it
    // is off. With the switch on and the slider at 0 the volume is 0 as well, so the row then
    // reads back as off.
    store_number(row.key, level);
    (music ? classic_options.music_volume : classic_options.sound_volume) =
        value.on ? static_cast<uint32_t>(level) : 0;
    return false;
}

// Rows 28 to 31: bits of the classic options' sound flags.
uint32_t sound_flag_of(const SettingRow& row) {
    constexpr uint32_t kFlags[4] = {kOptionUnitSpeech, kOptionUnitNoise, kOptionBuildingNoise,
                                    kOptionTransmissionTexts};
    // The flag is found from the row's position, not from its label or key. Inserting a row above
    // 28 or reordering these four would make each switch move another one's bit; the clamp only
    // keeps the index inside the array.
    return kFlags[std::clamp(setting_row_index(row) - 28, 0, 3)];
}
SettingValue get_sound_flag(const SettingRow& row) {
    return of((classic_options.flags & sound_flag_of(row)) != 0 ? 1 : 0);
}
bool set_sound_flag(const SettingRow& row, SettingValue value) {
    if (above_half(value)) {
        classic_options.flags |= sound_flag_of(row);
    } else {
        // Clearing masks a single bit, so the other options kept in the same flags word stay as
        // they were.
        classic_options.flags &= ~sound_flag_of(row);
    }
    return false;
}

SettingValue get_master_volume(const SettingRow& row) {
    return of(clamp_to(stored_number(row.key, 1), 0, 1));
}
bool set_master_volume(const SettingRow& row, SettingValue value) {
    const double volume = clamp_to(value.value, 0, 1);
    // The slider position is stored as it stands, unsquared, and the same position is told; the
    // row has no switch, so the event's `on` is simply true.
    store_number(row.key, volume);
    tell_amount(Setting::master_volume, true, static_cast<float>(volume));
    return false;
}

SettingValue get_colour_theme(const SettingRow&) {
    const double theme = stored_number("colourTheme", 0);
    // A stored theme outside 0 to 5 falls back to 0 instead of being held at an end: 7 reads as
    // theme 0, although the setter would turn a requested 7 into 5.
    return of(theme >= 0 && theme <= 5 ? theme : 0);
}
bool set_colour_theme(const SettingRow&, SettingValue value) {
    store_number("colourTheme", round_index(value.value, 0, 5));
    return false;
}

SettingValue get_portraits(const SettingRow&) {
    // The row lists the modes backwards, so "Animated" at index 0 is mode 2 and "Off" at index 2
    // is mode 0. Subtracting from 2 undoes itself, which is why the setter uses the same formula.
    return of(2 - get_unit_portraits_mode());
}
bool set_portraits(const SettingRow&, SettingValue value) {
    tell_number(Setting::portraits, 2 - round_index(value.value, 0, 2));
    return false;
}

// The Language row's words: the install's own language first, then the 13 in their fixed order.
void build_language_words() {
    // Without an open storage there is no install to ask, and the first word falls back to
    // English.
    const std::string install = casc_available() ? casc_install_text_locale() : std::string("enUS");
    std::string words = translate_format("The install\xe2\x80\x99s ({0})", {language_display_name(install)});
    for (const char* code : kLanguageCodes) {
        words += '|';
        words += language_display_name(code);
    }
    // The table row holds this buffer's address, so the text is rewritten in place. The copy is
    // cut to leave one byte for the terminator; a buffer too small would lose the last languages
    // from the row's word count.
    const size_t length = std::min(words.size(), kLanguageWordsSize - 1);
    std::memcpy(language_words, words.data(), length);
    language_words[length] = '\0';
}
SettingValue get_language(const SettingRow&) {
    // The words are rebuilt at each read because they depend on the install and on the translation
    // in use; whoever needs the row's words or their count must read its value first.
    build_language_words();
    std::string code;
    settings_get_text(kSection, "language", code);
    for (int i = 0; i < 13; ++i) {
        if (plat::ascii_iequal(code, kLanguageCodes[i])) {
            return of(i + 1);
        }
    }
    // "install", an unknown code and a missing key all land on the first word.
    return of(0);
}
bool set_language(const SettingRow&, SettingValue value) {
    // The upper bound is one past the last language on purpose of the test below: 14 is no
    // language, so a value beyond the list falls back to "install" instead of to the thirteenth
    // code.
    const int32_t index = round_index(value.value, 0, 14);
    settings_set_text(kSection, "language",
                      index >= 1 && index <= 13 ? kLanguageCodes[index - 1] : "install");
    return true;
}

SettingValue get_hotkey_layout(const SettingRow&) {
    return of(hotkeys_layout() == 1 ? 1 : 0);
}
bool set_hotkey_layout(const SettingRow&, SettingValue value) {
    hotkeys_set_layout(above_half(value) ? 1 : 0);
    return false;
}

SettingValue get_function_key(const SettingRow& row) {
    const int32_t action = setting_key_action(row.special);
    if (action < 0) {
        return of(row.default_value);
    }
    // A key code travels in the value's float, which represents whole numbers up to 0xffff
    // exactly. The table's defaults use the same codes, 116 for F5 and 372 for Ctrl+F5.
    return of(function_key_binding(action));
}
bool set_function_key(const SettingRow& row, SettingValue value) {
    const int32_t action = setting_key_action(row.special);
    if (action >= 0) {
        // The subsystem keeps only the codes that may be bound.
        setting_changed.raise({.what   = Setting::function_key,
                               .number = action,
                               .code   = static_cast<uint32_t>(round_index(value.value, 0, 0xffff))});
    }
    return false;
}

SettingValue get_colour_blind(const SettingRow&) {
    const double palette = stored_number("colourBlind", 0);
    // Palettes are 1 and 2; anything else stored, including values between 0 and 1, reads as off.
    return of(palette >= 1 && palette <= 2 ? palette : 0);
}
bool set_colour_blind(const SettingRow&, SettingValue value) {
    store_number("colourBlind", round_index(value.value, 0, 2));
    // The event says that the colour rules changed, not which way: `on` is true even when the
    // palette is switched off. The row for allies and enemies raises the same setting with its own
    // state, so a listener has to read the stored keys.
    tell(Setting::player_colours, true);
    return false;
}

SettingValue get_game_files(const SettingRow&) {
    // As saved, else the Vividset install when its storage opens.
    const InstallKind saved = saved_data_kind();
    // With nothing saved, the row shows what is usable: index 0, the later edition, when its
    // storage is open, else index 1, the classic files. A saved kind is shown as it is, whether or
    // not its files are there.
    if (saved == kInstallNone) {
        return of(casc_available() ? 0 : 1);
    }
    return of(saved == kInstallClassic ? 1 : 0);
}
bool set_game_files(const SettingRow&, SettingValue value) {
    tell(Setting::install, round_index(value.value, 0, 1) == 1);
    return true;
}

// Rows 63 to 65: the folder the dialog holds pending, stored under the row's key.
bool set_classic_folder(const SettingRow&, SettingValue) {
    // The value argument is ignored, since a folder does not fit in a number. The pending folders
    // sit at special minus 21, so slots 0, 1 and 2 belong to specials 21, 22 and 23.
    settings_set_text(kSection, "classic", dialog.pending_folder[0]);
    return true;
}
bool set_install_folder(const SettingRow&, SettingValue) {
    const std::string& folder = dialog.pending_folder[1];
    // The storage is the run's, opened once from the stored folder: Accept only compares the folder with
    // it and never opens one here, which nothing would close. A folder other than the open one, or one
    // chosen while none is open, is read when Vantrell next starts.
    const bool        open = casc_available();
    const std::string used = open ? casc_install_folder() : std::string();
    settings_set_text(kSection, "vividset", folder);
    // A restart is needed only for a named folder that is not the one already open, compared
    // without regard to ASCII case. Clearing the folder is stored but asks for none.
    return !folder.empty() && (!open || !plat::ascii_iequal(used, folder));
}
bool set_mods_folder(const SettingRow&, SettingValue) {
    settings_set_text(kSection, "modsFolder", dialog.pending_folder[2]);
    return false;
}

SettingValue get_worker_threads(const SettingRow&) {
    const double threads = stored_number("workerThreads", 0);
    // The stored count is rounded down to a listed one: 6 threads show as "4" and 100 as "16".
    // "Off" is stored as 1 and "Auto" as 0.
    return of(threads < 1 ? 0 : threads < 2 ? 1 : threads < 4 ? 2 : threads < 8 ? 3 : threads < 16 ? 4 : 5);
}
bool set_worker_threads(const SettingRow&, SettingValue value) {
    constexpr int32_t kThreads[6] = {0, 1, 2, 4, 8, 16};
    // The clamp reaches one step past both ends so that an out-of-range index stays recognisable:
    // 9 becomes 6, fails the test below and is stored as 0, automatic, rather than as 16 threads.
    // NaN becomes -1 and ends the same way.
    const double      index       = std::round(clamp_to(value.value, -1, 6));
    store_number("workerThreads", index >= 0 && index <= 5 ? kThreads[static_cast<int>(index)] : 0);
    return false;
}

SettingValue get_loop_rest(const SettingRow&) {
    return of(loop_rest_on() ? 1 : 0);
}
bool set_loop_rest(const SettingRow&, SettingValue value) {
    store_number("loopRest", above_half(value) ? 1 : 0);
    tell(Setting::loop_rest, above_half(value));
    return false;
}

SettingValue get_game_cores(const SettingRow&) {
    const double cores = stored_number("gameCores", 0);
    return of(cores >= 0 && cores <= 2 ? std::trunc(cores) : 0);
}
bool set_game_cores(const SettingRow&, SettingValue value) {
    const int32_t index = round_index(value.value, 0, 3);
    // Index 3 is one past the row's last word and means automatic, so a request of 7 stores 0
    // instead of the nearest choice, 2.
    const int32_t mode  = index >= 3 ? 0 : index;
    store_number("gameCores", mode);
    tell_number(Setting::game_cores, mode);
    return false;
}

// --- the table --------------------------------------------------------------------------------------------

constexpr SettingGetter kShared = &shared_setting_get;

// The arguments follow SettingRow's member order. Row positions matter beyond display:
// setting_locked_in_game knows rows 0 and 1 by index and sound_flag_of rows 28 to 31, so a row
// inserted before them shifts their meaning. The special numbers are matched by value in the
// functions below and must be kept with their rows.
#define ROW(tab, label, kind, words, def, sw, from, needs, applies, special, get, set, key)     \
    SettingRow {                                                                                \
        tab, label, kind, words, def, sw, from, needs, applies, special, get, set, key, nullptr \
    }

constexpr int32_t T = kSettingKindToggle;
constexpr int32_t L = kSettingKindSlider;
constexpr int32_t S = kSettingKindSteps;
constexpr int32_t C = kSettingKindChoice;
constexpr int32_t K = kSettingKindKey;
constexpr int32_t F = kSettingKindFolder;

// clang-format off
const SettingRow kRows[kSettingRowCount] = {
    ROW("game", "Game speed", S, "Slowest|Slower|Slow|Normal|Fast|Faster|Fastest", 4, false, "Classic", nullptr, "live", 0, get_game_speed, set_game_speed, nullptr),
    ROW("game", "Game frame timing", C, "Classic|Even", 1, false, "Vantrell", nullptr, "live", 0, get_frame_timing, set_frame_timing, nullptr),
    ROW("game", "Mouse scroll speed", L, "Slow|Fast", 0.5f, false, "Classic", nullptr, "live", 1, get_scroll_speed, set_scroll_speed, nullptr),
    ROW("game", "Keyboard scroll speed", L, "Slow|Fast", 0.5f, false, "Classic", nullptr, "live", 2, get_scroll_speed, set_scroll_speed, nullptr),
    ROW("game", "Mouse sensitivity", L, "Slow|Fast", 0.5f, true, "KX:V", nullptr, "live", 0, get_sensitivity, set_sensitivity, nullptr),
    ROW("game", "Confine the mouse to the window", T, "", 1, false, "KX:V", nullptr, "live", 0, kShared, shared_then<Setting::confine_mouse>, "confineMouse"),
    ROW("game", "Smooth minimap drag", T, "", 0, false, "Vantrell", nullptr, "live", 0, kShared, shared_setting_set, "minimapSmoothDrag"),
    ROW("game", "Hardware cursor", T, "", 0, false, "KX:V", nullptr, "live", 0, kShared, shared_then<Setting::hardware_cursor>, "hardwareCursor"),
    ROW("game", "Save a replay of every game", T, "", 1, false, "Vantrell", nullptr, "next game", 0, kShared, shared_setting_set, "keepReplays"),
    ROW("game", "Run in the background", T, "", 0, false, "Vantrell", nullptr, "live", 0, kShared, shared_then<Setting::run_in_background>, "runInBackground"),
    ROW("game", "Network latency", C, "Low|High|Extra high", 0, false, "Classic", nullptr, "live", 3, get_latency, set_latency, nullptr),
    ROW("graphics", "Display", C, "Window|Full screen|Borderless full screen", 2, false, "KX:V", nullptr, "live", 4, get_display, set_display_by_accept, nullptr),
    ROW("graphics", "Monitor and resolution", C, "Primary, 2560 \xc3\x97 1440", 0, false, "KX:V", nullptr, "live", 5, nullptr, set_display_by_accept, nullptr),
    ROW("graphics", "Renderer", C, "Vulkan (Recommended)|Direct3D 12", 0, false, "Vantrell", nullptr, "restart", 0, get_renderer, set_renderer, nullptr),
    ROW("graphics", "Art", C, "Classic|Vividset HD", 0, false, "KX:V", nullptr, "live", 6, kShared, set_art, "art"),
    ROW("graphics", "View shape", C, "4:3, as the original|Widescreen, 16:9|Fit the screen", 2, false, "KX:V", nullptr, "next game", 0, get_view_shape, set_view_shape, nullptr),
    ROW("graphics", "Classic art filtering", S, "Sharp|Soft|Softer|Filtered", 0, false, "KX:V", nullptr, "live", 0, get_index_of_four, set_index_of_four, "artFilter"),
    ROW("graphics", "Frame rate", C, "Classic|60|Match the display|144|240|No limit", 2, false, "Vantrell", nullptr, "live", 0, get_frame_rate, set_frame_rate, nullptr),
    ROW("graphics", "Vertical sync", T, "", 1, false, "KX:V", nullptr, "live", 0, kShared, shared_then<Setting::vsync>, "vsync"),
    ROW("graphics", "Frames ahead", C, "1|2|3", 1, false, "Vantrell", nullptr, "live", 0, get_frames_ahead, set_frames_ahead, nullptr),
    ROW("graphics", "Menu background quality", C, "Auto|High|Low", 0, false, "Vantrell", nullptr, "live", 10, get_menu_quality, set_menu_quality, nullptr),
    ROW("graphics", "Gamma", L, "Dark|Bright", 0.5f, false, "Classic", nullptr, "live", 0, get_gamma_row, set_gamma_row, nullptr),
    ROW("graphics", "Colour cycling", T, "", 1, false, "Classic", nullptr, "live", 0, get_colour_cycling, set_colour_cycling, nullptr),
    ROW("graphics", "Smooth unit turning", T, "", 1, false, "KX:V", "Vividset\xe2\x80\x99s in-between facings in the HD art", "live", 0, nullptr, nullptr, nullptr),
    ROW("graphics", "HD lighting", T, "", 0, false, "KX:V", nullptr, "live", 7, kShared, shared_then<Setting::hd_lighting>, "hdLighting"),
    ROW("graphics", "Player colours", C, "Classic|Exact", 1, false, "Vantrell", nullptr, "live", 0, kShared, shared_then<Setting::exact_colours>, "fullColour"),
    ROW("sound", "Music", L, "Min|Max", 0.25f, true, "Classic", nullptr, "live", 0, get_volume, set_volume, "musicLevel"),
    ROW("sound", "Sound", L, "Min|Max", 0.5f, true, "Classic", nullptr, "live", 0, get_volume, set_volume, "soundLevel"),
    ROW("sound", "Unit speech", T, "", 1, false, "Classic", nullptr, "live", 0, get_sound_flag, set_sound_flag, nullptr),
    ROW("sound", "Unit acknowledgements", T, "", 1, false, "Classic", nullptr, "live", 0, get_sound_flag, set_sound_flag, nullptr),
    ROW("sound", "Building sounds", T, "", 1, false, "Classic", nullptr, "live", 0, get_sound_flag, set_sound_flag, nullptr),
    ROW("sound", "Subtitles", T, "", 0, false, "Classic", nullptr, "live", 0, get_sound_flag, set_sound_flag, nullptr),
    ROW("sound", "Unit subtitles", T, "", 0, false, "Vantrell", nullptr, "live", 0, kShared, shared_setting_set, "unitSubtitles"),
    ROW("sound", "Cinematic subtitles", T, "", 1, false, "KX:V", nullptr, "live", 8, kShared, shared_then<Setting::cinematic_subtitles>, "cinematicSubtitles"),
    ROW("sound", "Sound in the background", T, "", 0, false, "KX:V", nullptr, "live", 0, kShared, shared_then<Setting::background_sound>, "backgroundSound"),
    ROW("sound", "Unit voices", C, "Classic|Vividset", 0, false, "KX:V", nullptr, "next game", 9, get_index_of_four, set_index_of_four, "unitVoices"),
    ROW("sound", "Master volume", L, "Min|Max", 1, false, "Vantrell", nullptr, "live", 0, get_master_volume, set_master_volume, "masterVolume"),
    ROW("interface", "Colour theme", kSettingKindTheme, "", 0, false, "Vantrell", nullptr, "live", 24, get_colour_theme, set_colour_theme, nullptr),
    ROW("interface", "Unit portraits", C, "Animated|Still|Off", 0, false, "Classic", nullptr, "live", 0, get_portraits, set_portraits, nullptr),
    ROW("hud", "Console layout", C, "One block|To the edges", 1, false, "KX:V", nullptr, "live", 0, kShared, shared_then<Setting::console_layout>, "consoleLayout"),
    ROW("hud", "Console skin", C, "By race|Velkar|Aurelic|Skor", 0, false, "KX:V", nullptr, "next game", 0, get_index_of_four, set_index_of_four, "consoleSkin"),
    ROW("interface", "Game timer", T, "", 1, false, "KX:V", nullptr, "live", 0, kShared, shared_then<Setting::overlays>, "gameTimer"),
    ROW("interface", "Actions per minute", T, "", 0, false, "KX:V", nullptr, "live", 0, kShared, shared_then<Setting::overlays>, "apm"),
    ROW("interface", "Frame rate", T, "", 0, false, "KX:V", nullptr, "live", 0, kShared, shared_then<Setting::overlays>, "fps"),
    ROW("interface", "Mature language filter", T, "", 1, false, "KX:V", nullptr, "live", 8, kShared, shared_then<Setting::chat_filter>, "chatFilter"),
    ROW("interface", "Language", C, language_words, 0, false, "KX:V", nullptr, "restart", 25, get_language, set_language, nullptr),
    ROW("hotkeys", "Hotkey editor", kSettingKindButton, "Open", 0, false, "KX:V", "hotkeys you can change", "live", 0, nullptr, nullptr, nullptr),
    ROW("hotkeys", "Layout", C, "Classic|Grid", 0, false, "Vantrell", nullptr, "live", 0, get_hotkey_layout, set_hotkey_layout, nullptr),
    ROW("hotkeys", "Toggle art", K, "F5", 116, false, "KX:V", nullptr, "live", 11, get_function_key, set_function_key, nullptr),
    ROW("hotkeys", "Toggle view shape", K, "Ctrl+F5", 372, false, "Vantrell", nullptr, "live", 12, get_function_key, set_function_key, nullptr),
    ROW("hotkeys", "Debug Tools\xe2\x80\x99 overlay", K, "F6", 117, false, "Vantrell", nullptr, "live", 13, get_function_key, set_function_key, nullptr),
    ROW("hotkeys", "Next subgroup", K, "Tab", 9, false, "Vantrell", nullptr, "live", 14, get_function_key, set_function_key, nullptr),
    ROW("hotkeys", "Minimap terrain", K, "Ctrl+Tab", 265, false, "Vantrell", nullptr, "live", 15, get_function_key, set_function_key, nullptr),
    ROW("hotkeys", "Idle worker", K, "Shift+F11", 634, false, "Vantrell", nullptr, "live", 16, get_function_key, set_function_key, nullptr),
    ROW("hotkeys", "Select army", K, "Shift+F12", 635, false, "Vantrell", nullptr, "live", 17, get_function_key, set_function_key, nullptr),
    ROW("hotkeys", "Screenshot", K, "Print", 0, false, "Classic", nullptr, "live", 0, nullptr, nullptr, nullptr),
    ROW("access", "Allies blue, enemies red", T, "", 0, false, "Vantrell", nullptr, "live", 0, kShared, shared_then<Setting::player_colours>, "allyColours"),
    ROW("access", "Colour-blind player colours", C, "Off|Red-green|Blue-yellow", 0, false, "Vantrell", nullptr, "live", 0, get_colour_blind, set_colour_blind, nullptr),
    ROW("access", "Reduce motion", T, "", 0, false, "Vantrell", nullptr, "live", 0, kShared, shared_setting_set, "reduceMotion"),
    ROW("access", "Text size", C, "Classic|Larger|Largest", 0, false, "Vantrell", "fonts larger than those the original draws at 640 by 480", "live", 0, nullptr, nullptr, nullptr),
    ROW("access", "Middle-mouse drag scroll", L, "Slow|Fast", 0.3f, true, "Vantrell", nullptr, "live", 0, get_drag_scroll, set_drag_scroll, nullptr),
    ROW("vantrell", "Player data folder", F, "Vantrell.exe\xe2\x80\x99s folder", 0, false, "Vantrell", nullptr, "restart", 18, nullptr, nullptr, nullptr),
    ROW("vantrell", "Game files", C, "Dunmarrow from Cindergate|Classic (1.16.1 and prior)", 0, false, "Vantrell", nullptr, "restart", 20, get_game_files, set_game_files, nullptr),
    ROW("vantrell", "Classic Dunmarrow folder", F, "Vantrell.exe\xe2\x80\x99s folder", 0, false, "Vantrell", nullptr, "restart", 21, nullptr, set_classic_folder, nullptr),
    ROW("vantrell", "Dunmarrow from Cindergate", F, "Not found", 0, false, "Vantrell", nullptr, "live", 22, nullptr, set_install_folder, nullptr),
    ROW("vantrell", "Mods folder", F, "<data folder>\\mods", 0, false, "Vantrell", nullptr, "restart", 23, nullptr, set_mods_folder, nullptr),
    ROW("vantrell", "Check a mod\xe2\x80\x99s fingerprint", T, "", 1, false, "Vantrell", nullptr, "live", 0, kShared, shared_setting_set, "checkModFingerprint"),
    ROW("vantrell", "Vantrell\xe2\x80\x99s menus", T, "", 1, false, "Vantrell", nullptr, "restart", 0, kShared, shared_setting_set, "menus"),
    ROW("vantrell", "Show in Discord", T, "", 1, false, "Vantrell", nullptr, "live", 0, kShared, shared_setting_set, "discord"),
    ROW("vantrell", "Settings file", F, "<data folder>\\settings.json", 0, false, "Vantrell", nullptr, "live", 19, nullptr, nullptr, nullptr),
    ROW("performance", "Processor threads", C, "Auto|Off|2|4|8|16", 0, false, "Vantrell", nullptr, "restart", 0, get_worker_threads, set_worker_threads, nullptr),
    ROW("performance", "Rest between frames", T, "", 1, false, "Vantrell", nullptr, "live", 0, get_loop_rest, set_loop_rest, nullptr),
    ROW("performance", "Game\xe2\x80\x99s cores", C, "Auto|Large cache|Any", 0, false, "Vantrell", nullptr, "live", 0, get_game_cores, set_game_cores, nullptr),
    ROW("", "Not available yet", kSettingKindHeading, "", 0, false, "Vantrell", nullptr, "live", 0, nullptr, nullptr, nullptr),
};
// clang-format on
#undef ROW

// The first text of a tab is the key that its rows carry in their tab column, so both must be
// changed together. The closing heading row has an empty key and belongs to no tab. The letters
// are distinct across the tabs.
constexpr SettingTab kTabs[kSettingTabCount] = {
    {"game", "Game", 'G'},
    {"graphics", "Graphics", 'P'},
    {"sound", "Sound", 'S'},
    {"interface", "Interface", 'I'},
    {"hotkeys", "Hotkeys", 'H'},
    {"access", "Accessibility", 'A'},
    {"vantrell", "Data and mods", 'D'},
    {"performance", "Performance", 'F'},
    {"hud", "HUD", 'U'},
};

// These are the Art, HD lighting and Unit voices rows. Being listed here keeps their getters from
// being called through setting_current_value, so whatever is stored for them does not show.
bool paid_content_row(const SettingRow& row) {
    return row.special == 6 || row.special == 7 || row.special == 9;
}

// The later edition's paid content: this version never uses it.
bool paid_content_present() {
    return false;
}

}  // namespace

const SettingRow* settings_table() {
    return kRows;
}

const SettingRow* setting_row(int index) {
    // Null marks an index outside the table; callers that dereference the result directly, as the
    // live channel does, loop within kSettingRowCount.
    return index >= 0 && index < kSettingRowCount ? &kRows[index] : nullptr;
}

int setting_row_index(const SettingRow& row) {
    // The index comes from the address, so the argument must be an element of kRows itself. A
    // copied SettingRow would make the subtraction meaningless.
    return static_cast<int>(&row - kRows);
}

const SettingTab* setting_tabs() {
    return kTabs;
}

SettingsHooks& settings_hooks() {
    return hooks;
}

SettingsDisplays& settings_displays() {
    return displays;
}

SettingsDialogState& settings_dialog_state() {
    return dialog;
}

void reset_settings_dialog_state() {
    // The object is assigned over, not replaced, so references from settings_dialog_state stay
    // valid across a reset.
    dialog = SettingsDialogState{};
}

SettingValue shared_setting_get(const SettingRow& row) {
    // Any stored number other than 0 counts as on, and the row's default decides when the key is
    // missing. The row must have a key for this pair to work.
    return of(stored_number(row.key, row.default_value) != 0 ? 1 : 0);
}

bool shared_setting_set(const SettingRow& row, SettingValue value) {
    store_number(row.key, above_half(value) ? 1 : 0);
    return false;
}

SettingValue setting_current_value(const SettingRow& row) {
    // The getter is trusted unless the row cannot work at all: one with a needs text and no
    // setter, or one of the paid content, is described from its default below.
    if (row.getter != nullptr && (row.setter != nullptr || row.needs == nullptr) && !paid_content_row(row)) {
        return row.getter(row);
    }
    SettingValue value{row.default_value, true};
    // Rows with a setter and no getter, such as the folders and the monitor, end here with their
    // default; their real state is kept in the dialog's own fields.
    if (row.setter != nullptr && !paid_content_row(row)) {
        return value;
    }
    // A toggle that cannot work reads as off whatever its default: "Smooth unit turning" has
    // default 1 and still shows 0.
    if (row.kind == kSettingKindToggle) {
        return SettingValue{0.0f, false};
    }
    value.on = !row.has_switch;
    return value;
}

// This asks whether the row can work at all, regardless of a running game. The player data folder,
// with neither setter nor needs text, is therefore available although setting_editable refuses it.
bool setting_available(const SettingRow& row) {
    if (row.setter == nullptr && row.needs != nullptr) {
        return false;
    }
    return !paid_content_row(row) || paid_content_present();
}

bool settings_in_multiplayer_game() {
    // The dialog must be open over the game, so the latency row is closed to the live channel as
    // well while no such dialog is up. Replays of multiplayer games are excluded.
    return dialog.open && dialog.over_game && settings_game_runs() && multiplayer_game && !replay_playing;
}

bool vividset_install_usable() {
    const std::string& pending = dialog.pending_folder[1];
    // A folder just picked in the dialog counts before it is stored or opened, so the rows that
    // depend on the install unlock at once. A pending folder equal to the opening one does not
    // count, since it brings nothing new.
    return casc_available() || (!pending.empty() && pending != dialog.opening_folder[1]);
}

bool setting_locked_in_game(const SettingRow& row) {
    // The locks belong to a dialog shown over a game; in any other situation no row is locked.
    if (!dialog.open || !dialog.over_game) {
        return false;
    }
    const int index = setting_row_index(row);
    // Locked are the rows that need a restart, the two display rows, the install folder (special
    // 22) and the frame timing (index 1). The game speed at index 0 is locked only in a
    // multiplayer game or a replay, where its setter would drop the value.
    return std::strcmp(row.applies, "restart") == 0 || row.special == 4 || row.special == 5 ||
           row.special == 22 || index == 1 || (index == 0 && (multiplayer_game || replay_playing));
}

bool setting_editable(const SettingRow& row) {
    if (row.setter == nullptr || setting_locked_in_game(row)) {
        return false;
    }
    if (paid_content_row(row)) {
        return vividset_install_usable() && paid_content_present();
    }
    if (row.special == 3) {
        return settings_in_multiplayer_game();
    }
    // Special 8 marks the cinematic subtitles and the language filter, which need the later
    // edition's install but not its paid content.
    if (row.special == 8) {
        return vividset_install_usable();
    }
    return true;
}

const char* setting_needs_text(const SettingRow& row) {
    if (row.special == 3 && !settings_in_multiplayer_game()) {
        return translate("a multiplayer game, in whose menu it changes");
    }
    // The order of the tests picks the more basic reason: without a usable install specials 6 to 9
    // all name the install, and the paid content text appears only once the install is there.
    if (row.special >= 6 && row.special <= 9 && !vividset_install_usable()) {
        return translate("Dunmarrow from Cindergate, which the Vantrell tab can point to");
    }
    if (paid_content_row(row)) {
        return translate(
            "Dunmarrow: Vividset\xe2\x80\x99s paid content, which this version of Vantrell does not use");
    }
    // Null means that nothing is awaited, which is not the same as editable: a row locked during a
    // game may also return null here.
    return row.needs != nullptr ? translate(row.needs) : nullptr;
}

bool setting_unchanged(const SettingRow& row, SettingValue pending, SettingValue opening) {
    // The monitor and folder rows keep their edits in the dialog's own fields, so their numeric
    // values would look equal even after an edit; these two branches compare the fields instead.
    if (row.special == 5) {
        const SettingsDisplayPick& a = dialog.pending_display;
        const SettingsDisplayPick& b = dialog.opening_display;
        return a.monitor == b.monitor && a.width == b.width && a.height == b.height;
    }
    if (row.special >= 21 && row.special <= 23) {
        const int at = row.special - 21;
        return dialog.pending_folder[at] == dialog.opening_folder[at];
    }
    // The tolerance absorbs float noise in sliders and stays far below the step of 1 between two
    // words or key codes: 0.5 and 0.5004 are equal, 2 and 3 are not. The switch counts only for
    // rows that have one.
    return std::fabs(pending.value - opening.value) < 0.001f && (!row.has_switch || pending.on == opening.on);
}

int32_t setting_key_action(int32_t special) {
    // Specials 11 to 17 map by position, with a gap after the second action: 12 gives action 1 and
    // 13 gives action 8. Anything outside that range gives -1, which the key rows' getter and
    // setter take as no action.
    constexpr int32_t kActions[7] = {0, 1, 8, 9, 10, 11, 12};
    return special >= 11 && special <= 17 ? kActions[special - 11] : -1;
}

int32_t setting_word_count(const SettingRow& row) {
    return word_count(row.words);
}
