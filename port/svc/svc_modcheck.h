// What the engine shell uses of the mod checker: the `--mod-check` and `--mode-roll` tool runs, each of
// which ends the process with its own exit code.
#pragma once

[[noreturn]] void check_mod();
[[noreturn]] void roll_mode();
