// The mod checker (`--mod-check ID [REPORT]`): loads one installed mod as a game would, checks the media
// files its data names, the cinematic videos and subtitles of its smk folders, a mode's block and its
// generate, its readout and the translation files of its load order, writes a report of errors, warnings and
// notes with a summary line last, and ends the process (0 plays, 1 errors or data that does not load, 2 no
// such mod or no report written). The mode roll (`--mode-roll ID [OUT]`) writes what one roll of a mode's
// generate returned as a line of JSON.
//
// The checker sits in the engine's shell, where `--mod-check` is dispatched, so that it reaches the
// decoders, the game's tables and the data's summary directly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"
#include "port/base/port_launch_record.h"
#include "port/data/port_modfile.h"
#include "port/data/port_modlist.h"

// CheckReport: the findings in the order the checks made them, and what decoded, counted by kind.
struct CheckReport {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::vector<std::string> notes;
    int32_t                  system_decoder_videos = 0;  // H.264 or H.265 pictures, or AAC sound
    int32_t                  container_videos      = 0;  // WebM, Matroska, MP4 or QuickTime
    int32_t                  ogg_sounds            = 0;
    int32_t                  sounds                = 0;  // that decode
    int32_t                  videos                = 0;  // that decode
    int32_t                  pictures              = 0;  // PNG, TGA or WebP that decode
    int32_t                  grps                  = 0;  // whose header and frame table fit
};

// What a container's reader gives without decoding.
struct ModCheckVideoProbe {
    std::string video_codec;  // "VP8", "VP9", "AV1", "H.264", "H.265" or "none"
    std::string sound_codec;  // "Vorbis", "Opus", "AAC", or empty when the video has no sound
    int32_t     width  = 0;
    int32_t     height = 0;
    int32_t     frames = 0;
};

// What opening a player on a video and decoding its first frame gave.
struct ModCheckVideoDecode {
    bool    opened      = false;
    bool    first_frame = false;
    int32_t bit_depth   = 0;  // of the first frame
    bool    sound       = false;
};

// --- this build's loaders and decoders -----------------------------------------------------------

// load_check_data: the game's image tables, then the active mod's data; false with a text when the tables do
// not load.
bool load_check_data(std::string& error);
// sound_file_decodes: whether the sound by its game path decodes into something the game plays.
bool sound_file_decodes(const std::string& game_path);
// probe_video_bytes: what a container's reader gives of the video; false when no reader takes it.
bool                probe_video_bytes(const uint8_t* bytes, uint64_t length, ModCheckVideoProbe& out);
ModCheckVideoDecode decode_video_bytes(const uint8_t* bytes, uint64_t length);
// video_decoder_needs: what a system needs to decode H.264 or H.265 pictures; empty for other codecs.
std::string video_decoder_needs(const std::string& codec);
// system_decoders_text: the decoders this build plays H.264, H.265 and AAC through ("libavcodec59").
std::string system_decoders_text();
bool picture_decodes(const uint8_t* bytes, uint64_t length, const std::string& path, std::string& error);

inline constexpr uint64_t kCheckSmallFileCap = 64ull << 20;  // sounds, GRPs, subtitles
inline constexpr uint64_t kCheckLargeFileCap = 2ull << 30;   // pictures, videos

// check_mod: the whole check of the options' mod-check id, its report written; never returns.
[[noreturn]] void check_mod();
// write_check_report: writes `report` (to the options' report file, else standard output) and ends the
// process with `code`, or with 2 when the report cannot be written whole.
[[noreturn]] void write_check_report(const CheckReport& report, int32_t code, const std::string& summary);

struct ModCheckOutcome {
    CheckReport report;
    int32_t     code = 0;
    std::string summary;
};
// run_mod_check: the check of one id without writing or ending anything.
ModCheckOutcome run_mod_check(const std::string& id);
// check_report_text: the report's lines: errors, warnings, notes, the summary; each finding on one line.
std::string check_report_text(const CheckReport& report, const std::string& summary);
// write_report_file: the text into the file (through a temporary name when it is a regular file or none yet,
// straight into a device or pipe); false when it could not be written whole.
bool write_report_file(const std::string& path, const std::string& text);

// --- shared routines ----------------------------------------------------------------------------------

// count_phrase: "0 errors", "1 error", "2 errors".
std::string count_phrase(int64_t n, std::string_view singular, std::string_view plural);
// ends_with_nocase: whether `text` ends with `suffix` (given in lower case), ASCII case ignored.
bool        ends_with_nocase(std::string_view text, std::string_view suffix);
std::string lower_text(std::string_view text);
// path_in_mods: the path relative to the mods folder when it lies inside it (case ignored), else whole;
// slashes for backslashes either way.
std::string path_in_mods(const std::string& path);
// file_stem: the name after the last slash or backslash without its last extension.
std::string file_stem(std::string_view path);
// remove_subject_warnings: drops each text that begins with `subject` and " names ".
void remove_subject_warnings(std::vector<std::string>& texts, std::string_view subject);
// read_file_bytes: the whole file when it is a regular file inside the mods folder (a link out of it is not
// followed) of at most `cap` bytes.
bool read_file_bytes(const std::string& path, std::vector<uint8_t>& out, uint64_t cap);

// --- the media checks ---------------------------------------------------------------------------------

void check_sound_file(CheckReport& report, const PortModFileEntry& file);
void check_picture_file(CheckReport& report, const PortModFileEntry& file);
void check_grp_file(CheckReport& report, const PortModFileEntry& file);
// check_video_file: `label` leads each finding (the entry's label, or "cinematic " and a name with the
// path).
void check_video_file(CheckReport& report, const std::string& label, const std::string& path);
// count_container_video: counts a video a container's reader took; false with an error when it is larger than
// the game plays, which is then not decoded.
bool count_container_video(CheckReport& report, const std::string& label, const ModCheckVideoProbe& probe);
// judge_decoded_video: the findings of what decoding the counted video gave.
void judge_decoded_video(CheckReport& report, const std::string& label, const ModCheckVideoProbe& probe,
                         const ModCheckVideoDecode& decoded);
// check_cinematics: the smk folders of the load order (indices into the mod list, the checked mod last).
void check_cinematics(CheckReport& report, const std::vector<int>& order);

// cinematic_file_key: the stem a file serves; "intro.deDE.srt" serves "intro".
std::string                     cinematic_file_key(std::string_view name);
const std::vector<std::string>& video_extension_order();
// compare_video_extensions: whether `a` comes before `b` by its extension's place in the order.
bool compare_video_extensions(const std::string& a, const std::string& b);
void sort_video_files(std::vector<std::string>& paths);

// --- the readout, the translations and a mode's block ------------------------------------------------

// check_readout: the mod's readout.json read as a game reads it, and what the game would make of it.
void check_readout(CheckReport& report, const PortMod& mod);

// One translation file that reads: its mod's place in the load order, its locale, its parsed object.
struct PortLangFileRecord {
    size_t      position = 0;
    std::string locale;
    PortJson    content;
};
// mod_lang_locales: the names less ".json" of the regular files "lang/*.json" in the folder, in byte order.
std::vector<std::string> mod_lang_locales(const std::string& folder);
// join_names_cut: the first n names joined with ", ", then " and K more" for the rest.
std::string join_names_cut(const std::vector<std::string>& names, size_t n);
// check_mod_translations: the translation files of every mod of the load order (ids, the checked mod
// last), each language's share of translated texts, the keys it lacks and those made from a changed text.
void check_mod_translations(std::vector<std::string>& warnings, std::vector<std::string>& notes,
                            const std::vector<std::string>& order);
// The same over the load order of the mod list's entry `index`; nothing when it has none.
void check_mod_translations(std::vector<std::string>& warnings, std::vector<std::string>& notes, int index);

// find_roll_map: the first map (.kxm or .kxx, any case) under the data folder's maps folder by its full
// path's bytes; links to folders are not followed. Empty when there is none.
std::string find_roll_map();
// describe_records: "3 units, 1 upgrades" of the members that hold records; "no records" otherwise.
std::string describe_records(const std::string& records);
// roll_generate: the mode's generate on the map with two players of the race; false with one error led by
// `label` when it fails.
bool roll_generate(CheckReport& report, const std::string& label, const std::string& map,
                   const std::string& settings, uint32_t seed, const std::string& race, std::string& records);
// check_mode_block: whether the mode list read the mod's block, what it holds, and its generate rolled for
// each difficulty and race and once more with the same seed.
void check_mode_block(CheckReport& report, const PortMod& mod);

// mode_roll_line: the roll of `--mode-roll` as its one JSON line and exit code (0, 1 an error, 2 no mode).
struct ModeRollOutcome {
    std::string line;
    int32_t     code = 0;
};
ModeRollOutcome run_mode_roll(const LaunchOptions& options);
// roll_mode: the roll of the options' mode written to its output (3 when it cannot be); ends the process.
[[noreturn]] void roll_mode();
