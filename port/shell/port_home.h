// The home screen and the elements that frame every front-end screen: the navigation bar with the emblem
// and the tabs, the profile card and its avatar, the clock and the menu button, the drop menu; on home the
// hero card of the active mod or the game, the plate naming the planet behind the menus and the notes shown
// as toasts. Also the two entrance animations (the home intro and the enter animation of the other screens)
// and the drop panels the in-game menu shares.
//
// Sizes are design sizes times 0.9 and the UI scale; colours are the palette's. Everything here is laid out
// anew every frame by the shell's loop; what persists are the hover and active amounts (each moving over
// 0.4 s, a tab's active amount over 0.5 s) and the two animation timers. Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "port/front/port_draw_list.h"

inline constexpr int32_t kHomeTabCount = 5;  // the navigation tabs other than home itself

// The animation amounts kept across frames and screens, 0..1 before easing.
struct PortHomeAmounts {
    float emblem                    = 0;
    float tab_hover[kHomeTabCount]  = {};
    float tab_active[kHomeTabCount] = {};
    float card                      = 0;
    float avatar                    = 0;
    float menu                      = 0;
};
const PortHomeAmounts& home_amounts();
// home_set_frame_time: the frame's time the amounts move by (min(dt, 0.1)).
void home_set_frame_time(double dt);

// --- the elements of one frame ---
void nav_bar();
void profile_card();
void task_buttons();
void home_cards();
void planet_plate();
void note_toasts();
void drop_menu_panel();
// drop_menu: the scrim and the panel with its title row, left open for the caller's items (which the
// caller closes); design width and height (0 or less: fits its content). True when the scrim was clicked.
bool drop_menu(const char* title, float width, float height);
struct PortDropItem {
    const char* label   = "";
    int32_t     key     = 0;
    bool        enabled = true;
};
// drop_list: a drop menu of one button per item and a back button: the clicked item's index, -2 for back
// (its button, or the scrim), -1 for nothing this frame.
inline constexpr int32_t kDropBack = -2;
int32_t drop_list(const char* title, const PortDropItem* items, int32_t count, const char* back_label,
                  int32_t back_key);

// home_frame: what the shell lays out inside its root on a frame with no caller content: the bar, the
// card and the task buttons, then the screen (home's cards, plate and notes with the intro; any other
// screen's enter animation), then the drop menu when open.
void home_frame();

// --- texts ---
// avatar_text: "+" without a profile, else the name's first whole UTF-8 character, a to z raised to upper
// case; a first byte that starts no valid character shows as it is.
std::string avatar_text(const std::string& name);
// clock_text: the local "hh:mm" of a time; "--:--" when the local time cannot be worked out.
std::string clock_text(std::time_t now);
// The clock the home screen reads (time() unless a test puts its own in place; null: the system's).
void set_home_time(std::time_t (*clock)());

// --- the entrance animations ---
// The home intro: started at each entry where it plays (`first`: the run's first entry, with the full
// bar, cards and avatar), stopped by a press, a key or leaving home; the enter animation of the other
// screens likewise. The timers are -1 while not running.
void   home_intro_start(bool first);
void   home_intro_stop();
double home_intro_timer();
void   screen_enter_start();
void   screen_enter_stop();
double screen_enter_timer();
// home_timers_step: the pass's timers: the intro stops on input or off home, else grows by dt; the enter
// timer stops on input, else grows by dt.
void home_timers_step(double dt, bool input, bool on_home);

// One element's transform of an animation: its id name and index and the zoom given to it.
struct PortHomeTransform {
    const char*  name  = "";
    uint32_t     index = 0;
    PortDrawZoom zoom;
};
// home_intro_transforms: the home intro's transforms at time t; `ended` says that t is past the end (the
// timer then stops and nothing is transformed). `notes` lists the notifications not dismissed, in order.
std::vector<PortHomeTransform> home_intro_transforms(double t, bool first, const std::vector<int32_t>& notes,
                                                     bool* ended);
std::vector<PortHomeTransform> screen_enter_transforms(double t, const char* panel, bool* ended);
void                           home_intro_animate();
void                           screen_enter_animate();

// home_reset: amounts, timers and clocks as at the program's start (tests and the shell's reset).
void home_reset();
