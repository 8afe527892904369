// The first-start window, which asks the player for the install's folder.
#pragma once

// 0 the player quit, 1 an install was chosen, any other value: no window could be shown.
int run_first_start_window();
