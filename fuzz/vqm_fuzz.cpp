// Feeds arbitrary bytes to the .vqm container as a map file held in memory; a map that opens has the texts of
// its map.json numbered and its string section built in both forms, as a conversion does.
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
