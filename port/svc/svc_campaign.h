// What the profiles use of the campaign screen: its episodes and a record's progress in each. In place of
// the campaign screen's own reading (NOT_BUILT(24)) these answer from the engine's campaign lists, which
// the classic menus hand over (set_campaign_lists), so a profile shows the numbers the classic campaign
// screens go by; the first call reports the campaign screen missing.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/player_record.h"

// The classic menus' campaign lists: the mission numbers of the list of (expansion, race) that count (a
// history text, no cinematic), in list order, at most `most` of them; the number written. And whether the
// expansion's data is installed.
struct SvcCampaignLists {
    int (*missions)(bool expansion, int race, uint16_t* out, int most) = nullptr;
    bool (*expansion_installed)()                                      = nullptr;
};
void set_campaign_lists(const SvcCampaignLists& lists);

// episode_count: 6 with the expansion installed, else 3.
int episode_count();
// episode_name: the episode's English name, "Episode " and its number (1 to 6).
std::string episode_name(int episode);
// episode_progress: the missions of the episode the record has passed, and in *count all of them; 0 and 0
// for an episode without missions or outside the table.
int episode_progress(const PlayerProfile& record, int episode, int* count);
