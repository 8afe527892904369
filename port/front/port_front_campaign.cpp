/*
 * Holds one shared screen state and moves it between the cards, an open episode and an ask box
 * whose keys come before both. Opening builds each episode's entries from the lists handed down
 * earlier and the history texts, then reads the player's profile. Whether an entry is done, next
 * or beyond is worked out from that profile on each call, so a reread profile counts at once. Keys
 * change the state or set a result, which the caller polls through campaign_result.
 */
#include "port/front/port_front_campaign.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/base/gamedata.h"
#include "engine/net/game_settings.h"
#include "port/base/port_front_log.h"
#include "port/base/port_translation.h"
#include "port/front/port_campaign_events.h"
#include "port/front/port_draw_list.h"
#include "port/front/port_fonts.h"
#include "port/front/port_front_campaign_movies.h"
#include "port/front/port_layout.h"
#include "port/front/port_profile_dialogs.h"
#include "port/front/port_theme.h"
#include "port/front/port_ui_kit.h"
#include "port/front/port_ui_widgets.h"
#include "port/front/port_world.h"

namespace {

// The chapter labels, titles and places are this program's own telling of the six campaigns.
constexpr CampaignEpisode kEpisodes[kCampaignEpisodes] = {
    {"Episode I", "The Corvane Stand", "Velkar", 1, false, "veyra", "Corvane Reach"},
    {"Episode II", "Hive Tide", "Skor", 0, false, "calderon", "Calderon Deep"},
    {"Episode III", "The Pale Choir", "Aurelic", 2, false, "tessar", "Tessar Sanctum"},
    {"Episode IV", "Embers of Eloth", "Aurelic", 2, true, "eloth", "Eloth Drift"},
    {"Episode V", "The Iron Oath", "Velkar", 1, true, "nymara", "Nymara Belt"},
    {"Episode VI", "Ashen Rim", "Skor", 0, true, "skarn", "Skarn Binary"},
};

constexpr const char* kTag              = "port_front_campaign.cpp";
constexpr const char* kHistoryTextsFile = "rez\\gluHist.tbl";

bool           expansion_installed = false;
CampaignLists  lists;
CampaignScreen state;

constexpr int32_t kKeyEnter  = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyUp     = 38;
constexpr int32_t kKeyDown   = 40;

// The row is not checked here and must be 0 to 5. Row 4, an expansion episode of race 1, reads
// lists.list[1][1]; the answer is null while that list has not been handed down.
const CampaignEntry* list_of(int32_t row) {
    const CampaignEpisode& e = kEpisodes[row];
    return e.race >= 0 && e.race < 3 ? lists.list[e.expansion ? 1 : 0][e.race] : nullptr;
}

// The current player's name, as the engine holds it.
const char* player() {
    return local_player_name;
}

bool starts_with(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// "12. Name", "7a. Name": the label before the dot and the rest after it, leading blanks dropped. The split
// needs at least one byte after the dot, and reads no further than the title's own end.
bool split_label(const std::string& title, std::string* label, std::string* rest) {
    size_t i = 0;
    while (i < title.size() && std::isdigit(static_cast<unsigned char>(title[i]))) {
        ++i;
    }
    if (i == 0) {
        return false;
    }
    if (i < title.size() && title[i] >= 'a' && title[i] <= 'z') {
        ++i;
    }
    if (i >= title.size() || title[i] != '.' || i + 1 >= title.size()) {
        return false;
    }
    *label       = title.substr(0, i);
    // For "7a. Name" the label is "7a" and the rest starts at byte 4. A title such as "12. "
    // passes with an empty rest, and campaign_build_list then names it by its label.
    size_t start = i + 1;
    while (start < title.size() && title[start] == ' ') {
        ++start;
    }
    *rest = title.substr(start);
    return true;
}

std::string history_title(const StringTable* history, uint16_t number) {
    std::string out;
    const char* text = history != nullptr ? tbl_string(history, number) : nullptr;
    for (; text != nullptr && *text != '\0'; ++text) {
        // Drops control bytes. The cast keeps bytes of 128 and more, which a signed char would
        // make negative and so lose.
        if (static_cast<unsigned char>(*text) >= 32) {
            out += *text;
        }
    }
    return out;
}

uint32_t& profile_word(PlayerProfile& profile, int32_t row) {
    const CampaignEpisode& e = kEpisodes[row];
    return e.expansion ? profile.expansion_progress[e.race] : profile.classic_progress[e.race];
}

// The campaign lists' history texts, null when the install has none or they are empty.
StringTable* load_history() {
    uint32_t size  = 0;
    void*    bytes = load_file_whole_opt(kHistoryTextsFile, nullptr, &size, true, 0, kTag, __LINE__);
    if (bytes == nullptr) {
        return nullptr;
    }
    StringTable* table = tbl_from_bytes(bytes, size, kTag);
    free_block(bytes, kTag, __LINE__);
    return table;
}

// Clears first and reads into a local record, so a failed load leaves zero progress instead of
// another player's figures or a half-read record.
void read_profile() {
    state.profile = {};
    PlayerProfile read{};
    if (load_player_profile(player(), &read)) {
        state.profile = read;
    }
}

}  // namespace

void set_campaign_expansion_installed(bool installed) {
    expansion_installed = installed;
}
bool campaign_expansion_installed() {
    return expansion_installed;
}

void campaign_mission_game_set_up() {
    state.mission_game_set_up = true;
}
void set_campaign_lists(const CampaignLists& given) {
    lists = given;
}
const CampaignLists& campaign_lists() {
    return lists;
}
const CampaignEpisode& campaign_episode(int32_t row) {
    // Out-of-range rows are clamped: -1 gives the first episode and 9 the last.
    return kEpisodes[std::clamp(row, 0, kCampaignEpisodes - 1)];
}
CampaignScreen& campaign_screen() {
    return state;
}

// --- the model ---

std::vector<CampaignScreenEntry> campaign_build_list(int32_t row, const CampaignEntry* list,
                                                     const StringTable* history) {
    std::vector<CampaignScreenEntry> out;
    // Counts missions only: cinematics, the tutorial and entries without a history text take no
    // number.
    int32_t                          counted = 0;
    for (const CampaignEntry* e = list; e != nullptr && e->mission != 0; ++e) {
        if (e->history_text == 0) {
            continue;
        }
        CampaignScreenEntry entry;
        entry.source = e;
        entry.title  = history_title(history, e->history_text);
        if (e->cinematic != 0) {
            entry.cinematic = true;
            if (starts_with(entry.title, "Cinematic: ") && entry.title.size() > 10) {
                // Cuts the prefix's 11 characters; a title that is nothing but the prefix becomes
                // empty and takes the plain word below.
                entry.title = entry.title.substr(11);
            }
            if (entry.title.empty()) {
                entry.title = translate("Cinematic");
            }
            out.push_back(std::move(entry));
            continue;
        }
        entry.tutorial = row == 0 && e->mission == 1;
        if (!entry.tutorial) {
            entry.label = std::to_string(++counted);
        }
        std::string label, rest;
        // A label in the title replaces the counted one, but the count has already moved on: "1.
        // A", "7a. B" and a third mission without a label get 1, 7a and 3.
        if (split_label(entry.title, &label, &rest)) {
            entry.label = label;
            entry.title = rest;
        }
        // Comes after the label split, because a number in front would hide the prefix.
        if (entry.tutorial && starts_with(entry.title, "Tutorial: ") && entry.title.size() > 9) {
            entry.title = entry.title.substr(10);
        }
        if (entry.title.empty()) {
            entry.title = translate_format("Mission {0}", {entry.label});
        }
        out.push_back(std::move(entry));
    }
    return out;
}

// The list's first mission is the floor, so a new profile with 0 and a list beginning at mission 1
// gives 1, and that mission is next instead of beyond.
uint32_t campaign_furthest(int32_t row) {
    const uint32_t       word  = profile_word(state.profile, row);
    const CampaignEntry* first = list_of(row);
    return first != nullptr && first->mission != 0 ? std::max<uint32_t>(word, first->mission) : word;
}

// With a furthest mission of 5, mission 4 is done, 5 is next and 6 is beyond. A cinematic numbered
// 5 already counts as seen, since cinematics compare with "not above".
CampaignEntryState campaign_entry_state(int32_t row, const CampaignScreenEntry& entry) {
    const uint32_t f = campaign_furthest(row);
    const uint32_t n = entry.source->mission;
    if (entry.cinematic) {
        return n <= f ? kCampaignSeen : kCampaignUnseen;
    }
    return n < f ? kCampaignDone : n == f ? kCampaignNext : kCampaignBeyond;
}

int32_t campaign_default_entry(int32_t row) {
    const std::vector<CampaignScreenEntry>& list = state.lists[row];
    int32_t                                 last = -1;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].cinematic) {
            continue;
        }
        if (campaign_entry_state(row, list[i]) == kCampaignNext) {
            return static_cast<int32_t>(i);
        }
        last = static_cast<int32_t>(i);
    }
    // Reached when no mission's number equals the furthest one, as after the last mission is won.
    // An empty list also gives 0, so the index alone does not prove there is an entry.
    return std::max(last, 0);
}

std::string campaign_story_prerequisites(int32_t row, int32_t* count) {
    const uint32_t*      c = state.profile.classic_progress;
    const uint32_t*      x = state.profile.expansion_progress;
    std::vector<int32_t> follows;
    if (row == 1 && c[0] == 0 && c[1] <= 11) {
        follows = {0};
    } else if (row == 2 && c[2] == 0) {
        if (c[1] <= 11) {
            follows.push_back(0);
        }
        if (c[0] <= 21) {
            follows.push_back(1);
        }
    } else if (row == 4 && x[1] == 0 && x[2] <= 39) {
        follows = {3};
    } else if (row == 5 && x[0] == 0) {
        if (x[2] <= 39) {
            follows.push_back(3);
        }
        if (x[1] <= 48) {
            follows.push_back(4);
        }
    }
    std::string text;
    for (const int32_t f : follows) {
        const char* name = translate(kEpisodes[f].name);
        // No branch lists more than two episodes, so joining in pairs is enough.
        text             = text.empty() ? std::string(name) : translate_format("{0} and {1}", {text, name});
    }
    if (count != nullptr) {
        *count = static_cast<int32_t>(follows.size());
    }
    return text;
}

// Opens without checking the row or the prerequisites, which is how the ask box's consent gets
// past them. The entry lists and the profile must be loaded first, since the default entry depends
// on both.
void campaign_open_episode(int32_t row) {
    state.episode = row;
    state.chosen  = campaign_default_entry(row);
    state.error.clear();
    state.ask = -1;
    front_world_planet(kEpisodes[row].planet, false);
}

void campaign_choose_episode(int32_t row) {
    if (row < 0 || row >= campaign_count()) {
        return;
    }
    if (!campaign_story_prerequisites(row, nullptr).empty()) {
        // Only the question is recorded; the episode opens when campaign_keys hears the consent.
        state.ask = row;
        return;
    }
    campaign_open_episode(row);
}

// --- the screen's life ---

void campaign_reload_progress() {
    read_profile();
}

void campaign_open(const CampaignEntry* current) {
    state.shown       = true;
    state.load_opened = false;
    state.ask         = -1;
    state.error.clear();
    state.result            = 0;
    state.next              = 0;
    state.pending_cinematic = nullptr;
    // A table left from an opening without a closing is reused, not read over and lost.
    if (state.history == nullptr) {
        state.history = load_history();
    }
    for (int32_t row = 0; row < kCampaignEpisodes; ++row) {
        state.lists[row] = campaign_build_list(row, list_of(row), state.history);
    }
    // Must precede the search below, whose campaign_open_episode picks the default entry by this
    // profile.
    read_profile();
    state.episode = -1;
    for (int32_t row = 0; current != nullptr && row < campaign_count(); ++row) {
        const std::vector<CampaignScreenEntry>& list = state.lists[row];
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].source == current) {
                campaign_open_episode(row);
                // After a mission the choice follows progress, so a win moves on to the next one;
                // after a cinematic, that cinematic stays chosen.
                if (list[i].cinematic) {
                    state.chosen = static_cast<int32_t>(i);
                }
                // The break leaves only the inner loop; this value ends the outer one too.
                row = kCampaignEpisodes;
                break;
            }
        }
    }
    const uint32_t* c = state.profile.classic_progress;
    const uint32_t* x = state.profile.expansion_progress;
    front_log("campaign: %d episodes for %s; furthest %u %u %u, %u %u %u", campaign_count(), player(), c[0],
              c[1], c[2], x[0], x[1], x[2]);
}

// The result and the next screen are kept, so they can still be read after closing; campaign_open
// clears them. Nulling the history makes the next opening read it again.
void campaign_close() {
    card_movies_close_all();
    if (state.history != nullptr) {
        tbl_free(state.history, kTag);
        state.history = nullptr;
    }
    for (std::vector<CampaignScreenEntry>& list : state.lists) {
        list.clear();
    }
    state.episode = -1;
    state.ask     = -1;
    state.shown   = false;
    std::fill(std::begin(state.hovered), std::end(state.hovered), false);
    std::fill(std::begin(state.hover_fade), std::end(state.hover_fade), 0.0f);
    state.fade_clock_ms = 0;
}

// The entries do not depend on the profile, so rereading the progress is enough; the chosen index
// stays where it was.
void campaign_hear_profile_changed(const ProfileChanged&, void*) {
    if (state.shown) {
        campaign_reload_progress();
    }
}

// A loaded save counts only when this visit's own dialog chose it: the dialog keeps its answer until it is
// opened again, which would otherwise end every later visit at its first frame.
int32_t campaign_result(bool save_loaded) {
    if (state.load_opened && save_loaded) {
        return 21;
    }
    return state.result;
}
int32_t campaign_next_classic_screen() {
    return state.next;
}

void campaign_reset() {
    // Closing first frees the history table, whose pointer the assignment below would drop.
    campaign_close();
    state = CampaignScreen{};
}

// --- keys ---

namespace {

void open_load() {
    campaign_open_load_dialog();
}

void leave_cards() {
    state.result = 18;
    state.next   = 0;
}

void close_episode() {
    state.episode = -1;
    state.error.clear();
}

}  // namespace

// The mark lets campaign_result accept a loaded save; it lasts until the next campaign_open.
void campaign_open_load_dialog() {
    campaign_load_asked.raise({});
    state.load_opened = true;
}

void campaign_keys(bool save_loaded) {
    // Once the visit has an answer, further keys are ignored.
    if (campaign_result(save_loaded) != 0) {
        return;
    }
    if (state.ask >= 0) {
        if (ui_key_pressed('P') || ui_key_pressed(kKeyEnter)) {
            campaign_open_episode(state.ask);
        } else if (ui_key_pressed('C') || ui_key_pressed(kKeyEscape)) {
            state.ask = -1;
        }
        // The box swallows every other key, so nothing behind it reacts while it is open.
        return;
    }
    if (state.episode >= 0) {
        const int32_t size = static_cast<int32_t>(state.lists[state.episode].size());
        // The choice stops at both ends without wrapping. Returning after a move keeps the same
        // frame from also starting an entry.
        if (ui_key_pressed(kKeyDown) && state.chosen + 1 < size) {
            ++state.chosen;
            state.error.clear();
            return;
        }
        if (ui_key_pressed(kKeyUp) && state.chosen > 0) {
            --state.chosen;
            state.error.clear();
            return;
        }
        if (ui_key_pressed('P') || ui_key_pressed(kKeyEnter)) {
            campaign_start_mission();
        } else if (ui_key_pressed('L')) {
            open_load();
        } else if (ui_key_pressed('B') || ui_key_pressed(kKeyEscape)) {
            close_episode();
        }
        return;
    }
    for (int32_t row = 0; row < campaign_count(); ++row) {
        // Keys 1 to 6 match rows 0 to 5; without the expansion 4 to 6 do nothing.
        if (ui_key_pressed('1' + row)) {
            campaign_choose_episode(row);
            return;
        }
    }
    if (ui_key_pressed('L')) {
        open_load();
    } else if (ui_key_pressed('Y')) {
        profile_manager_open();
    } else if (ui_key_pressed('B') || ui_key_pressed(kKeyEscape)) {
        leave_cards();
    }
}

// --- what the profile card reads ---

int32_t campaign_count() {
    // The base game's episodes are rows 0 to 2 and the expansion's 3 to 5, so the count is also
    // the limit for visible rows.
    return expansion_installed ? 6 : 3;
}

std::string campaign_name(int32_t row) {
    return row >= 0 && row < kCampaignEpisodes ? kEpisodes[row].name : "";
}

// Works on the given record, not the screen's profile, so the screen need not be open. The total
// must not be null; it is set to 0 first so that the early returns leave it valid.
int32_t campaign_progress_in_profile(const PlayerProfile& record, int32_t row, int32_t* total) {
    *total = 0;
    if (row < 0 || row >= kCampaignEpisodes) {
        return 0;
    }
    const CampaignEpisode& e = kEpisodes[row];
    const uint32_t word  = e.expansion ? record.expansion_progress[e.race] : record.classic_progress[e.race];
    uint32_t       first = 0;
    int32_t        done  = 0;
    std::vector<uint16_t> missions;
    for (const CampaignEntry* c = list_of(row); c != nullptr && c->mission != 0; ++c) {
        if (c->history_text != 0 && c->cinematic == 0) {
            missions.push_back(c->mission);
        }
    }
    if (missions.empty()) {
        return 0;
    }
    first                   = missions.front();
    // For missions 1 to 4, a word of 3 gives 2 done of 4, a word of 0 is raised to 1 and gives
    // none, and a word of 5 gives all 4.
    const uint32_t furthest = std::max(word, first);
    for (const uint16_t m : missions) {
        done += m < furthest ? 1 : 0;
    }
    *total = static_cast<int32_t>(missions.size());
    return done;
}
