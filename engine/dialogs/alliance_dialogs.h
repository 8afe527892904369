// The classic modeless dialogs of the in-game alliance and message-recipient choices (game/allyfltr.h):
// "rez\allyfltr.bin" (or "rez\teamfltr.bin" in team games) and "rez\msgfltr.bin".
#pragma once

inline constexpr const char* kAllianceDialogFile = "rez\\allyfltr.bin";
inline constexpr const char* kTeamDialogFile     = "rez\\teamfltr.bin";
inline constexpr const char* kMessageDialogFile  = "rez\\msgfltr.bin";

// The alliance (or team) dialog filled from the pending choices, and the recipients' dialog.
void open_alliance_dialog();
void open_message_dialog();
