/*
 * Holds the one definition of each set-up event list; constinit forces their initialization before
 * any dynamic initializer runs, so a listener placed at the program's start, from any source file,
 * finds its list ready.
 */
#include "port/setup/port_setup_events.h"

constinit EventList<SetupMapPageOpened, SetupMapPageOpenedPlace>         setup_map_page_opened;
constinit EventList<SetupHeaderOpened, SetupHeaderOpenedPlace>           setup_header_opened;
constinit EventList<SetupRoomPanelPlaced, SetupRoomPanelPlacedPlace>     setup_room_panel_placed;
constinit EventList<SetupStartChosen, SetupStartChosenPlace>             setup_start_chosen;
constinit EventList<SetupMapPageBackChosen, SetupMapPageBackChosenPlace> setup_map_page_back_chosen;
constinit EventList<SetupLeaveChosen, SetupLeaveChosenPlace>             setup_leave_chosen;
