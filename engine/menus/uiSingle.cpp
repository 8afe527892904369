// The campaign tables, the single-player start and continuation, and the campaign choice screens.
#include "menus/uiSingle.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/gamedata.h"
#include "base/input_events.h"
#include "base/network_texts.h"
#include "base/program_state.h"
#include "dialogs/cinematic.h"
#include "dialogs/dlg.h"
#include "game/game_loop.h"
#include "game/game_setup.h"
#include "game/gametype.h"
#include "game/trigaction_flow.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "menus/credits.h"
#include "menus/gluLogin.h"
#include "menus/gluMap.h"
#include "menus/glue.h"
#include "menus/uiMulti.h"
#include "net/NetTurns.h"
#include "net/net_glue.h"
#include "platform/ascii.h"
#include "port/shell/port_front_nav.h"
#include "sound/snd.h"
#include "sound/snd_music.h"

namespace {

constexpr const char* kTag = "uiSingle.cpp";

using E = CampaignEntry;

// The tables, each ended by an entry of mission 0 that keeps its campaign index.
constexpr E kClassicVelkar[] = {
    {1, 1, 0, 1},   {2, 2, 0, 1},   {3, 3, 0, 1},   {4, 12, 6, 1}, {4, 4, 0, 1}, {5, 5, 0, 1},
    {6, 6, 0, 1},   {7, 13, 7, 1},  {7, 7, 0, 1},   {8, 8, 0, 1},  {9, 9, 0, 1}, {10, 14, 8, 1},
    {10, 10, 0, 1}, {11, 11, 0, 1}, {12, 15, 9, 1}, {0, 0, 0, 1},
};
// A cinematic's entry carries the number of the mission it precedes: {15, 42, 13, 0} stands before
// {15, 35, 0, 0}. Code that steps with ++ relies on this order, so a new pair must keep the
// cinematic first. The closing {22, 45, 16, 0} has no mission of its own behind it; 22 is the
// first mission of the classic Aurelic table.
constexpr E kClassicSkor[] = {
    {12, 32, 0, 0},  {13, 33, 0, 0},  {14, 34, 0, 0}, {15, 42, 13, 0}, {15, 35, 0, 0},
    {16, 36, 0, 0},  {17, 43, 14, 0}, {17, 37, 0, 0}, {18, 38, 0, 0},  {19, 39, 0, 0},
    {20, 44, 15, 0}, {20, 40, 0, 0},  {21, 41, 0, 0}, {22, 45, 16, 0}, {0, 0, 0, 0},
};
constexpr E kClassicAurelic[] = {
    {22, 17, 0, 2}, {23, 18, 0, 2},  {24, 19, 0, 2}, {25, 27, 20, 2}, {25, 20, 0, 2},
    {26, 21, 0, 2}, {27, 28, 21, 2}, {27, 22, 0, 2}, {28, 23, 0, 2},  {29, 29, 22, 2},
    {29, 24, 0, 2}, {30, 25, 0, 2},  {31, 26, 0, 2}, {32, 30, 23, 2}, {0, 0, 0, 2},
};
// The mission numbers run on from the classic tables: 32 is the number of the last cinematic entry
// of kClassicAurelic and here the number of the first playable mission.
constexpr E kExpansionAurelic[] = {
    {32, 57, 0, 2}, {33, 58, 0, 2}, {34, 59, 0, 2}, {35, 60, 0, 2},  {36, 61, 0, 2},
    {37, 62, 0, 2}, {38, 63, 0, 2}, {39, 64, 0, 2}, {40, 86, 25, 2}, {0, 0, 0, 2},
};
constexpr E kExpansionVelkar[] = {
    {40, 65, 0, 1}, {41, 66, 0, 1}, {42, 67, 0, 1}, {43, 68, 0, 1},  {44, 69, 0, 1}, {45, 70, 0, 1, 1},
    {46, 71, 0, 1}, {47, 72, 0, 1}, {48, 73, 0, 1}, {49, 87, 26, 1}, {0, 0, 0, 1},
};
constexpr E kExpansionSkor[] = {
    {49, 74, 0, 0},   {50, 75, 0, 0},   {51, 76, 0, 0},   {52, 77, 0, 0}, {53, 0, 0, 0, 1}, {54, 0, 0, 0, 1},
    {55, 0, 0, 0, 1}, {56, 0, 0, 0, 1}, {57, 0, 0, 0, 1}, {58, 78, 0, 0}, {59, 79, 0, 0},   {60, 80, 0, 0},
    {61, 81, 0, 0},   {62, 82, 0, 0},   {63, 0, 0, 0, 1}, {64, 84, 0, 0}, {65, 85, 27, 0},  {0, 0, 0, 0},
};

// By group and campaign index (0 Skor, 1 Velkar, 2 Aurelic).
const E* const kTables[2][3] = {
    {kClassicSkor, kClassicVelkar, kClassicAurelic},
    {kExpansionSkor, kExpansionVelkar, kExpansionAurelic},
};

// The lead-ins: the second number plays before the first.
constexpr int kLeadIns[][2] = {{6, 2},   {7, 3},   {8, 4},   {9, 5},   {14, 10},
                               {15, 11}, {16, 12}, {20, 17}, {21, 18}, {22, 19}};

// Upper bound of the index search in find_map_mission, applied together with the real length of
// the path table.
constexpr int kMostMissions = 64;

// Points into the constant tables and owns nothing. It may stand on a cinematic's entry, which
// find_campaign_entry never returns, so this cache is the only record that the campaign has
// reached the cinematic and not yet the mission behind it.
const E* current_entry     = nullptr;
int      pending_cinematic = kNoCinematic;
bool     custom_game       = false;
// Claim that the running campaign mission was started by the front end.
// setup_single_player_mission and run_select clear it, and take_front_campaign consumes it.
bool     front_campaign    = false;

// The campaign selection of the data set in use.
int campaign_selection_screen() {
    // 22 is the expansion's selection screen and 6 the classic one; the choice follows
    // expansion_mode and not the table the entry came from.
    return expansion_mode != 0 ? 22 : 6;
}

// Whether the game that ended was the front end's campaign mission; taking it ends that claim.
bool take_front_campaign() {
    const bool was = front_campaign;
    front_campaign = false;
    return was;
}

// The ready room of a campaign index: Skor 8, Velkar 7, Aurelic 9.
int ready_room_of(int campaign) {
    static const int kRooms[3] = {8, 7, 9};
    // -1 stands for a race without a ready room; continue_custom_game tests for it before it
    // changes the screen.
    return campaign >= 0 && campaign < 3 ? kRooms[campaign] : -1;
}

// The entry the last game played: the cached one when it is the current mission's, else the first in the
// classic tables, then in the expansion's.
const E* entry_of_current_mission() {
    // The cache has to be asked first. After the cinematic entry {12, 15, 9, 1} campaign_mission
    // is 12, and a search would find Skor's {12, 32, 0, 0} and jump into another campaign.
    if (current_entry != nullptr && current_entry->mission == campaign_mission) {
        return current_entry;
    }
    const E* e = find_campaign_entry(kClassicTables, campaign_mission);
    return e != nullptr ? e : find_campaign_entry(kExpansionTables, campaign_mission);
}

// Gives an empty text when the string is absent, so that callers can pass the result straight to
// strcmp.
const char* default_player_name() {
    const char* name = get_network_text(72);
    return name != nullptr ? name : "";
}

// The current player's profile, created when the player is the new player of the default name; false (and
// the game error 88 with the name) when neither works.
bool current_profile(PlayerProfile* profile) {
    // Loading comes before creating, so an existing profile is not replaced. Any other name
    // without a profile is an error, since only the default player gets one made on demand.
    if (load_player_profile(local_player_name, profile)) {
        return true;
    }
    if (std::strcmp(local_player_name, default_player_name()) == 0 &&
        create_player_profile(local_player_name, profile)) {
        return true;
    }
    raise_game_error('X', local_player_name, kTag, __LINE__, false);
    return false;
}

// The next scenario a custom game's trigger named: the game made from the map beside the current one.
bool continue_custom_game() {
    const std::string next = next_scenario_name();
    if (next.empty()) {
        return false;
    }
    // The template arrives as 32 raw bytes and is copied into the structure, so GameTemplate must
    // not grow beyond that size.
    uint8_t bytes[32] = {};
    if (load_use_map_settings_template(bytes)) {
        GameTemplate t{};
        std::memcpy(&t, bytes, sizeof t);
        std::string  folder    = get_map_path(1);
        // Cuts the file name but keeps the separator: "maps\a\one.kxm" becomes "maps\a\", to which
        // the next name is appended. A path without a separator leaves an empty folder.
        const size_t cut       = folder.find_last_of("\\/");
        folder                 = cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
        const std::string path = folder + next;
        // Packs the three values into one number: the type in the lowest byte, the sub type from
        // bit 8, the sub value from bit 16. Type 2, sub type 1 and sub value 3 give 0x00030102.
        const uint32_t type = uint32_t(t.game_type) | uint32_t(t.sub_type) << 8 | uint32_t(t.sub_value) << 16;
        if (start_created_game(path.c_str(), local_player_name, type, game_speed) == 0) {
            const int local = local_player_slot;
            // The local player's race picks the ready room. The slot is checked first because it
            // indexes player_slots.
            const int room =
                local >= 0 && local < kClassicPlayerSlots ? ready_room_of(player_slots[local].race) : -1;
            if (room >= 0) {
                glue_screen = room;
                return true;
            }
        }
    }
    raise_game_error('j', next.c_str(), kTag, __LINE__, false);
    return false;
}

// A trigger's next scenario in a campaign: the first mission of the group whose map has that file name.
void follow_next_scenario() {
    const std::string name = next_scenario_name();
    // The ending picks the table group: names ending in .kxm, in upper or lower case, look in the
    // classic tables, all others in the expansion's.
    const bool        classic =
        name.size() >= 4 && plat::ascii_iequal(std::string_view(name).substr(name.size() - 4), ".kxm");
    // Only the part before the last dot is compared, so the map may have another ending than the
    // trigger's text.
    const size_t dot    = name.find_last_of('.');
    const size_t length = dot == std::string::npos ? name.size() : dot;
    int          start  = 0;
    // Several map paths can bear the same file name. find_map_mission moves start past each hit,
    // so a mission that is not in the wanted group is passed over and the search goes on. Without
    // a hit in the group current_entry stays as the caller left it.
    while (const int mission = find_map_mission(name.c_str(), length, &start)) {
        if (const E* e = find_campaign_entry(classic ? kClassicTables : kExpansionTables, mission)) {
            current_entry = e;
            break;
        }
    }
    clear_next_scenario();
}

}  // namespace

// --- the tables ------------------------------------------------------------------------------------------
const CampaignEntry* campaign_table(int group, int campaign) {
    if (group < 0 || group > 1 || campaign < 0 || campaign > 2) {
        return nullptr;
    }
    return kTables[group][campaign];
}

// Finds the playable entry of a mission and skips cinematic entries, which share numbers with
// missions. In the classic group 22 gives Aurelic's {22, 17, 0, 2}, not Skor's closing {22, 45,
// 16, 0}, and 32 gives nullptr because only a cinematic bears it there. Mission 0 marks a table's
// end and is never searched for.
const CampaignEntry* find_campaign_entry(int group, int mission) {
    for (int campaign = 0; campaign < 3 && mission != 0; ++campaign) {
        const E* table = campaign_table(group, campaign);
        for (const E* e = table; table != nullptr && e->mission != 0; ++e) {
            if (e->mission == mission && e->cinematic == 0) {
                return e;
            }
        }
    }
    return nullptr;
}

// Searches the map paths from *start on for a file whose name, without folder and ending, equals
// the first length characters of name, ignoring case. On a hit *start moves just behind it, so a
// repeated call yields the next one; 0 means no more. Index 0 is never returned, as a start below
// 1 is raised to 1.
int find_map_mission(const char* name, size_t length, int* start) {
    if (name == nullptr || start == nullptr || mission_map_paths == nullptr) {
        return 0;
    }
    const std::string_view wanted(name, std::min(length, std::strlen(name)));
    // The last index that is both within the table and within the mission limit: 40 paths give 39,
    // 100 paths give 64.
    const int              last = std::min(kMostMissions, mission_map_path_count - 1);
    for (int m = std::max(*start, 1); m <= last; ++m) {
        const char* path = mission_map_paths[m];
        if (path == nullptr) {
            continue;
        }
        std::string_view file(path);
        const size_t     cut = file.find_last_of("\\/");
        if (cut != std::string_view::npos) {
            file = file.substr(cut + 1);
        }
        // The wanted text must be the whole name up to a dot or the end. "map1" matches "map1.kxm"
        // but not "map10.kxm", where a "0" follows instead.
        if (file.size() >= wanted.size() && plat::ascii_iequal(file.substr(0, wanted.size()), wanted) &&
            (file.size() == wanted.size() || file[wanted.size()] == '.')) {
            *start = m + 1;
            return m;
        }
    }
    *start = last + 1;
    return 0;
}

const CampaignEntry* current_campaign_entry() {
    return current_entry;
}
// The entry should be set together with campaign_mission, as choose_campaign_mission does;
// entry_of_current_mission ignores a cached entry of another number.
void set_current_campaign_entry(const CampaignEntry* entry) {
    current_entry = entry;
}
int pending_campaign_cinematic() {
    return pending_cinematic;
}
void set_pending_campaign_cinematic(int cinematic) {
    pending_cinematic = cinematic;
}
bool custom_single_game() {
    return custom_game;
}
void set_custom_single_game(bool custom) {
    custom_game = custom;
}
// Outside the multiplayer menus a game with multiplayer_game set counts as a custom game. Campaign
// missions clear that flag in setup_single_player_mission, so they come out as not custom. In the
// multiplayer menus the old value stays.
void sync_custom_game_flag() {
    if (glue_multiplayer == 0) {
        custom_game = multiplayer_game;
    }
}

// Returns 0 for an open campaign, else the id of the hint control that campaign_hint_timer shows.
// Any progress in the campaign itself opens it, whatever the others hold. Classic Velkar and
// expansion Aurelic are never locked. Classic Aurelic with Velkar at 12 and Skor at 21 gives -12;
// with Velkar at 11 it gives -11, because Velkar is tested first.
int campaign_lock_hint(bool expansion, int campaign, const uint32_t progress[3]) {
    if (campaign < 0 || campaign > 2 || progress == nullptr || progress[campaign] != 0) {
        return 0;
    }
    if (!expansion) {
        if (campaign == kCampaignSkor) {
            // Velkar's last mission is 11, and winning it records the 12 of the closing cinematic
            // entry. So 11 means reached but not won, and 12 opens Skor.
            return progress[kCampaignVelkar] <= 11 ? -10 : 0;
        }
        if (campaign == kCampaignAurelic) {
            return progress[kCampaignVelkar] <= 11 ? -11 : progress[kCampaignSkor] <= 21 ? -12 : 0;
        }
        return 0;
    }
    if (campaign == kCampaignVelkar) {
        // Here 40 is the number of Aurelic's closing entry, recorded once mission 39 is won.
        return progress[kCampaignAurelic] < 40 ? -10 : 0;
    }
    if (campaign == kCampaignSkor) {
        return progress[kCampaignAurelic] < 40 ? -11 : progress[kCampaignVelkar] <= 48 ? -12 : 0;
    }
    return 0;
}

// Gives the number of the question text. It also returns one for campaigns that are never locked,
// so the caller first checks that there is a lock hint.
int campaign_lock_question(bool expansion, int campaign) {
    if (!expansion) {
        return campaign == kCampaignAurelic ? 142 : 141;
    }
    return campaign == kCampaignVelkar ? 143 : 144;
}

// --- starting and continuing -----------------------------------------------------------------------------
bool setup_single_player_mission(int mission) {
    // Every set-up drops the front end's claim, so set_front_campaign_game(true) has to come after
    // this call. The globals here change before the first check, and a false return leaves them on
    // the new mission.
    front_campaign        = false;
    campaign_mission      = mission;
    current_mission_index = static_cast<uint16_t>(mission);
    multiplayer_game      = false;
    ScenarioHeader header{};
    if (mission <= 0 || load_map_by_index(0, &header) == 0) {
        return false;
    }
    // Cleared as a whole first, so nothing of the previous game stays in the settings that are
    // filled below and handed to create_network_game.
    game_settings = {};
    std::memcpy(game_settings.game_name, local_player_name,
                strnlen(local_player_name, sizeof game_settings.game_name));
    std::snprintf(game_settings.map_title, sizeof game_settings.map_title, "%s", game_map_name);
    game_settings.speed   = static_cast<uint8_t>(game_speed);
    game_settings.players = 1;
    game_settings.places  = 1;
    if (!load_use_map_settings_template(game_settings.game_template)) {
        return false;
    }
    const GameTemplate* t   = current_game_template();
    game_settings.game_type = t->game_type;
    game_settings.sub_type  = t->sub_type;
    game_settings.sub_value = t->sub_value;
    // Must succeed before the game is created; without a slot for the local player the start is
    // given up.
    if (!take_own_slot()) {
        return false;
    }
    clear_game_creator();
    return create_network_game(&game_settings) != 0;
}

void set_mission_ready_mark() {
    map_reload_requested = true;
}

void clear_mission_ready_mark() {
    map_reload_requested = false;
}

// Decides where a finished game leads, through program_state and glue_screen. A won campaign
// mission moves current_entry one step on, records the progress and then starts a cinematic, the
// front end's screen, the next mission or the campaign's end. It returns false only when the
// mission has no entry or the next one cannot be set up.
bool single_player_continue(bool victory) {
    // The default for all paths; a lost mission changes it to 5, a cinematic to 10 and the end of
    // the last campaign to 9.
    program_state = 4;
    if (custom_game) {
        if (victory && continue_custom_game()) {
            return true;
        }
        glue_screen = expansion_mode != 0 ? 22 : 6;
        return true;
    }
    if (!victory) {
        // The front end's mission lost goes back to its campaign screen, which offers it again.
        if (take_front_campaign()) {
            glue_screen = campaign_selection_screen();
        } else {
            program_state = 5;
        }
        return true;
    }
    // Tested before the entry moves on, since the steps below may change campaign_mission.
    if (campaign_mission == 63) {
        show_mission_end_text();
    }
    const E* entry = entry_of_current_mission();
    if (entry == nullptr || entry->mission == 0) {
        return false;
    }
    current_entry = entry;
    if (next_scenario_name()[0] != '\0') {
        follow_next_scenario();
    } else {
        // Steps through the table one entry at a time. After mission 6 of Velkar comes {7, 13, 7,
        // 1}, the cinematic; the next call with a victory finds that entry in the cache and steps
        // to {7, 7, 0, 1}, the mission itself. After {12, 15, 9, 1} it reaches the end entry and
        // so closes the campaign.
        ++current_entry;
    }
    // Recorded before the branches, so that the progress is saved whichever way the game goes on.
    // The end entry of mission 0 changes nothing.
    record_campaign_progress(current_entry);
    if (current_entry->mission != 0) {
        if (current_entry->cinematic != 0) {
            pending_cinematic = current_entry->cinematic;
            // Takes the number of the cinematic's entry so that entry_of_current_mission
            // recognises the cached entry on the next call. The front end's claim is not taken
            // here and lasts through the cinematic.
            campaign_mission  = current_entry->mission;
            program_state     = 10;
            return true;
        }
        // The front end's campaign screen shows the raised progress, with this mission its next one.
        if (take_front_campaign()) {
            glue_screen = campaign_selection_screen();
            return true;
        }
        if (!setup_single_player_mission(current_entry->mission)) {
            return false;
        }
        glue_screen = ready_room_of(current_entry->campaign);
        return true;
    }
    front_campaign     = false;
    const int campaign = current_entry->campaign;
    // Skor is the expansion's last campaign and Aurelic the classic one's. The others return to
    // the selection screen, where the progress just recorded can open the next campaign; the end
    // entry still has its campaign index for this test.
    if (expansion_mode != 0 && campaign != kCampaignSkor) {
        glue_screen = 22;
    } else if (expansion_mode == 0 && campaign != kCampaignAurelic) {
        glue_screen = 6;
    } else {
        // The cached entry is dropped, as no mission follows the last campaign.
        current_entry = nullptr;
        program_state = 9;
    }
    return true;
}

void set_front_campaign_game(bool front) {
    front_campaign = front;
}
bool front_campaign_game() {
    return front_campaign;
}

// Records the next entry as reached without moving current_entry, so single_player_continue can
// still step from the mission just played. Recording the same number again there changes nothing.
// With mission 5 of Velkar the progress becomes 6. Multiplayer and custom games leave the profile
// alone.
void record_mission_reached() {
    if (glue_multiplayer != 0 || custom_game) {
        return;
    }
    const E* entry = entry_of_current_mission();
    if (entry != nullptr && entry->mission != 0) {
        // entry + 1 stays inside the table, because a real entry is always followed by at least
        // the end entry.
        record_campaign_progress(entry + 1);
    }
}

void record_campaign_progress(const CampaignEntry* entry) {
    if (entry == nullptr || entry->campaign > 2) {
        return;
    }
    PlayerProfile profile{};
    if (!current_profile(&profile)) {
        return;
    }
    // The classic and expansion progress are separate arrays, both indexed by campaign, and
    // expansion_mode selects between them.
    uint32_t* progress = expansion_mode != 0 ? profile.expansion_progress : profile.classic_progress;
    // Progress only rises: replaying mission 3 with 9 recorded writes nothing and spares the save.
    // The 0 of an end entry can never pass this test.
    if (progress[entry->campaign] < entry->mission) {
        progress[entry->campaign] = entry->mission;
        save_player_profile(&profile);
    }
}

// Returns 0 for a cinematic without a lead-in, such as 13, and the one to play before it
// otherwise: 9 gives 5.
int cinematic_lead_in(int cinematic) {
    for (int i = static_cast<int>(std::size(kLeadIns)) - 1; i >= 0; --i) {
        if (kLeadIns[i][0] == cinematic) {
            return kLeadIns[i][1];
        }
    }
    return 0;
}

void play_campaign_cinematic(int cinematic) {
    if (const int first = cinematic_lead_in(cinematic); first != 0) {
        play_cinematic(first);
    }
    // Asked after the lead-in has played, so a program state of 2 set by then also drops the main
    // cinematic.
    if (program_state != 2) {
        play_cinematic(cinematic);
    }
}

// --- the campaign choice screens -------------------------------------------------------------------------
namespace {

constexpr int      kMenuMusic       = 22;
constexpr uint16_t kHintTimer       = 2;
constexpr uint32_t kHintIntervalMs  = 200;
constexpr int      kRaceButtonFirst = 6;  // 6 Aurelic, 7 Velkar, 8 Skor

// What one run of the selection screen knows. run_select fills it before the dialog opens, and the
// dialog callback and the hint timer read it; it is kept outside the function because they receive
// only controls and events.
struct CampaignScreen {
    bool     expansion;
    uint32_t progress[3];
    int      hints[3];  // by campaign index
};
CampaignScreen screen{};

// Turns a button id into the campaign index that the tables and progress arrays use. The two
// orders differ: button 6 is campaign 2 and button 8 campaign 0. Other buttons give -1.
int campaign_of_button(int id) {
    switch (id) {
        case 6:
            return kCampaignAurelic;
        case 7:
            return kCampaignVelkar;
        case 8:
            return kCampaignSkor;
        default:
            return -1;
    }
}

// Position i serves control i + 1, so the first four places are controls 1 to 4 without a handler.
// Velkar needs no hint timer here because it is never locked in the classic game.
const ControlProc kClassicHandlers[11] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &animated_button_plain_proc,
    &campaign_race_button_proc,  // 6 Aurelic
    &animated_button_proc,       // 7 Velkar
    &campaign_race_button_proc,  // 8 Skor
    &animated_button_plain_proc,
    &animated_button_plain_proc,
    &animated_button_plain_proc,
};
// The same layout as the classic list, but here Aurelic is the campaign that is always open and
// goes without the hint timer.
const ControlProc kExpansionHandlers[11] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    &animated_button_plain_proc,
    &animated_button_proc,        // 6 Aurelic
    &expansion_race_button_proc,  // 7 Velkar
    &expansion_race_button_proc,  // 8 Skor
    &animated_button_plain_proc,
    &animated_button_plain_proc,
    &animated_button_plain_proc,
};

const GlueSlideItem kSlides[2] = {{1, 0}, {3, 2}};

// Shared by both selection screens, which differ only in the handlers passed in. Opening, start
// and button presses are handled here; all but the presses also go on to dialog_proc.
int select_callback(DialogControl* dialog, DialogEvent* event, const ControlProc* handlers) {
    if (event->type == kEventUser) {
        switch (event->user_code) {
            case kUserOpen:
                glue_dialog_init(dialog, handlers, 11, nullptr);
                glue_slide_in_begin(dialog, kSlides, 2, 0);
                break;
            case kUserInit:
                glue_dialog_activate(dialog);
                if (!music_playing()) {
                    play_music_track(kMenuMusic);
                }
                break;
            case kUserActivate: {
                const int id       = dialog_result;
                const int campaign = campaign_of_button(id);
                if (campaign >= 0) {
                    // A locked campaign may still be played after a yes to the question. Returning
                    // 1 without starting the slide-out keeps the dialog open, both after a no and
                    // when start_campaign fails.
                    if (screen.hints[campaign] != 0 &&
                        !glue_error_question(
                            get_network_text(campaign_lock_question(screen.expansion, campaign)))) {
                        return 1;
                    }
                    if (!start_campaign(campaign)) {
                        return 1;
                    }
                    // The question and start_campaign run between the press and the close, so the
                    // id is written back; run_select picks the next screen by the dialog's result.
                    dialog_result = static_cast<int16_t>(id);
                }
                glue_slide_out_begin(dialog);
                return 1;
            }
            default:
                break;
        }
    }
    return dialog_proc(dialog, event);
}

int race_button(DialogControl* control, DialogEvent* event) {
    if (event->type == kEventUser) {
        if (event->user_code == kUserOpen) {
            // The timer polls the button every 200 ms to show or hide its hint. It works on the
            // control itself, which is why it is stopped when the control is destroyed.
            dialog_set_timer(control, kHintTimer, kHintIntervalMs, &campaign_hint_timer);
        } else if (event->user_code == kUserDestroy) {
            dialog_kill_timer(control, kHintTimer);
        }
    }
    // A disabled button takes no mouse button.
    if ((event->type == 4 || event->type == 6) && (control->flags & kCtrlDisabled) != 0) {
        return 0;
    }
    return animated_button_proc(control, event);
}

void run_select(bool expansion) {
    // After a game the front end decides where to go on: back to the screen that started it, or its own
    // campaign screen; -1 leaves it to this classic screen.
    // Whatever game was the front end's is over once its selection runs again.
    front_campaign = false;
    // Must come before the set-up below: when the front end takes over, its screen number is
    // stored and the dialog is never loaded.
    if (const int32_t front = front_game_ended(current_campaign_entry()); front >= 0) {
        glue_screen = front;
        glue_screen_leave();
        return;
    }
    clear_mission_ready_mark();
    // Marks the menus as single-player, which sync_custom_game_flag and record_mission_reached
    // test.
    glue_multiplayer = 0;
    // Resetting first means a player without a profile has zero progress, and with it the locks of
    // a new game: in the classic screen Skor gets hint -10 and Aurelic -11.
    screen           = {};
    screen.expansion = expansion;
    PlayerProfile profile{};
    if (load_player_profile(local_player_name, &profile)) {
        const uint32_t* p = expansion ? profile.expansion_progress : profile.classic_progress;
        // Only another name is an error here; the default player's missing profile is created
        // later, when progress is recorded.
        std::memcpy(screen.progress, p, sizeof screen.progress);
    } else if (std::strcmp(local_player_name, default_player_name()) != 0) {
        raise_game_error('X', local_player_name, kTag, __LINE__, false);
    }
    for (int c = 0; c < 3; ++c) {
        screen.hints[c] = campaign_lock_hint(expansion, c, screen.progress);
    }
    const char*    file   = expansion ? kExpansionCampaignFile : kCampaignFile;
    DialogControl* dialog = glue_load_patch_dialog(file);
    // Stays when the dialog cannot be loaded and then falls to the default case, which leads to
    // screen 0.
    int            result = -3;
    if (dialog != nullptr) {
        result = dialog_run_modal(
            dialog, expansion ? &expansion_campaign_select_callback : &campaign_select_callback);
    }
    // The race buttons 6, 7 and 8 lead to the ready rooms 9, 7 and 8, the same pairing as in
    // ready_room_of.
    switch (result) {
        case 5:
            glue_screen = 13;
            break;
        case 6:
            glue_screen = 9;
            break;
        case 7:
            glue_screen = 7;
            break;
        case 8:
            glue_screen = 8;
            break;
        case 9:
            glue_screen = 5;
            break;
        case 10:
            glue_screen = 11;
            break;
        case 11:
            glue_screen = 12;
            break;
        default:
            glue_screen = 0;
            break;
    }
    glue_screen_leave();
}

}  // namespace

void glue_campaign_select() {
    run_select(false);
}

void glue_expansion_campaign_select() {
    run_select(true);
}

int campaign_select_callback(DialogControl* dialog, DialogEvent* event) {
    return select_callback(dialog, event, kClassicHandlers);
}

int expansion_campaign_select_callback(DialogControl* dialog, DialogEvent* event) {
    return select_callback(dialog, event, kExpansionHandlers);
}

int campaign_race_button_proc(DialogControl* control, DialogEvent* event) {
    return race_button(control, event);
}

int expansion_race_button_proc(DialogControl* control, DialogEvent* event) {
    return race_button(control, event);
}

// Shows the lock hint while the mouse is over the button and hides it otherwise. An open campaign
// has hint 0 and is left at once. The hint is looked up on each tick in the button's own dialog,
// by the negative id from campaign_lock_hint.
void campaign_hint_timer(DialogControl* control, uint16_t) {
    const int campaign = campaign_of_button(control->id);
    if (campaign < 0 || screen.hints[campaign] == 0) {
        return;
    }
    DialogControl* hint = dialog_find_control(dialog_of(control), screen.hints[campaign]);
    if (hint == nullptr) {
        return;
    }
    const bool over = (control->flags & kCtrlHovered) != 0;
    if (over) {
        control_show(hint);
    } else {
        control_hide(hint);
    }
}

// Selects a mission by its text and makes it current without starting it. Returns 0, with the
// current entry and campaign_mission untouched, when the text names no mission, when it is mission
// 63, or when the campaign has no playable entry for it. The race must be 0 to 2, as the table is
// read without a further check.
int choose_campaign_mission(int race, bool expansion, const char* number) {
    constexpr int kLastCampaignMission = 63;
    const int     mission              = find_campaign_mission(number, race, 0, expansion);
    if (mission == 0 || mission == kLastCampaignMission) {
        return 0;
    }
    // The mission's own entry in its campaign (a cinematic's entry of the same number comes before it).
    const CampaignEntry* entry = campaign_table(expansion ? kExpansionTables : kClassicTables, race);
    // For Velkar's mission 7 this passes {7, 13, 7, 1} and stops at {7, 7, 0, 1}. For 12 only the
    // closing cinematic bears the number, so the walk runs to the end entry and the choice is
    // refused.
    while (entry->mission != 0 && (entry->mission != mission || entry->cinematic != 0)) {
        ++entry;
    }
    if (entry->mission == 0) {
        return 0;
    }
    // Entry and mission number are set together, so that entry_of_current_mission accepts the
    // cached entry when the game ends.
    set_current_campaign_entry(entry);
    campaign_mission = mission;
    return mission;
}
