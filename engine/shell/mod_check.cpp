/*
 * Checks one mod as the game would load it and ends the program with a report and an exit code.
 * check_mod calls run_mod_check, which finds the mod, loads its data, then sends the files that
 * data names through the sound, picture, GRP and video checks, followed by cinematics, the mode
 * block, the readout and the translations. These checks share one CheckReport, adding errors,
 * warnings, notes and counts, and the closing warnings and totals are built from the counts, so
 * they must come last. write_check_report then prints or stores the text and exits.
 */
#include "engine/shell/mod_check.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/dialogs/cinematic.h"
#include "platform/files.h"
#include "port/base/port_launch_record.h"
#include "port/base/port_locale.h"
#include "port/base/port_start_hooks.h"
#include "port/data/port_moddata.h"
#include "port/data/port_modlang.h"
#include "port/data/port_modlist.h"
#include "port/data/port_readout.h"
#include "port/data/port_script_hooks.h"
#include "port/formats/port_mod_summary.h"
#include "port/video/port_sysdecoders.h"

namespace {

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && lower_text(text.substr(0, prefix.size())) == lower_text(prefix);
}

// The text from the last dot of the file name on, lower-cased; empty when the name has no dot.
std::string extension_of(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t dot   = path.rfind('.');
    // A dot before the last slash belongs to a folder: "pack.v2/readme" has no extension, while
    // "pack.v2/Intro.WEBM" gives ".webm".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return std::string();
    }
    return lower_text(path.substr(dot));
}

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

std::string file_label(const PortModFileEntry& file) {
    return file.context + ": " + path_in_mods(file.path);
}

// One line of a finding: a mod's own texts (names, paths, its loader's messages) may hold line feeds or
// other control bytes, which would split a finding or hide part of it.
std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Compared as unsigned, so bytes from 0x80 up, such as those of UTF-8 letters, pass
        // through unchanged instead of counting as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// The path with "/./" segments dropped, as a mod whose data is its own folder gives them.
std::string without_dot_segments(std::string path) {
    // Erasing two of the three characters leaves one slash, and the search resumes at that same
    // slash, so "a/././b" becomes "a/./b" and then "a/b".
    for (size_t at = path.find("/./"); at != std::string::npos; at = path.find("/./", at)) {
        path.erase(at, 2);
    }
    return path;
}

// What the checks say of a name that is a cinematic's: key (lower-cased stem) to its name as spelt.
std::map<std::string, std::string> cinematic_names() {
    std::map<std::string, std::string> names;
    for (int n = 0; n < kCinematicCount; ++n) {
        const char* path = cinematic_path(n);
        // Numbers without a path have no name to match, so they are left out of the map.
        if (path == nullptr || *path == '\0') {
            continue;
        }
        const std::string name  = file_stem(path);
        names[lower_text(name)] = name;
    }
    return names;
}

void check_subtitle(CheckReport& report, const std::string& path) {
    std::vector<uint8_t> bytes;
    // A subtitle file that is empty or does not read yields no finding here. Otherwise a single
    // arrow anywhere is enough; the times themselves are not checked.
    if (!read_file_bytes(path, bytes, kCheckSmallFileCap) || bytes.empty()) {
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.find("-->") == std::string_view::npos) {
        report.warnings.push_back(path_in_mods(path) +
                                  " has no cue: each is a number, a line such as 00:00:01,000 --> "
                                  "00:00:04,000, and its text");
    }
}

}  // namespace

//======================================================================================================
// shared routines
//======================================================================================================
std::string count_phrase(int64_t n, std::string_view singular, std::string_view plural) {
    return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

bool ends_with_nocase(std::string_view text, std::string_view suffix) {
    // Only the text is lower-cased, so the suffix must be given in lower case: ".smk" matches
    // "A.SMK", but ".SMK" would match nothing.
    return text.size() >= suffix.size() && lower_text(text.substr(text.size() - suffix.size())) == suffix;
}

std::string lower_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Changes ASCII letters alone, whatever the locale. The length stays the same and other
        // bytes are kept, so the results serve as map keys for paths and names.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

std::string path_in_mods(const std::string& path) {
    const std::string mods = mods_folder();
    // The mods folder is cut from the front with case ignored; a path outside it stays whole.
    // Slashes are made uniform either way, so findings spell paths alike.
    std::string       out = !mods.empty() && starts_with_nocase(path, mods) ? path.substr(mods.size()) : path;
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

std::string file_stem(std::string_view path) {
    const size_t     slash = path.find_last_of("/\\");
    std::string_view name  = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Only the last extension goes: "smk/Intro.deDE.srt" gives "Intro.deDE", and
    // cinematic_file_key deals with the locale that remains.
    const size_t     dot   = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

void remove_subject_warnings(std::vector<std::string>& texts, std::string_view subject) {
    // The trailing " names " is part of the match, so the subject "unit 1" does not also remove
    // the warnings about "unit 12".
    const std::string lead = std::string(subject) + " names ";
    texts.erase(std::remove_if(texts.begin(), texts.end(),
                               [&](const std::string& t) { return t.rfind(lead, 0) == 0; }),
                texts.end());
}

bool read_file_bytes(const std::string& path, std::vector<uint8_t>& out, uint64_t cap) {
    // Cleared first, so a refusal before the read leaves an empty buffer and no bytes from an
    // earlier file.
    out.clear();
    std::error_code ec;
    // symlink_status looks at the link itself; status would follow it, and the test for a link
    // below would never be true.
    const auto      status = std::filesystem::symlink_status(path, ec);
    if (ec) {
        return false;
    }
    if (std::filesystem::is_symlink(status)) {
        // A link may point anywhere on the machine: only one that stays among the mods is read.
        const auto target = std::filesystem::weakly_canonical(path, ec);
        const auto mods   = std::filesystem::weakly_canonical(mods_folder(), ec);
        if (ec) {
            return false;
        }
        // Compares whole path components, so "/x/mods2/a" does not pass as being inside "/x/mods",
        // as a plain text prefix would. A trailing slash on the mods folder gives an empty last
        // component, which is accepted.
        const auto [end, _] = std::mismatch(mods.begin(), mods.end(), target.begin(), target.end());
        if (end != mods.end() && !end->empty()) {
            return false;
        }
    }
    // plat::read_file opens without blocking and refuses anything but a regular file.
    return plat::read_file(path, out, nullptr, cap);
}

//======================================================================================================
// the media checks
//======================================================================================================
void check_sound_file(CheckReport& report, const PortModFileEntry& file) {
    std::vector<uint8_t> bytes;
    // The game's reader would wait on a pipe named like a sound: only a regular file is handed to it.
    const bool read    = read_file_bytes(file.path, bytes, kCheckSmallFileCap);
    // The decoder is given the file's name, not these bytes. The read comes first and the && stops
    // a file that failed it from reaching the decoder.
    const bool decodes = read && sound_file_decodes(file.name);
    if (!decodes) {
        report.errors.push_back(file_label(file) +
                                " does not decode: a sound is a WAV, Ogg (Vorbis or Opus), MP3 or FLAC file");
        return;
    }
    // An Ogg file counts twice, as a sound and as an Ogg sound; the second count feeds the warning
    // about the browser's build.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        ++report.ogg_sounds;
    }
    ++report.sounds;
}

void check_picture_file(CheckReport& report, const PortModFileEntry& file) {
    std::vector<uint8_t> bytes;
    std::string          error;
    if (read_file_bytes(file.path, bytes, kCheckLargeFileCap)) {
        if (picture_decodes(bytes.data(), bytes.size(), file.path, error)) {
            ++report.pictures;
            return;
        }
    }
    // error is still empty when the read itself failed, since the decoder that fills it did not
    // run.
    report.errors.push_back(file_label(file) + " " + (error.empty() ? std::string("does not read") : error));
}

void check_grp_file(CheckReport& report, const PortModFileEntry& file) {
    std::vector<uint8_t> bytes;
    const std::string    label = file_label(file);
    if (!read_file_bytes(file.path, bytes, kCheckSmallFileCap) || bytes.size() < 6) {
        report.errors.push_back(label + " is no GRP");
        return;
    }
    // The first word holds the frame count in its low 15 bits: 0x8003 counts as 3 frames.
    const uint32_t frames = le16(bytes.data()) & 0x7FFFu;
    // A 6-byte header and 8 bytes for each frame must fit, so 3 frames need 30 bytes. The loop
    // below relies on this when it reads the frame headers without further checks.
    if (frames == 0 || bytes.size() < 6 + 8 * static_cast<uint64_t>(frames)) {
        report.errors.push_back(label + " is no GRP: its header names " +
                                count_phrase(frames, "frame", "frames") + " the file does not hold");
        return;
    }
    for (uint32_t i = 0; i < frames; ++i) {
        const uint8_t* header = bytes.data() + 6 + 8 * static_cast<size_t>(i);
        // In 64 bits: an offset near 4 GiB plus the rows must not wrap round to a small number.
        const uint64_t end = static_cast<uint64_t>(le32(header + 4)) + 2 * static_cast<uint64_t>(header[3]);
        if (end > bytes.size()) {
            report.errors.push_back(label + ": frame " + std::to_string(i) + " is past the file's end");
            // One bad frame is enough: the file gets a single error and is not counted among the
            // GRPs.
            return;
        }
    }
    ++report.grps;
}

void check_video_file(CheckReport& report, const std::string& label, const std::string& path) {
    std::vector<uint8_t> bytes;
    if (!read_file_bytes(path, bytes, kCheckLargeFileCap)) {
        report.errors.push_back(label + " does not read");
        return;
    }
    // A Smacker file is judged by its signature and header alone and is not decoded here; the
    // other kinds are probed and then decoded.
    if (ends_with_nocase(path, ".smk")) {
        // Sixteen bytes cover the signature and the three numbers read below: width at 4, height
        // at 8 and frames at 12.
        if (bytes.size() >= 16 &&
            (std::memcmp(bytes.data(), "SMK2", 4) == 0 || std::memcmp(bytes.data(), "SMK4", 4) == 0)) {
            report.notes.push_back(label + ": Smacker, " + std::to_string(le32(bytes.data() + 4)) + " x " +
                                   std::to_string(le32(bytes.data() + 8)) + ", " +
                                   count_phrase(le32(bytes.data() + 12), "frame", "frames"));
            ++report.videos;
        } else {
            report.errors.push_back(label + " is no Smacker video");
        }
        return;
    }
    ModCheckVideoProbe probe;
    if (bytes.size() < 16 || !probe_video_bytes(bytes.data(), bytes.size(), probe)) {
        report.errors.push_back(
            label +
            " is no video Vantrell reads: WebM, Matroska, MP4 or QuickTime, with VP8, VP9, "
            "AV1, H.264 or H.265 pictures");
        return;
    }
    // Decoding comes last, and a video over the size limit never gets that far.
    if (count_container_video(report, label, probe)) {
        judge_decoded_video(report, label, probe, decode_video_bytes(bytes.data(), bytes.size()));
    }
}

bool count_container_video(CheckReport& report, const std::string& label, const ModCheckVideoProbe& probe) {
    // Counted before the size test, so a video that is too large still appears in the warning
    // about the browser's build.
    ++report.container_videos;
    const bool system_pictures = probe.video_codec == "H.264" || probe.video_codec == "H.265";
    // One video adds one at most, even with both H.264 pictures and AAC sound.
    if (system_pictures || probe.sound_codec == "AAC") {
        ++report.system_decoder_videos;
    }
    // 8192 itself is allowed, and either side alone can exceed the limit: 8193 x 100 is refused.
    if (probe.width > 8192 || probe.height > 8192) {
        report.errors.push_back(label + " is " + std::to_string(probe.width) + " x " +
                                std::to_string(probe.height) + "; Vantrell plays videos up to 8192 a side");
        return false;
    }
    return true;
}

void judge_decoded_video(CheckReport& report, const std::string& label, const ModCheckVideoProbe& probe,
                         const ModCheckVideoDecode& decoded) {
    const bool system_pictures = probe.video_codec == "H.264" || probe.video_codec == "H.265";
    // H.264 and H.265 depend on the system's decoders, so a failure here is a warning, as the same
    // file may play elsewhere. For another codec it is the file's error.
    if (!decoded.opened) {
        if (system_pictures) {
            std::string warning = label + " is " + probe.video_codec + ", which this system does not decode";
            const std::string needs = video_decoder_needs(probe.video_codec);
            if (!needs.empty()) {
                warning += "; it needs " + needs;
            }
            report.warnings.push_back(warning + ". Where a system does, it plays");
        } else {
            report.errors.push_back(label + ": its " + probe.video_codec + " pictures do not decode");
        }
        return;
    }
    if (!decoded.first_frame) {
        report.errors.push_back(label + ": its first frame does not decode");
        return;
    }
    // Sound that does not decode does not end the check: the pictures do decode, so the video
    // still gets its note and is counted below.
    if (!probe.sound_codec.empty() && !decoded.sound) {
        if (probe.sound_codec == "AAC") {
            std::string       warning = label + ": its AAC sound is not decoded on this system";
            const std::string needs   = mf_sound_package_hint();
            if (!needs.empty()) {
                warning += "; it needs " + needs;
            }
            report.warnings.push_back(warning);
        } else {
            report.errors.push_back(label + ": its " + probe.sound_codec + " sound does not decode");
        }
    }
    std::string note = label + ": " + probe.video_codec + ", " + std::to_string(probe.width) + " x " +
                       std::to_string(probe.height) + ", " + std::to_string(decoded.bit_depth) + " bits, " +
                       count_phrase(probe.frames, "frame", "frames");
    if (!probe.sound_codec.empty()) {
        note += ", " + probe.sound_codec + " sound";
    }
    report.notes.push_back(note);
    ++report.videos;
}

//======================================================================================================
// cinematics
//======================================================================================================
const std::vector<std::string>& video_extension_order() {
    // The order is the preference when a cinematic has several videos. check_cinematics spells the
    // same list out in its warning, so change both together.
    static const std::vector<std::string> order = {".webm", ".mkv", ".mp4", ".m4v", ".mov", ".smk"};
    return order;
}

namespace {
size_t video_extension_place(const std::string& path) {
    const std::vector<std::string>& order = video_extension_order();
    // An extension not in the list gives the list's size, here 6. It sorts after the known ones,
    // and check_cinematics uses "less than the size" as its test for a video.
    return static_cast<size_t>(std::find(order.begin(), order.end(), extension_of(path)) - order.begin());
}
}  // namespace

bool compare_video_extensions(const std::string& a, const std::string& b) {
    return video_extension_place(a) < video_extension_place(b);
}

void sort_video_files(std::vector<std::string>& paths) {
    // Stable, so files with equal extensions keep the order they came in. check_cinematics passes
    // them in byte order, which puts "Intro.webm" before "intro.webm".
    std::stable_sort(paths.begin(), paths.end(), compare_video_extensions);
}

std::string cinematic_file_key(std::string_view name) {
    const std::string stem = file_stem(name);
    if (ends_with_nocase(name, ".srt")) {
        // Subtitles may carry a locale: "intro.deDE.srt" gives "intro" and so joins "intro.webm".
        // When the part after the first dot is no locale, the whole stem stays the key. Videos
        // keep their whole stem too.
        const size_t dot = stem.find('.');
        if (dot != std::string::npos &&
            !normalize_locale_code(std::string_view(stem).substr(dot + 1)).empty()) {
            return stem.substr(0, dot);
        }
    }
    return stem;
}

void check_cinematics(CheckReport& report, const std::vector<int>& order) {
    const std::map<std::string, std::string> names = cinematic_names();
    std::set<std::string>                    served;
    const PortModList&                       list = mod_list();
    // Walks the load order backwards, so the mod loaded last claims a cinematic first and the
    // videos of earlier mods are passed over.
    for (auto m = order.rbegin(); m != order.rend(); ++m) {
        if (*m < 0 || static_cast<size_t>(*m) >= list.mods.size()) {
            continue;
        }
        const PortMod& mod = list.mods[static_cast<size_t>(*m)];
        if (mod.builtin || mod.data.empty()) {
            continue;
        }
        const std::string folder = without_dot_segments(mod_data_folder(mod) + "smk/");
        // The folder's listing in byte order: readdir's order differs between machines, and the video
        // played and the findings must not.
        std::vector<std::string> listing;
        std::error_code          ec;
        // A mod without this folder sets ec and yields no entries, so it passes without a finding.
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            std::error_code kind_error;
            if (!entry.is_directory(kind_error)) {
                listing.push_back(entry.path().filename().string());
            }
        }
        std::sort(listing.begin(), listing.end());
        std::map<std::string, std::vector<std::string>> groups;
        for (const std::string& name : listing) {
            // Keys are lower-cased while the paths keep their spelling, so "Intro.webm" and
            // "intro.srt" fall into one group.
            groups[lower_text(cinematic_file_key(name))].push_back(folder + name);
        }
        for (const auto& [key, files] : groups) {
            std::string              subtitle;
            std::vector<std::string> videos;
            for (const std::string& path : files) {
                const std::string extension = extension_of(path);
                if (extension == ".srt") {
                    subtitle = path;
                } else if (video_extension_place(path) < video_extension_order().size()) {
                    videos.push_back(path);
                } else {
                    report.warnings.push_back(path_in_mods(path) +
                                              " is no video or subtitles, so nothing reads it");
                }
            }
            const auto named = names.find(key);
            if (named == names.end()) {
                for (const std::string& video : videos) {
                    report.warnings.push_back(
                        path_in_mods(video) +
                        " is no cinematic's name, so nothing plays it (docs/mod-data.md, "
                        "Cinematics)");
                }
                if (!subtitle.empty()) {
                    report.warnings.push_back(path_in_mods(subtitle) +
                                              " is no cinematic's name, so nothing shows it");
                }
                continue;
            }
            // Subtitles alone do not claim the cinematic, so a mod earlier in the order can still
            // supply its video.
            if (videos.empty()) {
                if (!subtitle.empty()) {
                    report.warnings.push_back(
                        path_in_mods(subtitle) +
                        " has no video beside it; a mod's subtitles go with its own video");
                }
                continue;
            }
            // A passed-over video gets a note and is neither read nor decoded, as it would not be
            // the one played.
            if (served.count(key) != 0) {
                report.notes.push_back("cinematic " + named->second + ": " + path_in_mods(videos.front()) +
                                       " is passed over for the mod's own");
                continue;
            }
            // Claimed before the video is checked, so one that fails to decode still holds the
            // name against earlier mods.
            served.insert(key);
            sort_video_files(videos);
            // Starts at 1 because after the sort the front is the video that plays; the others are
            // named but not decoded.
            for (size_t v = 1; v < videos.size(); ++v) {
                report.warnings.push_back(
                    path_in_mods(videos[v]) + " is passed over for " + path_in_mods(videos.front()) +
                    ", as .webm, .mkv, .mp4, .m4v, .mov and .smk are tried in that order");
            }
            check_video_file(report, "cinematic " + named->second + ": " + path_in_mods(videos.front()),
                             videos.front());
            if (!subtitle.empty()) {
                check_subtitle(report, subtitle);
            }
        }
    }
}

//======================================================================================================
// the readout check
//======================================================================================================
void check_readout(CheckReport& report, const PortMod& mod) {
    if (mod.folder.empty() && mod.data.empty()) {
        return;
    }
    const std::string    path = without_dot_segments(mod_data_folder(mod) + "readout.json");
    std::vector<uint8_t> bytes;
    // A mod need not have a readout: one that does not read is none.
    if (!read_file_bytes(path, bytes, kCheckSmallFileCap)) {
        return;
    }
    PortReadout              readout;
    std::vector<std::string> messages;
    std::string              error;
    const std::string_view   text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A failure drops the whole readout, and its messages are not reported. After a success the
    // messages name single parameters, which become warnings below.
    if (!read_readout_json(text, readout, &messages, &error)) {
        report.errors.push_back(error + ", so the readout is classic's panel");
        return;
    }
    std::string note = "its readout: " + std::to_string(readout.fx.size()) + " effects, " +
                       std::to_string(readout.ranks.size()) + " ranks";
    if (readout.add_lines) {
        note += ", lines of its own";
    }
    note += readout.in_huds ? ", in the HUD designs too" : ", on the classic console alone";
    report.notes.push_back(note);
    for (const std::string& message : messages) {
        report.warnings.push_back(message + ", so that parameter is classic's");
    }
    if (!scripts_has_function("readout")) {
        report.notes.push_back("no script gives readout(unit), so the readout shows the unit's own values");
    }
}

//======================================================================================================
// the check of translations
//======================================================================================================
std::vector<std::string> mod_lang_locales(const std::string& folder) {
    // The folder must end in a slash, since "lang/" is joined straight onto it. A missing folder
    // gives an empty list.
    std::vector<std::string> names;
    if (folder.empty()) {
        return names;
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "lang/", ec)) {
        std::error_code   kind_error;
        const std::string name = entry.path().filename().string();
        // Only a regular file is a translation: a folder or a pipe of that name is not read.
        if (name.size() > 5 && ends_with_nocase(name, ".json") &&
            name.compare(name.size() - 5, 5, ".json") == 0 && entry.is_regular_file(kind_error) &&
            !entry.is_symlink(kind_error)) {
            // Drops the 5 characters of ".json": "deDE.json" gives "deDE". The exact compare above
            // leaves out "deDE.JSON", and the length test leaves out a bare ".json".
            names.push_back(name.substr(0, name.size() - 5));
        }
    }
    // Directory order differs between machines; sorting keeps the findings in the same order
    // everywhere.
    std::sort(names.begin(), names.end());
    return names;
}

std::string join_names_cut(const std::vector<std::string>& names, size_t n) {
    std::string out;
    for (size_t i = 0; i < names.size() && i < n; ++i) {
        out += (i == 0 ? "" : ", ") + names[i];
    }
    // With 8 names and n = 6 the first six are listed, followed by " and 2 more".
    if (names.size() > n) {
        out += " and " + std::to_string(names.size() - n) + " more";
    }
    return out;
}

namespace {

std::string json_text_or_empty(const PortJson& value) {
    return value.kind == kJsonString ? value.text : std::string();
}

// The translation a file's member gives: a text, or an object's "text".
std::string member_translation(const PortJson& value) {
    if (value.kind == kJsonString) {
        return value.text;
    }
    // An object without a text under "text" comes back empty, which the caller counts as not
    // translated.
    if (value.kind == kJsonObject) {
        return json_text_or_empty(json_member(value, "text"));
    }
    return std::string();
}

}  // namespace

void check_mod_translations(std::vector<std::string>& warnings, std::vector<std::string>& notes, int index) {
    std::vector<int> order_indices;
    std::string      order_error;
    // Without a load order there is nothing to compare with, so the check ends without a finding
    // and order_error is dropped.
    if (index < 0 || !mod_load_order_by_index(index, order_indices, order_error)) {
        return;
    }
    const PortModList&       list = mod_list();
    std::vector<std::string> order;
    for (const int m : order_indices) {
        if (m >= 0 && static_cast<size_t>(m) < list.mods.size()) {
            order.push_back(list.mods[static_cast<size_t>(m)].id);
        }
    }
    check_mod_translations(warnings, notes, order);
}

void check_mod_translations(std::vector<std::string>& warnings, std::vector<std::string>& notes,
                            const std::vector<std::string>& order) {
    if (order.empty()) {
        return;
    }
    struct Known {
        // The position in the load order of the mod whose text counts for the key. Translations
        // from mods before it are ignored.
        size_t      owner = 0;
        std::string source;
    };
    std::map<std::string, Known>    known;
    std::vector<PortLangFileRecord> records;
    // Goes in load order, so a later mod that gives the same key replaces both the owner and the
    // source text.
    for (size_t k = 0; k < order.size(); ++k) {
        const std::string&     id       = order[k];
        const std::string      folder   = mod_folder_by_id(id);
        const PortJson         manifest = read_mod_json(folder);
        const bool             last     = k + 1 == order.size();
        const PortSourceTexts& sources  = mod_source_texts(id);
        if (!sources.empty()) {
            for (const auto& [key, source] : sources) {
                // Keys under "mod/" are taken from the last mod alone, so the texts a base mod has
                // there do not count as strings to translate.
                if (last || key.rfind("mod/", 0) != 0) {
                    known[key] = Known{k, source};
                }
            }
        } else {
            // A mod without source texts is represented by its manifest's name and line. A missing
            // one is stored empty: the key stays known, but the count below leaves it out.
            known["mod/name"] = Known{k, json_text_or_empty(json_member(manifest, "name"))};
            known["mod/line"] = Known{k, json_text_or_empty(json_member(manifest, "line"))};
        }
        const bool        is_mode = json_member(manifest, "mode").kind == kJsonObject;
        const std::string prefix  = "mode/" + id + "/";
        for (const std::string& q : mod_lang_locales(folder)) {
            const std::string shown = id + "/lang/" + q + ".json";
            const std::string code  = normalize_locale_code(q);
            // The file name must already be in the normalised spelling; one that merely normalises
            // to a locale is reported and skipped.
            if (code.empty() || code != q) {
                warnings.push_back(shown +
                                   ": a language's file is named by its locale as Vantrell writes it (deDE, "
                                   "frFR, esMX...); " +
                                   q + " is none, so no game reads it");
                continue;
            }
            PortJson    content;
            std::string error;
            if (!read_json_object_file(folder + "lang/" + q + ".json", content, error)) {
                warnings.push_back(shown + " does not read: " + error);
                continue;
            }
            const PortJson& language = json_member(content, "language");
            // A language member that disagrees only earns a warning, and the file is still used
            // under the locale of its name.
            if (language.kind == kJsonString && normalize_locale_code(language.text) != q) {
                warnings.push_back(shown + " says its language is " + language.text + "; its name, " + q +
                                   ", is what counts");
            }
            const PortJson& strings = json_member(content, "strings");
            if (strings.kind == kJsonObject) {
                // known holds the strings of mods up to this one, so a translation of a string
                // that only a later mod adds is reported. Keys under "mode/" and the mod's id are
                // let through for a mod with a mode object.
                for (const PortJsonMember& member : strings.members) {
                    const bool is_text = member.value.kind == kJsonString ||
                                         (member.value.kind == kJsonObject &&
                                          json_member(member.value, "text").kind == kJsonString);
                    if (!is_text) {
                        warnings.push_back(shown + ": " + member.name +
                                           " is a text, or an object with its \"text\"");
                    } else if (known.count(member.name) == 0 &&
                               !(is_mode && member.name.rfind(prefix, 0) == 0)) {
                        warnings.push_back(shown + ": " + member.name + " names no string of " + id +
                                           (k > 0 ? " or the mods it builds on" : "") +
                                           ", so nothing shows it");
                    }
                }
            }
            // content is moved away here, so the references language and strings must not be used
            // after this line. Bad members do not keep the file out; they were only reported.
            records.push_back(PortLangFileRecord{k, q, std::move(content)});
        }
    }
    std::set<std::string> locales;
    for (const PortLangFileRecord& record : records) {
        locales.insert(record.locale);
    }
    for (const std::string& locale : locales) {
        int64_t                  total = 0;
        std::vector<std::string> missing;
        std::vector<std::string> changed;
        for (const auto& [key, entry] : known) {
            // An empty source has nothing to translate and would otherwise count as missing in
            // every language.
            if (entry.source.empty()) {
                continue;
            }
            ++total;
            bool translated = false;
            for (const PortLangFileRecord& record : records) {
                // A file from a mod before the owner was written for a text since replaced: with
                // owner 2, a record at position 1 does not count.
                if (record.locale != locale || record.position < entry.owner) {
                    continue;
                }
                const PortJson& value = json_member(json_member(record.content, "strings"), key);
                if (value.kind == kJsonAbsent) {
                    continue;
                }
                if (!member_translation(value).empty()) {
                    translated = true;
                }
                // A translation may record the text it was made from. If that differs from the
                // current one, the key is listed as changed, once however many files differ, and
                // it still counts as translated.
                if (value.kind == kJsonObject) {
                    const PortJson& source = json_member(value, "source");
                    if (source.kind == kJsonString && source.text != entry.source &&
                        std::find(changed.begin(), changed.end(), key) == changed.end()) {
                        changed.push_back(key);
                    }
                }
            }
            if (!translated) {
                missing.push_back(key);
            }
        }
        const std::string language = language_display_name(locale) + " (" + locale + "): ";
        // With 40 strings and 3 missing the note reads "37 of 40 strings translated".
        std::string note = language + std::to_string(total - static_cast<int64_t>(missing.size())) + " of " +
                           std::to_string(total) + " strings translated";
        if (!missing.empty()) {
            note += "; " + std::to_string(missing.size()) +
                    " missing, shown in the mod's own text: " + join_names_cut(missing, 6);
        }
        notes.push_back(note);
        if (!changed.empty()) {
            notes.push_back(language + std::to_string(changed.size()) +
                            (changed.size() == 1 ? " translation was" : " translations were") +
                            " made from a text the mod has changed since: " + join_names_cut(changed, 6));
        }
    }
}

//======================================================================================================
// run_mod_check
//======================================================================================================
ModCheckOutcome run_mod_check(const std::string& id) {
    // The exit codes: 2 when no mod has the id, 1 when the data does not load or a check found an
    // error, 0 otherwise. Warnings do not change the code.
    ModCheckOutcome    out;
    CheckReport&       report = out.report;
    const PortModList& list   = mod_list();
    int                index  = -1;
    for (size_t i = 0; i < list.mods.size(); ++i) {
        if (list.mods[i].id == id) {
            index = static_cast<int>(i);
            break;
        }
    }
    if (index < 0) {
        report.errors.push_back("no mod has the id " + id + " in " + mods_folder());
        // The problems met while listing the mods are shown here, as one of them may be why the id
        // is not in the list.
        report.warnings = mod_problems();
        std::string ids;
        for (const PortMod& mod : list.mods) {
            ids += (ids.empty() ? "" : ", ") + mod.id;
        }
        report.notes.push_back("the mods: " + ids);
        out.code    = 2;
        out.summary = "refused: no such mod";
        return out;
    }
    const PortMod& mod = list.mods[static_cast<size_t>(index)];
    report.notes.push_back(mod.name + " " + mod.version + " (" + mod.id + "), from " + mod.folder);

    std::string                   error;
    std::vector<std::string>      warnings;
    std::vector<std::string>      lines;
    std::vector<PortModFileEntry> files;
    // Notes are captured only around the load. Nothing between the two calls returns early, so a
    // failed load ends the capture too.
    capture_mod_notes(true);
    bool loaded = load_check_data(error);
    if (loaded) {
        loaded = mod_data_summary(error, warnings, lines, files);
    } else if (error.empty()) {
        // A failed load that left no message gets this one, so the report does not show an empty
        // error.
        error = "the game's tables do not load";
    }
    capture_mod_notes(false);
    report.warnings.insert(report.warnings.end(), warnings.begin(), warnings.end());
    if (!loaded) {
        // The subject is what the error names a fault of; the loader leads its error with where it met it
        // ("types.json line 3: "), which the warnings it gave of the same subject do not.
        std::string_view subject = std::string_view(error).substr(0, error.find(" names "));
        if (const size_t lead = subject.rfind(": "); lead != std::string_view::npos) {
            subject.remove_prefix(lead + 2);
        }
        // The error already tells of this subject, so warnings about it would report the same
        // fault twice.
        remove_subject_warnings(report.warnings, subject);
        report.errors.push_back(error);
        out.code    = 1;
        out.summary = "refused: its data does not load; " + count_phrase(1, "error", "errors") + ", " +
                      count_phrase(static_cast<int64_t>(report.warnings.size()), "warning", "warnings");
        return out;
    }
    report.notes.insert(report.notes.end(), lines.begin(), lines.end());

    std::set<std::string> seen;
    for (const PortModFileEntry& file : files) {
        // The data may name one file many times, also in different case; only the first mention is
        // checked, so findings and counts are not repeated.
        if (!seen.insert(lower_text(file.path)).second) {
            continue;
        }
        switch (file.kind) {
            case kModFileSound:
                check_sound_file(report, file);
                break;
            case kModFileVideo:
                check_video_file(report, file_label(file), file.path);
                break;
            case kModFilePicture:
                check_picture_file(report, file);
                break;
            // Every kind other than sound, video and picture is checked as a GRP, so a new kind
            // needs its own case.
            default:
                check_grp_file(report, file);
                break;
        }
    }
    std::vector<int> order;
    std::string      order_error;
    // If the load order cannot be worked out, the cinematics are skipped without a finding.
    if (mod_load_order_by_index(index, order, order_error)) {
        check_cinematics(report, order);
    }
    if (mod.kind == "mode") {
        check_mode_block(report, mod);
    }
    check_readout(report, mod);
    check_mod_translations(report.warnings, report.notes, index);

    // From here on the counts are read, so a check that adds to them must run above.
    if (report.system_decoder_videos > 0) {
        const std::string through = system_decoders_text();
        report.warnings.push_back(count_phrase(report.system_decoder_videos,
                                               "video is H.264 or H.265, or has AAC sound,",
                                               "videos are H.264 or H.265, or have AAC sound,") +
                                  " which Vantrell plays through " +
                                  (through.empty() ? std::string("the system's decoders") : through) +
                                  " on this system. AV1, VP9 or VP8 with Opus or Vorbis plays everywhere");
    }
    if (report.container_videos > 0 || report.ogg_sounds > 0) {
        std::string warning;
        if (report.container_videos > 0) {
            warning += count_phrase(report.container_videos, "video", "videos");
        }
        // The joining word is needed only when both parts are there: "2 videos and 3 Ogg sounds do
        // not play ...".
        if (report.container_videos > 0 && report.ogg_sounds > 0) {
            warning += " and ";
        }
        if (report.ogg_sounds > 0) {
            warning += count_phrase(report.ogg_sounds, "Ogg sound", "Ogg sounds");
        }
        report.warnings.push_back(
            warning + " do not play in the browser's build, which has Smacker, WAV, MP3 and FLAC alone");
    }
    // These counters rise only for files that passed their check. GRPs are shown among the
    // pictures, so 3 pictures and 2 GRPs read "5 pictures".
    const int64_t total = static_cast<int64_t>(report.sounds) + report.videos + report.pictures + report.grps;
    if (total > 0) {
        report.notes.push_back(
            count_phrase(total, "file decodes", "files decode") + ": " +
            count_phrase(report.sounds, "sound", "sounds") + ", " +
            count_phrase(report.videos, "video", "videos") + ", " +
            count_phrase(static_cast<int64_t>(report.pictures) + report.grps, "picture", "pictures"));
    }
    out.code    = report.errors.empty() ? 0 : 1;
    out.summary = std::string(report.errors.empty() ? "plays: " : "plays with errors: ") +
                  count_phrase(static_cast<int64_t>(report.errors.size()), "error", "errors") + ", " +
                  count_phrase(static_cast<int64_t>(report.warnings.size()), "warning", "warnings");
    return out;
}

//======================================================================================================
// the report
//======================================================================================================
std::string check_report_text(const CheckReport& report, const std::string& summary) {
    // Findings come in the order errors, warnings, notes, with the summary as the last line.
    // one_line keeps each on a single line, so the word at its start holds for all of it.
    std::string text;
    for (const std::string& e : report.errors) {
        text += "error: " + one_line(e) + "\n";
    }
    for (const std::string& w : report.warnings) {
        text += "warning: " + one_line(w) + "\n";
    }
    for (const std::string& n : report.notes) {
        text += "note: " + one_line(n) + "\n";
    }
    text += one_line(summary) + "\n";
    return text;
}

bool write_report_file(const std::string& path, const std::string& text) {
    struct stat st {};
    // stat follows links, so a link to a regular file takes the atomic path below, as does a path
    // that does not exist yet.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A device or a pipe has no folder to hold a temporary name: written straight, every byte checked.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            // An interrupted write is tried again from the same place. A write of 0 bytes counts
            // as a failure, since the loop would otherwise not move on.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                ::close(fd);
                return false;
            }
            done += static_cast<size_t>(n);
        }
        // close can be the first to report a failed write, so its result decides too.
        return ::close(fd) == 0;
    }
    return plat::write_file_atomic(path, text, nullptr);
}

void write_check_report(const CheckReport& report, int32_t code, const std::string& summary) {
    const std::string  text = check_report_text(report, summary);
    const std::string& path = get_launch_options().mod_check_out;
    bool               written;
    if (path.empty()) {
        written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        // fflush stands first so that it runs even after a short fwrite. A full disk may show up
        // only here, when the buffered text goes out.
        written = std::fflush(stdout) == 0 && written;
    } else {
        written = write_report_file(path, text);
    }
    if (!written) {
        std::fprintf(stderr, "vantrell: the mod check's report could not be written to %s\n",
                     path.empty() ? "standard output" : path.c_str());
        // A report that was not delivered overrides the check's own result, even a 0, so a caller
        // does not take silence for success.
        code = 2;
    }
    log_program_end(code);
    // Does not return: the program ends here, after the end is logged with the final code.
    std::exit(code);
}

void check_mod() {
    // The id comes from the launch options. The call below exits the program, so nothing after
    // check_mod runs.
    const ModCheckOutcome outcome = run_mod_check(get_launch_options().mod_check);
    write_check_report(outcome.report, outcome.code, outcome.summary);
}
