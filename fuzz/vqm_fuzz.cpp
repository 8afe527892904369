// Feeds arbitrary bytes to the .vqm container as a map file held in memory; a map that opens has its
// map.json's sections converted (players, forces and colours, placed things, availability and settings,
// triggers and briefing), the texts of what is left numbered and its string section built in both forms, as
// a conversion does.
#include <cstdint>
#include <vector>

#include "port/data/port_vqm.h"
#include "port/data/port_vqm_convert.h"

namespace {

void number_texts(PortVqmConverter& context, const PortJson& value) {
    if (value.kind == kJsonString) {
        vqm_text_id(context, value);
    }
    for (const PortJson& element : value.elements) {
        number_texts(context, element);
    }
    for (const PortJsonMember& member : value.members) {
        vqm_text_id(context, member.value);
        number_texts(context, member.value);
    }
}

// Every section converter over the keys of map.json, with the extended players and slot count the list of
// players gives.
void convert_sections(PortVqmConverter& context, const PortJson& root) {
    const PortJson& players = json_member(root, "players");
    context.slot_count = vqm_list_size(players) < 12 ? 12 : static_cast<int32_t>(vqm_list_size(players) + 1);
    context.extended_players = vqm_list_size(players) > 8;
    vqm_vqpl_section(context, players);
    vqm_vqrg_section(context, players);
    vqm_forc_section(context, json_member(root, "forces"), players);
    vqm_crgb_section(context, players);
    vqm_unit_section(context, json_member(root, "units"));
    vqm_thg2_section(context, json_member(root, "doodads"));
    const PortJson&           properties = json_member(root, "unit_properties");
    const PortVqmPropertyMeta meta       = vqm_property_meta(context, properties);
    vqm_uprp_section(context, properties);
    vqm_upus_section(context, properties, meta.upus_bytes);
    const PortJson& compat = json_member(root, "compat");
    vqm_mrgn_section(context, json_member(root, "locations"),
                     vqm_read_int(json_member(compat, "version"), 63), compat);
    const PortJson& availability = json_member(root, "availability");
    vqm_puni_section(context, json_member(availability, "units"));
    vqm_upgrade_availability_section(context, json_member(availability, "upgrades_classic"), 46);
    vqm_upgrade_availability_section(context, json_member(availability, "upgrades"), 61);
    vqm_tech_availability_section(context, json_member(availability, "techs_classic"), 24);
    vqm_tech_availability_section(context, json_member(availability, "techs"), 44);
    const PortJson& settings = json_member(root, "settings");
    for (const bool expansion : {false, true}) {
        vqm_unit_settings_section(context, json_member(settings, expansion ? "units" : "units_classic"),
                                  expansion);
        vqm_upgrade_settings_section(
            context, json_member(settings, expansion ? "upgrades" : "upgrades_classic"), expansion);
        vqm_tech_settings_section(context, json_member(settings, expansion ? "techs" : "techs_classic"),
                                  expansion);
    }
    context.trigger_masks.clear();
    vqm_trigger_section(context, json_member(root, "triggers"), false);
    vqm_trigger_section(context, json_member(root, "briefing"), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> file(data, data + size);
    PortVqmMap                 map;
    std::string                error;
    if (!open_vqm_bytes(file, map, error)) {
        return 0;
    }
    PortVqmConverter context;
    context.text_encoding = json_string_or(json_member(map.json, "text_encoding"), "utf-8");
    vqm_collect_string_ids(context, map.json);
    convert_sections(context, map.json);
    number_texts(context, map.json);
    const uint32_t minimum = vqm_read_size(
        context, json_member(json_member(map.json, "compat"), "string_count"), 0, "string_count");
    vqm_finish_strings(context, minimum);
    std::vector<uint8_t> body;
    if (!vqm_build_string_section(context, false, minimum, body)) {
        vqm_build_string_section(context, true, minimum, body);
    }
    return 0;
}
