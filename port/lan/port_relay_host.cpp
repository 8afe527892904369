/*
 * Runs a relay inside one copy: a pass takes the new LAN connections, gives their first frames to
 * the relay, ticks it and refreshes the discovery answer. A connection sits in fresh_ until its
 * first frame comes or its time runs out. Passing does nothing before a successful start or after
 * a stop.
 */
#include "port/lan/port_relay_host.h"

#include "platform/clock.h"
#include "port/lan/port_discovery.h"
#include "port/lan/port_link.h"

namespace {

constexpr uint32_t kFirstFrameGraceMs = 10000;
constexpr uint64_t kAnswerEveryMs     = 500;

}  // namespace

void relay_pass_first_frames(PortRelayGame& relay, std::vector<int32_t>& fresh) {
    for (auto it = fresh.begin(); it != fresh.end();) {
        uint8_t              type = 0;
        std::vector<uint8_t> payload;
        // A frame that has come is taken even past the 10 s. The id then leaves the list without a
        // close, because the relay owns the connection from here on.
        if (net_read_frame(*it, type, payload)) {
            relay_first_frame(relay, *it, type, payload);
            it = fresh.erase(it);
        } else if (!net_opened_within(*it, kFirstFrameGraceMs)) {
            net_close(*it);
            it = fresh.erase(it);
        } else {
            ++it;
        }
    }
}

PortRelayHost::~PortRelayHost() {
    stop();
}

bool PortRelayHost::start(uint32_t game_number, const std::string& password) {
    stop();
    if (!net_listen_lan()) {
        return false;
    }
    relay_          = relay_create(game_number, password, "relay");
    running_        = true;
    answering_      = false;
    last_answer_ms_ = 0;
    return true;
}

void PortRelayHost::pass() {
    pass_at(plat::tick_count_ms());
}

void PortRelayHost::pass_at(uint64_t now_ms) {
    if (!running_) {
        return;
    }
    for (int32_t id; (id = net_accept_lan()) >= 0;) {
        fresh_.push_back(id);
    }
    // First frames before the tick and the tick before the answer, so that an answer built now
    // counts the players who came or went in this pass.
    relay_pass_first_frames(relay_, fresh_);
    relay_tick_at(relay_, now_ms);
    answer(now_ms);
}

void PortRelayHost::answer(uint64_t now_ms) {
    // Built at 1000, the answer is built again from 1500 on; answering_ is false after a start, so
    // the first one does not wait.
    if (!relay_.made ||
        (answering_ && now_ms - last_answer_ms_ < kAnswerEveryMs && now_ms >= last_answer_ms_)) {
        return;
    }
    last_answer_ms_       = now_ms;
    answering_            = true;
    const uint32_t in_use = relay_player_count(relay_);
    if ((relay_.game.mode & kModeClosed) != 0 || in_use >= relay_.game.players) {
        discovery_set_answer({});
        return;
    }
    PortLanGameAnswer game;
    game.game_number = relay_.game_number;
    game.port        = lan_port();
    game.players_in  = static_cast<uint8_t>(in_use);
    game.players     = static_cast<uint8_t>(relay_.game.players);
    game.mode        = relay_.game.mode;
    game.name        = relay_.game.game_name;
    game.statistics  = relay_.game.statistics;
    game.version     = kLanVersion;
    game.simulation  = kLanSimulation;
    discovery_set_answer(discovery_game_body(game));
}

void PortRelayHost::stop() {
    if (!running_) {
        return;
    }
    // These were not handed to the relay yet, so they are closed here.
    for (int32_t id : fresh_) {
        net_close(id);
    }
    fresh_.clear();
    relay_destroy(relay_);
    net_stop_lan_listen();
    running_ = false;
}
