// A map's texts: text fields, their encoding and numbers, and the string section (port_vqm_convert.h).
//
// A classic scenario keeps every text in one string section and names it by 1-based number. Numbers are given
// in order of first use, equal texts share one, and a number some {"string_id": N} of the document names is
// never given to a text, so that a map's explicit references keep pointing where their author meant.
#include <set>

#include "port/data/port_vqm_convert.h"

namespace {

constexpr uint32_t kNoText16 = 0xFFFF;
constexpr uint32_t kNoText32 = 0xFFFFFFFF;

// A number of the document as a string number: truncated toward zero, saturating, then its low 32 bits.
int64_t string_number_of(const PortJson& value) {
    if (value.kind == kJsonBool) {
        return value.flag ? 1 : 0;
    }
    return value.kind == kJsonNumber ? vqm_read_int(value, 0) : 0;
}

void collect(PortVqmConverter& context, const PortJson& value) {
    if (value.kind == kJsonObject) {
        if (value.members.size() == 1 && value.members[0].name == "string_id") {
            const int64_t id = string_number_of(value.members[0].value);
            context.string_ids.push_back(id);
            context.string_id_set.insert(id);
        }
        for (const PortJsonMember& member : value.members) {
            collect(context, member.value);
        }
    } else if (value.kind == kJsonArray) {
        for (const PortJson& element : value.elements) {
            collect(context, element);
        }
    }
}

}  // namespace

bool utf8_decode_strict(std::string_view bytes, std::vector<uint32_t>& out) {
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        size_t   length = 0;
        uint32_t code   = 0;
        uint32_t lowest = 0;
        if (lead >= 0xC0 && lead < 0xE0) {
            length = 2;
            code   = lead & 0x1F;
            lowest = 0x80;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            code   = lead & 0x0F;
            lowest = 0x800;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            code   = lead & 0x07;
            lowest = 0x10000;
        } else {
            return false;  // a stray continuation byte, or a lead of 0xF8 or above
        }
        if (bytes.size() - i < length) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        out.push_back(code);
        i += length;
    }
    return true;
}

std::vector<uint32_t> vqm_decode_text(std::string_view bytes) {
    std::vector<uint32_t> out;
    if (utf8_decode_strict(bytes, out)) {
        return out;
    }
    out.clear();
    out.reserve(bytes.size());
    for (char c : bytes) {
        const uint8_t  byte = static_cast<uint8_t>(c);
        const uint32_t code = cp1252_code_point(byte);
        out.push_back(code != 0 || byte == 0 ? code : byte);
    }
    return out;
}

std::string vqm_encode_text(const PortVqmConverter& context, std::string_view text) {
    if (context.text_encoding == "utf-8") {
        return std::string(text);
    }
    std::vector<uint32_t> codes;
    if (!utf8_decode_strict(text, codes)) {
        return std::string(text);
    }
    std::string narrow;
    narrow.reserve(codes.size());
    for (uint32_t code : codes) {
        int byte = -1;
        if (code < 0x100) {
            byte = static_cast<int>(code);
        } else {
            for (uint32_t b = 0x80; b < 0xA0; ++b) {
                if (cp1252_code_point(static_cast<uint8_t>(b)) == code) {
                    byte = static_cast<int>(b);
                    break;
                }
            }
        }
        if (byte < 0) {
            return std::string(text);
        }
        narrow.push_back(static_cast<char>(byte));
    }
    // Bytes that would read back as another text (valid UTF-8 of their own, or a byte of 0x80-0x9F that the
    // code page reads as another character) keep the text in UTF-8.
    if (vqm_decode_text(narrow) != codes) {
        return std::string(text);
    }
    return narrow;
}

void vqm_collect_string_ids(PortVqmConverter& context, const PortJson& document) {
    collect(context, document);
}

uint32_t vqm_text_id(PortVqmConverter& context, const PortJson& value) {
    switch (value.kind) {
        case kJsonAbsent:
        case kJsonNull:
            return 0;
        case kJsonObject:
            return static_cast<uint32_t>(
                static_cast<uint64_t>(string_number_of(json_member(value, "string_id"))));
        case kJsonString:
            break;
        default:
            vqm_set_error(context, "a text field holds something other than text");
            return 0;
    }
    // Under UTF-8 the text is its own bytes: a known one is found without a copy.
    std::string            encoded;
    const bool             plain = context.text_encoding == "utf-8";
    const std::string_view bytes =
        plain ? std::string_view(value.text) : (encoded = vqm_encode_text(context, value.text));
    if (auto known = context.string_index.find(bytes); known != context.string_index.end()) {
        return known->second;
    }
    while (context.string_id_set.count(static_cast<int64_t>(context.strings.size()) + 1) != 0) {
        context.strings.emplace_back();
        context.reserved.push_back(true);
    }
    context.strings.emplace_back(bytes);
    context.reserved.push_back(false);
    const uint32_t number = static_cast<uint32_t>(context.strings.size());
    context.string_index.emplace(std::string_view(context.strings.back()), number);
    return number;
}

uint16_t vqm_text_field16(PortVqmConverter& context, uint32_t number) {
    if (number > 0xFFFF) {
        // Its low 16 bits would name another text of the map.
        vqm_set_error(context, "the map has more texts than a 16-bit field can name");
        return 0;
    }
    return static_cast<uint16_t>(number);
}

void vqm_finish_strings(PortVqmConverter& context, uint32_t minimum_count) {
    const std::set<int64_t> ascending(context.string_ids.begin(), context.string_ids.end());
    for (int64_t id : ascending) {
        if (id < 1 || id > static_cast<int64_t>(minimum_count)) {
            continue;
        }
        const size_t n = static_cast<size_t>(id);
        if (context.strings.size() < n) {
            context.strings.resize(n);
            context.reserved.resize(n, false);
        }
        if (!context.reserved[n - 1] && context.strings[n - 1].empty()) {
            context.reserved[n - 1] = true;
        }
    }
}

bool vqm_build_string_section(const PortVqmConverter& context, bool wide, uint32_t minimum_count,
                              std::vector<uint8_t>& body) {
    const size_t count  = std::max<size_t>(context.strings.size(), minimum_count);
    const int    width  = wide ? 4 : 2;
    const size_t header = (count + 1) * static_cast<size_t>(width);
    if (!wide && header > 65536) {
        return false;
    }
    std::string                                    data(1, '\0');
    std::unordered_map<std::string_view, uint64_t> written;
    written.emplace(std::string_view(), 0);
    std::vector<uint64_t> offsets;
    offsets.reserve(count);
    static const std::string kEmpty;
    // The texts are kept by the context, so views of them stay valid while the table is used.
    for (size_t k = 0; k < count; ++k) {
        if (k < context.reserved.size() && context.reserved[k]) {
            offsets.push_back(wide ? kNoText32 : kNoText16);
            continue;
        }
        const std::string& text = k < context.strings.size() ? context.strings[k] : kEmpty;
        auto               at   = written.find(text);
        uint64_t           data_offset;
        if (at != written.end()) {
            data_offset = at->second;
        } else {
            data_offset = data.size();
            data.append(text);
            data.push_back('\0');
            written.emplace(text, data_offset);
        }
        offsets.push_back(header + data_offset);
        if (!wide && header + data.size() > 65536) {
            return false;
        }
    }
    if (!wide && header + data.size() > 65536) {
        return false;
    }
    body.clear();
    body.reserve(header + data.size());
    vqm_append_le(body, count, width);
    for (uint64_t offset : offsets) {
        vqm_append_le(body, offset, width);
    }
    body.insert(body.end(), data.begin(), data.end());
    return true;
}
