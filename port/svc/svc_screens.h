// What the engine shell uses of the score screen.
#pragma once

// Fills the score screen's game record after a game's run.
void fill_game_record();
