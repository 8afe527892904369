// The thread-sanitizer build of the state-region registry links the registry alone: the allocator's block
// events come from here, and no allocation raises them.
#include "port/base/port_alloc.h"

constinit EventList<KovelBlockPlaced, KovelBlockPlacedPlace>       kovel_block_placed;
constinit EventList<KovelBlockWithdrawn, KovelBlockWithdrawnPlace> kovel_block_withdrawn;
