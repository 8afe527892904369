#include "base/program_state.h"

int16_t program_state  = 4;
uint8_t expansion_mode = 0;
void*   engine_window  = nullptr;
int32_t low_memory     = 0;
