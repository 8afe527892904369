// The settings on the live channel: the command "settings" lists every setting a tool may read and change,
// "setting" changes one by its English label exactly as the dialog's Accept would. Rows of kinds toggle,
// slider, steps and choice are seen, except the display rows; a name matches a label without regard to
// ASCII case, the first row winning.
#pragma once

#include <string>

struct SettingRow;

// setting_row_json: the row as a JSON object, members in their fixed order, without blanks.
std::string setting_row_json(const SettingRow& row);
// settings_list_json: "\"settings\":[" and every seen row's object, then "]".
std::string settings_list_json();
// settings_set_from_channel: sets the named row (on: -1 keeps the switch, 0 off, 1 on); true with the reply's
// members, false with the error text. Nothing is stored on false.
bool settings_set_from_channel(const std::string& name, double value, int on, std::string& reply,
                               std::string& error);
// settings_value_text: the named row's value in words ("on", "40 %", "Fastest"); empty with 0 when no row
// the channel sees has the name.
std::string settings_value_text(const std::string& label, float* value);
// register_settings_commands: "settings" and "setting" with the live channel; later calls do nothing.
void register_settings_commands();
