// Big selections (up to 255 units): the console list regrouped by unit type, highest rank first, the
// subgroup the status panel focuses on and its page of 12, the key that moves the focus; and the switches
// of selection circles, team circles and health bars that a HUD design may turn off.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct PortJson;

// regroup_big_selection: run whenever the console list changes; nothing in classic mode.
void regroup_big_selection();
// cycle_selection_subgroup: focus the next (+1) or previous (-1) unit type of the console list.
void cycle_selection_subgroup(int step);
int  selection_page_start();
// selection_page_count: the pages of 12 the console list fills (1 while the selection maximum is 12).
int  selection_page_count();
int  selection_subgroup();
int  selection_subgroup_count();
int  selection_focused_type();  // 0xFFFF for an empty selection
bool selection_has_mixed_types();

// Saved games: with big selections on, the rows' units as ids (0 for an empty entry), then the hotkey
// groups in their memory form, each one compressed block of selection_row_count() x 255 and
// selection_row_count() x 18 x 255 ids (8 rows, or every seat of a 65-slot game). In classic mode nothing is
// written or read, so classic saved games keep their form. Loading checks both blocks before it changes
// anything, and a unit id that no longer names a unit becomes an empty entry; false, with the reason in
// `error`, for a short or damaged block.
bool save_big_selections(FILE* file, std::string* error = nullptr);
bool load_big_selections(FILE* file, std::string* error = nullptr);

// Display switches: read from a console skin's "selection" object; a member of the wrong kind keeps its
// switch on and is reported in `log` ("selection: %s is true or false").
void read_selection_display_settings(const PortJson& object, std::string* log);
struct SelectionDisplay {
    bool circles;
    bool team_circles;
    bool health_bars;
};
SelectionDisplay selection_display();
// hud_selection_filter: the sprites' draw filter "hud.json": true when the answer so far is true and the
// switch of the kind (0 circles, 1 team circles, 2 health bars) is on. Registered before the entry.
bool hud_selection_filter(int32_t kind, int owner, bool answer);

// may_draw_selection_image: kind 2 for health bars (draw function 11), 0 for selection circles (images
// 561..570), 1 for the other players' circles (571..580); every other image may be drawn. The sprites' draw
// filters answer first; then each registered hook gets the kind, the sprite's owner and the answer so far,
// in the order of registration.
using SelectionImageHook = bool (*)(int kind, int owner, bool answer);
void add_selection_image_hook(SelectionImageHook hook);
void clear_selection_image_hooks();  // keeps the switches' own hook
bool may_draw_selection_image(int image_id, int draw_function, int owner);
