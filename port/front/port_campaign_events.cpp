/*
 * Defines the four event lists the campaign screen raises, constant-initialised so that they exist
 * before any start-up code could use them.
 */
#include "port/front/port_campaign_events.h"

constinit EventList<CampaignDataSetWanted, CampaignDataSetWantedPlace>     campaign_data_set_wanted;
constinit EventList<CampaignMissionChosen, CampaignMissionChosenPlace>     campaign_mission_chosen;
constinit EventList<CampaignCinematicChosen, CampaignCinematicChosenPlace> campaign_cinematic_chosen;
constinit EventList<CampaignLoadAsked, CampaignLoadAskedPlace>             campaign_load_asked;
