// What a tool mode writes to a path its user names (a report, a compiled scenario): a regular file, or a
// new one, is written whole under a temporary name, forced to the disk and renamed over, so that no reader
// meets half of it; anything else already there (a device, a pipe) is written into, since a rename would
// put a file in its place. Every write and the close are checked, so a full disk is a failure.
#pragma once

#include <cstddef>
#include <string>

// write_tool_output: true with every byte written; false with the reason in `error`.
bool write_tool_output(const char* path, const void* data, size_t size, std::string& error);
