// What the game tells the HUD above it: a game's set-up, the end of each game frame's logic, the local
// player's notices and the hotkey-group commands. The engine never names the HUD; it
// calls this table, which the HUD fills before main. Until then every entry does nothing. Nothing reached
// through here may change the game state: the HUD only reads the game.
#pragma once

struct CUnit;

struct HudNotices {
    void (*game_set_up)();       // the console was set up for a new game (not a reload in mid-game)
    void (*frame_logic_done)();  // one game frame's logic ran in the catch-up step
    void (*player_notice)(int player, int stat_txt);
    // While a hotkey command executes: stored false for a recall, true for storing or adding.
    void (*hotkey_group)(int group, bool stored);
};
extern HudNotices hud_notices;
