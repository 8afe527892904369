/*
 * Plays one numbered movie in a loop that blocks the caller until the movie ends or a skip is
 * asked for. Input and the quit request never stop the movie themselves: they set one shared flag,
 * which the loop reads between movie steps and which also becomes the return value. Each pass
 * handles the waiting messages first, then runs the hook, then advances the movie, so a skip takes
 * effect before another frame is played.
 */
#include "dialogs/cinematic.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <thread>

#include "base/input_events.h"
#include "base/input_handlers.h"
#include "game/cursor_choice.h"
#include "port/video/port_kovelvid.h"

namespace {

// Entry 0 the maker's logo, 1 the intro, 2 to 23 the three campaigns' lead-ins and endings, 24 the
// expansion's intro, 25 to 27 its cinematics.
constexpr const char* kCinematics[kCinematicCount] = {
    "smk\\logo.smk",   "smk\\intro.smk",  "smk\\tale02.smk", "smk\\tale03.smk", "smk\\tale04.smk",
    "smk\\tale05.smk", "smk\\tale06.smk", "smk\\tale07.smk", "smk\\tale08.smk", "smk\\tale09.smk",
    "smk\\tale10.smk", "smk\\tale11.smk", "smk\\tale12.smk", "smk\\tale13.smk", "smk\\tale14.smk",
    "smk\\tale15.smk", "smk\\tale16.smk", "smk\\tale17.smk", "smk\\tale18.smk", "smk\\tale19.smk",
    "smk\\tale20.smk", "smk\\tale21.smk", "smk\\tale22.smk", "smk\\tale23.smk", "smk\\rimintro.smk",
    "smk\\rim25.smk",  "smk\\rim26.smk",  "smk\\rim27.smk"};

// Drawn on the screen, cleared at the start and on palette changes, centred vertically, the player's mode
// values merged; the expansion's cinematics keep their two palette halves apart.
constexpr uint32_t kCinematicFlags          = 0x10280808;
// Differs from kCinematicFlags in the single bit 0x00800000.
constexpr uint32_t kCinematicFlagsExpansion = 0x10A80808;

bool              skip_flag = false;
CinematicPassHook pass_hook = nullptr;

}  // namespace

const char* cinematic_path(int n) {
    return n >= 0 && n < kCinematicCount ? kCinematics[n] : nullptr;
}

// The whole text must be the number: "12" gives 12, while "12x" stops before the end, "" and " 5"
// do not parse and "28" is out of range, so these all give -1.
int cinematic_from_text(const char* text) {
    if (text == nullptr) {
        return -1;
    }
    int         n   = -1;
    const char* end = text + std::strlen(text);
    const auto  r   = std::from_chars(text, end, n);
    return r.ec == std::errc() && r.ptr == end && n >= 0 && n < kCinematicCount ? n : -1;
}

void skip_cinematic() {
    skip_flag = true;
}

void cinematic_input(DialogEvent* event) {
    if (event->type == kEventChar) {
        if (event->key == 13 || event->key == 27 || event->key == 32) {
            skip_flag = true;
        }
        return;
    }
    if (event->type == kEventLeftUp || event->type == kEventRightUp) {
        skip_flag = true;
    }
}

void set_cinematic_pass_hook(CinematicPassHook hook) {
    pass_hook = hook;
}

int play_cinematic(int n) {
    const char* path = cinematic_path(n);
    if (path == nullptr) {
        return 0;
    }
    cursor_showing_asked.raise({.shown = false});
    // The caller's handlers are dropped here and not put back on return, so the next screen has to
    // install its own.
    reset_input_handlers();
    use_default_accelerators();
    set_input_handler(kEventChar, cinematic_input);
    set_input_handler(kEventLeftUp, cinematic_input);
    set_input_handler(kEventRightUp, cinematic_input);
    // Cleared before the movie is opened, so an older skip does not count but one that arrives
    // during the opening does.
    skip_flag            = false;
    VideoHandle*   movie = nullptr;
    const uint32_t flags = n <= 24 ? kCinematicFlags : kCinematicFlagsExpansion;
    if (kovel_video_play_begin(path, nullptr, nullptr, nullptr, nullptr, flags, &movie) == 0) {
        if (n != 1 && n != 24) {
            std::fprintf(stderr, "[cinematics] \"%s\" is not in the game data; cinematic %d is skipped\n",
                         path, n);
        }
        return skip_flag ? 1 : 0;
    }
    bool playing = true;
    while (playing && !skip_flag) {
        window_messages_awaited.raise({.rest_while_inactive = true});
        if (pass_hook != nullptr) {
            pass_hook();
        }
        std::this_thread::yield();
        // While another window is active the movie waits where it is.
        if (program_active && !skip_flag) {
            // The flag is tested again just above because the messages or the hook of this same
            // pass may have set it.
            playing = kovel_video_play_continue(movie, 0, nullptr) != 0;
        }
    }
    if (playing) {
        kovel_video_play_end(movie);
    }
    return skip_flag ? 1 : 0;
}
