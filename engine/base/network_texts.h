// The network texts: the string table rez\network.tbl, loaded once at start, whose numbered lines every
// subsystem shows (the network's errors, the chat's and the lobby's messages, the game's notices, the
// screenshot's file name). Kept at the bottom so that the world's folders read a text without reaching up to
// the shell that loads it.
#pragma once

#include <cstdint>

void load_network_texts();
void free_network_texts(uint8_t exit_code = 0);
// Network text n (1-based), or none.
const char* get_network_text(int n);
