/*
 * Gives each HUD callback a do-nothing default, so callers can call through without a null test.
 */
#include "units/core/hud_notices.h"

namespace {

void nothing() {}
void nothing_for_notice(int, int) {}
void nothing_for_group(int, bool) {}

}  // namespace

HudNotices hud_notices = {
    .game_set_up      = nothing,
    .frame_logic_done = nothing,
    .player_notice    = nothing_for_notice,
    .hotkey_group     = nothing_for_group,
};
