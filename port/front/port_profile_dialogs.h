// The profile dialogs: the card that drops from the front end's profile tab (the current profile, every
// profile for a one-click switch or deletion, a name field in place), the manager box (a paged list, the
// selected profile's detail panel, choose, new, delete and close) with its own name dialog, and the delete
// confirmation. They run in the front end's immediate-mode UI kit: profile_dialogs lays out what is open
// every frame, profile_keys is offered the frame's keys first. Every change of a profile is the store's
// (port_profiles).
//
// The detail panel and the campaign texts read a record's progress through the campaign screen's episode
// functions, so they agree with what the campaign offers.
#pragma once

#include <cstdint>
#include <string>

#include "engine/base/player_record.h"
#include "port/front/port_profiles.h"

enum ProfileEditMode : int32_t {
    kProfileEditNone       = 0,
    kProfileEditNew        = 1,
    kProfileEditRename     = 2,
    kProfileEditFirstStart = 3,
};

// The state the dialogs share. The refusal under the name field and the manager's selected row are the
// store's (profile_error, profile_selected_row): create and rename set them.
struct PortProfileDialogs {
    bool            card_open    = false;
    bool            manager_open = false;
    bool            import_open  = false;
    ProfileEditMode mode         = kProfileEditNone;
    std::string     name_buffer;
    std::string     old_name;
    int32_t         pending_delete = -1;
    int32_t         last_click_row = -1;
    uint64_t        last_click_ms  = 0;
};
PortProfileDialogs& profile_dialog_state();
// profile_dialogs_reset: everything closed (the store is left as it is).
void profile_dialogs_reset();

// The front end's confirmation box (its message box): the chosen button, -1 while none is.
using PortProfileMessageBox = int32_t (*)(const char* title, const char* text, const char* const* buttons,
                                          const char* hotkeys, int32_t count);
void set_profile_message_box(PortProfileMessageBox box);

// --- the first-start flow ---
// profile_require: true with a current profile. Without one, the list reloaded, the classic IDs scanned, the
// card and the manager closed, the target kept and the flow opened (mode 3, an empty field): false, and the
// front end stays where it is.
bool profile_require(const char* target);
// profile_take_resume_target: the navigation a finished flow hands on (empty: none), cleared; the front end
// asks once a frame and navigates to it.
std::string profile_take_resume_target();
// profile_flow_resume: the flow closed with a profile, its kept target handed on.
void profile_flow_resume();
// profile_flow_cancel: the flow closed, its kept target dropped.
void profile_flow_cancel();
// profile_first_start_flow: lays the flow out (profile_dialogs calls it in mode 3).
void profile_first_start_flow();

// profile_dialogs: lays out what is open this frame.
void profile_dialogs();
// profile_keys: whether the dialogs took this frame's keys (the front end then handles none).
bool profile_keys();
void profile_card_toggle();
void profile_card_close();
void profile_manager_open();
// profile_choose_selected: the manager's selected row becomes current unless it is; the manager closes.
void profile_choose_selected();
// profile_edit_begin: the name field opened for a new profile (empty name) or a rename.
void profile_edit_begin(ProfileEditMode mode, const std::string& name);
void profile_edit_close();

// The manager's list window: the rows shown in a box of that height, and the first row shown so that the
// selected one is visible (the last shown when it would fall below).
int32_t profile_manager_rows(float box_height, bool ids_found);
int32_t profile_manager_first_row(int32_t selected, int32_t rows);
// The manager's double click: two clicks on one row less than this apart choose it.
inline constexpr uint64_t kProfileDoubleClickMs = 450;

// --- the detail panel and the campaign texts ---
// campaign_progress_summary: "1 3/10 · 2 done", or "No campaign played".
std::string campaign_progress_summary(const PlayerProfile& record);
// episode_progress_text: an episode cell's count, "Done" or "3 / 10".
std::string episode_progress_text(const PlayerProfile& record, int32_t episode);
// profile_games_text: "{0} game" or "{0} games", and " · imported from a classic ID" for an imported one.
std::string profile_games_text(const PortProfileEntry& row);
// profile_initial: the name's first whole UTF-8 character, a to z upper-cased; "?" for an empty name or a
// first byte that starts no character.
std::string profile_initial(const std::string& name);
void        episode_progress_row(const PlayerProfile& record, int32_t episode);
void        profile_detail_panel(int32_t row);
void        profile_section_header(const char* text);
void        kept_path_row(const std::string& path, const char* description);
void        profile_avatar(const std::string& name, float size, float initial_size);
