#include "port/start/port_start_events.h"

// Constant-initialised: empty before any listener is placed at start-up, whichever file places it first.
constinit EventList<DemoImagesRead, DemoImagesReadPlace> demo_images_read;
constinit EventList<RoomHelloDue, RoomHelloDuePlace>     room_hello_due;
