// Starting the chosen entry of the open episode: whether it may start, the data set switched to the
// episode's, the progress raised in the classic profile, the mission set up by the classic single-player
// start, and the classic screen the menus go to next.
#include <cstring>

#include "engine/base/program_state.h"
#include "engine/net/game_settings.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/front/port_campaign_events.h"
#include "port/front/port_front_campaign.h"

namespace {

// The briefing room of a race: Skor 8, Velkar 7, Aurelic 9.
int32_t briefing_room(int32_t race) {
    static constexpr int32_t kRooms[3] = {8, 7, 9};
    return race >= 0 && race < 3 ? kRooms[race] : 0;
}

// The refusal shows under the panel's buttons, and the log keeps it for a player who asks why.
void refuse(const char* text) {
    campaign_screen().error = translate(text);
    front_log("campaign: refused: %s", text);
}

// The data set in use is the expansion's while the engine's mark says so.
bool data_set_in_use(const CampaignEpisode& episode) {
    return (expansion_mode != 0) == episode.expansion;
}

// The episode's data set in use, switched to it when it is not: the menus switch it as they hear the wish,
// and the engine's mark tells whether they could.
bool data_set_of(const CampaignEpisode& episode) {
    if (data_set_in_use(episode)) {
        return true;
    }
    campaign_data_set_wanted.raise({episode.expansion});
    return data_set_in_use(episode);
}

void refuse_data_set(const CampaignEpisode& episode) {
    refuse(episode.expansion ? "Ashen Rim's campaign could not be found."
                             : "Dunmarrow's campaign could not be found.");
}

}  // namespace

void campaign_start_mission() {
    CampaignScreen& s = campaign_screen();
    if (s.episode < 0 || s.chosen < 0 || s.chosen >= static_cast<int32_t>(s.lists[s.episode].size())) {
        return;
    }
    const CampaignEpisode&     episode = campaign_episode(s.episode);
    const CampaignScreenEntry& entry   = s.lists[s.episode][static_cast<size_t>(s.chosen)];
    const uint32_t             f       = campaign_furthest(s.episode);
    const uint32_t             n       = entry.source->mission;
    if (entry.cinematic) {
        if (n > f) {
            refuse("Not seen yet: it plays on the way into the mission after it.");
            return;
        }
        if (!data_set_of(episode)) {
            refuse_data_set(episode);
            return;
        }
        s.pending_cinematic = entry.source;
        front_log("campaign: %s, cinematic %s", episode.name, entry.title.c_str());
        s.next   = 6;
        s.result = 18;
        return;
    }
    if (n > f) {
        refuse("Not reached yet: the missions before it come first.");
        return;
    }
    if (!data_set_of(episode)) {
        refuse_data_set(episode);
        return;
    }
    campaign_reload_progress();
    uint32_t& word = episode.expansion ? s.profile.expansion_progress[episode.race]
                                       : s.profile.classic_progress[episode.race];
    if (word < n) {
        word = n;
        // A profile that could not be read is written fresh, under the current player's name.
        if (s.profile.magic != kProfileMagic) {
            PlayerProfile fresh{};
            if (create_player_profile(local_player_name, &fresh)) {
                std::memcpy(fresh.classic_progress, s.profile.classic_progress,
                            sizeof fresh.classic_progress);
                std::memcpy(fresh.expansion_progress, s.profile.expansion_progress,
                            sizeof fresh.expansion_progress);
                s.profile = fresh;
            }
        }
        if (s.profile.magic == kProfileMagic && !save_player_profile(&s.profile)) {
            front_log("campaign: the profile's progress could not be written");
        }
    }
    s.mission_game_set_up = false;
    campaign_mission_chosen.raise({entry.source});
    if (!s.mission_game_set_up) {
        refuse("The mission's map could not be read.");
        front_log("campaign: mission %u did not start", n);
        return;
    }
    front_log("campaign: %s, %s (mission %u)", episode.name, entry.title.c_str(), n);
    s.next   = briefing_room(episode.race);
    s.result = 18;
}

bool campaign_cinematic_pending() {
    return campaign_screen().pending_cinematic != nullptr;
}

void campaign_start_cinematic() {
    CampaignScreen&      s     = campaign_screen();
    const CampaignEntry* entry = s.pending_cinematic;
    if (entry == nullptr) {
        return;
    }
    s.pending_cinematic = nullptr;
    s.cinematic_return  = true;
    campaign_cinematic_chosen.raise({entry});
}

bool campaign_cinematic_return() {
    CampaignScreen& s   = campaign_screen();
    const bool      was = s.cinematic_return;
    s.cinematic_return  = false;
    return was;
}
