#include "units/core/unit_notices.h"

namespace {

// The entries before a folder above fills them. The table starts with these as a constant, before any
// filler of another file runs at start-up, so a filled entry is never overwritten by these.
void nothing_for_unit(const CUnit*) {}
void nothing_for_mutable_unit(CUnit*) {}
void nothing_for_two(int, int) {}
void nothing_for_three(int, int, int) {}
void nothing_for_unit_and(const CUnit*, int) {}
void nothing_for_sound_at_unit(int, const CUnit*) {}
void nothing_for_sound_at_point(int, int32_t, int32_t) {}
void nothing_for_unit_text_player(const CUnit*, int, int) {}

constexpr UnitNotices kSilentNotices = {
    .play_sound_at_unit       = nothing_for_sound_at_unit,
    .play_sound_at_point      = nothing_for_sound_at_point,
    .play_unit_click_sound    = nothing_for_unit,
    .play_unit_select_sound   = nothing_for_unit,
    .notice_alert             = nothing_for_mutable_unit,
    .player_notice            = nothing_for_three,
    .player_race_notice       = nothing_for_unit_text_player,
    .notice_placement_refused = nothing_for_unit,
    .show_unit_error_text     = nothing_for_unit_and,
    .announce_flag_event      = nothing_for_two,
};

}  // namespace

constinit UnitNotices unit_notices = kSilentNotices;
