// The modern console's side of the classic console's table of calls, its entry the routine of the same name,
// and the console's listeners of what the memory map tells it. They are placed here, with the table the
// engine names, so that they are linked wherever the console is.
#include "engine/console/console_state_calls.h"

#include "engine/console/msglines.h"
#include "port/console/port_console.h"
#include "port/console/port_console_hd.h"
#include "port/console/port_console_skin.h"
#include "port/console/port_eud_cards.h"
#include "port/eud/port_eud.h"

// Constant-initialised: the entries are in place before any code of the game runs.
constinit const ConsoleStateCalls console_state_calls = {
    .mod_picture_replaces_classic = mod_picture_replaces_classic,
};

namespace {

// The stopped triggers' line stays ten seconds.
constexpr uint32_t kStopLineMs = 10000;

[[maybe_unused]] const bool kConsoleHearsTheMemoryMap =
    (eud_command_cards_added.listen(
         EudCommandCardsAddedPlace::console,
         [](const EudCommandCardsAdded& added, void*) { eud_fill_command_cards(added.rows); }),
     eud_mode_reset.listen(EudModeResetPlace::console,
                           [](const EudModeReset&, void*) { eud_reset_command_cards(); }),
     eud_pass_applied.listen(EudPassAppliedPlace::console,
                             [](const EudPassApplied&, void*) { eud_rebuild_remembered_cards(); }),
     eud_stopped_triggers.listen(
         EudTriggersStoppedPlace::console,
         [](const EudTriggersStopped&, void*) { show_text_line(kEudStopText, kStopLineMs); }),
     true);

}  // namespace
