// The shell's side of base/shell_calls.h, its own routines for the folders below it, and its listeners of
// what the program's start tells it.
#include "base/shell_calls.h"

#include "port/start/port_start_events.h"
#include "shell/appexi.h"
#include "shell/engine_main.h"
#include "shell/error.h"
#include "shell/init.h"
#include "shell/language_library.h"
#include "shell/mod_data.h"
#include "shell/wndproc.h"

constinit const ShellCalls shell_calls = {
    .load_dialog_data         = load_dialog_data,
    .engine_main              = engine_main,
    .open_game_archives_early = open_game_archives_early,
};

namespace {

// A demo install's image tables read, the active mod's data follows them into the tables.
[[maybe_unused]] const bool kShellHearsTheStart =
    (demo_images_read.listen(DemoImagesReadPlace::shell,
                             [](const DemoImagesRead&, void*) { load_mod_data(); }),
     true);

}  // namespace
