// The map reader's side of the extended players: the handlers of the program's own sections VQPL and VQRG
// and of the UNIT section in the lists that read no units otherwise (port/data/port_players.h keeps what
// they read).
#pragma once

#include <cstdint>

struct ScenarioSectionRef;

// note_map_being_read: the map whose sections are read next, named by a rejected section's line.
void note_map_being_read(const char* path);

// read_map_vqpl / read_map_vqrg: 1 accepts the section; 0 rejects it, and the map with it, with a line
// naming the map and the section.
int read_map_vqpl(const ScenarioSectionRef* section, uint32_t size, void* user);
int read_map_vqrg(const ScenarioSectionRef* section, uint32_t size, void* user);
// mark_start_location_owners: counts the placed units and marks the slots that own a start location;
// always accepts.
int mark_start_location_owners(const ScenarioSectionRef* section, uint32_t size, void* user);
