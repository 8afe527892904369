// One entry of a classic campaign list, shared by the classic campaign screens and the front end's.
#pragma once

#include <cstdint>

// Its mission number (0 ends the list), the number of its history text in "rez\gluHist.tbl" (0: not
// listed), the cinematic played before that mission (0 for a mission itself), the campaign (0 Skor, 1 Velkar,
// 2 Aurelic) and a flag byte the menus do not read.
struct CampaignEntry {
    uint16_t mission;
    uint16_t history_text;
    uint16_t cinematic = 0;
    uint8_t  campaign  = 0;
    uint8_t  flags     = 0;
};
static_assert(sizeof(CampaignEntry) == 8);
