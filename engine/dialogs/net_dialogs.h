// The network game's in-game dialogs: the wait for players whose turns stop arriving, which shows the
// network layer's wait (net/net_player.h) and hands its buttons back to it, and the latency choice of the
// options menu. The network layer runs the wait and the commands; these only show and ask.
#pragma once

// --- the waiting dialog ("rez\timeout.bin") ---
// open_players_wait_dialog: opened modeless as the wait starts. update_players_wait_dialog: each pass of the
// wait, the dialog shows the wait's state (its name lines, controls -10 onward, the seats waited for; control
// -30 the time left while it runs; its button 2, the drop, enabled once the time is out) and the screen is
// refreshed. close_players_wait_dialog: the wait has ended: closed if still open, the screen refreshed.
void open_players_wait_dialog();
void update_players_wait_dialog();
void close_players_wait_dialog();
// wait_dialog_shown: the waiting dialog is open. Its cancel button quits the mission.
bool wait_dialog_shown();

// --- the latency dialog ("rez\netdlg.bin") ---
// open_latency_dialog: the three latency buttons with the current latency chosen; OK sends the chosen
// latency as command 0x55. Opened from the options menu (which counts it as its option dialog), any way of
// closing it shows that menu again; opened directly, it just closes.
void open_latency_dialog();
