#include "port/data/port_file_events.h"

// In a file of its own, so that a program of the streams alone over a file layer of its own (the thread
// checks) has the list its streams listen on.
constinit EventList<KovelFileClosing, KovelFileClosingPlace> kovel_file_closing;
