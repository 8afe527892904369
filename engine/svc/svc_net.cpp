#include "engine/svc/svc_net.h"

int32_t local_player_slot = 0;
bool    replay_playing    = false;

PlayerSlot player_slots[kClassicPlayerSlots] = {};
