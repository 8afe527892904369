/*
 * Section handlers that copy a map section into a buffer of their own before the player data code
 * parses it. The VQPL and VQRG handlers reject the map when the copy or the parse fails, while the
 * start location handler accepts whatever it meets.
 */
#include "map/map_players.h"

#include <cstdio>
#include <string>
#include <vector>

#include "map/maphdr.h"
#include "port/data/port_players.h"

namespace {

std::string map_being_read;

// The pointer order is tested first because a negative difference would turn into a huge unsigned
// one and pass. The size is tested before the resize, so a false size allocates nothing: 16 bytes
// declared with 12 left gives false. An empty section succeeds without a read.
bool copy_section(const ScenarioSectionRef* section, uint32_t size, std::vector<uint8_t>* body) {
    if (section->body > section->end || size > static_cast<uint64_t>(section->end - section->body)) {
        return false;
    }
    body->resize(size);
    return size == 0 || read_section_body(section, body->data()) != 0;
}

int read_players_section(const ScenarioSectionRef* section, uint32_t size, const char* tag,
                         bool (*accept)(const uint8_t*, uint32_t)) {
    std::vector<uint8_t> body;
    if (copy_section(section, size, &body) && accept(body.data(), size)) {
        return 1;
    }
    // A map whose players cannot be read whole is not loaded with some of them.
    std::fprintf(stderr, "map: %s: the section %s is malformed (%u bytes); the map is not loaded\n",
                 map_being_read.empty() ? "(a map)" : map_being_read.c_str(), tag, size);
    return 0;
}

}  // namespace

void note_map_being_read(const char* path) {
    map_being_read = path != nullptr ? path : "";
}

int read_map_vqpl(const ScenarioSectionRef* section, uint32_t size, void*) {
    return read_players_section(section, size, "VQPL", accept_vqpl_body);
}

int read_map_vqrg(const ScenarioSectionRef* section, uint32_t size, void*) {
    return read_players_section(section, size, "VQRG", accept_vqrg_body);
}

int mark_start_location_owners(const ScenarioSectionRef* section, uint32_t size, void*) {
    // Counting comes before the size test, so a section shorter than one 36-byte unit record is
    // still counted, though no owners are marked from it.
    count_placed_units(nullptr, size);
    std::vector<uint8_t> body;
    if (size < 36 || !copy_section(section, size, &body)) {
        return 1;
    }
    mark_start_owners_in_units(body.data(), size);
    return 1;
}
