#include "map/map_preview.h"

#include <algorithm>
#include <string>
#include <utility>

#include "base/local_player.h"
#include "map/Gamemap.h"
#include "map/maphdr.h"
#include "map/mapload.h"
#include "platform/little_endian.h"
#include "units/record/UnitsDat.h"

namespace {

constexpr size_t   kUnitRecordBytes = 36;
constexpr uint16_t kStartLocation   = 214;
constexpr uint16_t kGeyser          = 188;
// Entry bit 20 of the valid-property bits: the resource amount at offset 20 holds.
constexpr uint32_t kAmountValid     = 1u << 20;
constexpr uint16_t kGeyserAmount    = 5000;
constexpr uint16_t kFieldAmount     = 1500;
constexpr uint16_t kUntabledExtentA = 16;  // left and up of a type without a table entry
constexpr uint16_t kUntabledExtentB = 15;  // right and down

bool resource_unit(uint16_t type) {
    return (type >= 176 && type <= 178) || type == kGeyser;
}

// The bytes of a section that lie inside the data, however large its declared size.
size_t bytes_present(const ScenarioSectionRef* section, uint32_t size) {
    if (section->body > section->end) {
        return 0;
    }
    return std::min<size_t>(size, static_cast<size_t>(section->end - section->body));
}

// What the walk fills: the terrain in place and, for a whole preview, the units.
struct Reading {
    PortMapTerrain  terrain;
    PortMapPreview* preview = nullptr;
};

// Each handler takes what it can and goes on: a damaged section leaves its part of the preview empty.
int read_dimensions(const ScenarioSectionRef* section, uint32_t size, void* user) {
    PortMapTerrain& terrain = static_cast<Reading*>(user)->terrain;
    if (bytes_present(section, size) < 4 || size != 4) {
        terrain.width = terrain.height = 0;
        return 1;
    }
    const int32_t width   = plat::read_le16(section->body);
    const int32_t height  = plat::read_le16(section->body + 2);
    const bool    fits    = width >= 1 && height >= 1 && width <= kMapSideMax && height <= kMapSideMax;
    terrain.width         = fits ? width : 0;
    terrain.height        = fits ? height : 0;
    terrain.stated_width  = static_cast<uint32_t>(width);
    terrain.stated_height = static_cast<uint32_t>(height);
    return 1;
}

int read_era(const ScenarioSectionRef* section, uint32_t size, void* user) {
    PortMapTerrain& terrain = static_cast<Reading*>(user)->terrain;
    if (bytes_present(section, size) >= 2) {
        terrain.tileset  = plat::read_le16(section->body) & 7;
        terrain.era_read = true;
    }
    return 1;
}

// The last "MTXM" counts; its words are read where they lie, no further than the map's tiles.
int read_tiles(const ScenarioSectionRef* section, uint32_t size, void* user) {
    PortMapTerrain& terrain = static_cast<Reading*>(user)->terrain;
    const size_t    tiles   = static_cast<size_t>(terrain.width) * static_cast<size_t>(terrain.height);
    terrain.tiles_read      = true;
    terrain.tile_bytes      = section->body;
    terrain.tile_words      = std::min(tiles, bytes_present(section, size) / 2);
    return 1;
}

int read_units(const ScenarioSectionRef* section, uint32_t size, void* user) {
    PortMapPreview* preview = static_cast<Reading*>(user)->preview;
    if (preview == nullptr) {
        return 1;
    }
    const size_t present = bytes_present(section, size);
    for (size_t at = 0; at + kUnitRecordBytes <= present; at += kUnitRecordBytes) {
        const size_t read = preview->starts.size() + preview->resources.size() + preview->units.size();
        if (read >= kPreviewUnitEntriesMax) {
            // More entries than any unit table holds: a map made to stall whoever previews it.
            preview->units_cut = true;
            return 1;
        }
        const uint8_t* unit  = section->body + at;
        const int32_t  x     = plat::read_le16(unit + 4);
        const int32_t  y     = plat::read_le16(unit + 6);
        const uint16_t type  = plat::read_le16(unit + 8);
        const uint8_t  owner = unit[16];
        if (type == kStartLocation) {
            preview->starts.push_back({owner, x, y});
        } else if (resource_unit(type)) {
            const bool     geyser = type == kGeyser;
            const uint16_t amount = (plat::read_le32(unit + 12) & kAmountValid) != 0
                                        ? plat::read_le16(unit + 20)
                                    : geyser ? kGeyserAmount
                                             : kFieldAmount;
            preview->resources.push_back({type, x, y, geyser, amount});
        } else {
            uint16_t left = kUntabledExtentA, up = kUntabledExtentA;
            uint16_t right = kUntabledExtentB, down = kUntabledExtentB;
            if (type < kClassicUnitTypes) {
                const UnitBounds& b = units_dat.bounds[type];
                left                = static_cast<uint16_t>(b.left);
                up                  = static_cast<uint16_t>(b.up);
                right               = static_cast<uint16_t>(b.right);
                down                = static_cast<uint16_t>(b.down);
            }
            preview->units.push_back({static_cast<uint16_t>(x), static_cast<uint16_t>(y),
                                      static_cast<uint16_t>(left + right + 1),
                                      static_cast<uint16_t>(up + down + 1), owner});
        }
    }
    return 1;
}

// The links of the modes' map analysis.
bool read_scenario_beside(const std::string& path, std::vector<uint8_t>* bytes) {
    uint32_t size = 0;
    uint8_t* data = read_scenario_chk_beside(path.c_str(), &size);
    if (data == nullptr) {
        return false;
    }
    bytes->assign(data, data + size);
    free_scenario_chk(data);
    return true;
}

bool replay_map(std::vector<uint8_t>* bytes) {
    if (!replay_playing || replay_scenario_data == nullptr || replay_scenario_size == 0) {
        return false;
    }
    bytes->assign(replay_scenario_data, replay_scenario_data + replay_scenario_size);
    return true;
}

}  // namespace

namespace {

// The walk over the sections, the size first: the tiles are read for the size the map states.
void read_sections(const uint8_t* bytes, size_t size, Reading* reading) {
    if (bytes == nullptr || size == 0 || size > kScenarioMaxBytes) {
        return;
    }
    static const ScenarioSection kSections[] = {{section_tag("DIM "), &read_dimensions, 0},
                                                {section_tag("ERA "), &read_era, 0},
                                                {section_tag("MTXM"), &read_tiles, 0},
                                                {section_tag("UNIT"), &read_units, 0}};
    run_section_list(bytes, static_cast<uint32_t>(size), kSections, 4, reading);
}

}  // namespace

uint16_t PortMapTerrain::tile(size_t index) const {
    return index < tile_words ? plat::read_le16(tile_bytes + 2 * index) : 0;
}

PortMapTerrain map_terrain_from_chk(const uint8_t* bytes, size_t size) {
    Reading reading;
    read_sections(bytes, size, &reading);
    if (reading.terrain.width < 1 || reading.terrain.height < 1) {
        PortMapTerrain refused;
        refused.stated_width  = reading.terrain.stated_width;
        refused.stated_height = reading.terrain.stated_height;
        return refused;
    }
    return reading.terrain;
}

PortMapPreview map_preview_from_chk(const uint8_t* bytes, size_t size) {
    PortMapPreview preview;
    Reading        reading;
    reading.preview = &preview;
    read_sections(bytes, size, &reading);
    const PortMapTerrain& terrain = reading.terrain;
    if (terrain.width < 1 || terrain.height < 1) {
        // What a refused size keeps: the size as stated, for the caller's message.
        PortMapPreview refused;
        refused.stated_width  = terrain.stated_width;
        refused.stated_height = terrain.stated_height;
        return refused;
    }
    preview.width         = terrain.width;
    preview.height        = terrain.height;
    preview.tileset       = terrain.tileset;
    preview.stated_width  = terrain.stated_width;
    preview.stated_height = terrain.stated_height;
    preview.era_read      = terrain.era_read;
    preview.tiles_read    = terrain.tiles_read;
    // Tiles past the section's end are tile 0, as in a game.
    preview.tiles.assign(static_cast<size_t>(terrain.width) * static_cast<size_t>(terrain.height), 0);
    for (size_t i = 0; i < terrain.tile_words; ++i) {
        preview.tiles[i] = plat::read_le16(terrain.tile_bytes + 2 * i);
    }
    return preview;
}

constinit const ModeMapCalls mode_map_calls = {
    .read_scenario        = read_scenario_beside,
    .replay_map           = replay_map,
    .map_preview_from_chk = map_preview_from_chk,
};
