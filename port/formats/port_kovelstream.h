// Direct-disk streaming: music, long sound effects and speech played from WAV files inside the archives.
//
// A stream finds the WAV's format and data, makes a looping buffer of at least 32 KB on the sound device
// and keeps it filled in pieces of 16 KB ahead of the play cursor from one streaming thread. A stream that
// reaches the end of its data (without the loop flag) writes silence and its position stops at its length;
// callers poll the position and end it. Streams, files and buffers are touched only under the file layer's
// lock, by callers and the streaming thread alike.
#pragma once

#include <cstdint>

#include "port/formats/port_sound_device.h"

struct KovelFile;

// Flag of kovel_dda_begin: start again at the beginning when the data ends.
inline constexpr uint32_t KOVEL_DDA_LOOP = 0x40000;
// Volume or pan value that means "leave as it is".
inline constexpr int32_t KOVEL_DDA_UNCHANGED = 0x7FFFFFFF;

// The streaming callback: a read of a stream's file that failed (not its end) calls the hook on the
// streaming thread with the file's name, 0, and the try's number (1 for the first failure of the read);
// true tries the read again, false stops the stream. Without a hook the piece plays as silence.
using KovelStreamErrorHook = bool (*)(const char* name, uint32_t value, uint32_t status);
void kovel_dda_set_error_hook(KovelStreamErrorHook hook);

inline constexpr uint32_t kDdaPieceSize   = 16384;
inline constexpr uint32_t kDdaMinRingSize = 32768;

// Each returns 1 or 0 with the base library's last error set.
int kovel_dda_set_sound_device(SoundDevice* device);
int kovel_dda_begin(KovelFile* file, uint32_t buffer_size, uint32_t flags, uint32_t start_offset,
                    int32_t volume, int32_t pan);
int kovel_dda_end(KovelFile* file);
// kovel_dda_end_all also ends the streaming thread and waits for it; the next stream starts a new one.
int kovel_dda_end_all();
// Whether the streaming thread runs (from the first stream until kovel_dda_end_all or the exit).
bool kovel_dda_thread_running();
int  kovel_dda_get_position(KovelFile* file, uint32_t* played, uint32_t* length);
int  kovel_dda_set_volume(KovelFile* file, int32_t volume, int32_t pan);

// kovel_dda_service: one pass of the streaming thread: every stream is serviced until it makes no more
// progress. The thread runs it on every wake-up; it is safe to call from any thread.
void kovel_dda_service();

// kovel_file_find_chunk: from the file's position, reads 8-byte chunk headers, skipping the bodies of other
// tags by their size, until the wanted tag: gives its size and the position after its header and leaves the
// file there. A short header read fails with ERROR_HANDLE_EOF; a size that would not move the walk forward
// (negative, or lying past the end) fails with ERROR_INVALID_DATA, so a damaged file never loops.
bool kovel_file_find_chunk(KovelFile* file, uint32_t tag, uint32_t* size, uint32_t* position);
