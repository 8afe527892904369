// The game's places on what the units tell the command stream and the vision frame
// (units/events/unit_events.h): a chosen selection and a recall go to the other machines, and a blinding asks
// for the vision frame.
#pragma once

// place_command_stream_listeners: puts the listeners in their places (again: each keeps its place).
void place_command_stream_listeners();
