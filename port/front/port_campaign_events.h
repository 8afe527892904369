// What the campaign screen tells the menus and the shell above it: an episode's data set wanted, a mission or
// a cinematic chosen to play, and the Load Game dialog asked for. The screen raises these and never names who
// hears; the program's start places the listeners.
#pragma once

#include "engine/base/campaign_entry.h"
#include "engine/base/event_list.h"

// The player chose an entry of an episode whose data set (the base game's or the expansion's) is not the one
// single play uses now. The screen reads the engine's expansion mark after this: a set the install lacks
// leaves it as it was, and the screen refuses the entry.
struct CampaignDataSetWanted {
    bool expansion = false;
};
enum class CampaignDataSetWantedPlace {
    menus,  // single play switches to the episode's data set when the install has it
    count
};
extern EventList<CampaignDataSetWanted, CampaignDataSetWantedPlace> campaign_data_set_wanted;

// A mission of the campaign is about to start, its data set in use and its progress stored: the coming game
// is that entry's, no custom one. The places run in this order, since the game is set up for the engine's
// current entry.
struct CampaignMissionChosen {
    const CampaignEntry* entry = nullptr;
};
enum class CampaignMissionChosenPlace {
    menus,  // the coming game is no custom one, and the entry becomes the engine's current one
    game,   // the mission's game is set up with the current player in the local slot, and the screen told so
    count
};
extern EventList<CampaignMissionChosen, CampaignMissionChosenPlace> campaign_mission_chosen;

// A cinematic of the campaign is to play now, the screen left for it.
struct CampaignCinematicChosen {
    const CampaignEntry* entry = nullptr;
};
enum class CampaignCinematicChosenPlace {
    menus,  // the entry becomes the engine's current one, and its cinematic the one the state loop plays next
    count
};
extern EventList<CampaignCinematicChosen, CampaignCinematicChosenPlace> campaign_cinematic_chosen;

// The player asked for the Load Game dialog over the campaign screen.
struct CampaignLoadAsked {};
enum class CampaignLoadAskedPlace {
    shell,  // the dialog opens over the screen
    count
};
extern EventList<CampaignLoadAsked, CampaignLoadAskedPlace> campaign_load_asked;
