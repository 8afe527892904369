#include "port/data/port_builtin_dialogs.h"

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/ascii.h"
#include "port/data/port_edition_links.h"
#include "port/data/port_game_locale.h"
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

// A dialog frame. A root's right and bottom are its size less one, relative to its left and top: opening
// the dialog adds its corner to them (the popups and boxes that centre themselves read the size from them
// before that). Its size is repeated in the further values, where the classic files keep it too.
BuiltinControl frame(int16_t left, int16_t top, uint16_t width, uint16_t height, uint32_t flags) {
    BuiltinControl c = control(0, 0, left, top, static_cast<int16_t>(width - 1),
                               static_cast<int16_t>(height - 1), width, height, flags);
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

// The classic "ok" box, in the middle of the 640 x 480 screen, where the menus also centre it by its size.
BuiltinDialog ok_dialog() {
    const BuiltinControl f = with_text(frame(176, 144, 288, 128, 0x8), "Ok");
    return {"rez\\ok.bin",
            {f, with_text(control(-2, 1, 92, 92, 195, 119, 104, 28, 0xA18), kOkButton),
             control(1, 9, 12, 8, 275, 87, 264, 80, 0x808)},
            {}};
}

BuiltinDialog ok_cancel_dialog() {
    const BuiltinControl f = with_text(frame(176, 144, 288, 128, 0x8), "Ok Cancel");
    return {"rez\\okcancel.bin",
            {f, with_text(control(-2, 1, 28, 92, 131, 119, 104, 28, 0xA18), kOkButton),
             with_text(control(-3, 2, 156, 92, 259, 119, 104, 28, 0xA18), kCancelButton),
             control(1, 9, 12, 8, 275, 87, 264, 80, 0x808)},
            {}};
}

// The menus' popups are wider than the game's boxes and sit higher on the screen.
// The menus' buttons are animated buttons without animations: their text is drawn in their text rectangle,
// the whole button. OK takes Enter and Cancel Escape.
constexpr uint32_t kMenuButtonFlags = 0x218;
constexpr uint32_t kMenuOkFlags     = kMenuButtonFlags | 0x80000;
constexpr uint32_t kMenuCancelFlags = kMenuButtonFlags | 0x40;

BuiltinControl menu_button(int16_t id, int16_t x, int16_t y, uint16_t width, const std::string& text,
                           uint32_t flags = kMenuButtonFlags) {
    BuiltinControl c = with_text(control(id, 14, x, y, static_cast<int16_t>(x + width - 1),
                                         static_cast<int16_t>(y + 28), width, 29, flags),
                                 text);
    c.further[2]     = static_cast<uint16_t>(width - 1);
    c.further[3]     = 28;
    c.more[2]        = static_cast<uint16_t>(width - 1);
    c.more[3]        = 28;
    return c;
}

// The menu popups: 1 OK, 2 the text, 3 Cancel.
BuiltinDialog glue_popup_ok() {
    return {"rez\\gluPOk.bin",
            {with_text(frame(140, 120, 360, 200, 0x8), "Ok"),
             menu_button(1, 101, 159, 158, kOkButton, kMenuOkFlags),
             control(2, 9, 10, 10, 349, 149, 340, 140, 0x808)},
            {}};
}

BuiltinDialog glue_popup_ok_cancel() {
    return {"rez\\gluPOkCancel.bin",
            {with_text(frame(140, 120, 360, 200, 0x8), "Ok Cancel"),
             menu_button(1, 17, 159, 158, kOkButton, kMenuOkFlags),
             menu_button(3, 186, 159, 158, kCancelButton, kMenuCancelFlags),
             control(2, 9, 10, 10, 349, 149, 340, 140, 0x808)},
            {}};
}

// A fatal error: the message (-10), its detail (-20) and one button to leave.
BuiltinDialog fatal_dialog() {
    return {"rez\\dlgFatal.bin",
            {frame(120, 120, 400, 240, 0x8),
             with_text(control(-10, 10, 16, 12, 383, 63, 368, 52, 0x80C), "Error"),
             control(-20, 10, 16, 72, 383, 183, 368, 112, 0x808),
             with_text(control(-2, 1, 148, 196, 251, 223, 104, 28, 0xA18), kOkButton)},
            {}};
}

// The box shown while the game waits for something (a file, a player): a frame and its message.
BuiltinDialog wait_dialog() {
    return {
        "rez\\wait.bin", {frame(176, 200, 288, 80, 0x8), control(1, 9, 12, 12, 275, 67, 264, 56, 0x808)}, {}};
}

// The mission objectives: a title, the objectives' text (2) and the button that goes back (-3).
BuiltinDialog objectives_dialog() {
    return {"rez\\objctdlg.bin",
            {frame(152, 96, 336, 256, 0x8),
             with_text(control(1, 9, 16, 12, 319, 31, 304, 20, 0x80C), "Objectives"),
             control(2, 9, 16, 40, 319, 199, 304, 160, 0x808),
             with_text(control(-3, 2, 116, 212, 219, 239, 104, 28, 0x218), kOkButton)},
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
// A list or a drop-down the player clicks: shown, and taking the mouse (0x10), or a click passes it by.
constexpr uint32_t kClickedListFlags = 0x818;
// A label that is never shown: the handler takes its text for another control.
constexpr uint32_t kHiddenLabel = 0x800;
// A control's own flags: shown, and the font slot its text takes (none: the default slot).
constexpr uint32_t kShownFlag   = 0x8;
constexpr uint32_t kDefaultFont = 0;
constexpr uint32_t kSmallFont   = 0x400;
constexpr uint32_t kLargeFont   = 0x800;
// The control types of a line of text: left-aligned and centred.
constexpr uint16_t kLeftLabel    = 9;
constexpr uint16_t kCentredLabel = 10;

BuiltinControl button(int16_t id, int16_t x, int16_t y, const std::string& text, bool is_default = false) {
    return with_text(placed(id, is_default ? 1 : 2, x, y, 224, 28, is_default ? kDefaultFlags : kButtonFlags),
                     text);
}

BuiltinControl title(int16_t width, const std::string& text) {
    return with_text(placed(2, 11, 16, 12, static_cast<uint16_t>(width - 32), 20, kTitleFlags), text);
}

// A menu: one column of buttons, each with the id its menu's choice routine answers to; the title takes an
// id no button uses. The cancel button (-3) goes back.
struct MenuButton {
    int16_t     id;
    std::string text;
};
BuiltinDialog menu(const char* name, const char* heading, const std::vector<MenuButton>& buttons) {
    const uint16_t height = static_cast<uint16_t>(52 + 36 * buttons.size() + 8);
    BuiltinDialog  d{name,
                    {frame(160, static_cast<int16_t>((480 - height) / 2), 256, height, 0x8),
                      with_text(placed(40, 11, 16, 12, 224, 20, kTitleFlags), heading)},
                    {}};
    for (size_t i = 0; i < buttons.size(); ++i) {
        d.controls.push_back(button(buttons[i].id, 16, static_cast<int16_t>(48 + 36 * i), buttons[i].text,
                                    buttons[i].id == -2));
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

BuiltinControl label(int16_t id, uint16_t type, int16_t x, int16_t y, uint16_t width, uint16_t height,
                     const std::string& text = {}) {
    BuiltinControl c = placed(id, type, x, y, width, height, type == 11 ? kTitleFlags : kLabelFlags);
    return text.empty() ? c : with_text(c, text);
}

BuiltinControl text_button(int16_t id, int16_t x, int16_t y, uint16_t width, const std::string& text,
                           bool is_default = false) {
    return with_text(
        placed(id, is_default ? 1 : 2, x, y, width, 28, is_default ? kDefaultFlags : kButtonFlags), text);
}

BuiltinControl check_box(int16_t id, int16_t x, int16_t y, uint16_t width, const std::string& text = {}) {
    BuiltinControl c = placed(id, 4, x, y, width, 16, 0x218);
    return text.empty() ? c : with_text(c, text);
}

BuiltinControl picture(int16_t id, int16_t x, int16_t y, uint16_t width, uint16_t height) {
    return placed(id, 5, x, y, width, height, 0x8);
}

// The menu screens fill the screen and draw their own background picture behind every control.
BuiltinDialog screen(const char* name, const char* heading) {
    BuiltinDialog d{name, {frame(0, 0, 640, 480, 0x8), picture(1, 0, 0, 640, 480)}, {}};
    if (heading != nullptr) {
        d.controls.push_back(title(640, heading));
    }
    return d;
}

// An animated button: its inner rectangle covers the whole button; the animations play over it, the
// highlighted form while the pointer rests on it.
constexpr uint32_t kAnimationShown       = 0x1;
constexpr uint32_t kAnimationHighlighted = 0x2;

BuiltinControl animated(int16_t id, int16_t x, int16_t y, uint16_t width, uint16_t height,
                        std::vector<BuiltinAnimation> animations, const std::string& text = {}) {
    BuiltinControl c = placed(id, 14, x, y, width, height, kButtonFlags);
    if (!text.empty()) {
        c = with_text(c, text);
    }
    // The button answers the pointer over its whole rectangle (record bytes 54 to 61) and draws its text
    // in it (bytes 70 to 77).
    c.further[2] = static_cast<uint16_t>(width - 1);
    c.further[3] = static_cast<uint16_t>(height - 1);
    c.more[2]    = static_cast<uint16_t>(width - 1);
    c.more[3]    = static_cast<uint16_t>(height - 1);
    c.animations = std::move(animations);
    return c;
}

// The file of an animation is chosen by the game for the race and edition; only the campaigns' disk has a
// fixed name here.
std::vector<BuiltinAnimation> shown_and_highlighted() {
    return {BuiltinAnimation{kAnimationShown, {}, 0, 0}, BuiltinAnimation{kAnimationHighlighted, {}, 0, 0}};
}

// The campaign choice: 1 the heading and 3 a note slide in; 5 load, 9 change the player, 10 a custom game,
// 11 the replays; 6 Aurelic, 7 Velkar and 8 Skor the race buttons; -10 to -12 the hidden hints that tell
// why a campaign is locked.
BuiltinDialog campaign_choice(const char* name, const char* disk) {
    BuiltinDialog d{name, {frame(0, 0, 640, 480, 0x8)}, {}};
    d.controls.push_back(label(1, 11, 16, 12, 608, 24, "Select Campaign"));
    d.controls.push_back(label(3, 9, 456, 48, 168, 20));
    d.controls.push_back(menu_button(5, 40, 424, 130, hotkey('l', "Load Saved")));
    const char* races[] = {"Aurelic", "Velkar", "Skor"};
    for (int i = 0; i < 3; ++i) {
        std::vector<BuiltinAnimation> entries{{kAnimationShown, disk, 0, 0}};
        for (const BuiltinAnimation& a : shown_and_highlighted()) {
            entries.push_back(a);
        }
        d.controls.push_back(animated(static_cast<int16_t>(6 + i), static_cast<int16_t>(40 + 190 * i), 80,
                                      180, 200, entries, races[i]));
    }
    d.controls.push_back(menu_button(9, 180, 424, 130, hotkey('c', "Change ID")));
    d.controls.push_back(menu_button(10, 320, 424, 130, hotkey('g', "Custom Game")));
    d.controls.push_back(menu_button(11, 460, 424, 130, hotkey('r', "Replays")));
    for (int i = 0; i < 3; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(-10 - i), 9, 40, 320, 560, 80, kLabelFlags & ~0x8u));
        d.controls.back().has_text = true;
        d.controls.back().text     = "Finish the campaigns before this one first.";
    }
    return d;
}

// The ready rooms: the briefing, the players' portraits and the room's own animations.
BuiltinDialog ready_room(const char* name, const std::vector<size_t>& animated_counts) {
    // 1 the room's picture (the Skor room's carries an overlay animation), 5 to 12 its sliding pieces, 13
    // Start (animated), 14 Cancel, 15 to 18 the portrait frames, 19 skip the mission, 20 replay the
    // briefing; -10 the briefing text, -11 the objectives, -12 the wait note, -13 the skip note, -14 the
    // note of a map without a briefing.
    BuiltinDialog d{name, {frame(0, 0, 640, 480, 0x8)}, {}};
    auto          entries = [](size_t count) {
        std::vector<BuiltinAnimation> e;
        for (size_t j = 0; j < count; ++j) {
            e.push_back({j == 1 ? kAnimationHighlighted : kAnimationShown, {}, 0, 0});
        }
        return e;
    };
    if (animated_counts.size() > 1) {
        d.controls.push_back(animated(1, 0, 0, 640, 40, entries(animated_counts[1])));
    } else {
        d.controls.push_back(picture(1, 0, 0, 640, 40));
    }
    d.controls.push_back(label(5, 11, 16, 12, 608, 24, "Mission Briefing"));
    d.controls.push_back(placed(6, 5, 16, 48, 176, 300, 0x8));
    d.controls.push_back(placed(7, 5, 200, 48, 424, 280, 0x8));
    if (animated_counts.size() > 1) {
        d.controls.push_back(label(8, 9, 200, 336, 424, 20));
    }
    d.controls.push_back(label(9, 9, 16, 352, 176, 20));
    d.controls.push_back(label(10, 9, 16, 376, 176, 20));
    d.controls.push_back(label(11, 9, 448, 352, 176, 20));
    d.controls.push_back(label(12, 9, 448, 376, 176, 20));
    d.controls.push_back(animated(13, 16, 424, 140, 40,
                                  entries(animated_counts.empty() ? 0 : animated_counts[0]),
                                  hotkey('s', "Start Mission")));
    d.controls.push_back(menu_button(14, 484, 436, 140, kCancelButton));
    for (int i = 0; i < 4; ++i) {
        d.controls.push_back(
            picture(static_cast<int16_t>(15 + i), 24, static_cast<int16_t>(56 + 72 * i), 120, 112));
    }
    d.controls.push_back(menu_button(19, 328, 436, 140, hotkey('k', "Skip Mission")));
    d.controls.push_back(menu_button(20, 172, 436, 140, hotkey('r', "Replay")));
    const char* notes[] = {"", "", "Waiting for the other players", "You may skip this mission",
                           "No briefing"};
    for (int i = 0; i < 5; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(-10 - i), 9, 200, static_cast<int16_t>(56 + 24 * i),
                                    420, i == 0 ? 200 : 20, kLabelFlags & ~0x8u));
        if (notes[i][0] != '\0') {
            d.controls.back().has_text = true;
            d.controls.back().text     = notes[i];
        }
    }
    return d;
}

// The command card of a race: nine buttons, three by three, whose pictures the game sets.
BuiltinDialog command_card(const char* name, const std::vector<std::string>& extra) {
    BuiltinDialog d{name, {frame(505, 340, 135, 140, 0x8)}, {}};
    for (int i = 0; i < 9; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(1 + i), 2, static_cast<int16_t>(2 + 44 * (i % 3)),
                                    static_cast<int16_t>(18 + 40 * (i / 3)), 42, 38, kButtonFlags));
    }
    for (size_t i = 0; i < extra.size(); ++i) {
        d.controls.push_back(with_text(placed(static_cast<int16_t>(10 + i), 2,
                                              static_cast<int16_t>(2 + 33 * i), 2, 32, 14, kButtonFlags),
                                       extra[i]));
    }
    return d;
}

// A message box drawn in a race's border: four corner pictures around the message.
BuiltinDialog race_text_box(const char* name) {
    BuiltinDialog d{name, {frame(140, 140, 360, 200, 0x8), picture(1, 0, 0, 360, 200)}, {}};
    d.controls.push_back(picture(2, 0, 0, 24, 24));
    d.controls.push_back(picture(3, 336, 0, 24, 24));
    d.controls.push_back(picture(4, 0, 176, 24, 24));
    d.controls.push_back(picture(5, 336, 176, 24, 24));
    d.controls.push_back(label(6, 9, 24, 24, 312, 120));
    d.controls.push_back(text_button(-2, 101, 156, 158, kOkButton, true));
    return d;
}

// The end-mission menu: restart (1), leave (2), quit the program (3), back (-3); the hidden labels -10 to
// -13 hold the texts that control 2 takes in a multiplayer game or a replay.
// The end dialogs: the headlines -20 (won or lost), -23 (a draw) and -21 (voted out of the game) start
// hidden and the handler shows one; the hidden labels -22 and -10 hold the default button's texts of a
// multiplayer game; control 1 goes on playing (victory) or is a hidden button (defeat).
BuiltinDialog victory_dialog() {
    return {"rez\\wmission.bin",
            {frame(160, 140, 320, 200, 0x8), with_text(placed(-20, 10, 16, 24, 288, 40, 0x800), "Victory!"),
             with_text(placed(-23, 10, 16, 24, 288, 40, 0x800), "The game is a draw."),
             with_text(placed(-21, 10, 16, 24, 288, 40, 0x800), "You were voted out of the game."),
             with_text(placed(-22, 9, 16, 72, 288, 20, kHiddenLabel), hotkey('l', "Leave Game")),
             with_text(placed(-10, 9, 16, 96, 288, 20, kHiddenLabel), hotkey('e', "End Game")),
             with_text(placed(1, 2, 168, 156, 136, 28, kButtonFlags), hotkey('c', "Continue Playing")),
             with_text(placed(-2, 1, 16, 156, 136, 28, kDefaultFlags), kOkButton)},
            {}};
}

BuiltinDialog defeat_dialog() {
    return {
        "rez\\lmission.bin",
        {frame(160, 140, 320, 200, 0x8), with_text(placed(-20, 10, 16, 24, 288, 40, 0x800), "Mission Failed"),
         with_text(placed(-21, 10, 16, 24, 288, 40, 0x800), "You were voted out of the game."),
         with_text(placed(1, 2, 168, 156, 136, 28, kButtonFlags), hotkey('c', "Continue")),
         with_text(placed(-2, 1, 16, 156, 136, 28, kDefaultFlags), kOkButton)},
        {}};
}

BuiltinDialog abort_menu() {
    BuiltinDialog     d       = menu("rez\\abrtmenu.bin", "End Mission",
                                     {{1, hotkey('r', "Restart Mission")},
                                      {2, hotkey('q', "Quit Mission")},
                                      {3, hotkey('x', "Exit Program")},
                                      {-3, hotkey('p', "Previous")}});
    const std::string leave[] = {hotkey('l', "Leave Game"), hotkey('s', "Surrender Game"),
                                 hotkey('q', "Quit Mission"), hotkey('e', "End Replay")};
    for (int i = 0; i < 4; ++i) {
        d.controls.push_back(
            with_text(placed(static_cast<int16_t>(-10 - i), 9, 16, 12, 224, 20, kHiddenLabel), leave[i]));
    }
    return d;
}

BuiltinDialog game_menu() {
    return menu("rez\\gamemenu.bin", "Game Menu",
                {{1, hotkey('s', "Save Game")},
                 {2, hotkey('l', "Load Game")},
                 {7, hotkey('p', "Pause Game")},
                 {8, hotkey('u', "Resume Game")},
                 {3, hotkey('o', "Options")},
                 {4, hotkey('h', "Help")},
                 {5, hotkey('m', "Mission Objectives")},
                 {6, hotkey('e', "End Mission")},
                 {-3, hotkey('r', "Return to Game")}});
}

// The alliances: up to eight players (all of them in a replay), each row a colour square, the name, the
// allied and the shared-vision boxes (ids 30 + 4 x row on); 25 the allied-victory box, 27 the allied column's
// heading.
BuiltinDialog alliances_dialog() {
    BuiltinDialog d{"rez\\allyfltr.bin", {frame(100, 40, 440, 400, 0x8), title(440, "Alliances")}, {}};
    d.controls.push_back(label(3, 9, 48, 40, 200, 16, "Player"));
    d.controls.push_back(label(27, 11, 256, 40, 64, 16, "Allied"));
    d.controls.push_back(label(5, 11, 328, 40, 96, 16, "Shared Vision"));
    for (int i = 0; i < 8; ++i) {
        const auto y  = static_cast<int16_t>(64 + 30 * i);
        const auto id = static_cast<int16_t>(30 + 4 * i);
        d.controls.push_back(picture(id, 16, y, 24, 24));
        d.controls.push_back(
            label(static_cast<int16_t>(id + 1), 9, 48, static_cast<int16_t>(y + 4), 200, 16));
        d.controls.push_back(check_box(static_cast<int16_t>(id + 2), 280, static_cast<int16_t>(y + 4), 16));
        d.controls.push_back(check_box(static_cast<int16_t>(id + 3), 368, static_cast<int16_t>(y + 4), 16));
    }
    d.controls.push_back(check_box(25, 48, 312, 16));
    d.controls.push_back(label(26, 9, 72, 312, 200, 16, "Allied Victory"));
    d.controls.push_back(text_button(-2, 48, 352, 158, kOkButton, true));
    d.controls.push_back(text_button(-3, 234, 352, 158, kCancelButton));
    return d;
}

// The page viewer's six text places: left, right, top, bottom, centre and lower left.
BuiltinDialog credits_dialog() {
    BuiltinDialog d{"rez\\credits.bin", {frame(0, 0, 640, 480, 0x8)}, {}};
    const int16_t places[6][4] = {{16, 120, 288, 240}, {336, 120, 288, 240}, {40, 16, 560, 96},
                                  {40, 368, 560, 96},  {120, 160, 400, 160}, {16, 400, 288, 64}};
    for (int i = 0; i < 6; ++i) {
        d.controls.push_back(label(static_cast<int16_t>(1 + i), i == 4 ? 10 : 9, places[i][0], places[i][1],
                                   static_cast<uint16_t>(places[i][2]), static_cast<uint16_t>(places[i][3])));
    }
    return d;
}

// The chat room: 1 to 5 the sliding panels (settings, rows, messages, button bar, host panel), 6 the map
// preview's area, 7 Start, 8 Leave, 9 Send, 10 the message to send, 11 the messages; 12 and 16 the
// password's caption and mark, 13 to 15 the settings' captions, 17 to 22 the game's settings, 23 and 24 the
// start countdown, 25 the rows' header, 26 to 29 spare combo boxes; per row r from 30 + 4r its label, slot
// menu, race list and latency mark; 78 to 80 further captions.
BuiltinDialog chat_dialog() {
    BuiltinDialog d{"rez\\gluChat.bin", {frame(0, 0, 640, 480, 0x8)}, {}};
    d.controls.push_back(placed(1, 5, 16, 12, 296, 172, 0x8));
    d.controls.push_back(placed(2, 5, 320, 12, 304, 300, 0x8));
    d.controls.push_back(placed(3, 5, 16, 188, 296, 220, 0x8));
    d.controls.push_back(placed(4, 5, 0, 412, 640, 60, 0x8));
    d.controls.push_back(placed(5, 5, 320, 316, 304, 92, 0x8));
    d.controls.push_back(placed(6, 5, 200, 20, 104, 104, 0x8));
    d.controls.push_back(menu_button(7, 40, 424, 158, hotkey('s', "Start Game")));
    d.controls.push_back(menu_button(8, 442, 424, 158, hotkey('l', "Leave"), kMenuCancelFlags));
    d.controls.push_back(menu_button(9, 240, 380, 64, hotkey('e', "Send"), kMenuOkFlags));
    d.controls.push_back(placed(10, 8, 24, 380, 208, 20, 0x818));
    d.controls.push_back(placed(11, 12, 24, 196, 280, 176, 0x808));
    d.controls.push_back(label(12, 9, 24, 152, 80, 16, "Password"));
    d.controls.push_back(label(13, 9, 24, 20, 80, 16, "Game Name"));
    d.controls.push_back(label(14, 9, 24, 84, 80, 16));
    d.controls.push_back(label(15, 9, 24, 52, 80, 16, "Game Type"));
    d.controls.push_back(label(16, 9, 108, 152, 88, 16, "*"));
    const int16_t ys[] = {20, 52, 84, 36, 68, 116};  // labels 17 to 22
    for (int i = 0; i < 6; ++i) {
        d.controls.push_back(label(static_cast<int16_t>(17 + i), 9, 108, ys[i], 88, 16));
    }
    d.controls.push_back(label(23, 10, 330, 320, 284, 20, "The game starts in"));
    d.controls.push_back(label(24, 11, 330, 344, 284, 24));
    d.controls.push_back(label(25, 9, 328, 16, 288, 16, "Players"));
    for (int i = 0; i < 4; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(26 + i), 13, 328, 300, 160, 16, 0x800));
    }
    for (int r = 0; r < 12; ++r) {
        const auto y  = static_cast<int16_t>(36 + 22 * r);
        const auto id = static_cast<int16_t>(30 + 4 * r);
        d.controls.push_back(label(id, 9, 328, y, 40, 18));
        d.controls.push_back(placed(static_cast<int16_t>(id + 1), 13, 372, y, 164, 18, 0x808));
        d.controls.push_back(placed(static_cast<int16_t>(id + 2), 13, 540, y, 60, 18, 0x808));
        d.controls.push_back(picture(static_cast<int16_t>(id + 3), 604, y, 16, 18));
    }
    d.controls.push_back(label(78, 9, 24, 36, 80, 16, "Map"));
    d.controls.push_back(label(79, 9, 24, 68, 80, 16, "Map Size"));
    d.controls.push_back(label(80, 9, 24, 116, 80, 16, "Speed"));
    return d;
}

// The connection screen: 1 to 4 the sliding panels, 5 the providers, 6 the chosen one's name, 7 its player
// limit, 8 its description, 9 OK, 10 Cancel; 11 the gateway panel with 12 the gateways, 13 their caption
// and 14 its frame; 15 the description's caption.
BuiltinDialog connection_dialog() {
    BuiltinDialog d{"rez\\gluConn.bin", {frame(0, 0, 640, 480, 0x8)}, {}};
    d.controls.push_back(label(1, 11, 16, 12, 608, 24, "Select Connection"));
    d.controls.push_back(placed(2, 5, 16, 44, 288, 300, 0x8));
    d.controls.push_back(placed(3, 5, 0, 412, 640, 60, 0x8));
    d.controls.push_back(placed(4, 5, 320, 44, 304, 300, 0x8));
    d.controls.push_back(placed(5, 12, 24, 52, 272, 284, 0x808));
    d.controls.push_back(label(6, 9, 328, 52, 288, 20));
    d.controls.push_back(label(7, 9, 328, 76, 288, 20));
    d.controls.push_back(label(8, 9, 328, 124, 288, 120));
    d.controls.push_back(menu_button(9, 262, 424, 158, kOkButton, kMenuOkFlags));
    d.controls.push_back(menu_button(10, 442, 424, 158, kCancelButton, kMenuCancelFlags));
    d.controls.push_back(placed(11, 5, 16, 348, 608, 60, 0x0));
    d.controls.push_back(placed(12, 12, 180, 352, 240, 52, 0x800));
    d.controls.push_back(placed(13, 9, 24, 352, 150, 20, 0x800));
    d.controls.push_back(placed(14, 5, 430, 352, 180, 52, 0x0));
    d.controls.push_back(label(15, 9, 328, 100, 288, 20, "Description"));
    return d;
}

// The create game screens: 1 to 4 and 19 the sliding panels (heading, map frame, button bar, settings frame,
// game frame), 5 the maps, 6 the folder, 7 to 11 the map's title, description, players, size and tileset,
// 12 OK, 13 Cancel, 14 the sub-type's caption, 15 the speed, 16 the speed slider, 17 the game types, 18 the
// sub-types; 36 and 37 the computer and human slots, 38 the game types' caption. The custom game adds 20
// the player's own name, 21 to 27 the opponents and 28 to 35 the races (the own race first).
void add_create_game_controls(BuiltinDialog& d, const char* heading, uint16_t list_height) {
    d.controls.push_back(label(1, 11, 16, 12, 608, 24, heading));
    d.controls.push_back(placed(2, 5, 16, 44, 296, 364, 0x8));
    d.controls.push_back(placed(3, 5, 0, 412, 640, 60, 0x8));
    d.controls.push_back(placed(4, 5, 320, 44, 304, 184, 0x8));
    d.controls.push_back(placed(5, 12, 24, 76, 280, list_height, kClickedListFlags));
    d.controls.push_back(label(6, 9, 44, 52, 260, 20));
    d.controls.push_back(label(7, 11, 328, 52, 288, 20));
    d.controls.push_back(label(8, 9, 328, 76, 288, 60));
    d.controls.push_back(label(9, 9, 328, 140, 288, 16));
    d.controls.push_back(label(10, 9, 328, 160, 288, 16));
    d.controls.push_back(label(11, 9, 328, 180, 288, 16));
    d.controls.push_back(menu_button(12, 262, 424, 158, kOkButton, kMenuOkFlags));
    d.controls.push_back(menu_button(13, 442, 424, 158, kCancelButton, kMenuCancelFlags));
    d.controls.push_back(label(14, 9, 328, 264, 120, 20));
    d.controls.push_back(label(15, 9, 328, 316, 288, 20));
    d.controls.push_back(placed(16, 6, 328, 340, 184, 20, 0x218));
    d.controls.push_back(placed(17, 13, 452, 240, 160, 20, kClickedListFlags));
    d.controls.push_back(placed(18, 13, 452, 264, 160, 20, kClickedListFlags));
    d.controls.push_back(placed(19, 5, 320, 232, 304, 176, 0x8));
}

void add_create_game_captions(BuiltinDialog& d) {
    d.controls.push_back(label(36, 9, 328, 200, 140, 16));
    d.controls.push_back(label(37, 9, 472, 200, 140, 16));
    d.controls.push_back(label(38, 9, 328, 240, 120, 20, "Game Type"));
}

BuiltinDialog create_game_dialog() {
    BuiltinDialog d{"rez\\gluCreat.bin", {frame(0, 0, 640, 480, 0x8)}, {}};
    add_create_game_controls(d, "Create Game", 324);
    add_create_game_captions(d);
    d.controls.push_back(label(-1, 9, 328, 292, 120, 20, "Game Speed"));
    d.controls.push_back(label(-1, 9, 24, 404, 280, 8));
    d.controls.push_back(label(-1, 9, 328, 212, 288, 16));
    return d;
}

// A game against the computer: the map, the game's settings, the own name and race and the seven places of
// opponents with their races.
BuiltinDialog custom_game_dialog() {
    BuiltinDialog d{"rez\\gluCustm.bin", {frame(0, 0, 640, 480, 0x8)}, {}};
    add_create_game_controls(d, "Custom Game", 132);
    d.controls.push_back(label(20, 9, 24, 380, 140, 16));
    for (int i = 0; i < 7; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(21 + i), 13, 24, static_cast<int16_t>(216 + 22 * i),
                                    150, 20, kClickedListFlags));
    }
    d.controls.push_back(placed(28, 13, 180, 380, 120, 20, kClickedListFlags));
    for (int i = 0; i < 7; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(29 + i), 13, 180, static_cast<int16_t>(216 + 22 * i),
                                    120, 20, kClickedListFlags));
    }
    add_create_game_captions(d);
    return d;
}

// The join game screen: 1 to 4 the sliding panels (heading, games frame, button bar, settings frame), 5 the
// advertised games, 6 to 12 the selected game's settings, 13 Join, 14 Back, 15 Create Game; 16 to 21 the
// settings' captions.
BuiltinDialog join_game_dialog() {
    BuiltinDialog d{"rez\\gluJoin.bin", {frame(0, 0, 640, 480, 0x8)}, {}};
    d.controls.push_back(label(1, 11, 16, 12, 608, 24, "Join Game"));
    d.controls.push_back(placed(2, 5, 16, 44, 296, 364, 0x8));
    d.controls.push_back(placed(3, 5, 0, 412, 640, 60, 0x8));
    d.controls.push_back(placed(4, 5, 320, 44, 304, 364, 0x8));
    d.controls.push_back(placed(5, 12, 24, 52, 280, 348, 0x808));
    const int16_t ys[] = {160, 56, 80, 160, 104, 128, 184};  // labels 6 to 12
    for (int i = 0; i < 7; ++i) {
        const int16_t x = i == 0 ? 328 : 432;
        d.controls.push_back(label(static_cast<int16_t>(6 + i), 9, x, ys[i], i == 0 ? 100 : 184, 20));
    }
    d.controls.push_back(menu_button(13, 262, 424, 158, hotkey('j', "Join"), kMenuOkFlags));
    d.controls.push_back(menu_button(14, 442, 424, 158, hotkey('b', "Back"), kMenuCancelFlags));
    d.controls.push_back(menu_button(15, 40, 424, 158, hotkey('c', "Create Game")));
    const char*   captions[] = {"Game Name", "Game Type", "Map", "Map Size", "Speed", "Settings"};
    const int16_t cy[]       = {56, 80, 104, 128, 184, 208};
    for (int i = 0; i < 6; ++i) {
        d.controls.push_back(label(static_cast<int16_t>(16 + i), 9, 328, cy[i], 100, 20, captions[i]));
    }
    return d;
}

// The menu screens' three sliding pieces: a heading from the left, a frame from the bottom, a note from
// the right.
void add_sliding_pieces(BuiltinDialog& d, const char* heading, int16_t frame_top, uint16_t frame_height) {
    d.controls.push_back(label(1, 11, 16, 12, 608, 24, heading));
    d.controls.push_back(placed(2, 5, 36, frame_top, 568, frame_height, 0x8));
    d.controls.push_back(label(3, 9, 456, 48, 168, 20));
}

// The load game screen: 4 Load, 5 Cancel, 6 the saves, 7 Delete, 8 the chosen save's description.
BuiltinDialog load_game_screen() {
    BuiltinDialog d{"rez\\gluLoad.bin", {frame(0, 0, 640, 480, 0x8)}, {}};
    add_sliding_pieces(d, "Load Saved Game", 44, 348);
    d.controls.push_back(menu_button(4, 262, 424, 158, hotkey('l', "Load"), kMenuOkFlags));
    d.controls.push_back(menu_button(5, 442, 424, 158, kCancelButton, kMenuCancelFlags));
    d.controls.push_back(placed(6, 12, 40, 48, 384, 340, 0x808));
    d.controls.push_back(menu_button(7, 40, 424, 158, hotkey('d', "Delete")));
    d.controls.push_back(label(8, 9, 456, 72, 152, 120));
    return d;
}

// The login screen: 4 OK, 5 Cancel, 6 New, 7 Delete, 8 the profiles, 9 a note.
BuiltinDialog login_dialog() {
    BuiltinDialog d{"rez\\gluLogin.bin", {frame(0, 0, 640, 480, 0x8)}, {}};
    add_sliding_pieces(d, "Select ID", 108, 232);
    d.controls.push_back(menu_button(4, 262, 424, 158, kOkButton, kMenuOkFlags));
    d.controls.push_back(menu_button(5, 442, 424, 158, kCancelButton, kMenuCancelFlags));
    d.controls.push_back(menu_button(6, 160, 344, 158, hotkey('n', "New ID")));
    d.controls.push_back(menu_button(7, 322, 344, 158, hotkey('d', "Delete ID")));
    d.controls.push_back(placed(8, 12, 160, 112, 320, 220, 0x808));
    d.controls.push_back(label(9, 9, 160, 88, 320, 20, "Name"));
    return d;
}

// The main menu: four animated buttons, an animation and its highlighted form each.
BuiltinDialog main_menu() {
    // 2 exit, 3 single player, 4 multiplayer, 5 the editor, 8 intro, 9 credits, 10 the version label; 11
    // an animated button without animations of its own.
    BuiltinDialog     d       = screen("rez\\gluMain.bin", nullptr);
    const std::string texts[] = {hotkey('x', "Exit Program"), hotkey('s', "Single Player"),
                                 hotkey('m', "Multiplayer"), hotkey('e', "Editor")};
    const int16_t     ids[]   = {2, 3, 4, 5};
    const int16_t     xs[]    = {400, 40, 400, 40};
    const int16_t     ys[]    = {240, 60, 60, 240};
    for (int i = 0; i < 4; ++i) {
        d.controls.push_back(animated(ids[i], xs[i], ys[i], 200, 160, shown_and_highlighted(), texts[i]));
    }
    d.controls.push_back(label(6, 11, 160, 16, 320, 24, "Dunmarrow"));
    d.controls.push_back(menu_button(8, 40, 424, 158, hotkey('i', "Intro")));
    d.controls.push_back(menu_button(9, 442, 424, 158, hotkey('c', "Credits")));
    d.controls.push_back(label(10, 10, 424, 460, 200, 16));
    d.controls.push_back(animated(11, 240, 424, 158, 29, {}));
    return d;
}

// The modem screen: 1 to 4 the sliding panels, 5 Connect, 6 Cancel, 7 New entry, 8 Delete entry, 9 Create
// Game, 10 and 12 captions, 11 the phone book (or the waiting game), 13 its caption, 14 a divider.
BuiltinDialog modem_dialog() {
    BuiltinDialog d{"rez\\gluModem.bin", {frame(0, 0, 640, 480, 0x8)}, {}};
    d.controls.push_back(label(1, 11, 16, 12, 608, 24, "Modem"));
    d.controls.push_back(placed(2, 5, 16, 44, 400, 364, 0x8));
    d.controls.push_back(placed(3, 5, 0, 412, 640, 60, 0x8));
    d.controls.push_back(placed(4, 5, 424, 44, 200, 364, 0x8));
    d.controls.push_back(menu_button(5, 262, 424, 158, hotkey('c', "Connect"), kMenuOkFlags));
    d.controls.push_back(menu_button(6, 442, 424, 158, kCancelButton, kMenuCancelFlags));
    d.controls.push_back(menu_button(7, 440, 60, 168, hotkey('n', "New Entry")));
    d.controls.push_back(menu_button(8, 440, 100, 168, hotkey('d', "Delete Entry")));
    d.controls.push_back(menu_button(9, 40, 424, 158, hotkey('g', "Create Game")));
    d.controls.push_back(label(10, 9, 24, 52, 180, 16, "Name"));
    d.controls.push_back(placed(11, 12, 24, 92, 384, 308, 0x808));
    d.controls.push_back(label(12, 11, 228, 52, 180, 16, "Number"));
    d.controls.push_back(label(13, 9, 24, 72, 384, 16));
    d.controls.push_back(picture(14, 24, 88, 384, 2));
    return d;
}

// The results: 1 the picture, 2 the result, 3 to 6 the tabs (tall enough for the picture the tabs not
// chosen show 28 pixels below their top), 7 Continue, 8 and 9 (the duration) notes, 10 to 12 the column
// titles; per row r 13 + 6r its background, 14 + 6r the player, three figures and the total; 61 Save
// Replay.
BuiltinDialog score_dialog() {
    BuiltinDialog d{"rez\\gluScore.bin", {frame(0, 0, 640, 480, 0x8)}, {}};
    d.controls.push_back(picture(1, 0, 0, 640, 40));
    d.controls.push_back(label(2, 11, 16, 12, 608, 24));
    // A tab's flags give it a letter hotkey, so its text starts with the letter, as a button's does.
    const std::string tabs[] = {hotkey('o', "Overview"), hotkey('u', "Units"), hotkey('t', "Structures"),
                                hotkey('r', "Resources")};
    for (int i = 0; i < 4; ++i) {
        d.controls.push_back(with_text(placed(static_cast<int16_t>(3 + i), 3,
                                              static_cast<int16_t>(16 + 152 * i), 40, 148, 36, kButtonFlags),
                                       tabs[i]));
    }
    d.controls.push_back(menu_button(7, 442, 436, 158, hotkey('c', "Continue"), kMenuOkFlags));
    d.controls.push_back(label(8, 9, 16, 400, 300, 16));
    d.controls.push_back(label(9, 9, 16, 420, 300, 16));
    for (int i = 0; i < 3; ++i) {
        d.controls.push_back(
            label(static_cast<int16_t>(10 + i), 10, static_cast<int16_t>(260 + 96 * i), 78, 92, 16));
    }
    for (int r = 0; r < 8; ++r) {
        const auto y  = static_cast<int16_t>(96 + 38 * r);
        const auto id = static_cast<int16_t>(13 + 6 * r);
        d.controls.push_back(picture(id, 16, y, 608, 34));
        d.controls.push_back(
            label(static_cast<int16_t>(id + 1), 9, 24, static_cast<int16_t>(y + 8), 228, 16));
        for (int j = 0; j < 3; ++j) {
            d.controls.push_back(label(static_cast<int16_t>(id + 2 + j), 11,
                                       static_cast<int16_t>(260 + 96 * j), static_cast<int16_t>(y + 8), 92,
                                       16));
        }
        d.controls.push_back(
            label(static_cast<int16_t>(id + 5), 11, 548, static_cast<int16_t>(y + 8), 72, 16));
    }
    d.controls.push_back(menu_button(61, 262, 436, 158, hotkey('s', "Save Replay")));
    return d;
}

BuiltinDialog minimap_dialog() {
    BuiltinDialog d{"rez\\minimap.bin", {frame(0, 336, 160, 144, 0x8), picture(1, 6, 6, 128, 128)}, {}};
    d.controls.push_back(with_text(placed(2, 2, 138, 6, 18, 18, kButtonFlags), hotkey('t', "Terrain")));
    d.controls.push_back(with_text(placed(3, 2, 138, 28, 18, 18, kButtonFlags), hotkey('c', "Colours")));
    d.controls.push_back(with_text(placed(4, 2, 138, 50, 18, 18, kButtonFlags), hotkey('m', "Message")));
    return d;
}

// The network options: how many turns a command waits, as three option buttons for latency 0, 1 and 2.
BuiltinDialog network_dialog() {
    return {
        "rez\\netdlg.bin",
        {frame(160, 130, 320, 200, 0x8), with_text(placed(9, 11, 16, 12, 288, 20, kTitleFlags), "Network"),
         with_text(placed(1, 3, 16, 44, 288, 16, 0x218), hotkey('l', "Low Latency")),
         with_text(placed(2, 3, 16, 68, 288, 16, 0x218), hotkey('h', "High Latency")),
         with_text(placed(3, 3, 16, 92, 288, 16, 0x218), hotkey('e', "Extra High Latency")),
         with_text(placed(-2, 1, 16, 160, 136, 28, kDefaultFlags), kOkButton),
         with_text(placed(-3, 2, 168, 160, 136, 28, kButtonFlags), kCancelButton)},
        {}};
}

// The players the game waits for: their names (lines -10 to -4, one for each other player), the time left
// (-30) until the players may be dropped (2), and the way out of the mission (-3).
BuiltinDialog timeout_dialog() {
    BuiltinDialog d{
        "rez\\timeout.bin", {frame(140, 60, 360, 360, 0x8), title(360, "Waiting for Players")}, {}};
    d.controls.push_back(label(3, 9, 16, 40, 328, 32, "The game waits for:"));
    for (int i = 0; i < 7; ++i) {
        d.controls.push_back(
            label(static_cast<int16_t>(-10 + i), 9, 16, static_cast<int16_t>(80 + 24 * i), 328, 20));
    }
    d.controls.push_back(label(12, 9, 16, 252, 200, 20, "Time until they may be dropped:"));
    d.controls.push_back(label(-30, 9, 224, 252, 120, 20));
    d.controls.push_back(picture(13, 16, 300, 328, 2));
    d.controls.push_back(picture(14, 16, 304, 328, 2));
    d.controls.push_back(text_button(2, 16, 316, 156, hotkey('d', "Drop Players")));
    d.controls.push_back(text_button(-3, 188, 316, 156, hotkey('q', "Quit Mission")));
    return d;
}

// A volume: its name (label_id), the slider (id) and its two ends.
void add_slider(BuiltinDialog& d, int16_t id, int16_t label_id, int16_t y, const std::string& text) {
    d.controls.push_back(label(label_id, 9, 16, y, 100, 20, text));
    d.controls.push_back(placed(id, 6, 120, y, 184, 20, 0x218));
    d.controls.push_back(
        label(static_cast<int16_t>(label_id + 1), 9, 120, static_cast<int16_t>(y + 22), 60, 16, "Low"));
    d.controls.push_back(
        label(static_cast<int16_t>(label_id + 2), 10, 244, static_cast<int16_t>(y + 22), 60, 16, "High"));
}

// The sound options: the music (1) and sound (2) sliders and the four sound check boxes 3 to 6.
BuiltinDialog sound_dialog() {
    BuiltinDialog d{
        "rez\\snd_dlg.bin",
        {frame(160, 80, 320, 320, 0x8), with_text(placed(20, 11, 16, 12, 288, 20, kTitleFlags), "Sound")},
        {}};
    add_slider(d, 1, 21, 44, "Music");
    add_slider(d, 2, 24, 88, "Sounds");
    d.controls.push_back(check_box(3, 16, 152, 288, hotkey('u', "Unit Speech")));
    d.controls.push_back(check_box(4, 16, 176, 288, hotkey('a', "Unit Acknowledgements")));
    d.controls.push_back(check_box(5, 16, 200, 288, hotkey('b', "Building Sounds")));
    d.controls.push_back(check_box(6, 16, 224, 288, hotkey('t', "Transmission Texts")));
    d.controls.push_back(text_button(-2, 16, 276, 136, kOkButton, true));
    d.controls.push_back(text_button(-3, 168, 276, 136, kCancelButton));
    // The classic file ends with these three bytes after its texts; they are kept as they stand.
    d.trailing = {0x6E, 0x73, 0x00};
    return d;
}

// The speed options: the game speed (1), mouse scroll (2) and key scroll (3) sliders and the CPU throttle
// check box (4).
BuiltinDialog speed_dialog() {
    BuiltinDialog d{"rez\\spd_dlg.bin",
                    {frame(120, 80, 400, 320, 0x8),
                     with_text(placed(20, 11, 16, 12, 368, 20, kTitleFlags), "Game Speed")},
                    {}};
    d.controls.push_back(placed(1, 6, 16, 44, 368, 20, 0x218));
    const char* speeds[] = {"Slowest", "Slower", "Slow", "Normal", "Fast", "Faster", "Fastest"};
    for (int i = 0; i < 7; ++i) {
        d.controls.push_back(label(static_cast<int16_t>(21 + i), 11, static_cast<int16_t>(16 + 52 * i), 68,
                                   52, 16, speeds[i]));
    }
    d.controls.push_back(label(28, 9, 16, 100, 368, 20, "Mouse Scroll Speed"));
    d.controls.push_back(placed(2, 6, 16, 124, 368, 20, 0x218));
    d.controls.push_back(label(29, 9, 16, 156, 368, 20, "Key Scroll Speed"));
    d.controls.push_back(placed(3, 6, 16, 180, 368, 20, 0x218));
    d.controls.push_back(check_box(4, 16, 220, 368, hotkey('c', "CPU Throttle")));
    d.controls.push_back(text_button(-2, 16, 276, 176, kOkButton, true));
    d.controls.push_back(text_button(-3, 208, 276, 176, kCancelButton));
    return d;
}

// The panel of the selected units, its controls in the order its layouts show them as runs: the
// wireframe, the name, hit-point and energy lines, status and kills, the icon row; the queue with its bar
// and decoration; construction, research and a made unit with their captions and bars; the supply lines;
// the fifteen cargo cells of three sizes and the twelve unit boxes.
BuiltinDialog unit_data_panel() {
    BuiltinDialog d{"rez\\statdata.bin", {frame(154, 390, 286, 90, 0x8)}, {}};
    // The panel's lines draw in the font their flags pick, and a text draws only where its box has room for
    // a whole line of it, whichever font set is loaded (the menus' or the game's): the name in the large
    // font (16 rows) over a box as tall, status, kills and the captions in the default one (at most 14
    // rows), the hit points, energy and the supply's four lines in the small one (at most 10). The supply's
    // lines stand between the name and the icon row, which a supplier shows too.
    const auto line = [](int16_t id, int16_t x, int16_t y, uint16_t width, uint16_t height, uint32_t font,
                         uint16_t type = kLeftLabel) {
        return placed(id, type, x, y, width, height, kShownFlag | font);
    };
    d.controls.push_back(picture(1, 4, 4, 64, 64));
    d.controls.push_back(line(-5, 80, 0, 200, 16, kLargeFont));
    d.controls.push_back(line(-7, 4, 70, 72, 10, kSmallFont));
    d.controls.push_back(line(-8, 4, 80, 72, 10, kSmallFont));
    // The status line is centred: the readout's rank pips stand left of its middle by half its width.
    d.controls.push_back(line(-20, 80, 17, 200, 14, kDefaultFont, kCentredLabel));
    d.controls.push_back(line(-21, 80, 31, 200, 14, kDefaultFont));
    for (int i = 0; i < 4; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(9 + i), 2, static_cast<int16_t>(80 + 36 * i), 56, 34,
                                    32, kButtonFlags));
    }
    // The queue's caption below its decoration, clear of the name above the slots.
    d.controls.push_back(line(-15, 80, 76, 200, 14, kDefaultFont));
    for (int i = 0; i < 5; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(2 + i), 2, static_cast<int16_t>(80 + 36 * i), 18, 34,
                                    32, kButtonFlags));
    }
    d.controls.push_back(picture(7, 80, 54, 120, 10));
    d.controls.push_back(picture(8, 80, 66, 120, 8));
    d.controls.push_back(line(-30, 80, 17, 200, 14, kDefaultFont));
    d.controls.push_back(picture(13, 80, 34, 120, 10));
    d.controls.push_back(line(-35, 80, 17, 200, 14, kDefaultFont));
    d.controls.push_back(picture(14, 120, 40, 120, 10));
    d.controls.push_back(placed(15, 2, 80, 34, 34, 32, kButtonFlags));
    d.controls.push_back(line(-40, 80, 17, 200, 14, kDefaultFont));
    d.controls.push_back(picture(16, 120, 40, 120, 10));
    d.controls.push_back(placed(17, 2, 80, 34, 34, 32, kButtonFlags));
    for (int i = 0; i < 4; ++i) {
        d.controls.push_back(
            line(static_cast<int16_t>(-10 - i), 80, static_cast<int16_t>(16 + 10 * i), 200, 10, kSmallFont));
    }
    // The cargo cells in one row of eight small places: the large cells 18 and 19 over four small ones each
    // and 20 over the middle four, the medium cells 21 to 24 over two each, the small cells 25 to 32.
    auto cargo = [&d](int id, int first_small, int smalls) {
        d.controls.push_back(placed(static_cast<int16_t>(id), 2, static_cast<int16_t>(80 + 22 * first_small),
                                    34, static_cast<uint16_t>(22 * smalls), 36, kButtonFlags));
    };
    cargo(18, 0, 4);
    cargo(19, 4, 4);
    cargo(20, 2, 4);
    for (int i = 0; i < 4; ++i) {
        cargo(21 + i, 2 * i, 2);
    }
    for (int i = 0; i < 8; ++i) {
        cargo(25 + i, i, 1);
    }
    for (int i = 0; i < 12; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(33 + i), 2, static_cast<int16_t>(4 + 36 * (i % 6)),
                                    static_cast<int16_t>(4 + 42 * (i / 6)), 34, 34, kButtonFlags));
    }
    return d;
}

// The status list box at the top left: a row's colour box (-10..-17) beside its score (-20..-27) under the
// title -28, or beside its minerals (-30..-37) and gas (-40..-47) under their icons -48 and -49. All start
// hidden; the list shows what the map's leaderboard asks for.
BuiltinDialog status_list() {
    BuiltinDialog d{"rez\\statlb.bin", {frame(4, 4, 160, 100, 0x8)}, {}};
    auto          row = [](int i) { return static_cast<int16_t>(14 + 10 * i); };
    for (int i = 0; i < 8; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(-10 - i), 5, 2, row(i), 8, 8, 0));
    }
    for (int i = 0; i < 8; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(-20 - i), 9, 14, row(i), 40, 10, 0x800));
    }
    d.controls.push_back(placed(-28, 9, 60, 2, 100, 10, 0x800));
    for (int i = 0; i < 8; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(-30 - i), 9, 14, row(i), 40, 10, 0x800));
    }
    for (int i = 0; i < 8; ++i) {
        d.controls.push_back(placed(static_cast<int16_t>(-40 - i), 9, 70, row(i), 40, 10, 0x800));
    }
    d.controls.push_back(placed(-48, 5, 14, 2, 40, 10, 0));
    d.controls.push_back(placed(-49, 5, 70, 2, 40, 10, 0));
    return d;
}

// The resource line at the top right: five labels with an icon (the supply of up to three races, gas,
// minerals), the bar 6 and the map timer's countdown -10, hidden until a timer runs.
BuiltinDialog resources_panel() {
    BuiltinDialog d{"rez\\statres.bin", {frame(400, 0, 240, 32, 0x8)}, {}};
    for (int i = 0; i < 5; ++i) {
        d.controls.push_back(label(static_cast<int16_t>(1 + i), 9, static_cast<int16_t>(48 * i), 2, 46, 14));
    }
    d.controls.push_back(label(6, 9, 0, 18, 60, 12));
    d.controls.push_back(placed(-10, 9, 130, 18, 100, 12, 0x800));
    return d;
}

// The teams: a row per team (ids 30 + 6 x row on: a colour square, the team's name, its members, the allied
// and the shared-vision boxes, one spare), 25 the allied-victory box, 27 the allied column's heading.
BuiltinDialog teams_dialog() {
    BuiltinDialog d{"rez\\teamfltr.bin", {frame(80, 20, 480, 440, 0x8), title(480, "Teams")}, {}};
    d.controls.push_back(label(3, 9, 48, 40, 160, 16, "Team"));
    d.controls.push_back(label(4, 11, 216, 40, 112, 16, "Players"));
    d.controls.push_back(label(27, 11, 336, 40, 56, 16, "Allied"));
    d.controls.push_back(label(6, 11, 400, 40, 64, 16, "Vision"));
    for (int i = 0; i < 8; ++i) {
        const auto y  = static_cast<int16_t>(64 + 36 * i);
        const auto id = static_cast<int16_t>(30 + 6 * i);
        d.controls.push_back(picture(id, 16, y, 24, 24));
        d.controls.push_back(
            label(static_cast<int16_t>(id + 1), 9, 48, static_cast<int16_t>(y + 4), 160, 16));
        d.controls.push_back(
            label(static_cast<int16_t>(id + 2), 9, 216, static_cast<int16_t>(y + 4), 112, 16));
        d.controls.push_back(check_box(static_cast<int16_t>(id + 3), 356, static_cast<int16_t>(y + 4), 16));
        d.controls.push_back(check_box(static_cast<int16_t>(id + 4), 424, static_cast<int16_t>(y + 4), 16));
        d.controls.push_back(check_box(static_cast<int16_t>(id + 5), 448, static_cast<int16_t>(y + 4), 16));
    }
    d.controls.push_back(check_box(25, 48, 356, 16));
    d.controls.push_back(label(26, 9, 72, 356, 200, 16, "Allied Victory"));
    d.controls.push_back(text_button(-2, 64, 396, 168, kOkButton, true));
    d.controls.push_back(text_button(-3, 248, 396, 168, kCancelButton));
    return d;
}

// The video options, in the classic file's 12 controls: the gamma slider (1) with its labels, the colour
// cycling check box (2) and the option buttons of the unit portraits modes 0 to 2 (3 to 5).
BuiltinDialog video_dialog() {
    BuiltinDialog d{"rez\\video.bin", {frame(160, 100, 320, 280, 0x8), title(320, "Video")}, {}};
    add_slider(d, 1, 20, 44, "Gamma");
    d.controls.push_back(check_box(2, 16, 100, 288, hotkey('c', "Color Cycling")));
    d.controls.push_back(with_text(placed(3, 3, 32, 144, 272, 16, 0x218), hotkey('n', "None")));
    d.controls.push_back(with_text(placed(4, 3, 32, 164, 272, 16, 0x218), hotkey('s', "Still")));
    d.controls.push_back(with_text(placed(5, 3, 32, 184, 272, 16, 0x218), hotkey('a', "Animated")));
    d.controls.push_back(text_button(-2, 16, 236, 136, kOkButton, true));
    d.controls.push_back(text_button(-3, 168, 236, 136, kCancelButton));
    return d;
}

std::string lower_ascii(std::string text) {
    for (char& c : text) {
        c = plat::ascii_lower(c);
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
        abort_menu(),
        alliances_dialog(),
        credits_dialog(),
        fatal_dialog(),
        game_menu(),
        chat_dialog(),
        campaign_choice("rez\\gluCmpgn.bin", "glue\\campaign\\disk.smk"),
        connection_dialog(),
        create_game_dialog(),
        custom_game_dialog(),
        question("rez\\gluDelCh.bin", nullptr, kOkButton, kCancelButton),
        campaign_choice("rez\\gluExpCmpgn.bin", ""),
        // The game-mode popup: 2 its text, 3 Cancel, 6 the classic game, 7 the expansion.
        {"rez\\gluGameMode.bin",
         {frame(160, 140, 320, 200, 0x8), placed(2, 9, 16, 12, 288, 28, kLabelFlags),
          menu_button(6, 48, 48, 224, hotkey('o', "Original")),
          menu_button(7, 48, 88, 224, hotkey('a', "Ashen Rim")),
          menu_button(3, 48, 148, 224, kCancelButton, kMenuCancelFlags)},
         {}},
        // The campaign history: 1 OK, 3 Cancel, 6 the missions.
        {"rez\\gluHist.bin",
         {frame(0, 0, 640, 480, 0x8), title(640, "History"), placed(6, 12, 40, 48, 560, 360, 0x808),
          menu_button(1, 262, 424, 158, kOkButton, kMenuOkFlags),
          menu_button(3, 442, 424, 158, kCancelButton, kMenuCancelFlags)},
         {}},
        join_game_dialog(),
        load_game_screen(),
        login_dialog(),
        main_menu(),
        modem_dialog(),
        // The phone book entry: 1 the name, 2 the number, 3 OK.
        {"rez\\gluModemEntry.bin",
         {frame(140, 140, 360, 200, 0x8),
          with_text(placed(4, 11, 16, 12, 328, 20, kTitleFlags), "Phone Book Entry"),
          with_text(placed(5, 9, 16, 44, 328, 16, kLabelFlags), "Name and number:"),
          placed(1, 8, 16, 64, 328, 24, 0x818), placed(2, 8, 16, 96, 328, 24, 0x818),
          menu_button(3, 16, 156, 158, kOkButton, kMenuOkFlags),
          with_text(placed(-3, 2, 186, 156, 158, 29, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\gluModemList.bin",
         {frame(140, 100, 360, 280, 0x8), title(360, "Phone Book"), placed(1, 12, 16, 40, 328, 176, 0x808),
          with_text(placed(-2, 1, 16, 232, 158, 29, kDefaultFlags), kOkButton),
          with_text(placed(-3, 2, 186, 232, 158, 29, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\gluATZoneList.bin",
         {frame(140, 100, 360, 280, 0x8), title(360, "Zones"), placed(1, 12, 16, 40, 328, 176, 0x808),
          with_text(placed(-2, 1, 16, 232, 158, 29, kDefaultFlags), kOkButton),
          with_text(placed(-3, 2, 186, 232, 158, 29, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\gluModemStatus.bin",
         {frame(160, 180, 320, 120, 0x8), placed(1, 9, 16, 12, 288, 24, kTitleFlags),
          placed(2, 9, 16, 40, 288, 24, kLabelFlags),
          with_text(placed(-3, 2, 92, 80, 136, 28, kButtonFlags), kCancelButton)},
         {}},
        {"rez\\gluNewCh.bin",
         {frame(160, 160, 320, 160, 0x8), title(320, "New ID"), placed(1, 8, 16, 60, 288, 24, 0x808),
          with_text(placed(-2, 1, 16, 116, 136, 28, kDefaultFlags), kOkButton),
          with_text(placed(-3, 2, 168, 116, 136, 28, kButtonFlags), kCancelButton)},
         {}},
        // The text entry: 1 OK, 2 the prompt, 3 Cancel, 4 the edit box.
        {"rez\\gluPEdit.bin",
         {frame(140, 120, 360, 200, 0x8), placed(2, 9, 10, 10, 340, 90, kLabelFlags),
          placed(4, 8, 10, 112, 340, 24, 0x818), menu_button(1, 17, 159, 158, kOkButton, kMenuOkFlags),
          menu_button(3, 186, 159, 158, kCancelButton, kMenuCancelFlags)},
         {}},
        glue_popup_ok(),
        glue_popup_ok_cancel(),
        {"rez\\gluPOkSplit.bin",
         {frame(140, 120, 360, 200, 0x8), placed(2, 9, 10, 10, 340, 70, kLabelFlags),
          placed(5, 9, 10, 84, 340, 66, kLabelFlags), menu_button(1, 101, 159, 158, kOkButton, kMenuOkFlags)},
         {}},
        ready_room("rez\\glurdya.bin", {2}),
        ready_room("rez\\glurdyv.bin", {3}),
        ready_room("rez\\glurdys.bin", {2, 1}),
        score_dialog(),
        {"rez\\help.bin",
         {frame(120, 80, 400, 320, 0x8), title(400, "Keystroke Help"), placed(1, 12, 16, 40, 368, 228, 0x818),
          with_text(placed(-2, 1, 148, 280, 104, 28, kDefaultFlags), kOkButton)},
         {}},
        menu("rez\\helpmenu.bin", "Help",
             {{1, hotkey('k', "Keystroke")}, {2, hotkey('t', "Tips")}, {-3, hotkey('p', "Previous")}}),
        defeat_dialog(),
        {"rez\\loadgame.bin",
         {frame(120, 80, 400, 320, 0x8), title(400, "Load Game"), placed(1, 12, 16, 40, 368, 228, 0x808),
          with_text(placed(-2, 1, 16, 280, 176, 28, kDefaultFlags), hotkey('l', "Load")),
          with_text(placed(-3, 2, 208, 280, 176, 28, kButtonFlags), kCancelButton)},
         {}},
        minimap_dialog(),
        {"rez\\minimappreview.bin", {frame(0, 0, 136, 136, 0x8), placed(1, 5, 4, 4, 128, 128, 0x8)}, {}},
        // Who receives the chat: one player (or team) of the list in 4, everyone, or the allies.
        {"rez\\msgfltr.bin",
         {frame(160, 130, 320, 220, 0x8),
          with_text(placed(9, 11, 16, 12, 288, 20, kTitleFlags), "Send Messages To"),
          with_text(placed(1, 3, 16, 40, 288, 16, 0x218), hotkey('o', "One Player")),
          with_text(placed(2, 3, 16, 60, 288, 16, 0x218), hotkey('e', "Everyone")),
          with_text(placed(3, 3, 16, 80, 288, 16, 0x218), hotkey('a', "Allies")),
          placed(4, 13, 16, 104, 288, 24, 0x808),
          with_text(placed(-2, 1, 16, 180, 136, 28, kDefaultFlags), kOkButton),
          with_text(placed(-3, 2, 168, 180, 136, 28, kButtonFlags), kCancelButton)},
         {}},
        network_dialog(),
        objectives_dialog(),
        ok_dialog(),
        ok_cancel_dialog(),
        menu("rez\\options.bin", "Options",
             {{1, hotkey('g', "Game Speed")},
              {2, hotkey('s', "Sound")},
              {3, hotkey('v', "Video")},
              {4, hotkey('n', "Network")},
              {-3, hotkey('p', "Previous")}}),
        question("rez\\quit.bin", "Exit Program", hotkey('x', "Exit Program"), hotkey('p', "Previous"), true),
        {"rez\\quit2mnu.bin",
         {frame(160, 150, 320, 196, 0x8), title(320, "Quit to Main Menu"), placed(3, 5, 16, 34, 288, 2, 0x8),
          placed(4, 9, 16, 40, 288, 60, kLabelFlags),
          with_text(placed(-2, 1, 16, 116, 136, 28, kDefaultFlags), hotkey('q', "Quit to Main Menu")),
          with_text(placed(1, 2, 168, 116, 136, 28, kButtonFlags), hotkey('r', "Return to Game")),
          with_text(placed(-3, 2, 92, 152, 136, 28, kButtonFlags), kCancelButton)},
         {}},
        question("rez\\quitrepl.bin", "Quit Replay", hotkey('e', "End Replay"), hotkey('p', "Previous"),
                 true),
        question("rez\\restart.bin", "Restart Mission", hotkey('r', "Restart Mission"), kCancelButton, true),
        // The list, the name box and Delete are controls 1 to 3; the title is control 4, which the
        // replays' use of the dialog retitles.
        {"rez\\savegame.bin",
         {frame(120, 64, 400, 352, 0x8), with_text(placed(4, 11, 16, 12, 368, 20, kTitleFlags), "Save Game"),
          placed(1, 12, 16, 40, 368, 228, 0x808), placed(2, 8, 16, 276, 368, 24, 0x818),
          with_text(placed(-2, 1, 16, 312, 112, 28, kDefaultFlags), hotkey('s', "Save")),
          with_text(placed(3, 2, 144, 312, 112, 28, kButtonFlags), hotkey('d', "Delete")),
          with_text(placed(-3, 2, 272, 312, 112, 28, kButtonFlags), kCancelButton)},
         {}},
        sound_dialog(),
        speed_dialog(),
        {"rez\\stat_f10.bin",
         {frame(0, 0, 640, 480, 0x8),
          // F10 itself is the button's hotkey (a virtual-key hotkey, its code 121 first), not a letter.
          with_text(placed(1, 2, 8, 8, 96, 20, (kButtonFlags & ~0x200u) | 0x100u),
                    hotkey('\x79', "Menu (F10)"))},
         {}},
        command_card("rez\\statbtnn.bin", {hotkey('m', "Menu"), hotkey('a', "Alliances"),
                                           hotkey('g', "Messages"), hotkey('o', "Objectives")}),
        command_card("rez\\statbtna.bin", {}),
        command_card("rez\\statbtnv.bin", {}),
        command_card("rez\\statbtns.bin", {}),
        unit_data_panel(),
        {"rez\\statfluf.bin", {frame(0, 0, 640, 480, 0x8), placed(1, 5, 0, 0, 640, 480, 0x8)}, {}},
        status_list(),
        {"rez\\statport.bin",
         {frame(415, 406, 60, 56, 0x8), placed(1, 5, 0, 0, 60, 56, 0x8), placed(2, 5, 0, 0, 60, 56, 0x8)},
         {}},
        resources_panel(),
        teams_dialog(),
        timeout_dialog(),
        // The tips: 1 next, 2 the check box, 3 previous, -10 the tip's text, -2 OK.
        {"rez\\tips_dlg.bin",
         {frame(120, 100, 400, 280, 0x8), with_text(placed(-1, 11, 16, 12, 368, 20, kTitleFlags), "Tips"),
          placed(-10, 9, 16, 40, 368, 160, kLabelFlags),
          with_text(placed(2, 4, 16, 208, 368, 20, 0x218), hotkey('s', "Show tips at the start")),
          with_text(placed(3, 2, 16, 240, 112, 28, kButtonFlags), hotkey('p', "Previous")),
          with_text(placed(1, 2, 144, 240, 112, 28, kButtonFlags), hotkey('n', "Next")),
          with_text(placed(-2, 1, 272, 240, 112, 28, kDefaultFlags), kOkButton)},
         {}},
        // The title: its picture, the heading, -10 the text that blinks and -11 its low-memory form.
        {"rez\\titledlg.bin",
         {frame(0, 0, 640, 480, 0x8), placed(1, 5, 0, 0, 640, 480, 0x8),
          with_text(placed(2, 11, 120, 360, 400, 24, kTitleFlags), "Dunmarrow"),
          placed(3, 11, 120, 392, 400, 16, kLabelFlags),
          with_text(placed(-11, 11, 120, 412, 400, 16, kLabelFlags), "Loading..."),
          with_text(placed(-10, 11, 120, 440, 400, 16, kLabelFlags), "Loading...")},
         {}},
        race_text_box("rez\\atextbox.bin"),
        race_text_box("rez\\vtextbox.bin"),
        race_text_box("rez\\stextbox.bin"),
        video_dialog(),
        wait_dialog(),
        victory_dialog(),
    };
    return rows;
}

const BuiltinDialog* find_builtin_dialog_row(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const BuiltinDialog& row : builtin_dialog_rows()) {
        if (plat::ascii_iequal(row.name, name)) {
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
