#include "dialogs/game_dialog_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<GameDialogReleased, GameDialogReleasedPlace>       game_dialog_released;
constinit EventList<GameDialogTakingInput, GameDialogTakingInputPlace> game_dialog_taking_input;
constinit EventList<PlayStoppedByDialog, PlayStoppedByDialogPlace>     play_stopped_by_dialog;
constinit EventList<TipsAsked, TipsAskedPlace>                         tips_asked;
constinit EventList<GameLeftForMenus, GameLeftForMenusPlace>           game_left_for_menus;
constinit EventList<IngameMenusClosed, IngameMenusClosedPlace>         ingame_menus_closed;
