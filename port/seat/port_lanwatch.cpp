#include "port/seat/port_lanwatch.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/frame_counter.h"
#include "engine/base/local_player.h"
#include "engine/base/player_slot.h"
#include "engine/base/program_state.h"
#include "engine/dialogs/game_menu.h"
#include "engine/game/game_direct.h"
#include "engine/game/game_input.h"
#include "engine/game/game_loop.h"
#include "engine/game/game_replay_events.h"
#include "engine/net/net_lan_provider.h"
#include "engine/net/net_record.h"
#include "engine/net/replay_header.h"
#include "engine/units/record/CUnit.h"
#include "engine/video/vidinimo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "port/base/port_lan_logs.h"
#include "port/base/port_log.h"
#include "port/base/port_start_hooks.h"
#include "port/base/port_translation.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_lan_watch.h"
#include "port/lan/port_lan_bytes.h"
#include "port/lan/port_seat.h"
#include "port/lan/port_seat_feed.h"
#include "port/replay/port_replay.h"
#include "port/view/port_tv_mode.h"
#include "port/window/port_frame_picture.h"

namespace {

constexpr uint32_t kDefaultFrameMs = 42;
// The top-level state of a running game.
constexpr int16_t kInGameState     = 3;
constexpr size_t  kFightBlockBytes = 5 + 4 + 4 + 4 + 4;
// The key code of L, and how far ahead of the playback the target must lie for L to catch up again.
constexpr uint32_t kKeyL             = 0x4C;
constexpr uint32_t kBackAfterFrames  = 24;
constexpr uint32_t kLookAheadMs      = 2000;
constexpr uint32_t kLiveGuessFrames  = 16;
constexpr uint32_t kBannerRed        = 0xE5484D;
constexpr uint32_t kBannerBlue       = 0x9ECCF3;
constexpr float    kBannerPanelAlpha = 0.55f;

PortRoomWatch watch;
uint64_t (*watch_clock)() = nullptr;

uint64_t watch_now() {
    return watch_clock != nullptr ? watch_clock() : plat::tick_count_ms();
}

static_assert(kWatchAsked == kLanWatchAsked && kWatchFeedArriving == kLanWatchFeedCame &&
              kWatchPlaying == kLanWatchPlaying);
// The watch's state, written too where the multiplayer screen reads it.
void set_watch_state(int32_t state) {
    watch.state              = state;
    lan_watch_record().state = state;
}

uint32_t frame_ms_or_default(uint32_t ms) {
    return ms == 0 ? kDefaultFrameMs : ms;
}

uint32_t now_frame() {
    return static_cast<uint32_t>(frame_counter);
}

bool playback_on() {
    return replay_playing && command_playback_on();
}

// The playing replay stops at the match's end: its frame count is what ends a replay's playback.
void end_playback_at(uint32_t frame) {
    if (watch.state == kWatchPlaying) {
        set_replay_frame_count(frame);
    }
}

// Commands the playback does not hold yet go behind what it reads; the replay command reader checks every
// block as it reaches it, so a feed that breaks the stream's rules stops the playback there.
void feed_playback() {
    if (watch.commands.size() > watch.commands_fed) {
        append_recorded_bytes(watch.commands.data() + watch.commands_fed,
                              static_cast<int>(watch.commands.size() - watch.commands_fed));
    }
    watch.commands_fed = static_cast<uint32_t>(watch.commands.size());
}

void take_commands(PortLanReader& r) {
    const uint32_t offset = r.u32();
    const uint32_t frame  = r.u32();
    const uint32_t length = r.u32();
    if (r.overflow() || length > r.left()) {
        return;
    }
    const uint32_t held = static_cast<uint32_t>(watch.commands.size());
    if (offset != held) {
        log_printf(kFeedLog, "match %d: blocks at %u, where %u were expected", watch.match, offset, held);
        return;
    }
    if (uint64_t{held} + length > kWatchCommandsMost) {
        log_printf(kFeedLog, "match %d: the feed passed a record's most; its blocks are dropped",
                   watch.match);
        return;
    }
    const std::vector<uint8_t> bytes = r.bytes(length);
    watch.commands.insert(watch.commands.end(), bytes.begin(), bytes.end());
    if (watch.playing && !bytes.empty()) {
        feed_playback();
    }
    if (frame > watch.newest_frame) {
        watch.newest_frame = frame;
        watch.newest_at    = watch_now();
    }
}

void take_end(PortLanReader& r) {
    const uint32_t end = r.u32();
    if (watch.ended || r.overflow()) {
        return;
    }
    watch.ended     = true;
    watch.end_frame = end;
    end_playback_at(end);
}

void take_fight(PortLanReader& r) {
    const uint32_t frame = r.u32();
    const int32_t  x     = static_cast<int32_t>(r.u32());
    const int32_t  y     = static_cast<int32_t>(r.u32());
    const uint32_t heat  = r.u32();
    if (r.overflow()) {
        return;
    }
    const bool first = watch.fights.empty();
    watch.fights.push_back({frame, x, y, static_cast<float>(heat) / 100.0f});
    if (first) {
        log_printf(kFeedLog, "match %d: the copy saw fighting at frame %u (%d, %d), heat %.1f", watch.match,
                   frame, x, y, static_cast<double>(heat) / 100.0);
    }
    if (watch.fights.size() > kWatchFightsKept) {
        watch.fights.pop_front();
    }
}

void begin_watch(int32_t match, const std::string& title, bool host_copy) {
    watch_record_init(watch);
    set_watch_state(kWatchAsked);
    watch.match     = match;
    watch.title     = title;
    watch.host_copy = host_copy;
    watch.asked_at  = watch_now();
    // The host copy's pictures of the armies are taken from its 8-bit screen, which its hidden window
    // would otherwise never draw.
    set_screen_read_elsewhere(kScreenReadByRoomPictures, host_copy);
}

// While the watch catches up the game loop runs its frames at once and draws nothing. The loop hears of it
// from the step gate only at the next frame it asks about, so it is told at once as well: otherwise the pass
// that starts the watch, or the one after L, shows the game far behind with its banner.
void start_catching_up() {
    watch.catching_up            = true;
    replay_feed_hold.catching_up = true;
}

void leave_watched_game() {
    watch.leaving = true;
    leave_game();
}

}  // namespace

void set_watch_clock(uint64_t (*clock)()) {
    watch_clock = clock;
}

void watch_record_init(PortRoomWatch& record) {
    record = PortRoomWatch{};
    set_room_match_watched(false);
    if (&record == &watch) {
        lan_watch_record().state = kLanWatchNone;
    }
}

const PortRoomWatch& room_watch() {
    return watch;
}

void watch_room_match(int32_t match, const std::string& title) {
    begin_watch(match, title, false);
    seat_send_json("{\"t\":\"watch\",\"match\":" + std::to_string(match) + "}");
    log_printf(kFeedLog, "match %d: asked to watch", match);
}

void watch_as_room_copy(int32_t match) {
    begin_watch(match, {}, true);
    log_printf(kFeedLog, "match %d: the room's copy", match);
}

void unwatch_room_match() {
    if (watch.state == 0) {
        return;
    }
    seat_send_json(R"({"t":"unwatch"})");
    watch_record_init(watch);
    replay_feed_hold = {};
}

bool watch_read_beginning(const std::vector<uint8_t>& body) {
    PortLanReader        r(body);
    const uint32_t       seconds   = r.u32();
    const uint32_t       ms        = frame_ms_or_default(r.u32());
    const uint32_t       magic     = r.u32();
    std::vector<uint8_t> header    = payload_get_blob(r);
    std::vector<uint8_t> map       = payload_get_blob(r);
    std::vector<uint8_t> extension = payload_get_blob(r);
    if (r.overflow() || header.size() != kFeedHeaderBytes || map.empty()) {
        log_printf(kFeedLog, "match %d: its beginning came short", watch.match);
        return false;
    }
    const std::string folder = get_data_folder() + "lan/";
    std::string       error;
    if (get_data_folder().empty() || !plat::create_directories(folder, &error)) {
        log_printf(kFeedLog, "match %d: the folder %s could not be made: %s", watch.match, folder.c_str(),
                   error.c_str());
        return false;
    }
    watch.delay_seconds = seconds;
    watch.frame_ms      = ms;
    // The nearest whole frame: 10 s at 42 ms is 238 frames.
    watch.delay_frames = static_cast<uint32_t>((uint64_t{seconds} * 1000 + ms / 2) / ms);
    // The playback must never end by itself: the match's end, once it comes, sets the real count.
    const uint32_t never = kWatchNeverEnds;
    std::memcpy(header.data() + 1, &never, sizeof never);
    watch.header      = std::move(header);
    watch.map         = std::move(map);
    watch.extension   = std::move(extension);
    watch.magic       = magic;
    watch.replay_path = folder + "watching.rep";
    set_watch_state(kWatchFeedArriving);
    log_printf(kFeedLog, "match %d: watching, %u s behind", watch.match, seconds);
    return true;
}

void watch_receive_feed() {
    if (watch.state == 0) {
        return;
    }
    seat_poll();
    std::vector<uint8_t> block;
    while (watch.state != 0 && seat_take_feed_block(block)) {
        PortLanReader  r(block);
        const uint8_t  kind  = r.u8();
        const uint32_t match = r.u32();
        if (r.overflow() || match != static_cast<uint32_t>(watch.match)) {
            continue;
        }
        switch (kind) {
            case kFeedBeginning:
                if (watch.state == kWatchAsked) {
                    watch_read_beginning(r.bytes(r.left()));
                }
                break;
            case kFeedCommands:
                take_commands(r);
                break;
            case kFeedEnd:
                take_end(r);
                break;
            case kFeedFight:
                if (block.size() >= kFightBlockBytes) {
                    take_fight(r);
                }
                break;
            default:
                break;
        }
    }
    if (watch.state == kWatchPlaying && !watch.ended && !watch.room_lost && !seat_is_connected()) {
        watch.room_lost = true;
        log_printf(kFeedLog, "match %d: the room was lost; the replay ends at frame %u", watch.match,
                   watch.newest_frame);
        watch.ended     = true;
        watch.end_frame = watch.newest_frame;
        end_playback_at(watch.newest_frame);
    }
}

bool watch_start_replay() {
    if (watch.state != kWatchFeedArriving) {
        return false;
    }
    ReplayHeader header{};
    std::memcpy(&header, watch.header.data(), sizeof header);
    if (write_replay_from_parts(watch.replay_path.c_str(), watch.magic, header, watch.commands.data(),
                                static_cast<uint32_t>(watch.commands.size()), watch.map.data(),
                                static_cast<uint32_t>(watch.map.size()), watch.extension.data(),
                                static_cast<uint32_t>(watch.extension.size())) == 0) {
        log_printf(kFeedLog, "match %d: its replay could not be written to %s", watch.match,
                   watch.replay_path.c_str());
        unwatch_room_match();
        return false;
    }
    watch.commands_fed = static_cast<uint32_t>(watch.commands.size());
    if (!start_replay_file(watch.replay_path.c_str())) {
        log_printf(kFeedLog, "match %d: its replay did not start: %s", watch.match,
                   direct_start_refusal().c_str());
        unwatch_room_match();
        return false;
    }
    set_state_start();
    set_watch_state(kWatchPlaying);
    watch.unwatch_after = true;
    start_catching_up();
    if (watch.ended) {
        set_replay_frame_count(watch.end_frame);
    }
    return true;
}

int32_t watch_speed_for_frame_ms(uint32_t frame_ms) {
    for (int32_t speed = 0; speed < kGameSpeeds; ++speed) {
        if (static_cast<uint32_t>(kClassicFrameTimeMs[speed]) == frame_ms) {
            return speed;
        }
    }
    return -1;
}

uint32_t watch_target_frame() {
    return watch.newest_frame > watch.delay_frames ? watch.newest_frame - watch.delay_frames : 0;
}

bool watch_step_gate() {
    if (watch.state != kWatchPlaying || !replay_playing) {
        return false;
    }
    if (!watch.playing) {
        watch.playing      = true;
        const uint32_t had = watch.commands_fed;
        feed_playback();
        set_room_match_watched(true);
        log_printf(kFeedLog, "match %d: playing from frame %u, %u bytes of commands", watch.match,
                   now_frame(), watch.commands_fed - had);
    }
    // Catching up, the frames run many times faster than the live game makes them: the seat is read once a
    // frame's time, as the room's feed brings about one frame in that time, not for every frame run.
    const uint64_t now = watch_now();
    if (!watch.catching_up || now >= watch.next_feed_at) {
        watch.next_feed_at = now + frame_ms_or_default(watch.frame_ms);
        watch_receive_feed();
    }
    if (watch.state != kWatchPlaying) {
        return true;
    }
    if (watch.host_copy && watch.ended && now_frame() >= watch.end_frame) {
        log_printf(kFeedLog, "match %d: the copy has played it to its end, frame %u", watch.match,
                   now_frame());
        seat_leave();
        log_program_end(0);
        std::exit(0);
    }
    if (!watch.speed_set) {
        watch.speed_set     = true;
        const int32_t speed = watch_speed_for_frame_ms(watch.frame_ms);
        if (speed >= 0) {
            set_replay_game_speed(static_cast<uint32_t>(speed), 1, replay_playback_paused());
        }
    }
    feed_send_state_check();
    if (watch.host_copy) {
        feed_send_picture();
        feed_send_fight();
    }
    if (watch.ended) {
        watch.catching_up = false;
        return false;
    }
    const uint32_t target = watch_target_frame();
    if (watch.catching_up && now_frame() + kWatchNearFrames >= target) {
        watch.catching_up = false;
    }
    return now_frame() >= target;
}

bool watch_catching_up() {
    return watch.state == kWatchPlaying && watch.catching_up && game_running;
}

namespace {
// Before each frame a replay would step, the watch takes its feed and says whether the frame waits.
void take_replay_frame_due(const ReplayFrameDue&, void*) {
    replay_feed_hold.held        = watch_step_gate();
    replay_feed_hold.catching_up = watch_catching_up();
}
// The watch hears every replay's frames from the program's start; it holds none unless a match is watched.
[[maybe_unused]] const bool kFrameDueHeard =
    (replay_frame_due.listen(ReplayFrameDuePlace::room_watch, take_replay_frame_due), true);
}  // namespace

void feed_send_state_check() {
    const uint32_t frame = now_frame();
    // The gate asks again for a frame it held: one check a frame.
    if (!layer_lanwatch_active() || frame == 0 || frame % kWatchCheckEvery != 0 ||
        frame == watch.last_check_frame) {
        return;
    }
    watch.last_check_frame = frame;
    PortLanWriter w;
    w.u8(kFeedStateCheck).u32(static_cast<uint32_t>(watch.match)).bytes(build_state_hash_payload());
    seat_send_frame(kSeatFeedFrame, w.data());
}

namespace {

// The workers, the swarm's spawn and egg and its flying supply, and every type from 106 up: what an army's
// picture leaves out while the player has other units.
bool left_out_of_army(uint16_t type) {
    return type == 7 || type == 41 || type == 64 || type == 35 || type == 36 || type == 42 || type >= 106;
}

// The view goes to the middle of the next player's army; the slot, or -1 when no player has units.
int32_t centre_on_next_army(int32_t last) {
    for (int32_t i = 1; i <= 8; ++i) {
        const int32_t slot = (last + i + 8) % 8;
        if (player_slots[slot].type == 0) {
            continue;
        }
        std::vector<const CUnit*> army, all;
        for (const CUnit* u = first_visible_unit(); u != nullptr; u = u->next) {
            if (u->owner != slot || u->sprite == nullptr || u->hit_points <= 0) {
                continue;
            }
            all.push_back(u);
            if (!left_out_of_army(u->unit_type)) {
                army.push_back(u);
            }
        }
        const std::vector<const CUnit*>& units = army.empty() ? all : army;
        if (units.empty()) {
            continue;
        }
        int64_t sum_x = 0, sum_y = 0;
        for (const CUnit* u : units) {
            sum_x += u->position_x;
            sum_y += u->position_y;
        }
        const int64_t mean_x  = sum_x / static_cast<int64_t>(units.size());
        const int64_t mean_y  = sum_y / static_cast<int64_t>(units.size());
        const CUnit*  nearest = nullptr;
        int64_t       best    = 0;
        for (const CUnit* u : units) {
            const int64_t dx = u->position_x - mean_x, dy = u->position_y - mean_y;
            if (nearest == nullptr || dx * dx + dy * dy < best) {
                nearest = u;
                best    = dx * dx + dy * dy;
            }
        }
        center_view_on_tile(nearest->position_x / 32, nearest->position_y / 32);
        return slot;
    }
    return -1;
}

}  // namespace

void feed_send_picture() {
    const uint64_t now = watch_now();
    if (!watch.host_copy || watch.catching_up ||
        (watch.last_picture_at != 0 && now - watch.last_picture_at < kWatchPictureGapMs)) {
        return;
    }
    watch.last_picture_at = now;
    // The view went to this slot's army at the last call: its picture is taken now.
    std::vector<uint8_t> rgb;
    if (watch.picture_slot >= 0 && game_frame_picture(rgb)) {
        const PlayerSlot& slot = player_slots[watch.picture_slot];
        PortLanWriter     w;
        w.u8(kFeedPicture)
            .u32(static_cast<uint32_t>(watch.match))
            .u8(static_cast<uint8_t>(watch.picture_slot));
        w.text(std::string(slot.name, strnlen(slot.name, sizeof slot.name)));
        w.u16(kFramePictureWidth).u16(kFramePictureHeight).u32(static_cast<uint32_t>(rgb.size())).bytes(rgb);
        seat_send_frame(kSeatFeedFrame, w.data());
    }
    watch.picture_slot = centre_on_next_army(watch.picture_slot);
}

void feed_send_fight() {
    int32_t        x = 0, y = 0;
    float          heat  = 0;
    const uint32_t frame = now_frame();
    if (!watch.host_copy || !tv_action_point(&x, &y, &heat) ||
        frame - watch.last_fight_frame < kWatchFightGap) {
        return;
    }
    watch.last_fight_frame = frame;
    PortLanWriter w;
    w.u8(kFeedFight).u32(static_cast<uint32_t>(watch.match)).u32(frame);
    w.u32(static_cast<uint32_t>(x)).u32(static_cast<uint32_t>(y)).u32(static_cast<uint32_t>(heat * 100.0f));
    seat_send_frame(kSeatFeedFrame, w.data());
}

void watch_check_leave() {
    if (watch.state != kWatchPlaying || program_state != kInGameState || !replay_playing) {
        watch.leaving      = false;
        watch.shown_end_at = 0;
        return;
    }
    if (!tv_mode_on()) {
        toggle_tv_mode();
    }
    if (watch.leaving) {
        return;
    }
    if (watch.ended && now_frame() >= watch.end_frame) {
        const uint64_t now = watch_now();
        if (watch.shown_end_at == 0) {
            watch.shown_end_at = now;
            log_printf(kFeedLog, "match %d: at its end, frame %u", watch.match, now_frame());
        }
        if (now - watch.shown_end_at > kWatchShownAfterMs) {
            log_printf(kFeedLog, "match %d: shown to its end; left", watch.match);
            leave_watched_game();
        }
        return;
    }
    const int32_t followed = seat_followed_match();
    if (followed > 0 && followed != watch.match) {
        log_printf(kFeedLog, "match %d: left for match %d, which the room says to show", watch.match,
                   followed);
        leave_watched_game();
        return;
    }
    if (seat_take_end()) {
        log_printf(kFeedLog, "match %d: left, as the room says", watch.match);
        leave_watched_game();
    }
}

bool watch_end_after_game() {
    if (!watch.unwatch_after) {
        return false;
    }
    log_printf(kFeedLog, "match %d: no longer watching", watch.match);
    unwatch_room_match();
    watch.unwatch_after = false;
    return true;
}

bool watch_give_up_asking(uint64_t now_ms) {
    if (watch.state != kWatchAsked || now_ms - watch.asked_at <= kWatchAskedGiveUpMs) {
        return false;
    }
    log_printf(kFeedLog, "match %d: no beginning came; no longer watching", watch.match);
    unwatch_room_match();
    return true;
}

bool watch_requested() {
    return watch.state == kWatchAsked;
}

bool watch_feed_arriving() {
    return watch.state == kWatchFeedArriving;
}

bool layer_lanwatch_active() {
    return watch.state == kWatchPlaying && game_running && playback_on();
}

bool layer_lanwatch_key(uint32_t virtual_key, bool down, bool repeat) {
    if (watch.state != kWatchPlaying || !playback_on()) {
        return false;
    }
    if (!down) {
        return virtual_key == 'L' || virtual_key == 'l';
    }
    if (virtual_key != kKeyL || repeat) {
        return false;
    }
    // Near the delay already, L has nothing to do; it is still the watch's key.
    if (!watch.ended && watch_target_frame() > now_frame() + kBackAfterFrames) {
        start_catching_up();
    }
    return true;
}

PortLanWatchBanner lanwatch_banner(uint64_t now_ms) {
    PortLanWatchBanner banner;
    const uint32_t     ms      = frame_ms_or_default(watch.frame_ms);
    const uint32_t     current = now_frame();
    // Between two blocks the live game went on: guessed from the time since the newest, a little at most.
    uint32_t live = watch.end_frame;
    if (!watch.ended) {
        const uint64_t since = now_ms > watch.newest_at ? now_ms - watch.newest_at : 0;
        live = watch.newest_frame + static_cast<uint32_t>(std::min<uint64_t>(kLiveGuessFrames, since / ms));
    }
    // To the nearest second: the delay in whole frames is a little short of the room's seconds (5 s at 42 ms
    // is 119 frames, 4,998 ms), which cut down would read a second less than the delay right after a block.
    banner.behind_seconds =
        live > current ? static_cast<uint32_t>((uint64_t{live - current} * ms + 500) / 1000) : 0;
    banner.ended  = watch.ended;
    banner.over   = watch.ended && current >= watch.end_frame;
    banner.status = translate(banner.over ? "Match Over" : banner.ended ? "Ended" : "Live");
    banner.info   = banner.over ? watch.title
                                : translate_format("{0} · {1} s behind",
                                                   {watch.title, std::to_string(banner.behind_seconds)});
    if (!watch.ended && banner.behind_seconds > watch.delay_seconds + 2) {
        banner.back = translate_format("L goes back to {0} s behind", {std::to_string(watch.delay_seconds)});
    }
    return banner;
}

bool layer_lanwatch_draw(uint32_t, uint32_t, float x, float y, float w, float h) {
    // Nothing of the game shows while it catches up, the banner neither.
    if (!layer_lanwatch_active() || watch.catching_up) {
        return false;
    }
    const PortLanWatchBanner banner = lanwatch_banner(watch_now());
    const float              u      = h / 480.0f;
    const float              t      = 8 * u;
    const float              p      = 4 * u;
    const float              r      = 3 * u;
    const auto  length   = [](const std::string& text) { return static_cast<int32_t>(text.size()); };
    const float status_w = text_width(kFontBold, t, 0, banner.status.c_str(), length(banner.status));
    const float info_w   = text_width(kFontText, t, 0, banner.info.c_str(), length(banner.info));
    const float dot      = banner.over ? 0 : 2 * r + p;
    const float panel_w  = p + dot + status_w + 1.5f * p + info_w + p;
    const float panel_h  = 2 * p + 1.15f * t;
    const float left     = x + (w - panel_w) / 2;
    const float top      = y + 20 * u;
    draw_fill_rect(left, top, panel_w, panel_h, {0, 0, 0, kBannerPanelAlpha}, r);
    if (!banner.over) {
        draw_fill_rect(left + p, top + (panel_h - 2 * r) / 2, 2 * r, 2 * r,
                       rgb_colour(banner.ended ? kBannerBlue : kBannerRed, 1), r);
    }
    float bold_ascent = 0, text_ascent = 0, descent = 0, gap = 0;
    font_vmetrics(kFontBold, t, &bold_ascent, &descent, &gap);
    font_vmetrics(kFontText, t, &text_ascent, &descent, &gap);
    const float baseline = top + p + 0.95f * bold_ascent;
    draw_text(left + p + dot, baseline, kFontBold, t, 0, rgb_colour(0xFFFFFF, 1), banner.status.c_str(),
              length(banner.status), -1);
    draw_text(left + p + dot + status_w + 1.5f * p, baseline, kFontText, t, 0, rgb_colour(kBannerBlue, 1),
              banner.info.c_str(), length(banner.info), -1);
    if (!banner.back.empty()) {
        const float back_w = text_width(kFontText, t, 0, banner.back.c_str(), length(banner.back)) + 2 * p;
        const float back_x = x + (w - back_w) / 2;
        const float back_y = top + panel_h + r;
        draw_fill_rect(back_x, back_y, back_w, panel_h, {0, 0, 0, kBannerPanelAlpha}, r);
        draw_text(back_x + p, back_y + p + 0.95f * text_ascent, kFontText, t, 0, rgb_colour(0xFFFFFF, 1),
                  banner.back.c_str(), length(banner.back), -1);
    }
    return true;
}

bool director_pick_fight(int32_t* x, int32_t* y, float* heat) {
    if (watch.state != kWatchPlaying || watch.host_copy || !game_running || !playback_on()) {
        return false;
    }
    const uint32_t current = now_frame();
    while (!watch.fights.empty() && watch.fights.front().frame < current) {
        watch.fights.pop_front();
    }
    const uint32_t        window = kLookAheadMs / frame_ms_or_default(watch.frame_ms);
    const PortWatchFight* best   = nullptr;
    for (const PortWatchFight& fight : watch.fights) {
        // The fights come as the copy saw them, which need not be in frame order.
        if (fight.frame > current + window) {
            continue;
        }
        if (best == nullptr || fight.heat > best->heat) {
            best = &fight;
        }
    }
    if (best == nullptr) {
        return false;
    }
    if (!watch.director_logged) {
        watch.director_logged = true;
        log_printf(kFeedLog, "match %d: at frame %u the director looks ahead to the fight at frame %u",
                   watch.match, current, best->frame);
    }
    *x    = best->x;
    *y    = best->y;
    *heat = best->heat;
    return true;
}

namespace {
// TV mode's director looking ahead is told the host copy's fights of the watched match.
void take_tv_looking_ahead(const TvLookingAhead&, void*) {
    TvFightAhead fight;
    fight.found    = director_pick_fight(&fight.x, &fight.y, &fight.heat);
    tv_fight_ahead = fight;
}
[[maybe_unused]] const bool kLookingAheadHeard =
    (tv_looking_ahead.listen(TvLookingAheadPlace::room_watch, take_tv_looking_ahead), true);
}  // namespace
