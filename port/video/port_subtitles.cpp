/*
 * Finds the subtitle text for a movie, turns it into timed cues and draws those that cover the
 * current clock, with all state in one function-local static. Loading tries a mod's file, then the
 * locale's file in storage, then the English one; use_text converts the winner to UTF-8 and passes
 * it to srt_parse. The clock never advances by itself: set_subtitle_clock has to move it before
 * the layer's hooks compare it with the cues. Only use_text sets have_cues, so srt_parse alone
 * fills the list without switching the layer on. Nothing here locks the shared state.
 */
#include "port/video/port_subtitles.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/files.h"
#include "port/base/port_layer_record.h"
#include "port/base/port_settings.h"
#include "port/data/port_casc.h"
#include "port/data/port_game_locale.h"
#include "port/data/port_modlang.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"

namespace {

struct Subtitles {
    std::vector<SubtitleCue> cues;
    bool                     have_cues = false;
    double                   clock     = 0;
    // Once known, 0 is off and 1 is on.
    int                      setting   = -1;  // not read yet
};

Subtitles& sub() {
    static Subtitles s;
    return s;
}

// Reads the store once and caches the answer, so a later change in the store goes unseen until the
// cache is reset. The value starts at 1, which keeps subtitles on if the call leaves it untouched.
bool setting_on() {
    Subtitles& s = sub();
    if (s.setting < 0) {
        double value = 1;
        settings_get_number("vantrell", "cinematicSubtitles", value);
        s.setting = value != 0 ? 1 : 0;
    }
    return s.setting != 0;
}

// The interface font (slot 0) decides which letters show.
bool font_shows(const std::string& text) {
    return font_covers_text(0, text.c_str(), static_cast<int32_t>(text.size()));
}

bool read_disk(const std::string& path, std::string& out) {
    std::vector<uint8_t> bytes;
    if (!plat::read_file(path, bytes)) {
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

// The bytes are copied into `out` before the storage's buffer goes back through casc_free; on
// failure `out` keeps its old content.
bool read_storage(const std::string& name, std::string& out) {
    uint64_t size  = 0;
    void*    bytes = casc_load_file(name.c_str(), &size);
    if (bytes == nullptr) {
        return false;
    }
    out.assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
    casc_free(bytes);
    return true;
}

// Windows-1252's 0x80 to 0x9F; its five unassigned bytes keep their own values.
constexpr uint16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes one to three bytes, which covers code points up to 0xFFFF; the table above goes no higher
// than 0x2122. For 0x20AC the last branch gives E2 (0xE0 | 2), 82 (0x80 | 0x02) and AC (0x80 |
// 0x2C).
void put_utf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// "%d:%d:%d,%d" from the start of `s`: hours × 3600 + minutes × 60 + seconds + the fourth / 1000.
bool read_time(std::string_view s, double& out) {
    const char* p   = s.data();
    const char* end = s.data() + s.size();
    int         v[4];
    const char  separators[3] = {':', ':', ','};
    for (int i = 0; i < 4; ++i) {
        // from_chars does not skip spaces itself, so they are passed over before each number.
        while (p < end && *p == ' ') {
            ++p;
        }
        const auto r = std::from_chars(p, end, v[i]);
        if (r.ec != std::errc()) {
            return false;
        }
        p = r.ptr;
        if (i < 3) {
            if (p >= end || *p != separators[i]) {
                return false;
            }
            ++p;
        }
    }
    // "00:01:02,500" gives 0 + 60 + 2 + 0.5 = 62.5. Anything after the fourth number is ignored,
    // which lets srt_parse pass the whole timing line to read the start time.
    out = v[0] * 3600.0 + v[1] * 60.0 + v[2] + v[3] / 1000.0;
    return true;
}

// The result says whether the font can show the text, not whether cues were found: a text without
// a single cue still returns true and ends the search, with have_cues false. A refused text leaves
// the cue list as it was.
bool use_text(std::string text) {
    Subtitles& s = sub();
    text         = subtitle_text_to_utf8(text);
    if (!font_shows(text)) {
        return false;
    }
    srt_parse(text);
    s.clock     = 0;
    s.have_cues = !s.cues.empty();
    return true;
}

bool subtitles_layer_active() {
    return subtitles_active();
}

const LayerDescriptor kSubtitlesLayer      = {"subtitles",
                                              250,
                                              kLayerOutsideGame,
                                              subtitles_layer_active,
                                              nullptr,
                                              subtitles_draw,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr,
                                              nullptr};
// The layer is registered as a side effect of initialising this constant; register_layer gets a
// pointer, so the descriptor has static lifetime.
const bool            kSubtitlesRegistered = register_layer(&kSubtitlesLayer);

}  // namespace

// "Video\intro.en.mp4" gives "intro"; a name without a dot is kept whole, since substr accepts
// npos as its length.
std::string subtitle_base_name(std::string_view movie_name) {
    const size_t     slash = movie_name.find_last_of("\\/");
    std::string_view base  = slash == std::string_view::npos ? movie_name : movie_name.substr(slash + 1);
    return std::string(base.substr(0, base.find('.')));
}

// Keeps the folders, and looks for the dot only after the last slash so that a dot in a folder
// name cannot cut the path: "mods\a.b\intro.mp4" gives "mods\a.b\intro".
std::string subtitle_stem(std::string_view found_name) {
    const size_t slash = found_name.find_last_of("\\/");
    const size_t from  = slash == std::string_view::npos ? 0 : slash + 1;
    const size_t dot   = found_name.find('.', from);
    return std::string(found_name.substr(0, dot));
}

void load_cinematic_subtitles(const char* movie_name, const char* found_name) {
    (void)kSubtitlesRegistered;
    // Cleared before any early return, so a movie without subtitles, or with the setting off,
    // never shows the previous movie's cues.
    clear_cinematic_subtitles();
    if (!setting_on() || movie_name == nullptr || *movie_name == '\0') {
        return;
    }
    const std::string base = subtitle_base_name(movie_name);
    std::string       text;
    if (found_name != nullptr && *found_name != '\0') {
        const std::string stem     = subtitle_stem(found_name);
        const std::string language = mod_text_language();
        // The plain ".srt" is read only when the language's own file cannot be. A file that was
        // read but that the font refuses leads on to the storage, not to the other mod file.
        if ((!language.empty() && read_disk(stem + "." + language + ".srt", text)) ||
            read_disk(stem + ".srt", text)) {
            if (use_text(text)) {
                return;
            }
        }
    }
    // The game's text locale first; a file the font cannot show gives way to the English one.
    const std::string locale = get_game_text_locale();
    auto name = [&](const std::string& l) { return "locales\\" + l + "\\Assets\\Smk\\" + base + ".srt"; };
    if (read_storage(name(locale), text) && use_text(text)) {
        return;
    }
    // With enUS as the locale this same file has just been tried, so it is not read twice.
    if (locale != "enUS" && read_storage(name("enUS"), text)) {
        use_text(text);
    }
}

void clear_cinematic_subtitles() {
    sub().have_cues = false;
    sub().cues.clear();
}

void set_subtitle_clock(double seconds) {
    sub().clock = seconds;
}

// Changes the cached value only and does not write the store. Switching on during a movie that
// opened with the setting off shows nothing, because its cues were never loaded.
void set_cinematic_subtitles_setting(bool on) {
    sub().setting = on ? 1 : 0;
}

void reset_cinematic_subtitles_setting() {
    sub().setting = -1;
}

// Walks the text line by line with four states: 0 expects a block's number line, 1 its timing
// line, 2 collects text, and 3 skips a block with a bad timing line until the next blank line. The
// number line may hold anything but must be there, since the line after it is read as the timing.
void srt_parse(std::string_view text) {
    std::vector<SubtitleCue>& cues = sub().cues;
    cues.clear();
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    int         state = 0;
    SubtitleCue cue;
    // Closes a block at a blank line and keeps the cue only if its times were read and it has at
    // least one line of text.
    auto        finish = [&]() {
        if (state == 2 && !cue.lines.empty()) {
            cues.push_back(cue);
        }
        cue   = SubtitleCue{};
        state = 0;
    };
    while (!text.empty()) {
        const size_t     nl   = text.find('\n');
        std::string_view line = text.substr(0, nl);
        // The last line may lack a newline; the whole rest is then removed, which ends the loop.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            finish();
            continue;
        }
        if (state == 0) {
            state = 1;
        } else if (state == 1) {
            const size_t arrow = line.find("-->");
            // The block counts as bad until both times have been read.
            state              = 3;
            if (line.size() >= 3 && arrow != std::string_view::npos) {
                std::string_view after = line.substr(arrow + 3);
                while (!after.empty() && after.front() == ' ') {
                    after.remove_prefix(1);
                }
                if (read_time(line, cue.start) && read_time(after, cue.end)) {
                    state = 2;
                }
            }
        } else if (state == 2) {
            cue.lines.emplace_back(line);
        }
    }
    // The last block may end with the text instead of a blank line.
    finish();
}

bool is_strict_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const auto* e = p + text.size();
    while (p < e) {
        const uint8_t b  = *p;
        int           n  = 0;
        uint8_t       lo = 0x80, hi = 0xBF;  // the second byte's range
        if (b < 0x80) {
            ++p;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n  = 2;
            lo = b == 0xE0 ? 0xA0 : 0x80;  // E0 80..9F would be overlong
            hi = b == 0xED ? 0x9F : 0xBF;  // ED A0..BF would be a surrogate
        } else if (b >= 0xF0 && b <= 0xF4) {
            n  = 3;
            lo = b == 0xF0 ? 0x90 : 0x80;
            hi = b == 0xF4 ? 0x8F : 0xBF;  // past U+10FFFF
        } else {
            return false;  // a stray continuation, C0, C1 or F5 to FF
        }
        // The length is tested first, so p[1] and the later bytes are read only when all n + 1
        // bytes are there. A sequence cut off at the end of the text is invalid.
        if (e - p <= n || p[1] < lo || p[1] > hi) {
            return false;
        }
        for (int i = 2; i <= n; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                return false;
            }
        }
        p += n + 1;
    }
    return true;
}

// The choice is made for the text as a whole: one invalid sequence makes every byte count as
// Windows-1252.
std::string subtitle_text_to_utf8(std::string_view text) {
    if (is_strict_utf8(text)) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto b = static_cast<uint8_t>(ch);
        // Bytes from 0xA0 up equal their own code points, so 0xE9 becomes C3 A9; only 0x80 to 0x9F
        // need the table.
        put_utf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
    return out;
}

const std::vector<SubtitleCue>& subtitle_cues() {
    return sub().cues;
}

bool subtitles_active() {
    const Subtitles& s = sub();
    if (!s.have_cues || !setting_on()) {
        return false;
    }
    // The start is included and the end is not, so of two cues that meet at 2.5 seconds only the
    // second one covers 2.5.
    return std::any_of(s.cues.begin(), s.cues.end(),
                       [&](const SubtitleCue& c) { return c.start <= s.clock && s.clock < c.end; });
}

bool subtitles_draw(uint32_t, uint32_t, float x, float y, float width, float height) {
    const Subtitles& s = sub();
    if (!s.have_cues) {
        return false;
    }
    // A height of 1080 gives 36.72; the limits take over below about 412 and above about 1294.
    const float size   = std::clamp(height * 0.034f, 14.0f, 44.0f);
    const float line_h = 1.3f * size;
    const float bottom = y + 0.94f * height;
    bool        drew   = false;
    for (const SubtitleCue& c : s.cues) {
        if (!(c.start <= s.clock && s.clock < c.end)) {
            continue;
        }
        const size_t n = c.lines.size();
        for (size_t i = 0; i < n; ++i) {
            // Lines are stacked upwards from `bottom`: with two lines, the first has its baseline
            // at bottom - 2 * line_h + size and the second at bottom - line_h + size, so more
            // lines push the text up, not off the picture.
            const float        baseline = bottom - static_cast<float>(n - i) * line_h + size;
            const std::string& text     = c.lines[i];
            const int32_t      length   = static_cast<int32_t>(text.size());
            const float        w        = text_width(0, size, 0, text.c_str(), length);
            const float        left     = x + (width - w) / 2;
            // A shadow first, then the line, into the front end's draw list.
            draw_text(left + 1.5f, baseline + 1.5f, 0, size, 0, rgb_colour(0x000000, 0.8f), text.c_str(),
                      length, -1);
            draw_text(left, baseline, 0, size, 0, rgb_colour(0xF2F0E6, 1.0f), text.c_str(), length, -1);
        }
        drew = true;
    }
    return drew;
}
