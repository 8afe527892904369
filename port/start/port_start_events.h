// What the program's start tells the shell above it: a demo install's session read its image tables, and a
// copy joining a room is about to greet it. The shell loads the data that follows from the images and opens
// the game's archives the greeting's data fingerprint reads, so the start raises these where they happen and
// never names who hears them.
#pragma once

#include "engine/base/event_list.h"

// A demo install's session read its image tables, before its game types load.
struct DemoImagesRead {};
enum class DemoImagesReadPlace {
    shell,  // the active mod's data is loaded into the tables, as at the program's start
    count
};
extern EventList<DemoImagesRead, DemoImagesReadPlace> demo_images_read;

// A copy joining a room from the command line is about to send the room its hello, before the engine's entry:
// the hello carries the fingerprint of the game's data, which only the open archives give.
struct RoomHelloDue {};
enum class RoomHelloDuePlace {
    shell,  // the game's archives open early when the main one is there; the entry's start leaves them open
    count
};
extern EventList<RoomHelloDue, RoomHelloDuePlace> room_hello_due;
