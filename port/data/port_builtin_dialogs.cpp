#include "port/data/port_builtin_dialogs.h"

#include <strings.h>

#include <cctype>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "port/data/port_edition_links.h"
#include "port/data/port_stringtable.h"

namespace {

BuiltinControl control(int16_t id, uint16_t type, int16_t left, int16_t top, int16_t right, int16_t bottom,
                       uint16_t width, uint16_t height, uint32_t flags) {
    BuiltinControl c;
    c.id     = id;
    c.type   = type;
    c.left   = left;
    c.top    = top;
    c.right  = right;
    c.bottom = bottom;
    c.width  = width;
    c.height = height;
    c.flags  = flags;
    return c;
}

BuiltinControl with_text(BuiltinControl c, std::string text) {
    c.has_text = true;
    c.text     = std::move(text);
    return c;
}

// A dialog frame: its size is repeated in the further values, where the classic files keep it too.
BuiltinControl frame(int16_t left, int16_t top, uint16_t width, uint16_t height, uint32_t flags) {
    BuiltinControl c = control(0, 0, left, top, static_cast<int16_t>(left + width - 1),
                               static_cast<int16_t>(top + height - 1), width, height, flags);
    c.further[0]     = width;
    c.further[1]     = height;
    return c;
}

// Button texts begin with their hotkey letter; the colour bytes 4 and 1 frame the label's hotkey letter.
const std::string kOkButton = "o\x04O\x01K";
const std::string kCancelButton =
    "c\x04"
    "C\x01"
    "ancel";

// The classic "ok" box keeps an odd frame rectangle (its right and bottom are the size less one, not the
// far corner); the engine centres it by its size alone, and the file is kept as it was.
BuiltinDialog ok_dialog() {
    BuiltinControl f = with_text(control(0, 0, 176, 144, 287, 127, 288, 128, 0x8), "Ok");
    f.further[0]     = 288;
    f.further[1]     = 128;
    return {"rez\\ok.bin",
            {f, with_text(control(-2, 1, 92, 92, 195, 119, 104, 28, 0xA18), kOkButton),
             control(1, 9, 12, 8, 275, 87, 264, 80, 0x808)},
            {}};
}

BuiltinDialog ok_cancel_dialog() {
    BuiltinControl f = with_text(control(0, 0, 176, 144, 287, 127, 288, 128, 0x8), "Ok Cancel");
    f.further[0]     = 288;
    f.further[1]     = 128;
    return {"rez\\okcancel.bin",
            {f, with_text(control(-2, 1, 28, 92, 131, 119, 104, 28, 0xA18), kOkButton),
             with_text(control(-3, 2, 156, 92, 259, 119, 104, 28, 0xA18), kCancelButton),
             control(1, 9, 12, 8, 275, 87, 264, 80, 0x808)},
            {}};
}

// The menus' popups are wider than the game's boxes and sit higher on the screen.
BuiltinDialog glue_popup_ok() {
    return {"rez\\gluPOk.bin",
            {with_text(frame(140, 120, 360, 200, 0x8), "Ok"),
             with_text(control(-2, 1, 101, 159, 258, 187, 158, 29, 0x218), kOkButton),
             control(1, 9, 10, 10, 349, 149, 340, 140, 0x808)},
            {}};
}

BuiltinDialog glue_popup_ok_cancel() {
    return {"rez\\gluPOkCancel.bin",
            {with_text(frame(140, 120, 360, 200, 0x8), "Ok Cancel"),
             with_text(control(-2, 1, 17, 159, 174, 187, 158, 29, 0x218), kOkButton),
             with_text(control(-3, 2, 186, 159, 343, 187, 158, 29, 0x218), kCancelButton),
             control(1, 9, 10, 10, 349, 149, 340, 140, 0x808)},
            {}};
}

// A fatal error: its title, the message and one button to leave.
BuiltinDialog fatal_dialog() {
    return {
        "rez\\dlgFatal.bin",
        {frame(120, 120, 400, 240, 0x8), with_text(control(2, 9, 16, 12, 383, 31, 368, 20, 0x80C), "Error"),
         control(1, 9, 16, 40, 383, 183, 368, 144, 0x808),
         with_text(control(-2, 1, 148, 196, 251, 223, 104, 28, 0xA18), kOkButton)},
        {}};
}

// The box shown while the game waits for something (a file, a player): a frame and its message.
BuiltinDialog wait_dialog() {
    return {
        "rez\\wait.bin", {frame(176, 200, 288, 80, 0x8), control(1, 9, 12, 12, 275, 67, 264, 56, 0x808)}, {}};
}

// The mission objectives: a title, the objectives' text and a button to go back to the game.
BuiltinDialog objectives_dialog() {
    return {"rez\\objctdlg.bin",
            {frame(152, 96, 336, 256, 0x8),
             with_text(control(2, 9, 16, 12, 319, 31, 304, 20, 0x80C), "Objectives"),
             control(1, 9, 16, 40, 319, 199, 304, 160, 0x808),
             with_text(control(-2, 1, 116, 212, 219, 239, 104, 28, 0xA18), kOkButton)},
            {}};
}

// A control placed by its position and size; its right and bottom are its far corner.
BuiltinControl placed(int16_t id, uint16_t type, int16_t x, int16_t y, uint16_t width, uint16_t height,
                      uint32_t flags) {
    return control(id, type, x, y, static_cast<int16_t>(x + width - 1), static_cast<int16_t>(y + height - 1),
                   width, height, flags);
}

// The in-game menus' buttons: one column of equal buttons, each with its hotkey.
constexpr uint32_t kButtonFlags  = 0x218;
constexpr uint32_t kDefaultFlags = 0xA18;
constexpr uint32_t kTitleFlags   = 0x80C;
constexpr uint32_t kLabelFlags   = 0x808;

BuiltinControl button(int16_t id, int16_t x, int16_t y, const std::string& text, bool is_default = false) {
    return with_text(placed(id, is_default ? 1 : 2, x, y, 224, 28, is_default ? kDefaultFlags : kButtonFlags),
                     text);
}

BuiltinControl title(int16_t width, const std::string& text) {
    return with_text(placed(2, 11, 16, 12, static_cast<uint16_t>(width - 32), 20, kTitleFlags), text);
}

BuiltinDialog menu(const char* name, const char* heading, const std::vector<std::string>& buttons) {
    const uint16_t height = static_cast<uint16_t>(52 + 36 * buttons.size() + 8);
    BuiltinDialog  d{
        name,
        {frame(160, static_cast<int16_t>((480 - height) / 2), 256, height, 0x8), title(256, heading)},
        {}};
    for (size_t i = 0; i < buttons.size(); ++i) {
        d.controls.push_back(button(static_cast<int16_t>(3 + i), 16, static_cast<int16_t>(48 + 36 * i),
                                    buttons[i], i + 1 == buttons.size()));
    }
    return d;
}

// A question with its message and its two answers; with a heading, and a divider under it when asked.
BuiltinDialog question(const char* name, const char* heading, const std::string& yes, const std::string& no,
                       bool divider = false) {
    BuiltinDialog d{name, {frame(160, 160, 320, 160, 0x8)}, {}};
    if (heading != nullptr) {
        d.controls.push_back(title(320, heading));
    }
    if (divider) {
        d.controls.push_back(placed(3, 5, 16, 34, 288, 2, 0x8));
    }
    d.controls.push_back(placed(1, 9, 16, 40, 288, 60, kLabelFlags));
    d.controls.push_back(with_text(placed(-2, 1, 16, 116, 136, 28, kDefaultFlags), yes));
    d.controls.push_back(with_text(placed(-3, 2, 168, 116, 136, 28, kButtonFlags), no));
    return d;
}

std::string hotkey(char key, const std::string& text) {
    // "o\x04O\x01K": the hotkey, then its letter framed by the highlight colour bytes.
    std::string out(1, key);
    out += '\x04';
    out += text.substr(0, 1);
    out += '\x01';
    out += text.substr(1);
    return out;
}

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The dialog texts of the game text locale, built once per run under the translation lock: per dialog
// (lower-case name) its (English, translated) pairs in list order, and one map for all dialogs.
struct DialogTexts {
    bool                                                                              built = false;
    std::unordered_map<std::string, std::vector<std::pair<std::string, std::string>>> by_dialog;
    std::map<std::string, std::string>                                                common;
};

DialogTexts& dialog_texts() {
    static DialogTexts texts;
    if (!texts.built) {
        texts.built = true;
        std::unordered_map<std::string, std::string> translated;
        for (LocaleString& s : load_locale_strings(get_game_text_locale(), "rc3", false)) {
            if (!s.value.empty()) {
                translated[s.key] = std::move(s.value);
            }
        }
        for (const LocaleString& e : load_locale_strings("enUS", "rc3", true)) {
            auto t = translated.find(e.key);
            if (t == translated.end() || e.value.empty()) {
                continue;
            }
            const std::string dialog = lower_ascii(e.key.substr(0, e.key.find('-')));
            texts.by_dialog[dialog].emplace_back(e.value, t->second);
            texts.common.emplace(e.value, t->second);
        }
    }
    return texts;
}

}  // namespace

const std::vector<BuiltinDialog>& builtin_dialog_rows() {
    static const std::vector<BuiltinDialog> rows = {
        ok_dialog(),
        ok_cancel_dialog(),
        glue_popup_ok(),
        glue_popup_ok_cancel(),
        fatal_dialog(),
        wait_dialog(),
        objectives_dialog(),
        menu("rez\\quit.bin", "Quit Mission",
             {hotkey('e', "End Mission"), hotkey('r', "Restart Mission"), hotkey('x', "Exit Program"),
              hotkey('p', "Previous")}),
        menu("rez\\quitrepl.bin", "Quit Replay",
             {hotkey('e', "End Replay"), hotkey('r', "Restart Replay"), hotkey('x', "Exit Program"),
              hotkey('p', "Previous")}),
        menu("rez\\helpmenu.bin", "Help",
             {hotkey('k', "Keystroke"), hotkey('t', "Tips"), hotkey('p', "Previous")}),
        menu("rez\\options.bin", "Options",
             {hotkey('s', "Sound"), hotkey('g', "Game Speed"), hotkey('v', "Video"), hotkey('h', "Help"),
              hotkey('p', "Previous")}),
        question("rez\\restart.bin", "Restart Mission", hotkey('r', "Restart Mission"), kCancelButton, true),
        question("rez\\gluDelCh.bin", nullptr, kOkButton, kCancelButton),
        {"rez\\help.bin",
         {frame(120, 80, 400, 320, 0x8), title(400, "Keystroke Help"), placed(1, 12, 16, 40, 368, 228, 0x808),
          with_text(placed(-2, 1, 148, 280, 104, 28, kDefaultFlags), kOkButton)},
         {}},
        {"rez\\loadgame.bin",
         {frame(120, 80, 400, 320, 0x8), title(400, "Load Game"), placed(1, 12, 16, 40, 368, 228, 0x808),
          with_text(placed(-2, 1, 16, 280, 176, 28, kDefaultFlags), hotkey('l', "Load")),
          with_text(placed(-3, 2, 208, 280, 176, 28, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\savegame.bin",
         {frame(120, 64, 400, 352, 0x8), title(400, "Save Game"), placed(1, 12, 16, 40, 368, 228, 0x808),
          placed(4, 8, 16, 276, 368, 24, 0x808),
          with_text(placed(-2, 1, 16, 312, 112, 28, kDefaultFlags), hotkey('s', "Save")),
          with_text(placed(5, 2, 144, 312, 112, 28, kButtonFlags), hotkey('d', "Delete")),
          with_text(placed(-3, 2, 272, 312, 112, 28, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\gluNewCh.bin",
         {frame(160, 160, 320, 160, 0x8), title(320, "New ID"), placed(1, 8, 16, 60, 288, 24, 0x808),
          with_text(placed(-2, 1, 16, 116, 136, 28, kDefaultFlags), kOkButton),
          with_text(placed(-3, 2, 168, 116, 136, 28, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\gluPEdit.bin",
         {frame(140, 120, 360, 200, 0x8), placed(2, 9, 10, 10, 340, 90, kLabelFlags),
          placed(1, 8, 10, 112, 340, 24, 0x808),
          with_text(control(-2, 1, 17, 159, 174, 187, 158, 29, 0x218), kOkButton),
          with_text(control(-3, 2, 186, 159, 343, 187, 158, 29, 0x218), kCancelButton)},
         {}},
        {"rez\\gluPOkSplit.bin",
         {frame(140, 120, 360, 200, 0x8), placed(1, 9, 10, 10, 340, 70, kLabelFlags),
          placed(2, 9, 10, 84, 340, 66, kLabelFlags),
          with_text(control(-2, 1, 101, 159, 258, 187, 158, 29, 0x218), kOkButton)},
         {}},
        {"rez\\stat_f10.bin",
         {frame(0, 0, 640, 480, 0x8),
          with_text(placed(1, 2, 8, 8, 96, 20, kButtonFlags), hotkey('m', "Menu (F10)"))},
         {}},
        {"rez\\minimappreview.bin", {frame(0, 0, 136, 136, 0x8), placed(1, 5, 4, 4, 128, 128, 0x8)}, {}},
        question("rez\\lmission.bin", "Mission Failed", hotkey('r', "Restart Mission"),
                 hotkey('q', "Quit Mission")),
        {"rez\\statfluf.bin", {frame(0, 0, 640, 480, 0x8), placed(1, 5, 0, 0, 640, 480, 0x8)}, {}},
        {"rez\\gluModemStatus.bin",
         {frame(160, 180, 320, 120, 0x8), placed(1, 9, 16, 12, 288, 24, kTitleFlags),
          placed(2, 9, 16, 40, 288, 24, kLabelFlags),
          with_text(placed(-3, 2, 92, 80, 136, 28, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\tips_dlg.bin",
         {frame(120, 100, 400, 280, 0x8), title(400, "Tips"), placed(1, 9, 16, 40, 368, 160, kLabelFlags),
          with_text(placed(4, 4, 16, 208, 368, 20, 0x218), hotkey('s', "Show tips at the start")),
          with_text(placed(5, 2, 16, 240, 112, 28, kButtonFlags), hotkey('p', "Previous")),
          with_text(placed(6, 2, 144, 240, 112, 28, kButtonFlags), hotkey('n', "Next")),
          with_text(placed(-2, 1, 272, 240, 112, 28, kDefaultFlags), kOkButton)},
         {}},
        {"rez\\quit2mnu.bin",
         {frame(160, 150, 320, 196, 0x8), title(320, "Quit to Main Menu"), placed(3, 5, 16, 34, 288, 2, 0x8),
          placed(1, 9, 16, 40, 288, 60, kLabelFlags),
          with_text(placed(-2, 1, 16, 116, 136, 28, kDefaultFlags), hotkey('q', "Quit to Main Menu")),
          with_text(placed(4, 2, 168, 116, 136, 28, kButtonFlags), hotkey('x', "Exit Program")),
          with_text(placed(-3, 2, 92, 152, 136, 28, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\wmission.bin",
         {frame(120, 100, 400, 280, 0x8), title(400, "Victory!"), placed(3, 5, 16, 34, 368, 2, 0x8),
          placed(1, 9, 96, 44, 288, 160, kLabelFlags), placed(5, 5, 16, 44, 64, 64, 0x8),
          with_text(placed(-2, 1, 16, 240, 112, 28, kDefaultFlags), hotkey('c', "Continue")),
          with_text(placed(6, 2, 144, 240, 112, 28, kButtonFlags), hotkey('s', "Save Replay")),
          with_text(placed(7, 2, 272, 240, 112, 28, kButtonFlags), hotkey('r', "Restart Mission"))},
         {}},
        {"rez\\titledlg.bin",
         {frame(0, 0, 640, 480, 0x8), placed(1, 5, 0, 0, 640, 480, 0x8),
          with_text(placed(2, 11, 120, 360, 400, 24, kTitleFlags), "Dunmarrow"),
          placed(3, 11, 120, 392, 400, 16, kLabelFlags), placed(4, 11, 120, 412, 400, 16, kLabelFlags),
          with_text(placed(5, 11, 120, 440, 400, 16, kLabelFlags), "Loading...")},
         {}},
        {"rez\\gluHist.bin",
         {frame(0, 0, 640, 480, 0x8), placed(1, 5, 0, 0, 640, 480, 0x8), title(640, "History"),
          placed(3, 9, 40, 48, 560, 360, kLabelFlags),
          with_text(placed(-2, 1, 456, 424, 158, 29, kDefaultFlags), kOkButton)},
         {}},
        {"rez\\gluGameMode.bin",
         {frame(160, 140, 320, 200, 0x8), title(320, "Select Game"),
          with_text(placed(3, 2, 48, 48, 224, 28, kButtonFlags), hotkey('o', "Original")),
          with_text(placed(4, 2, 48, 88, 224, 28, kButtonFlags), hotkey('a', "Ashen Rim")),
          with_text(placed(-3, 2, 48, 148, 224, 28, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\gluModemList.bin",
         {frame(140, 100, 360, 280, 0x8), title(360, "Phone Book"), placed(1, 12, 16, 40, 328, 176, 0x808),
          with_text(placed(-2, 1, 16, 232, 158, 29, kDefaultFlags), kOkButton),
          with_text(placed(-3, 2, 186, 232, 158, 29, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\gluModemEntry.bin",
         {frame(140, 140, 360, 200, 0x8), title(360, "Phone Book Entry"),
          with_text(placed(3, 9, 16, 44, 328, 16, kLabelFlags), "Name and number:"),
          placed(1, 8, 16, 64, 328, 24, 0x808), placed(2, 8, 16, 96, 328, 24, 0x808),
          with_text(placed(-2, 1, 16, 156, 158, 29, kDefaultFlags), kOkButton),
          with_text(placed(-3, 2, 186, 156, 158, 29, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\statport.bin",
         {frame(415, 406, 60, 56, 0x8), placed(1, 5, 0, 0, 60, 56, 0x8), placed(2, 5, 0, 0, 60, 56, 0x8)},
         {}},
        {"rez\\msgfltr.bin",
         {frame(160, 150, 320, 180, 0x8), title(320, "Send Message"), placed(1, 8, 16, 40, 288, 24, 0x808),
          with_text(placed(3, 3, 16, 76, 288, 16, 0x218), hotkey('a', "To Allies")),
          with_text(placed(4, 3, 16, 96, 288, 16, 0x218), hotkey('e', "To Everyone")),
          with_text(placed(5, 3, 16, 116, 288, 16, 0x218), hotkey('b', "To Observers")),
          with_text(placed(-2, 1, 16, 140, 136, 28, kDefaultFlags), kOkButton),
          with_text(placed(-3, 2, 168, 140, 136, 28, kButtonFlags), kCancelButton)},
         {}},
    };
    return rows;
}

const BuiltinDialog* find_builtin_dialog_row(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const BuiltinDialog& row : builtin_dialog_rows()) {
        if (::strcasecmp(row.name.c_str(), name) == 0) {
            return &row;
        }
    }
    return nullptr;
}

void* find_builtin_dialog(const char* name, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    const BuiltinDialog* row = find_builtin_dialog_row(name);
    return row ? build_builtin_dialog(*row, out_size) : nullptr;
}

void* build_translated_dialog(const char* name, uint32_t* out_size) {
    if (out_size) {
        *out_size = 0;
    }
    const BuiltinDialog* row = find_builtin_dialog_row(name);
    if (row == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> hold(edition_translation_lock());
    const DialogTexts&          texts = dialog_texts();
    std::string                 lookup(name + 4);
    if (lookup.size() >= 5) {
        lookup.resize(lookup.size() - 4);
    }
    lookup          = lower_ascii(lookup);
    const auto* own = [&]() -> const std::vector<std::pair<std::string, std::string>>* {
        auto found = texts.by_dialog.find(lookup);
        return found == texts.by_dialog.end() ? nullptr : &found->second;
    }();
    BuiltinDialog copy = *row;
    for (BuiltinControl& c : copy.controls) {
        if (!c.has_text) {
            continue;
        }
        const std::string* translation = nullptr;
        if (own != nullptr) {
            for (const auto& [english, translated] : *own) {
                if (english == c.text) {
                    translation = &translated;
                    break;
                }
            }
        }
        if (translation == nullptr) {
            auto found = texts.common.find(c.text);
            if (found != texts.common.end()) {
                translation = &found->second;
            }
        }
        if (translation != nullptr) {
            c.text = *translation;
        }
    }
    return build_builtin_dialog(copy, out_size);
}
