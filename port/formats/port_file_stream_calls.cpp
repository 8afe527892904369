// The streams' side of the file layer's table: each entry the routine of the same name.
#include "port/data/port_file_layer_calls.h"

#include "port/formats/port_kovelstream.h"

// Constant-initialised: the entries are in place before the first file closes, start-up included.
constinit const FileStreamCalls file_stream_calls = {
    .kovel_dda_end = kovel_dda_end,
};
