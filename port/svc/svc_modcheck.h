// What the engine shell uses of the mode roll: the `--mode-roll` tool run, which ends the process with its
// own exit code.
#pragma once

[[noreturn]] void roll_mode();
