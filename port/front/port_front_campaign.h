// The campaign screen (screen 2 of the front end): the six episodes as cards, one episode as a panel with
// its missions and cinematics and the chosen entry's detail, the box that asks before an episode whose
// story follows unfinished ones, and the start of a mission or a cinematic, after which the classic menus
// go on (the briefing room, the mission, the score, and back here). Progress is the classic player
// profile's: one furthest mission number per campaign.
//
// The classic menus' tables and starts lie above this folder: their fixed campaign lists are handed down at
// the program's start, the screen tells them its choices through its events, and they tell it back that a
// chosen mission's game is set up. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/campaign_entry.h"
#include "engine/base/player_record.h"
#include "engine/base/tbl.h"
#include "port/front/port_profiles.h"

// --- the classic menus' side ---
// The classic menus' campaign lists, by kind (0 the base game's, 1 the expansion's) and race, each ended by
// an entry of mission 0; null for none. They are the menus' fixed tables, the same for the whole run.
struct CampaignLists {
    const CampaignEntry* list[2][3] = {};
};
void                 set_campaign_lists(const CampaignLists& lists);
const CampaignLists& campaign_lists();

// Whether the install holds the expansion, told by the classic menus as they find out (and by tests): the
// episodes the screen and the profile card count, and the game data the multiplayer page names.
void set_campaign_expansion_installed(bool installed);
bool campaign_expansion_installed();

// campaign_mission_game_set_up: the classic menus set up the chosen mission's game, as they hear
// CampaignMissionChosen (port_campaign_events.h); a mission whose game they could not set up is refused.
void campaign_mission_game_set_up();

// --- the model ---
struct CampaignEpisode {
    const char* name;  // chapter label
    const char* title;
    const char* race_name;
    int32_t     race;  // 0 Skor, 1 Velkar, 2 Aurelic
    bool        expansion;
    const char* planet;  // the backdrop's planet key
    const char* place;
};
inline constexpr int32_t kCampaignEpisodes = 6;
const CampaignEpisode&   campaign_episode(int32_t row);

struct CampaignScreenEntry {
    const CampaignEntry* source = nullptr;
    std::string          title;
    std::string          label;  // empty for cinematics and the tutorial
    bool                 tutorial  = false;
    bool                 cinematic = false;
};
enum CampaignEntryState : int32_t {
    kCampaignDone,
    kCampaignNext,
    kCampaignBeyond,
    kCampaignSeen,
    kCampaignUnseen
};

struct CampaignScreen {
    int32_t              episode = -1;  // the open episode, -1: the cards
    int32_t              chosen  = 0;
    int32_t              ask     = -1;  // the episode of the open ask box
    std::string          error;
    int32_t              result            = 0;
    int32_t              next              = 0;
    const CampaignEntry* pending_cinematic = nullptr;
    bool                 cinematic_return  = false;
    StringTable*         history = nullptr;  // "rez\gluHist.tbl" read at the opening, freed at the closing
    std::vector<CampaignScreenEntry> lists[kCampaignEpisodes];
    PlayerProfile                    profile{};
    bool                             shown       = false;  // between campaign_open and campaign_close
    bool                             load_opened = false;  // this visit opened the Load Game dialog
    // The classic menus set up the mission's game while the screen told them its choice.
    bool mission_game_set_up = false;
    // The cards' hover: whether the pointer was on each card in the last frame, the highlight's fade (0 to
    // 1, a full fade in kCampaignFadeMs) and the clock of the last frame that stepped it (0: none yet).
    bool     hovered[kCampaignEpisodes]    = {};
    float    hover_fade[kCampaignEpisodes] = {};
    uint64_t fade_clock_ms                 = 0;
    // The tallest card text of the last frame, in pixels: every card's text is as tall.
    float text_height = 0;
};
inline constexpr float kCampaignFadeMs = 120;
CampaignScreen&        campaign_screen();

// campaign_build_list: an episode's entries from its campaign list and the history texts (null: none).
std::vector<CampaignScreenEntry> campaign_build_list(int32_t row, const CampaignEntry* list,
                                                     const StringTable* history);
// campaign_furthest: the larger of the campaign's value in the screen's profile and its list's first mission.
uint32_t           campaign_furthest(int32_t row);
CampaignEntryState campaign_entry_state(int32_t row, const CampaignScreenEntry& entry);
// campaign_default_entry: the first next mission, else the last mission, else 0.
int32_t campaign_default_entry(int32_t row);
// campaign_story_prerequisites: the names of the unfinished episodes the episode's story follows, joined;
// their number in *count.
std::string campaign_story_prerequisites(int32_t row, int32_t* count);
void        campaign_choose_episode(int32_t row);
void        campaign_open_episode(int32_t row);

// --- the screen ---
// The keys and the answer are given whether the shell's Load Game dialog has loaded the save chosen in it
// (its answer, kept until it opens again): only a save loaded from this visit's own dialog ends the visit.
// campaign_open: the screen opened on the episode of the engine's current campaign entry (the one last
// started, null for none), which its caller, the classic menus' selection, hands on.
void    campaign_open(const CampaignEntry* current);
void    campaign_layout();
void    campaign_keys(bool save_loaded);
int32_t campaign_result(bool save_loaded);
int32_t campaign_next_classic_screen();
void    campaign_close();
void    campaign_reload_progress();
// campaign_open_load_dialog: the Load Game dialog over the screen (its L keys and buttons).
void campaign_open_load_dialog();
// campaign_hear_profile_changed: the profile store's listener: another profile's progress read while the
// screen is shown.
void campaign_hear_profile_changed(const ProfileChanged& event, void* context);

// --- starting an entry ---
void campaign_start_mission();
bool campaign_cinematic_pending();
void campaign_start_cinematic();
// campaign_cinematic_return: the cinematic now played was started here; reading clears it.
bool campaign_cinematic_return();

// --- what the profile card reads ---
int32_t     campaign_count();
std::string campaign_name(int32_t row);
int32_t     campaign_progress_in_profile(const PlayerProfile& record, int32_t row, int32_t* total);

// campaign_reset: the screen as at the program's start (tests).
void campaign_reset();
