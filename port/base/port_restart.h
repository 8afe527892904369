// The program's restart: a copy that starts itself again hands its successor `--after=<id>`, so that the
// successor waits for it to end (port/start/port_single_instance.h). The modern layer's ground, so that the
// presenter's choice restarts the program without calling up into the start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command line of a restarted copy: this copy's arguments without an old `--after` and what follows it,
// without the named option and its value, and with `--after=<this process's id>` at the end.
std::vector<std::string> restart_arguments(const std::vector<std::string>& arguments, const char* drop_option,
                                           uint32_t pid);
// Starts a new copy of the program with restart_arguments; true when it was started.
bool restart_self(const char* drop_option);
