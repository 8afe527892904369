// The notes of the Settings dialog's rows: the row's description and the status line of where the setting
// comes from, what it waits on and when a change takes effect, in a box fastened to the row's "?" marker.
#include <cstring>
#include <string>

#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_front_settings.h"
#include "port/front/port_settings_table.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"

namespace {

// Ties a settings row number to the English wording of its note. The text is kept untranslated
// here; setting_note_text puts it through translate each time it builds a note, so a change of
// language needs nothing from this table. The pointers are to string literals, which live for the
// whole run.
struct RowDescription {
    // The number setting_row takes, not the position in the table: the list has gaps, so its third
    // entry is row 4, and rows such as 2, 3, 26 and 28 to 31 have no entry. If the settings rows
    // are renumbered, these numbers must be changed with them, or notes will show under the wrong
    // rows.
    int32_t     row;
    // The long texts are written as several literals that the compiler joins without adding
    // anything, so each piece but the last must end in its own space or two words run together.
    const char* text;
};
// In row order; a row missing here has no description and shows its status line alone.
constexpr RowDescription kDescriptions[] = {
    {0, "Single player; the lobby sets it in multiplayer."},
    {1,
     "When each game frame runs. Classic, on the system timer, which steps every 15.6 ms, so at Fastest "
     "frames come 31 or 47 ms apart and units move unevenly; Even, on the precise clock, 42 ms apart. What a "
     "frame does is the same either way."},
    {4,
     "On, the cursor in a game moves by the mouse’s movement times a scale, from half the system’s speed to "
     "twice it, the same at the middle. It needs the cursor held in the window (Confine the mouse to the "
     "window), and stops while Ctrl+Alt has let it go. Off, the system’s own speed, as the original has it."},
    {5,
     "In a game, the cursor stays in the window, as the original kept it; edge scrolling in a window needs "
     "it. Off, it leaves the window freely. Dragging on the minimap holds it there either way. Ctrl+Alt lets "
     "it go until you click the game."},
    {6,
     "Dragging on the minimap moves the view a tile at a time, as the original does. On, the camera follows "
     "the drag smoothly between the tiles. A press on the minimap goes there at once either way."},
    {7,
     "On, the system draws the game’s cursor over the window, so it moves with the mouse between the game’s "
     "frames; the art is the original’s, scaled as the game is. Off, the game draws it into each frame, as "
     "the original does. A browser’s player on a streamed seat always has it drawn into the frame."},
    {8,
     "The original writes every game’s replay as LastReplay, which the next game writes over. On, a copy of "
     "each is kept in the replays folder’s AutoSave folder, named by the date and the map."},
    {9,
     "Off, as the original: a single-player game and a replay pause while another window has the focus, and "
     "go on when you come back. On, they go on behind it. A multiplayer game always goes on. Sound in the "
     "background (Sound) decides whether you hear it."},
    {10,
     "How far ahead the players’ commands are sent in a multiplayer game. Low carries them out soonest; High "
     "and Extra high wait a little longer for each, so a slow or distant connection holds the game up less. "
     "Changed in a multiplayer game’s menu, as the original’s Network dialog changed it, it changes for "
     "every player."},
    {11,
     "Accept shows the new display at once and asks to keep it; Escape, Revert or 15 seconds go back. Only a "
     "kept display is saved. Alt+Enter switches between the saved window and the saved full screen."},
    {12,
     "What the chosen Display offers. Borderless: each monitor at its desktop size. Full screen: every "
     "display mode of each monitor. Window: the sizes that fit on the monitor with the window frame. "
     "Changing Display picks the closest on the same monitor."},
    {13,
     "The graphics card’s interface Vantrell draws through. Vulkan shows each frame soonest; Direct3D 12 is "
     "there for a card or driver that Vulkan does not run well on. If the one chosen does not start, "
     "Vantrell draws through one that does."},
    {14,
     "Vividset’s High Definition box. The art hotkey (F5, as in Vividset) switches it in a game, blending "
     "over half a second, and the setting keeps it. Needs the Dunmarrow: Vividset install (the Vantrell tab) "
     "and the GPU renderer."},
    {15,
     "Vividset’s letterbox box: the shape a game starts at, the screen’s own unless another is chosen. The "
     "view hotkey (Ctrl+F5) switches between 4:3 and the wide shape in a game, and the setting keeps it. "
     "--view on the command line goes before it. Whether a lobby can hold everyone to a shape is decided "
     "with multiplayer."},
    {16,
     "How the 640 × 480 art is scaled up to the screen. Sharp keeps every pixel square and smooths only its "
     "edges, as Vantrell has drawn it until now; Soft and Softer blend more of each pixel into the next; "
     "Filtered blends them all. The HD art is always drawn sharp. SDL’s renderer has Sharp and Filtered "
     "alone."},
    {17,
     "How often a frame is drawn. Classic, only when the game has something new, about 80 a second, so a "
     "scroll steps. Past it, scrolls and the camera glide at the rate chosen. With Vertical sync on, no more "
     "are drawn than the display shows, since the rest would only wait in line for it."},
    {18,
     "Each frame waits for the display’s refresh, so it never tears. Off, frames show the moment they are "
     "drawn."},
    {19,
     "How many frames the game may prepare before the graphics card has drawn them. 1 shows each frame "
     "soonest after it is made; 3 keeps the card busiest when it is the slower part, a little later to the "
     "screen; 2 is between them."},
    {20,
     "The planet behind the menus, the most a menu frame asks of the graphics card. Auto draws it at a lower "
     "resolution when the card cannot keep up with the display; High always at full; Low always at a lower "
     "one. It is soft, so a lower resolution hardly shows."},
    {21, "The original’s Gamma Correction."},
    {22, "Water and lava animation."},
    {23, "HD only: Vividset’s in-between facings."},
    {24,
     "Vividset’s real-time lighting on the HD art: each unit and building shaded by its own normal, specular "
     "and occlusion maps, lit from above and by the explosions, fire and muzzle flashes around it, with its "
     "lights glowing. Vividset’s box also sways foliage and stacks shadows, which Vantrell does not do yet."},
    {25,
     "A Vividset map can give each player an exact colour. Exact draws the map’s own, with the map in full "
     "colour: shadows, the fog and translucent effects blended as colours. Classic draws every pixel as the "
     "original does, a map’s colour as the closest of the original’s. Exact needs the GPU renderer."},
    {27,
     "The original calls it Digital Volume. Both volumes start where the original’s do: music at 25, sound "
     "at 50."},
    {32,
     "The words of a unit’s voice lines, where a mod gives them, on the message line as the unit speaks, in "
     "the game’s language. Off, as the original."},
    {33,
     "Vividset’s subtitles over the cinematics that speak, in English, read from the Dunmarrow: Vividset "
     "install. Off, the cinematics as the original shows them, without words."},
    {34,
     "Off, as the original: the game’s sounds stop while another window is in front. On, they go on playing "
     "behind it."},
    {35,
     "Vividset, the voices and the other sounds of a game as Vividset recorded them again, at twice the "
     "original’s sample rate, read from the Dunmarrow: Vividset install; a sound it does not have plays as "
     "the original’s. Classic, the original’s. Vividset’s original voice-over box, the other way round."},
    {36,
     "One volume over everything Vantrell plays, on top of Music and Sound: the game’s sounds, the music and "
     "the cinematics. At Max they are as loud as the original makes them."},
    {37,
     "The menus’ colours: an accent, a second accent and the panels. Blue and gold is the design’s own. "
     "Custom takes three colours you pick, and with its lightness yours, any text that would grow hard to "
     "read is lightened until it reads. The planet, the player colours and the map pictures are never "
     "themed."},
    {39,
     "With the HD art in a view wider than 4:3: To the edges puts the console’s three parts, the minimap, "
     "the selection and the command card, toward the screen’s corners, as Vividset draws its HD console; One "
     "block keeps it in one piece in the middle, as the original draws it. A mod’s own console may keep it "
     "in one block."},
    {40,
     "The console in a game you play: the race played’s, as the original, or one race’s whatever you play, "
     "with its command buttons, chat box and panels. The advisor’s voice and the supply icon stay your "
     "race’s, and a replay keeps its own console."},
    {41,
     "The game’s time at the top left, as Vividset shows it: at Fastest, 42 ms a frame, which is real time "
     "when the game is played at Fastest. The original’s replay panel counts slower, in Normal’s seconds."},
    {42,
     "Your actions over the last game minute, under the timer: every command you give, but not chat, pausing "
     "or saving. Not in replays. Vividset can also alert at a chosen rate, which Vantrell does not yet."},
    {43,
     "The frames shown each second, under the timer. The original’s loop draws about 80. Vividset has it in "
     "its exe with no control."},
    {44,
     "Players’ chat, in a game, a replay and the lobbies, shown with the words on Vividset’s English list "
     "starred out, the list read from the Dunmarrow: Vividset install. A replay keeps what was sent."},
    {45,
     "Vantrell’s menus and the game’s text, as in Vividset. The install’s is the language Dunmarrow: "
     "Vividset was installed in. The game’s text in another language needs that language’s text in the "
     "install, which Cindergate installs for its chosen language alone, else the game stays in English. "
     "Vantrell’s own text is a first translation, which players are welcome to correct."},
    {46,
     "Per race and unit, on the unit’s own command card (one card a mode: breccan, burrowed, lifted); the "
     "default key shown; conflicts flagged on the race’s tab."},
    {47, "Grid puts the command card on the left hand’s 3 × 3 keys."},
    {48,
     "Classic or HD art in a game, F5 as in Vividset. Click the key and press another: F5 to F9, F11 or F12, "
     "with Ctrl, Shift or Alt if you like (the original keeps F1 to F4 and F10). Escape leaves it as it "
     "was."},
    {49, "640 × 480 or the wide view in a game. Set as the art’s key is."},
    {50,
     "Debug Tools’ overlay in a game while its live channel is open: the game in a window with its readings "
     "round it, full screen, a counter, then off. Set as the art’s key is; with no key, the Overlay button "
     "at the top of the game opens it."},
    {51,
     "In a game by Vantrell’s rules, the next kind of unit in the selection: the console shows its card and "
     "the page that holds it. With Shift, the kind before. Click the key and press another: Tab, F5 to F9, "
     "F11 or F12, with Ctrl, Shift or Alt if you like."},
    {52,
     "The minimap’s terrain on or off, as its button does; with Shift, the units’ colours, as the original’s "
     "Shift+Tab. In a game by classic rules Tab still does it, as in the original; in a game by Vantrell’s "
     "rules Tab is the subgroup’s."},
    {53, "Selects your next idle worker and takes the view to it, as the HUD’s idle worker button does."},
    {54,
     "In a game by Vantrell’s rules, selects your army, every unit that fights, up to 255, as the HUD’s army "
     "button does. A game by classic rules keeps the original’s selections and has no army key."},
    {56,
     "In a game you play, you are drawn in blue, your allies in teal and the other players in red, units, "
     "buildings and minimap alike. The original’s minimap button does it for the minimap alone. Only what is "
     "drawn changes: replays and saved games keep every player’s own colour."},
    {57,
     "Each player in turn takes a colour from a palette that stays apart for that kind of colour blindness: "
     "Okabe and Ito’s for red-green, colours apart along red and cyan and in lightness for blue-yellow. With "
     "Allies blue, enemies red, you, your allies and your enemies take three of them. Only what is drawn "
     "changes."},
    {58,
     "Light stands in for movement. The unit readout’s effects that slide, type or float text are not drawn, "
     "a flash is half as bright, and anything that blinks does so no more than three times a second. A mod "
     "cannot turn it off."},
    {60,
     "Hold the middle button and move the mouse: the map moves with the cursor, at the speed set here, from "
     "a tenth of the cursor’s movement to one and a half times it; a little past the middle, the map stays "
     "under the cursor."},
    {61,
     "Profiles, replays and saved games, kept apart from the original game’s. For now it is set with --data "
     "on the command line."},
    {62,
     "Where the game’s files come from: Dunmarrow from Cindergate, which is free, or your classic, "
     "pre-Vividset files from 1.16.1 and earlier, the folder with MarrDat.mpq and AshnDat.mpq. Either way "
     "the game is drawn in its classic art. Vantrell asks when it starts and finds neither."},
    {63,
     "Browse to the classic Dunmarrow folder, the one with MarrDat.mpq and AshnDat.mpq; Game files then "
     "reads from it. Without one, Vantrell.exe’s own folder."},
    {64,
     "Found from Cindergate’s uninstall entry, or Browse to it (a folder inside it will do). It gives the "
     "game’s files when Game files says so, and Vividset’s subtitles and chat filter either way. Another "
     "install than the one in use takes a restart."},
    {65,
     "Where the mods are, each in a folder with its mod.json. A new folder takes a restart, as the chosen "
     "mod’s data is read when Vantrell starts."},
    {66,
     "A mod that changes the rules is named by a hash of its data, so a replay or a saved game made with "
     "another version of it is refused. Off, it plays all the same, for a mod’s author trying a change; it "
     "may go its own way where the data differs."},
    {67, "Off: the original menus. Vantrell’s menus need the GPU renderer, which is the default."},
    {68,
     "With the Discord app running on this computer, your friends see Playing Vantrell and what you are "
     "doing: the mode, the map and the players, or the mod you have loaded. Off, Discord is told nothing."},
    {69, "Vantrell’s settings and the original game’s, in the player data folder, out of its registry key."},
    {70,
     "The threads Vantrell spreads work over beside the game’s: the checks that a replay or a network match "
     "plays the same game, and in a large game some of what each frame looks up. Auto uses half your "
     "processor’s threads, up to 16; Off keeps it all on one. The game’s own steps always run one after "
     "another in the same order, so it plays the same either way."},
    {71,
     "Between frames Vantrell waits for what is due next, so a game at its own speed uses a small part of "
     "one processor core. Off, it goes round without a pause, as the original did, keeping a core busy. "
     "Frames come as evenly either way."},
    {72,
     "On a processor whose cores do not all share one cache, such as a Ryzen X3D with its two halves, which "
     "cores the game runs on. Large cache plays large games faster, a 64-player game by a tenth; Any lets "
     "the system choose, which favours the fastest clocks and suits small games a little better. Auto takes "
     "the large cache once a game has 2,000 units. Where every core shares one cache it makes no "
     "difference."},
};

// Turns a measure of the note's design into a layout length by way of ui_scale and then ui_px.
// Nothing is cached, so each call uses the scale of that moment. The padding in setting_note is
// given ui_scale values without ui_px, so the two forms are not interchangeable.
float units(float v) {
    return ui_px(ui_scale(v));
}

// Exact, case-sensitive comparison for the text fields of a settings row. A null first argument
// counts as no match, so a row that leaves the field out passes through the chains in
// setting_note_text without reaching strcmp. The second argument has no such guard and must not be
// null; the callers here pass literals.
bool is(const char* a, const char* b) {
    return a != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace

// Looks the row up by number and returns the untranslated text, or null when the row has none. The
// result points into static storage, so the caller neither frees nor copies it. If a row were
// entered twice, the first entry would win and the second would never be shown.
const char* setting_description(int32_t row) {
    // The table is searched rather than indexed because its row numbers have gaps. It is short
    // enough for a scan from the front.
    for (const RowDescription& d : kDescriptions) {
        if (d.row == row) {
            return d.text;
        }
    }
    // Reached for a row such as 26, which has no entry. The caller must test for null before it
    // translates; setting_note_text does so and leaves the description empty.
    return nullptr;
}

// Builds a line sentence by sentence, with one space between what is there and what is added. An
// empty note gets no leading space, so callers can append in any combination without knowing
// whether theirs is the first sentence: "New in Vantrell." and then "Applies after a restart."
// give "New in Vantrell. Applies after a restart." The space depends on the note alone, so an
// empty text added to a filled note still adds one.
void note_append(std::string& note, const std::string& text) {
    if (!note.empty()) {
        note += ' ';
    }
    note += text;
}

// Puts the two parts of a note together from the row's table entry and the present state. The
// status is built in a fixed order: where the setting comes from, whether it is available or what
// it needs, then when a change counts. A row from "KX:V" that is available, needs nothing and
// applies "live" reads "Added by Vividset. Applies when you accept it." in the main menu. If it is
// locked in a game, over a game the second sentence becomes the one about the main menu's
// Settings.
SettingNoteText setting_note_text(int32_t index) {
    SettingNoteText   note;
    const SettingRow* row = setting_row(index);
    if (row == nullptr) {
        // An unknown row number gives a note with both strings empty, so callers get a usable
        // value and need no null test of their own.
        return note;
    }
    // The description stays an empty string when the row has none, which setting_note tests before
    // it draws that part.
    if (const char* description = setting_description(index); description != nullptr) {
        note.description = translate(description);
    }
    // The origin is matched against three exact spellings from the settings table. A null or any
    // other value adds no sentence, and the status then starts with whatever follows.
    if (is(row->from, "Classic")) {
        note_append(note.status, translate("In the original’s option dialogs."));
    } else if (is(row->from, "KX:V")) {
        note_append(note.status, translate("Added by Vividset."));
    } else if (is(row->from, "Vantrell")) {
        note_append(note.status, translate("New in Vantrell."));
    }
    // Kept in a variable because it decides twice: here between the two availability sentences,
    // and below whether a sentence about when the change applies makes sense.
    const bool available = setting_available(*row);
    if (!available) {
        // An unavailable row says only this and is not asked what it needs. The need is looked up
        // for available rows alone, and a null answer means there is nothing to tell.
        note_append(note.status, translate("Not available yet."));
    } else if (const char* needs = setting_needs_text(*row); needs != nullptr) {
        // The whole sentence is translated with {0} still in it and the need is put in afterwards,
        // so a translation can place it where its word order wants it.
        note_append(note.status, translate_format("Needs {0}.", {needs}));
    }
    // Tested before availability, so a locked row over a game gets this sentence even when it is
    // unavailable, after "Not available yet." Both conditions are needed: the same row opened from
    // the main menu is not held back and goes on to the branch below.
    if (settings_over_game() && setting_locked_in_game(*row)) {
        note_append(note.status, translate("Not during a game: change it in the main menu’s Settings."));
    } else if (available) {
        // An available row gets exactly one of these three sentences. An unavailable one gets
        // none, since there is no change that could take effect.
        if (is(row->applies, "live")) {
            note_append(note.status, translate("Applies when you accept it."));
        } else if (is(row->applies, "next game")) {
            note_append(note.status, translate("Applies from the next game."));
        } else {
            // The fallback for every other value, a null one included. A new kind of timing in the
            // settings table needs its own branch above, or its note will tell the player to
            // restart.
            note_append(note.status, translate("Applies after a restart."));
        }
    }
    return note;
}

// Declares the note as a floating element in the layout being built, so a layout pass must be open
// and the row's marker must be part of it under the id used below. The side flips two things
// together, the sign of the 10-unit offset and the pair of attach points 6 and 0; changing one
// without the other would put the box on the wrong side of the marker or over it. The box's own id
// is the same for every row, so it is meant for one note at a time.
void setting_note(int32_t row, bool on_the_left) {
    // The strings belong to this local and end with the function. Both are therefore handed to
    // ui_text through ui_frame_string and not as pointers into the note.
    const SettingNoteText   note = setting_note_text(row);
    const PortThemePalette& p    = theme_palette();
    // Above the drop-down lists, which float at 80.
    PortUiElement box = ui_floating_decl("setnote", 0, on_the_left ? -units(10) : units(10), -units(8), 90,
                                         on_the_left ? 6 : 0, on_the_left ? 0 : 6);
    // The box takes its position from the element with the id on the next line, not from whatever
    // element happens to be open when this is called.
    box.floating.attachTo       = kUiAttachById;
    // The name and number must match the id the row's marker is declared with. The cast is for the
    // unsigned index of ui_id, so the row must not be negative.
    box.floating.parentId       = ui_id("setq", static_cast<uint32_t>(row)).id;
    // The pointer goes through the box to what lies under it. Otherwise a note that overlaps its
    // marker or a neighbouring control could take the hover from it.
    box.floating.pointerCapture = kUiPointerPassThrough;
    // The box is as wide as its text needs up to 480 units, and longer text wraps. A row with a
    // short status alone gets a small box.
    box.layout.width            = ui_fit_max(units(480));
    box.layout.direction        = kUiTopToBottom;
    box.layout.padding          = ui_padding(ui_scale(15), ui_scale(15), ui_scale(15), ui_scale(15));
    // The gap is stored as a whole number, so the cast drops any fraction: a scaled length of 10.4
    // becomes 10. It stands between children only, so a note with just a status line has no empty
    // space above it.
    box.layout.childGap         = static_cast<uint16_t>(units(8));
    // The colours come from the palette each time the note is declared, so a change of theme shows
    // in the next one without anything being refreshed here.
    box.backgroundColour        = ui_colour(p.panelFace);
    box.border                  = ui_border(p.panelEdge, 1, 1, 1, 1);
    const float radius          = units(3);
    box.cornerRadius            = {radius, radius, radius, radius};
    // The box is opened with the fields as they stand now, so all settings must come before this
    // line. The texts declared from here to ui_close become its children, the description above
    // the status.
    ui_open(box);
    // Skipped when empty so that no blank line and no gap are left above the status.
    if (!note.description.empty()) {
        ui_text(ui_frame_string(note.description), 0, 20, 0, p.dialogText, -1, 1.3f, kUiWrapWords);
    }
    // Needs no such test for a known row, because its status is never empty: an unavailable row
    // has "Not available yet." and an available one has either the sentence about being locked in
    // a game or one about when it applies.
    ui_text(ui_frame_string(note.status), 0, 16, 0, p.labelSmall, -1, 1.3f, kUiWrapWords);
    // Must be reached on every path after ui_open. A return in between would leave the box open,
    // and the elements declared next would land inside it.
    ui_close();
}
