// The start's listeners to the events of the folders below it: the recording run hears each frame the game
// finished and each pass of its loop (engine/game/game_events.h), the HUD's action count each command the
// local player queues (engine/net/net_events.h), the observation interface's frame hook each frame whose
// state checks ran (port/replay/port_replay_events.h), the countdown before a skirmish the game's run and
// loop, and the sound and the HUD the countdown (port/front/port_intro_events.h).
#pragma once

// place_start_listeners: places them in their places; the launch record's file calls it before main, so that
// every program and test that runs the game loop has them.
void place_start_listeners();
