// The dialog that tells the player during a game that the game cannot go on (a network error that ends
// it): a message and a detail text over the game picture, run modally until the player closes it with OK
// or Enter. At most one shows; a second request closes the first and shows itself.
#pragma once

inline constexpr const char* kFatalDialogFile = "rez\\dlgFatal.bin";

/*
==========
show_fatal_dialog: nothing while the screen is faded to black. Otherwise the building placement and the
text box end, a modeless dialog closes at once (a single-player game resumes), an older fatal dialog
closes, and the dialog runs with its own copies of the texts (a null text leaves its label's text from
the file) until it is closed.
==========
*/
void show_fatal_dialog(const char* message, const char* detail);
// fatal_dialog_showing: the fatal dialog is open (its modal run has not ended).
bool fatal_dialog_showing();
