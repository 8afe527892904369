// The connection screen (screen 2 of the menu loop), the first multiplayer screen: the network providers
// that the game-network API offers with their names, descriptions and player limits, and for the online
// service's provider its gateway list. OK starts the chosen provider and leads on; Cancel returns to the
// main menu.
#pragma once

#include <cstdint>

struct DialogControl;
struct DialogEvent;
struct NetCaps;

inline constexpr const char* kConnectionFile = "rez\\gluConn.bin";

void glue_connection();
int  connection_callback(DialogControl* dialog, DialogEvent* event);
int  connection_list_callback(DialogControl* list, DialogEvent* event);
int  gateway_list_callback(DialogControl* list, DialogEvent* event);

// The providers the screen lists (kept while it runs) and the one chosen.
struct ProviderEntry {
    uint32_t code;
    bool     capability;  // bit 1 of the provider's capability flags
    uint32_t player_limit;
    char     name[128];
    char     description[128];
};
int                  connection_provider_count();
const ProviderEntry* connection_provider(int index);
uint32_t             connection_selected_code();

// add_provider_entry: the provider listing's routine; keeps one provider.
bool add_provider_entry(uint32_t code, const char* name, const char* description, const NetCaps* caps);

// Tests give their own provider listing and starter (null restores netapi_enum_providers and
// menu_network.h's start_chosen_provider).
using ProviderLister  = bool (*)(const uint32_t* caps_size,
                                bool (*routine)(uint32_t, const char*, const char*, const NetCaps*));
using ProviderStarter = int (*)(uint32_t code);
void set_connection_provider_calls(ProviderLister lister, ProviderStarter starter);
