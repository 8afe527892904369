// The video options' colour cycling: whether the palette's cycles run in a game. The option is the video
// dialog's, read and stored with the other video options; it is kept here, below the dialogs, so that the
// game loop reads it without asking them.
#pragma once

extern bool colour_cycling_option;
