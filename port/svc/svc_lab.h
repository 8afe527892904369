// What the start-up and the engine shell use of the AI lab.
#pragma once

// True in a lab worker process.
bool is_lab_worker();
// In a process started as a lab worker, reconfigures it and connects to its lab; nothing otherwise.
void start_lab_worker();
// lab_next_game: true when a lab worker's next game was set up; never while the lab is not built.
bool lab_next_game();

// Whether the layer of a lab game watched live is on: never while the lab is not built.
bool layer_labwatch_active();
