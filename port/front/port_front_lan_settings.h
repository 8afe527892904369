// The host console's working copy of the room's settings: taken once from the room's stored settings each
// time the console view is entered, changed only by the host's choices on the Settings tab (and the Room
// tab's Floor/Rack/Wall), and sent whole to the room on every change. The room keeps them in lanroom.json;
// this copy only ever writes the English texts, whatever language the form shows. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The Room tab's view, kept with the room's settings as "dir".
enum ConsoleDirection : int32_t {
    kConsoleFloor = 0,
    kConsoleRack  = 1,
    kConsoleWall  = 2,
};

// The longest room name the form takes, in bytes of UTF-8 (whole characters only).
inline constexpr size_t kLanRoomNameMost = 30;

struct LanRoomSettings {
    std::string      name;
    bool             password     = true;
    ConsoleDirection dir          = kConsoleFloor;
    std::string      delay        = "10 s";
    std::string      watch        = "Anyone in the room";
    std::string      browserFiles = "Offer";
    // The name field's text while it is edited (the editing flag is one of the console flags).
    std::string typedName;
};
// The one copy (it lives for the whole run).
LanRoomSettings& lan_room_settings();
// lan_room_settings_reset: the copy as at the program's start (tests).
void lan_room_settings_reset();

// The watchers' delay choices and who may watch, in English.
const std::vector<std::string>& lan_delay_options();
const std::vector<std::string>& lan_watch_options();
// "floor", "rack" or "wall".
const char* lan_direction_word(ConsoleDirection dir);

// lan_settings_sync: once per entry into the console view, the room's stored "settings" over the copy;
// a stored fingerprint other than this copy's sends the settings back at once.
void lan_settings_sync();
// lan_settings_raw: the settings as one JSON object text, its members in a fixed order.
std::string lan_settings_raw();
// lan_send_settings: {"t":"settings","raw":<the settings text as a string>} to the room.
void lan_send_settings();
// lan_settings_form: the Settings tab's four panels in that rectangle (kit units).
void lan_settings_form(float x, float y, float width, float height);
// lan_setting_label: a form row's label column, the note under the title when not empty.
void lan_setting_label(const char* title, const std::string& note);
// lan_settings_editing_name: the name field is being edited.
bool lan_settings_editing_name();
// lan_settings_end_name_edit: ends the editing; with `take`, a typed name that is not empty and differs
// from the copy's becomes the name and the settings are sent.
void lan_settings_end_name_edit(bool take);
