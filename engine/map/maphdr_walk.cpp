// The section walk: the file is listed into sections once, then a handler list runs over the list.
#include <cstring>
#include <string>
#include <vector>

#include "map/maphdr.h"

namespace {

constexpr uint32_t kInvalidParameter = 87;

// --- the walk ----------------------------------------------------------------------------------------------

struct SectionNode {
    ScenarioSectionRef ref;
};

// The walk's list lives only inside one run_section_list; it is a member so free_section_nodes can empty it.
std::vector<SectionNode> section_nodes;

std::string map_refusal;

// A section's tag as its four letters, for a reason a user reads.
std::string tag_text(uint32_t tag) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace

const std::string& map_read_refusal() {
    return map_refusal;
}

void note_map_refusal(std::string reason) {
    if (map_refusal.empty()) {
        map_refusal = std::move(reason);
    }
}

void clear_map_refusal() {
    map_refusal.clear();
}

void free_section_nodes() {
    section_nodes.clear();
    section_nodes.shrink_to_fit();
}

int run_section_list(const uint8_t* data, uint32_t size, const ScenarioSection* entries, uint32_t count,
                     void* user) {
    section_nodes.clear();
    const uint8_t* end = data + size;
    // Positions are 64-bit offsets from the start: a declared size near 4 GB must end the walk, never wrap it
    // back into the file.
    uint64_t position = 0;
    // Why the walk may have missed a section, for the reason a refusal gives: bytes after the last section
    // too few for a section's header (the file was cut there), or a last section that runs past the end.
    std::string walk_end =
        data != nullptr && size > 0 && size < 8 ? " (the file ends inside a section's header)" : "";
    if (data != nullptr && size >= 8) {
        for (;;) {
            const uint8_t* header = data + position;
            uint32_t tag = uint32_t(header[0]) | (uint32_t(header[1]) << 8) | (uint32_t(header[2]) << 16) |
                           (uint32_t(header[3]) << 24);
            uint32_t length = uint32_t(header[4]) | (uint32_t(header[5]) << 8) | (uint32_t(header[6]) << 16) |
                              (uint32_t(header[7]) << 24);
            uint64_t body = position + 8;
            section_nodes.push_back({{end, data + body, tag, length}});
            uint64_t next = body + length;
            if (next + 8 > size) {
                if (next > size) {
                    walk_end = " (its " + tag_text(tag) + " section runs past the file's end)";
                } else if (next < size) {
                    walk_end = " (the file ends inside a section's header)";
                }
                break;
            }
            position = next;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!entries[i].required) {
            continue;
        }
        bool found = false;
        for (const SectionNode& node : section_nodes) {
            if (node.ref.tag == entries[i].tag) {
                found = true;
                break;
            }
        }
        if (!found) {
            note_map_refusal("it has no " + tag_text(entries[i].tag) + " section" + walk_end);
            free_section_nodes();
            return 0;
        }
    }
    int result = 1;
    for (uint32_t i = 0; i < count && result != 0; ++i) {
        if (entries[i].handler == nullptr) {
            continue;
        }
        // A handler may start a nested walk (none does today); index, not iterator, keeps that safe.
        for (size_t n = 0; n < section_nodes.size(); ++n) {
            if (section_nodes[n].ref.tag != entries[i].tag) {
                continue;
            }
            ScenarioSectionRef ref = section_nodes[n].ref;
            if (entries[i].handler(&ref, ref.size, user) == 0) {
                const bool cut = ref.body > ref.end || ref.size > static_cast<uint64_t>(ref.end - ref.body);
                note_map_refusal("its " + tag_text(ref.tag) + " section is damaged" +
                                 (cut ? " (it runs past the file's end)" : ""));
                result = 0;
                break;
            }
        }
    }
    free_section_nodes();
    return result;
}

int read_section_body(const ScenarioSectionRef* section, void* destination) {
    if (section == nullptr || section->body > section->end ||
        section->size > static_cast<uint64_t>(section->end - section->body)) {
        return 0;
    }
    if (section->size != 0) {
        std::memcpy(destination, section->body, section->size);
    }
    return 1;
}
