#include "port/base/port_crash_events.h"

// Constant-initialised, so that a line written by a static initialiser finds the list empty, never unbuilt.
constinit EventList<LogLineWritten, LogLineWrittenPlace>                 log_line_written;
constinit EventList<ClassicCodePathReached, ClassicCodePathReachedPlace> classic_code_path_reached;
constinit EventList<ProgramStopped, ProgramStoppedPlace>                 program_stopped;
