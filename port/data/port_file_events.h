// What the file layer tells the folders above it: a file is about to close. The streams that read through a
// file from their own thread are the formats' (port/formats), above the file layer, so it raises this where
// the file closes and never names who hears it.
#pragma once

#include "port/base/port_event_list.h"

struct KovelFile;

// The file is about to close; it is still open while the listeners hear.
struct KovelFileClosing {
    KovelFile* file = nullptr;
};
enum class KovelFileClosingPlace {
    streams,  // the file's streams end, since they read through it from the streaming thread
    count
};
extern EventList<KovelFileClosing, KovelFileClosingPlace> kovel_file_closing;
