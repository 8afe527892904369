/*
 * Shows message boxes through SDL in two forms: one waits for a choice and returns the id of the
 * chosen button, the other is a plain notice registered as the callback for faults. Both look for
 * a display first and return at once when there is none.
 */
#include "platform/message_box.h"

#include <SDL.h>

#include <cstdlib>

namespace plat {

namespace {

// One variable is enough, and an empty one counts as unset. Only the environment is read, so a
// display that is named but unreachable passes here and shows up later as an SDL failure.
bool has_display() {
    const char* x11     = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

}  // namespace

// Returns -1 without a display, when SDL fails, or when SDL reports no button, so no button should
// use -1 as its id.
int show_message_box(BoxKind kind, const std::string& title, const std::string& text,
                     const std::vector<BoxButton>& buttons) {
    // Without a display no box can be answered: a headless run must never wait on one.
    if (!has_display()) {
        return -1;
    }
    std::vector<SDL_MessageBoxButtonData> data;
    data.reserve(buttons.size());
    for (const BoxButton& b : buttons) {
        SDL_MessageBoxButtonData d{};
        d.buttonid   = b.id;
        // Borrowed from the caller's string: b must stay a reference, since a copy would die with
        // each loop turn, before SDL reads the text.
        d.text       = b.text.c_str();
        Uint32 flags = 0;
        if (b.enter_key) {
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        }
        if (b.escape_key) {
            flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        d.flags = flags;
        data.push_back(d);
    }
    SDL_MessageBoxData box{};
    box.flags      = kind == BoxKind::error     ? SDL_MESSAGEBOX_ERROR
                     : kind == BoxKind::warning ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
    box.window     = nullptr;
    box.title      = title.c_str();
    box.message    = text.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons    = data.data();
    int chosen     = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        return -1;
    }
    return chosen;
}

namespace {

// Returns nothing, so whether the box opened is not reported to the caller.
void show_fault_in_box(BoxKind kind, const char* title, const char* text) {
    if (!has_display()) {
        return;
    }
    Uint32 flags = kind == BoxKind::error     ? SDL_MESSAGEBOX_ERROR
                   : kind == BoxKind::warning ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    SDL_ShowSimpleMessageBox(flags, title, text, nullptr);
}

}  // namespace

void show_faults_in_boxes() {
    set_fault_box_shower(show_fault_in_box);
}

}  // namespace plat
