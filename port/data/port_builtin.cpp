/*
 * Makes in memory the small resources the game asks for by number or name: keyboard accelerators,
 * the error dialogs with their pictures, the game-type templates and the start-up warnings.
 * Tables, templates and art are built on first request and then kept for the run. Accelerators and
 * art are handed out as pointers into that kept data, which the caller must not free, while a
 * template goes out as a fresh SDL_malloc copy. Name look-ups ignore case, and an unknown name or
 * number gives null with size 0. The enabled flag is only stored here; none of the look-ups
 * consults it.
 */
#include "port/data/port_builtin.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/ascii.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "port/data/port_builtin_dialog.h"
#include "port/data/port_casc.h"

namespace {

// Atomic, so that it may be set and read from different threads without a lock.
std::atomic<bool> g_enabled{false};

// --- accelerator tables ---------------------------------------------------------------------------------

constexpr uint16_t kVirtualKey = 0x01;
// The flag values are those of a Windows accelerator resource, since the bytes are laid out in
// that format.
constexpr uint16_t kNoInvert   = 0x02;
constexpr uint16_t kShift      = 0x04;
constexpr uint16_t kControl    = 0x08;
constexpr uint16_t kAlt        = 0x10;
// Marks a table's final entry; a reader of the format finds the end by it.
constexpr uint16_t kLast       = 0x80;
// The function keys' virtual codes run on from here, so F2 is kF1 + 1 and F4 is kF1 + 3.
constexpr uint16_t kF1         = 0x70;

// One entry before it is turned into bytes. The resource form has a fourth, zero word, which
// accelerator_bytes adds.
struct Accel {
    uint16_t flags;
    uint16_t key;
    uint16_t command;
};

// Digit 0 counts as the tenth: Ctrl+1 to Ctrl+9 give 39901 to 39909 and Ctrl+0 gives 39910; with
// Alt the commands run from 39921 to 39930 in the same way.
void add_digits(std::vector<Accel>& t) {
    for (uint16_t d = 0; d <= 9; ++d) {
        const uint16_t ctrl = d == 0 ? 39910 : static_cast<uint16_t>(39900 + d);
        const uint16_t alt  = d == 0 ? 39930 : static_cast<uint16_t>(39920 + d);
        // The virtual-key codes of the digits equal their ASCII codes, so '0' + d serves as the
        // key.
        t.push_back({kVirtualKey | kNoInvert | kControl, static_cast<uint16_t>('0' + d), ctrl});
        t.push_back({kVirtualKey | kNoInvert | kAlt, static_cast<uint16_t>('0' + d), alt});
    }
}

void add_letters_and_function_keys(std::vector<Accel>& t) {
    const uint16_t v      = kVirtualKey | kNoInvert;
    // Letters must be upper case, because virtual-key codes equal the capitals' ASCII codes.
    // Several keys may share a command: Ctrl+C and Alt+C both give 40036, and F1 does the same as
    // Alt+H.
    const Accel    keys[] = {
           {v | kControl, 'C', 40036},
           {v | kAlt, 'C', 40036},
           {v | kAlt, 'H', 40052},
           {v | kAlt, 'L', 40055},
           {v | kControl, 'M', 40038},
           {v | kAlt, 'M', 40059},
           {v | kAlt, 'O', 40047},
           {v | kControl, 'Q', 40045},
           {v | kAlt, 'Q', 40045},
           {v | kControl, 'S', 40039},
           {v | kAlt, 'S', 40054},
           {v | kControl, 'R', 40053},
           {v, kF1, 40052},
           {v, kF1 + 1, 40063},
           {v | kShift, kF1 + 1, 40060},
           {v, kF1 + 2, 40064},
           {v | kShift, kF1 + 2, 40061},
           {v, kF1 + 3, 40065},
           {v | kShift, kF1 + 3, 40062},
           {v | kControl, 'X', 40043},
    };
    t.insert(t.end(), std::begin(keys), std::end(keys));
}

// Takes the table by value, so that marking the end does not touch the caller's entries. The table
// must not be empty, because the last entry is reached without a check.
std::vector<uint8_t> accelerator_bytes(std::vector<Accel> t) {
    t.back().flags |= kLast;
    std::vector<uint8_t> out;
    for (const Accel& a : t) {
        // Eight bytes per entry, low byte first. Ctrl+M with command 40038 (0x9C66) in table67
        // becomes 09 00 4D 00 66 9C 00 00; the final entry's flags become 0x89.
        for (uint16_t v : {a.flags, a.key, a.command, uint16_t(0)}) {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    return out;
}

// The first call builds all three tables, whichever id it asks for. They are function statics, so
// the references and the data pointers taken from them hold for the rest of the run.
const std::vector<uint8_t>& accelerator_table(int id) {
    static const std::vector<uint8_t> table65 = [] {
        // Without kVirtualKey the key is a typed character, not a key position. That is why '='
        // and '_' have entries of their own, with the same commands as '+' and '-'.
        std::vector<Accel> t{{kNoInvert, '+', 40056}, {kNoInvert, '-', 40058}};
        add_digits(t);
        t.push_back({kNoInvert, '=', 40056});
        add_letters_and_function_keys(t);
        t.push_back({kNoInvert, '_', 40058});
        return accelerator_bytes(t);
    }();
    static const std::vector<uint8_t> table66 = [] {
        std::vector<Accel> t;
        add_digits(t);
        add_letters_and_function_keys(t);
        t.push_back({kVirtualKey | kNoInvert | kAlt, 'X', 40043});
        return accelerator_bytes(t);
    }();
    static const std::vector<uint8_t> table67 =
        accelerator_bytes({{kVirtualKey | kControl, 'M', 40038}, {kVirtualKey | kControl, 'S', 40039}});
    // Any other id gets this empty table, which builtin_accelerators turns into null.
    static const std::vector<uint8_t> none;
    return id == 0x65 ? table65 : id == 0x66 ? table66 : id == 0x67 ? table67 : none;
}

// --- the error dialogs and their pictures -----------------------------------------------------------------

BuiltinControl control(int16_t id, uint16_t type, int16_t l, int16_t t, int16_t r, int16_t b, uint16_t w,
                       uint16_t h, uint32_t flags) {
    // Right and bottom are inclusive while width and height are counts, and the caller must keep
    // them in step: left 103 and right 260 go with width 158.
    BuiltinControl c;
    c.id     = id;
    c.type   = type;
    c.left   = l;
    c.top    = t;
    c.right  = r;
    c.bottom = b;
    c.width  = w;
    c.height = h;
    c.flags  = flags;
    return c;
}

BuiltinControl with_text(BuiltinControl c, std::string text) {
    // The flag is set apart from the text, so a control has a text even when the string is empty.
    c.has_text = true;
    c.text     = std::move(text);
    return c;
}

// Button texts begin with their hotkey letter; the colour bytes 4 and 1 frame the label's first letter.
const std::string kOkText     = "\x6F\x04\x4F\x01\x6B";
const std::string kCancelText = "\x63\x04\x43\x01\x61\x6E\x63\x65\x6C";

BuiltinDialog glue_ok_dialog() {
    BuiltinDialog  d;
    BuiltinControl frame = with_text(control(0, 0, 0, 0, 359, 199, 360, 200, 0x008), "gluEOk");
    // The frame gives the dialog's size a second time in its further fields; a change of size must
    // be made in both places.
    frame.further[0]     = 360;
    frame.further[1]     = 200;
    d.name               = "GLUEOK_BIN";
    d.controls           = {frame, with_text(control(-2, 1, 103, 159, 260, 187, 158, 29, 0x218), kOkText),
                            control(2, 9, 10, 10, 349, 149, 340, 140, 0x008)};
    return d;
}

BuiltinDialog glue_ok_cancel_dialog() {
    BuiltinDialog  d;
    BuiltinControl frame = with_text(control(0, 0, 0, 0, 359, 199, 360, 200, 0x008), "gluEOkCancel");
    frame.further[0]     = 360;
    frame.further[1]     = 200;
    d.name               = "GLUEOKCANCEL_BIN";
    // Differs from the one-button dialog in that OK stands 86 pixels further left, which leaves
    // room for Cancel at 186 to 343.
    d.controls           = {frame, with_text(control(-2, 1, 17, 159, 174, 187, 158, 29, 0x218), kOkText),
                            with_text(control(-3, 2, 186, 159, 343, 187, 158, 29, 0x218), kCancelText),
                            control(2, 9, 10, 10, 349, 149, 340, 140, 0x808)};
    return d;
}

struct ArtEntry {
    std::string          name;
    std::vector<uint8_t> data;
};

// Copies the loaded file into a vector, so that the storage's buffer can be given back at once.
// The drawn placeholder stands in both when the storage is not available and when the file does
// not load, so callers have no error to handle.
std::vector<uint8_t> storage_picture_or_placeholder(const char* storage_name) {
    if (casc_available()) {
        uint64_t size   = 0;
        void*    buffer = casc_load_file(storage_name, &size);
        if (buffer != nullptr) {
            std::vector<uint8_t> bytes(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
            casc_free(buffer);
            return bytes;
        }
    }
    return make_placeholder_pcx();
}

// --- game-type templates ---------------------------------------------------------------------------------

struct Template {
    // The bare file name, without the "Templates\" folder that requests carry.
    std::string          file;
    std::vector<uint8_t> data;
};

std::vector<uint8_t> got_file(const std::string& name, const std::string& label,
                              std::vector<uint8_t> values) {
    // One type byte, then a 32-byte name at 1, a 32-byte label at 33 and 32 bytes of values at 65
    // make 97 bytes.
    std::vector<uint8_t> out(97, 0);
    out[0] = 3;
    // At most 31 characters are copied, so the last byte of the field stays 0 and ends the string.
    // The label is cut the same way.
    std::memcpy(out.data() + 1, name.data(), std::min<size_t>(name.size(), 31));
    std::memcpy(out.data() + 33, label.data(), std::min<size_t>(label.size(), 31));
    // Brings the list to exactly 32 bytes, so that the copy below cannot read past its end; the
    // lists in templates() are shorter and are filled up with zeros.
    values.resize(32, 0);
    std::memcpy(out.data() + 65, values.data(), 32);
    return out;
}

const std::vector<Template>& templates() {
    static const std::vector<Template> all = [] {
        std::vector<Template> t;
        auto                  add = [&](std::string file, const std::string& name, const std::string& label,
                       std::vector<uint8_t> values) {
            t.push_back({std::move(file), got_file(name, label, std::move(values))});
        };
        for (uint8_t i = 1; i <= 7; ++i) {
            // Runs against the file number: file 1 holds 7 and file 7 holds 1.
            const uint8_t nn = static_cast<uint8_t>(8 - i);
            add("Top Vs. Bottom(" + std::to_string(i) + ").got", "Top vs Bottom", "Teams",
                {0x0f, 0, nn, 0, nn, 0, 0, 0, 1, 1, 1, 2, 2, 0, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0x32});
        }
        add("Melee(1).got", "Melee", "",
            {2, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 0, 3, 1, 0, 1, 0, 0, 0, 0, 0, 0x32});
        add("Free For All(1).got", "Free For All", "",
            {3, 0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 0, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0x32});
        add("One on One(1).got", "One on One", "",
            {4, 0, 1, 0, 0, 0, 0, 0, 7, 1, 1, 2, 2, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0x32});
        add("Use Map Settings(1).got", "Use Map Settings", "",
            {0x0a, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 3, 1, 0, 1});
        add("Capture The Flag(1).got", "Capture The Flag", "",
            {5, 0, 1, 0, 0, 0, 0, 0, 4, 1, 1, 2, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x32});
        // Each amount is split into two bytes, low byte first, and written twice, at values 4 and
        // 19. For 2500 (0x09C4) the bytes are C4 09.
        const uint16_t resources[] = {2500, 5000, 7500, 10000};
        for (uint8_t k = 1; k <= 4; ++k) {
            const uint8_t lo = static_cast<uint8_t>(resources[k - 1]);
            const uint8_t hi = static_cast<uint8_t>(resources[k - 1] >> 8);
            add("Greed(" + std::to_string(k) + ").got", "Greed", "Resources",
                {6, 0, k, 0, lo, hi, 0, 0, 3, 1, 1, 2, 2, 0, 0, 1, 0, 1, 0, lo, hi, 0, 0, 0x32});
        }
        for (uint8_t k = 1; k <= 4; ++k) {
            // 15, 30, 45 and 60 all fit one byte, so the high bytes beside them stay 0.
            const uint8_t mm = static_cast<uint8_t>(15 * k);
            add("Slaughter(" + std::to_string(k) + ").got", "Slaughter", "Minutes",
                {7, 0, k, 0, mm, 0, 0, 0, 6, 1, 1, 2, 2, 0, 0, 0, 0, 1, 0, mm, 0, 0, 0, 0x32});
        }
        add("Sudden Death(1).got", "Sudden Death", "",
            {8, 0, 1, 0, 0, 0, 0, 0, 5, 1, 1, 2, 2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0x32});
        struct Teams {
            const char* name;
            uint8_t     kind, game, melee_a, melee_b;
        };
        const Teams teams[] = {{"Team Melee", 0x0b, 1, 1, 1},
                               {"Team Free For All", 0x0c, 1, 1, 0},
                               {"Team Capture The Flag", 0x0d, 4, 0, 0}};
        for (const Teams& team : teams) {
            for (uint8_t k = 1; k <= 3; ++k) {
                // The files numbered 1 to 3 stand for 2 to 4 teams.
                const uint8_t tt = static_cast<uint8_t>(k + 1);
                add(std::string(team.name) + "(" + std::to_string(k) + ").got", team.name, "Number of Teams",
                    {team.kind,    0,  k, 0, tt, 0, 0, 0, team.game, 1, 1, 2, 2, 0, team.melee_a,
                     team.melee_b, tt, 1, 0, 0,  0, 0, 0, 0x32});
            }
        }
        // The list file names every template in quotes, one per CRLF line. It is made from the
        // finished vector and put in front only afterwards, so it does not name itself. A template
        // added above enters it without further work.
        std::string list;
        for (const Template& each : t) {
            list += "\"" + each.file + "\"\r\n";
        }
        t.insert(t.begin(), {"templates.lst", std::vector<uint8_t>(list.begin(), list.end())});
        return t;
    }();
    return all;
}

}  // namespace

// An unknown question gives an empty string, which show_startup_warnings takes to mean that there
// is nothing to ask.
std::string startup_warning_text(int question, const char* parameter) {
    switch (question) {
        case 108:
            return "This computer's processor is older than the game needs. Vantrell may not run.";
        case 109:
            return "This computer has less memory than the game needs. Vantrell may not run well.";
        case 111:
            return "This computer has less virtual memory than the game needs. Vantrell may not run well.";
        case 112: {
            char text[512];
            // The text supplies the final B itself, so a parameter of "200M" reads "200MB free";
            // null or empty shows as "?". snprintf cuts an overlong parameter to fit the buffer.
            std::snprintf(text, sizeof(text), "Drive C: has %sB free. Saved games and replays may not fit.",
                          parameter && *parameter ? parameter : "?");
            return text;
        }
        default:
            return std::string();
    }
}

// Returns 1 to go on and 2 to quit. Without a text, or when the quiet setting is on, it returns 1
// and shows no box.
int show_startup_warnings(int question, const char* parameter) {
    std::string text = startup_warning_text(question, parameter);
    if (text.empty()) {
        return 1;
    }
    if (plat::get_env("VANTRELL_QUIET") || plat::file_exists("vantrell_quiet.flag")) {
        return 1;
    }
    if (text.size() > 511) {
        text.resize(511);
    }
    const int answer = plat::show_message_box(plat::BoxKind::warning, "Vantrell", text,
                                              {{1, "Go on", true, false}, {2, "Quit", false, true}});
    // Only the explicit Quit answer ends the start; any other value from the box counts as going
    // on.
    return answer == 2 ? 2 : 1;
}

// The size is written for an unknown id too, as 0, so the caller may test either the pointer or
// the size.
const uint8_t* builtin_accelerators(int resource_id, uint32_t* out_size) {
    const std::vector<uint8_t>& table = accelerator_table(resource_id);
    if (out_size) {
        *out_size = static_cast<uint32_t>(table.size());
    }
    return table.empty() ? nullptr : table.data();
}

const uint8_t* builtin_error_art(const char* name, uint32_t* out_size) {
    // Cleared first, so that every return of null below leaves a size of 0.
    if (out_size) {
        *out_size = 0;
    }
    if (name == nullptr) {
        return nullptr;
    }
    // Main thread only, as the engine's dialogs are; entries live to the end of the run.
    static std::vector<std::unique_ptr<ArtEntry>> cache;
    // A hit returns the same pointer as the first request did, so repeated requests neither load
    // nor build anything again.
    for (const auto& entry : cache) {
        if (plat::ascii_iequal(entry->name, name)) {
            if (out_size) {
                *out_size = static_cast<uint32_t>(entry->data.size());
            }
            return entry->data.data();
        }
    }
    std::vector<uint8_t> data;
    if (plat::ascii_iequal(name, "GLUEOK_BIN")) {
        data = builtin_dialog_bytes(glue_ok_dialog());
    } else if (plat::ascii_iequal(name, "GLUEOKCANCEL_BIN")) {
        data = builtin_dialog_bytes(glue_ok_cancel_dialog());
    } else if (plat::ascii_iequal(name, "GLUEOK_PCX")) {
        data = storage_picture_or_placeholder("SD\\glue\\error\\glueok.pcx");
    } else if (plat::ascii_iequal(name, "GLUEOKCANCEL_PCX")) {
        data = storage_picture_or_placeholder("SD\\glue\\error\\glueokcancel.pcx");
    } else {
        // Unknown names leave before the cache is touched, so they do not make it grow.
        return nullptr;
    }
    // Whatever was made is kept, a placeholder included: if the storage opens only later, this
    // name still gives the placeholder. Each entry has its own allocation, so growth of the vector
    // does not move it.
    cache.push_back(std::make_unique<ArtEntry>(ArtEntry{name, std::move(data)}));
    if (out_size) {
        *out_size = static_cast<uint32_t>(cache.back()->data.size());
    }
    return cache.back()->data.data();
}

void* builtin_template(const char* name, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    // The prefix test also makes name + 10 below valid: "Templates\" is ten characters long, so
    // the pointer lands on the file name or on the ending zero.
    if (name == nullptr || !plat::ascii_istarts_with(name, "Templates\\")) {
        return nullptr;
    }
    for (const Template& t : templates()) {
        if (plat::ascii_iequal(t.file, name + 10)) {
            // The copy belongs to the caller and must be released with SDL_free. The kept template
            // stays untouched, whatever the caller does with its bytes.
            void* copy = SDL_malloc(t.data.size());
            if (copy == nullptr) {
                return nullptr;
            }
            std::memcpy(copy, t.data.data(), t.data.size());
            if (out_size) {
                *out_size = static_cast<uint32_t>(t.data.size());
            }
            return copy;
        }
    }
    return nullptr;
}

// Builds a whole 8-bit PCX in memory: the 128-byte header, run-length coded rows, then the
// palette. The picture is a plain field of colour 0 inside a two-pixel border of colour 1.
std::vector<uint8_t> make_placeholder_pcx() {
    constexpr int        kWidth = 288, kHeight = 153;
    std::vector<uint8_t> out(128, 0);
    out[0]     = 0x0A;  // the PCX maker byte: without it no reader, ours included, takes the file
    out[1]     = 5;
    out[2]     = 1;
    out[3]     = 8;
    auto put16 = [&](size_t at, uint16_t v) {
        out[at]     = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // The header holds the last column and row, not the size, hence 287 and 152.
    put16(8, kWidth - 1);
    put16(10, kHeight - 1);
    put16(12, 72);
    put16(14, 72);
    out[65] = 1;
    // Bytes per row; it must match what each row's runs add up to, or a reader would lose its
    // place.
    put16(66, kWidth);
    put16(68, 1);
    // The low six bits of the first byte hold the length, so a run ends at 63. A border row of 288
    // pixels becomes four runs of 63 and one of 36, written as FF four times and E4 once, each
    // followed by the colour.
    auto run = [&](int count, uint8_t colour) {
        while (count > 0) {
            const int n = std::min(count, 63);
            out.push_back(static_cast<uint8_t>(0xC0 + n));
            out.push_back(colour);
            count -= n;
        }
    };
    for (int y = 0; y < kHeight; ++y) {
        // Every row is coded by itself, so no run crosses from one row into the next.
        if (y < 2 || y >= kHeight - 2) {
            run(kWidth, 1);
        } else {
            run(2, 1);
            run(kWidth - 4, 0);
            run(2, 1);
        }
    }
    // This marker must stand directly before the 768 palette bytes; readers look for it 769 bytes
    // from the end of the file, so nothing may follow the palette.
    out.push_back(0x0C);
    std::vector<uint8_t> palette(768, 0);
    // Only the two colours the picture uses are set, as red, green and blue; the other 254 stay
    // black.
    palette[0] = 16;
    palette[1] = 16;
    palette[2] = 24;
    palette[3] = 96;
    palette[4] = 104;
    palette[5] = 128;
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

// Works one way: no function here clears the flag again, and calling it twice changes nothing.
void enable_builtin_files() {
    g_enabled.store(true);
}

bool builtin_files_enabled() {
    return g_enabled.load();
}
