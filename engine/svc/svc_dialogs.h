// What the engine shell uses of the classic dialogs.
#pragma once

// --- the palette and the screen layers ---
// Draws one frame of the classic screen and presents it.
void refresh_screen();
// Marks every open dialog for redrawing.
void mark_dialogs_dirty();
