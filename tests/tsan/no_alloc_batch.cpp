// The thread-sanitizer build of the settings store links the JSON reader without the program's allocator:
// blocks come from the sanitizer's heap one by one, so a batch has nothing to change.
#include "port/base/port_alloc.h"

void kovel_batch_begin() {}
void kovel_batch_end() {}
