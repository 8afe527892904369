// The recording runs (`--record`, `--record-orders`) at the end of a game.
#pragma once

// Finishes the recording of the game that just ended, when one was asked for.
void finish_record_run();
