// The screen's side of the network layer's table of calls: each entry the routine of the same name.
#include "net/net_screen_calls.h"

#include "video/vidinimo.h"

// Constant-initialised: the entries are in place before any code of the network layer runs.
constinit const NetScreenCalls net_screen_calls = {
    .pause_grey_palette       = pause_grey_palette,
    .resume_palette_from_grey = resume_palette_from_grey,
    .palette_faded_out        = palette_faded_out,
};
