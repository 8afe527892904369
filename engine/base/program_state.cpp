/*
 * The program starts in the menus, without a window or the expansion.
 */
#include "base/program_state.h"

int16_t program_state  = 4;
int32_t glue_screen    = 0;
uint8_t expansion_mode = 0;
void*   engine_window  = nullptr;
int32_t low_memory     = 0;
