#include "port/svc/svc_campaign.h"

#include <algorithm>

#include "engine/svc/svc_missing.h"

namespace {

SvcCampaignLists lists;

// The episodes in story order: the race of each (0 Skor, 1 Velkar, 2 Aurelic) and whether it is the
// expansion's.
struct Episode {
    int  race;
    bool expansion;
};
constexpr Episode kEpisodes[6] = {{1, false}, {0, false}, {2, false}, {2, true}, {1, true}, {0, true}};

// No campaign list holds more missions than a classic game numbers.
constexpr int kMostMissions = 64;

// The report's text, one for all three: the service is the campaign screen's reading of the episodes.
constexpr const char* kReport = "the campaign screen's episodes (profiles read the classic campaign lists)";

}  // namespace

// NOT_BUILT(24): the lists the stand-in answers from, until the campaign screen reads them itself.
void set_campaign_lists(const SvcCampaignLists& given) {
    lists = given;
}

int episode_count() {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(24), kReport);
    return lists.expansion_installed != nullptr && lists.expansion_installed() ? 6 : 3;
}

std::string episode_name(int episode) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(24), kReport);
    return "Episode " + std::to_string(episode + 1);
}

int episode_progress(const PlayerProfile& record, int episode, int* count) {
    SVC_NOT_BUILT_ONCE(NOT_BUILT(24), kReport);
    *count = 0;
    if (episode < 0 || episode >= 6 || lists.missions == nullptr) {
        return 0;
    }
    const Episode& e = kEpisodes[episode];
    uint16_t       missions[kMostMissions];
    const int n = std::clamp(lists.missions(e.expansion, e.race, missions, kMostMissions), 0, kMostMissions);
    if (n == 0) {
        return 0;
    }
    const uint32_t word = e.expansion ? record.expansion_progress[e.race] : record.classic_progress[e.race];
    const uint32_t furthest = std::max<uint32_t>(word, missions[0]);
    int            passed   = 0;
    for (int i = 0; i < n; ++i) {
        passed += missions[i] < furthest ? 1 : 0;
    }
    *count = n;
    return passed;
}
