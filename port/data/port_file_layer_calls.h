// What the file layer needs of the folders above it: the streams that still read a file as it closes. The
// streams are the formats' (port/formats), above the file layer, so it never names them: it calls this
// table, which that folder defines with its routine (the entry carries the routine's own name). The entry is
// constant from the start.
#pragma once

struct KovelFile;

struct FileStreamCalls {
    // The file's streams end (they read through it from the streaming thread) before the file closes.
    int (*kovel_dda_end)(KovelFile* file);
};
extern const FileStreamCalls file_stream_calls;
