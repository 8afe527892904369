// The menus' side of the network layer: the start of the provider the player chose, with its device, and
// the listeners the menus place on the network layer's events (net/net_events.h), placed at start from the
// same file.
#pragma once

#include <cstdint>

// start_chosen_provider: the provider the player chose, started (net_glue.h start_network_provider) and
// then given its device (gluModem.h modem_choose_device): several are offered in a popup, and a provider
// left without the device it needs is stopped again. 1 when it started with its device, else 0.
int start_chosen_provider(uint32_t code);
