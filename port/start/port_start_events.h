// What the program's start tells the shell above it: a demo install's session read its image tables. The
// shell loads the data that follows from them, so the start raises this where it happens and never names
// who hears it.
#pragma once

#include "engine/base/event_list.h"

// A demo install's session read its image tables, before its game types load.
struct DemoImagesRead {};
enum class DemoImagesReadPlace {
    shell,  // the active mod's data is loaded into the tables, as at the program's start
    count
};
extern EventList<DemoImagesRead, DemoImagesReadPlace> demo_images_read;
