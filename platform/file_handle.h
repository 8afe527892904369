// Open files read through a handle, in place of the Windows file handle calls (CreateFile, ReadFile,
// SetFilePointer, GetFileSize). The file layer keeps loose files and raw views into archives open this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// An open file. Made only by open_file_for_reading; one close_file per handle.
struct SysFile;

// Opens an existing regular file for reading (shared with other readers). Returns nothing with errno kept
// when it does not open or is not a regular file.
SysFile* open_file_for_reading(const std::string& path);

// Closes the handle; a missing one is ignored.
void close_file(SysFile* file);

// Reads up to count bytes at the current position and advances it. Returns false on a read error; the
// count read (short at the end of the file) goes to out_read.
bool read_file_at_position(SysFile* file, void* buffer, size_t count, size_t* out_read);

// Reads up to count bytes at an offset without moving the position.
bool read_file_at_offset(SysFile* file, uint64_t offset, void* buffer, size_t count, size_t* out_read);

// Moves the position to an offset from the start.
bool seek_file(SysFile* file, uint64_t offset);

// The current position, or UINT64_MAX when it cannot be asked.
uint64_t file_position(SysFile* file);

// The file's size now, or UINT64_MAX when it cannot be asked.
uint64_t sys_file_size(SysFile* file);

// The last system error code of this thread (errno), for messages.
int last_system_error();

}  // namespace plat
