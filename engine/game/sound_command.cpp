#include "game/sound_command.h"

#include <cmath>

#include "port/base/port_json.h"
#include "port/data/port_moddata.h"
#include "sound/snd.h"

namespace {

// The sound a "play" names: a row's name, or a number taken whole; -1 for anything else.
int64_t named_sound(const PortJson& play) {
    if (play.kind == kJsonString) {
        return type_id_by_name("sounds", play.text.c_str());
    }
    if (play.kind == kJsonNumber) {
        // A number past any sound id is no sound, whatever converting it would give.
        const double whole = std::trunc(play.number);
        return std::isfinite(whole) && whole >= 0 && whole < static_cast<double>(kSfxRoom)
                   ? static_cast<int64_t>(whole)
                   : -1;
    }
    return -1;
}

}  // namespace

bool control_cmd_sounds(const ControlRequest& request, std::string& reply) {
    const PortJson& play   = json_member(request, "play");
    const bool      given  = play.kind != kJsonAbsent;
    int64_t         sound  = -1;
    bool            played = false;
    if (given) {
        sound = named_sound(play);
        // An id at or past the table's count would index past it.
        if (sound < 1 || sound >= static_cast<int64_t>(sound_count)) {
            reply = "play names no sound";
            return false;
        }
        played = play_ui_sfx(static_cast<uint32_t>(sound)) != 0;
    }
    const SoundChannelSnapshot channels = sound_channel_snapshot();
    std::string                out      = "\"playing\":" + std::to_string(channels.playing) + ",\"slots\":[";
    for (int i = 0; i < kSfxChannels; ++i) {
        out += i == 0 ? "{" : ",{";
        out += "\"sound\":" + std::to_string(channels.sound[i]) +
               ",\"priority\":" + std::to_string(channels.priority[i]) + "}";
    }
    out += "]";
    if (given) {
        out += ",\"played\":" + std::to_string(sound) + ",\"started\":" + (played ? "true" : "false");
    }
    reply = std::move(out);
    return true;
}

void register_sounds_command() {
    static bool registered = false;
    if (!registered) {
        register_control_command("sounds", control_cmd_sounds);
        registered = true;
    }
}
