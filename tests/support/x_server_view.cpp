/*
 * Asks the X server for a window's mapping and size, and leaves the view at its defaults when
 * there is no X window to ask about.
 */
#include "tests/support/x_server_view.h"

// Last: the X headers define words such as None and Bool as macros.
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

namespace test_support {

XServerView x_server_view(SDL_Window* window) {
    XServerView   view;
    SDL_SysWMinfo info;
    // SDL reads this version to know the layout of info, so it is set before the query.
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
        info.subsystem != SDL_SYSWM_X11) {
        return view;
    }
    Display* display = info.info.x11.display;
    XSync(display, False);
    XWindowAttributes attributes{};
    // Zero means the query failed; on_x stays false, which settle_window takes as nothing to wait
    // for.
    if (XGetWindowAttributes(display, info.info.x11.window, &attributes) == 0) {
        return view;
    }
    view.on_x     = true;
    view.viewable = attributes.map_state == IsViewable;
    view.width    = attributes.width;
    view.height   = attributes.height;
    return view;
}

}  // namespace test_support
