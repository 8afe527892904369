// What the campaign screen tells the menus and the shell above it: a mission or a cinematic chosen to play,
// and the Load Game dialog asked for. The screen raises these and never names who hears; the program's start
// places the listeners.
#pragma once

#include "engine/base/campaign_entry.h"
#include "engine/base/event_list.h"

// A mission of the campaign is about to start, its data set in use and its progress stored: the coming game
// is that entry's, no custom one.
struct CampaignMissionChosen {
    const CampaignEntry* entry = nullptr;
};
enum class CampaignMissionChosenPlace {
    menus,  // the coming game is no custom one, and the entry becomes the engine's current one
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
