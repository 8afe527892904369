// The HUD's presses: the eleven HUD buttons, the nine places of the command card, the ten hotkey groups and
// the eight replay eyes, each reachable by a design's panels, the window's hotkeys and the live channel.
// Each press acts and answers true, or refuses with false and one of the short constant texts below.
#pragma once

struct CUnit;

enum PortHudButton : int {
    kHudMenu      = 0,
    kHudTerrain   = 1,
    kHudDiplomacy = 2,
    kHudMessaging = 3,
    kHudIdle      = 4,
    kHudArmy      = 5,
    kHudPlay      = 6,
    kHudSlower    = 7,
    kHudFaster    = 8,
    kHudTv        = 9,
    kHudFollow    = 10,
};

// press_hud_button: one of the eleven buttons (the engine shell's hotkeys press the idle and army ones);
// false with a short answer text when it is refused.
bool        press_hud_button(int button, const char** answer = nullptr);
int         hud_button_by_name(const char* name);  // without regard to case; -1 for none
const char* hud_button_name(int button);           // "" above 10
bool        press_hud_place(int place, const char** answer);
// mode 1 stores the selection as the group, mode 2 adds it, any other recalls the group.
bool press_hud_group(int group, const char** answer, int mode);
bool press_hud_eye(int player, const char** answer);
bool select_army(const char** answer);
// hud_counts_as_army: the unit is one the army button selects and the snapshot counts as army.
bool hud_counts_as_army(const CUnit* unit);
