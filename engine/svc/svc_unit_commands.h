// The commands that selections, hotkey groups, right clicks and targeted orders send, built byte for byte
// in the command stream's layouts and handed to the turn buffer of `set_unit_command_stream` (svc_net.h),
// and the sent selection: what the other machines will believe the local selection to be.
#pragma once

#include <cstddef>
#include <cstdint>

struct CUnit;

// 0x14 (10 bytes) under the classic unit-id shift, else 0x94 (12 bytes): x, y, target id, type, queued.
void send_cmd_right_click(int32_t x, int32_t y, const CUnit* target, int unit_type, bool queued);
// 0x15 (11 bytes), 0x95 (13, long ids) or 0x96 (14, an order above 255).
void send_cmd_targeted_order(int32_t x, int32_t y, const CUnit* target, int unit_type, int order,
                             bool queued);
// 0x13: action (0 assign, 1 recall, 2 add) and group. A recall makes the group's units the sent
// selection, and the same group recalled twice within 500 ms also centres the view on it.
void send_cmd_hotkey(int action, int group, CUnit* const* units = nullptr, int count = 0);
// The millisecond clock of that double press (the monotonic tick count; tests set their own, null restores).
void set_hotkey_recall_clock(uint64_t (*clock)());
// send_selection_change: the remove and add lists, or the whole list when that is no longer; the list then
// becomes the sent selection. Only units the local player sees join the added list: the others cannot
// have been picked on this screen, and naming them would tell the other machines what this one sees.
void   send_selection_change(int count, CUnit* const* units);
int    sent_selection_owner();
void   remove_from_sent_selection(const CUnit* unit);
void   clear_sent_selection();
int    sent_selection_count();
CUnit* sent_selection_unit(int i);
void   reset_last_hotkey_command();
int    last_hotkey_command_group();
