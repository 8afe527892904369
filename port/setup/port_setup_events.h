// What the skirmish set-up tells the room's lobby that opened it in a room's form (a record whose
// room_lobby is set, port_front_skirmish.h): where the lobby's own controls stand as the screen is laid out,
// and which of the screen's ways on were chosen. The set-up raises these only for such a form and never
// names the lobby; the lobby places its listeners at the program's start.
#pragma once

#include "engine/base/event_list.h"

struct PortSetupContext;

// The map page's floating element "skhostpick" is open for the lobby's button.
struct SetupMapPageOpened {
    const PortSetupContext* context = nullptr;
};
enum class SetupMapPageOpenedPlace {
    lobby,  // the room's button
    count
};
extern EventList<SetupMapPageOpened, SetupMapPageOpenedPlace> setup_map_page_opened;

// The set-up page's header row of buttons is open, before the screen's own buttons.
struct SetupHeaderOpened {
    const PortSetupContext* context = nullptr;
};
enum class SetupHeaderOpenedPlace {
    lobby,  // the room's button
    count
};
extern EventList<SetupHeaderOpened, SetupHeaderOpenedPlace> setup_header_opened;

// The room's panel stands under the game options, in this box of the screen.
struct SetupRoomPanelPlaced {
    const PortSetupContext* context = nullptr;
    float                   x = 0, y = 0, width = 0, height = 0;
};
enum class SetupRoomPanelPlacedPlace {
    lobby,  // the room's box of who is in the room
    count
};
extern EventList<SetupRoomPanelPlaced, SetupRoomPanelPlacedPlace> setup_room_panel_placed;

// The start button or its key was chosen (the form's own label, Start Match or Ready).
struct SetupStartChosen {
    const PortSetupContext* context = nullptr;
};
enum class SetupStartChosenPlace {
    lobby,  // the host's match starts after its checks; a guest's Ready is switched
    count
};
extern EventList<SetupStartChosen, SetupStartChosenPlace> setup_start_chosen;

// The map browser's Back was chosen.
struct SetupMapPageBackChosen {
    const PortSetupContext* context = nullptr;
};
enum class SetupMapPageBackChosenPlace {
    lobby,  // the host back to the console, a guest out of the room
    count
};
extern EventList<SetupMapPageBackChosen, SetupMapPageBackChosenPlace> setup_map_page_back_chosen;

// A guest's Leave was chosen on the set-up page.
struct SetupLeaveChosen {
    const PortSetupContext* context = nullptr;
};
enum class SetupLeaveChosenPlace {
    lobby,  // the guest leaves the room
    count
};
extern EventList<SetupLeaveChosen, SetupLeaveChosenPlace> setup_leave_chosen;
