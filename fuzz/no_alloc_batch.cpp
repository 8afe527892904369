// The fuzz targets link the JSON reader without the program's allocator: blocks come from the sanitizer's
// heap one by one, where an overrun or a use after free shows at once, so a batch has nothing to change.
#include "port/base/port_alloc.h"

void kovel_batch_begin() {}
void kovel_batch_end() {}
