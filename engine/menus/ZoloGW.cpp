/*
 * Keeps the gateway list as one block of NUL-ended strings, parsed afresh at each question, and
 * picks, changes and stores the selected entry. load_gateways tries the override value, then the
 * ordinary one, and falls back to the text file, which gateways_from_text turns into the same
 * block. The field readers and gateway_select then work on a ZoloGatewayList that the caller owns.
 * gateway_list_save comes last: it writes only when changed is set, and empties the block in
 * either case, after which the readers answer with empty strings.
 */
#include "menus/ZoloGW.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "port/base/port_registry.h"
#include "port/base/port_settings.h"
#include "port/data/port_kovelfile.h"

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool ends_line(char c) {
    return c == '\r' || c == '\n';
}

// The k-th string of the block (0-based); null when it does not end within the block.
const char* nth_string(const std::vector<char>& data, int k) {
    size_t at = 0;
    for (int i = 0; i < k; ++i) {
        const void* end = std::memchr(data.data() + at, 0, data.size() - at);
        if (end == nullptr) {
            return nullptr;
        }
        at = static_cast<size_t>(static_cast<const char*>(end) - data.data()) + 1;
        // A string that ends exactly at the block's end has no successor, so the search stops here
        // instead of starting past the last byte.
        if (at >= data.size()) {
            return nullptr;
        }
    }
    return std::memchr(data.data() + at, 0, data.size() - at) != nullptr ? data.data() + at : nullptr;
}

// The strings of the block, an unended tail counted as one.
int count_strings(const std::vector<char>& data) {
    int    n   = 0;
    size_t end = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == 0) {
            ++n;
            end = i + 1;
        }
    }
    // end is one past the last NUL. The three bytes 'a', NUL, 'b' give n = 1 and end = 2, which is
    // below 3, so the count is 2.
    return end < data.size() ? n + 1 : n;
}

// A decimal number at the start of the text (an optional sign); 0 when there is none.
int leading_number(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    long value = 0;
    // The bound is tested before each digit, so value reaches 9999999 at most and fits an int;
    // further digits are ignored.
    for (; *text >= '0' && *text <= '9' && value < 1000000; ++text) {
        value = value * 10 + (*text - '0');
    }
    return static_cast<int>(negative ? -value : value);
}

std::string gateway_field(const ZoloGatewayList& list, int n, int field) {
    if (list.data.empty() || n < 1 || n > list.count) {
        return {};
    }
    // Two head strings come before the gateways, which take three strings each: field 1 of gateway
    // 2 is string 2 + 3 * 1 + 1 = 6, counted from 0.
    const char* s = nth_string(list.data, 2 + 3 * (n - 1) + field);
    return s != nullptr ? std::string(s) : std::string();
}

const char* value_of(const ZoloGatewayList& list) {
    // A saved selection goes back to the value it was read from, so an override list does not end
    // up in the ordinary value.
    return list.from_override ? kGatewayOverrideValue : kGatewayValue;
}

bool read_value(PortSettings& store, const char* value, std::vector<char>& out) {
    uint32_t length = 0;
    // The first call has no buffer and only asks for the length. The value counts as read when the
    // second call succeeds and reports that same length.
    kovel_reg_load_data(store, kGatewayKey, value, 0, nullptr, 0, &length);
    if (length == 0) {
        return false;
    }
    out.assign(length, 0);
    return kovel_reg_load_data(store, kGatewayKey, value, 0, out.data(), length, &length) != 0 &&
           length == out.size();
}

bool read_gateway_file(std::string& text) {
    void*    block = nullptr;
    uint32_t size  = 0;
    if (kovel_file_load(kGatewayFile, &block, &size, 0, nullptr) == 0 || block == nullptr) {
        return false;
    }
    // The block belongs to the file layer, so its bytes are copied before it is unloaded.
    text.assign(static_cast<const char*>(block), size);
    kovel_file_unload(block);
    return true;
}

}  // namespace

std::vector<char> gateways_from_text(const char* text, size_t size) {
    std::vector<char> out;
    auto              add = [&out](const char* from, const char* to) {
        out.insert(out.end(), from, to);
        out.push_back(0);
    };
    const char head[] =
        "1000\0"
        "00";
    // sizeof counts the literal's closing NUL, so the head is 8 bytes: "1000", NUL, "00", NUL.
    out.assign(head, head + sizeof head);
    const char* p   = text;
    const char* end = text + size;
    // A NUL inside the text would split a field in two and shift the ones after it, so the text
    // ends at the first one.
    if (const void* nul = std::memchr(text, 0, size)) {
        end = static_cast<const char*>(nul);
    }
    while (p < end) {
        while (p < end && ends_line(*p)) {
            ++p;
        }
        if (p == end) {
            break;
        }
        if (*p == '#') {
            while (p < end && !ends_line(*p)) {
                ++p;
            }
            continue;
        }
        // The address and the time zone end at white space, the name only at the line's end; the white
        // space after a field is skipped.
        for (int field = 0; field < 3; ++field) {
            // The line "host 8 North East" gives "host", "8" and "North East". On a line with
            // fewer fields the later ones come out empty, so a gateway still takes exactly three
            // strings.
            const char* from = p;
            while (p < end && !ends_line(*p) && (field == 2 || !is_blank(*p))) {
                ++p;
            }
            add(from, p);
            while (field < 2 && p < end && is_blank(*p)) {
                ++p;
            }
        }
    }
    out.push_back(0);
    return out;
}

int system_time_bias_minutes() {
    const std::time_t now = std::time(nullptr);
    std::tm           local{};
    if (localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    // tm_gmtoff counts seconds east of UTC, while the bias is positive to the west: one hour east
    // is 3600 and gives -60.
    return static_cast<int>(-local.tm_gmtoff / 60);
}

void load_gateways(ZoloGatewayList& list) {
    load_gateways(list, program_settings(), system_time_bias_minutes(), nullptr);
}

void load_gateways(ZoloGatewayList& list, PortSettings& store, int bias_minutes,
                   const std::string* file_text) {
    list = ZoloGatewayList{};
    if (read_value(store, kGatewayOverrideValue, list.data)) {
        list.from_override = true;
    } else {
        read_value(store, kGatewayValue, list.data);
    }
    if (!list.data.empty()) {
        list.version = leading_number(nth_string(list.data, 0));
        if (list.version < kGatewayVersion) {
            // An old form: the file's list replaces it (the store cannot delete; the next write overwrites).
            list.data.clear();
            list.from_override = false;
            kovel_reg_delete_value(kGatewayKey, kGatewayValue, 0);
        }
    }
    if (list.data.empty()) {
        std::string text;
        if (file_text != nullptr) {
            text = *file_text;
        } else if (!read_gateway_file(text)) {
            list.version = 0;
            return;
        }
        list.data = gateways_from_text(text.data(), text.size());
        kovel_reg_save_data(store, kGatewayKey, kGatewayValue, 0, list.data.data(),
                            static_cast<uint32_t>(list.data.size()));
        list.version = kGatewayVersion;
    }
    const int strings = count_strings(list.data);
    // The block ends with an extra empty string, which the division drops: two gateways make 2 + 6
    // + 1 = 9 strings, and (9 - 2) / 3 = 2.
    list.count        = strings >= 2 ? (strings - 2) / 3 : 0;
    list.selected     = leading_number(nth_string(list.data, 1));
    if (list.selected >= 1 && list.selected <= list.count) {
        return;
    }
    list.selected = 0;
    if (list.count == 0) {
        return;
    }
    int best      = 1;
    int best_dist = -1;
    for (int i = 1; i <= list.count; ++i) {
        const std::string zone = gateway_field(list, i, 1);
        const int         dist = std::abs(leading_number(zone.c_str()) * 60 - bias_minutes);
        if (dist < 23 && (best_dist < 0 || dist < best_dist)) {
            best      = i;
            best_dist = dist;
        }
    }
    // The cap keeps the number within the two digits that gateway_list_save writes. changed makes
    // that save store the automatic choice too.
    list.selected = std::min(best, kMaxGatewaySelection);
    list.changed  = true;
}

std::string gateway_name(const ZoloGatewayList& list, int n) {
    if (gateway_field(list, n, 0).empty() || gateway_field(list, n, 1).empty()) {
        return {};
    }
    return gateway_field(list, n, 2);
}

std::string gateway_address(const ZoloGatewayList& list, int n) {
    return gateway_field(list, n, 0);
}

void gateway_select(ZoloGatewayList& list, int n) {
    if (list.data.empty() || n < 1 || n > list.count) {
        return;
    }
    list.selected = std::min(n, kMaxGatewaySelection);
    list.changed  = true;
}

void gateway_list_save(ZoloGatewayList& list) {
    gateway_list_save(list, program_settings());
}

void gateway_list_save(ZoloGatewayList& list, PortSettings& store) {
    if (list.changed && !list.data.empty()) {
        // The second string is two digits wide in every valid form; one that is not is rewritten whole.
        std::vector<char> out;
        const char*       version = nth_string(list.data, 0);
        const char*       old_sel = nth_string(list.data, 1);
        if (version != nullptr && old_sel != nullptr) {
            out.insert(out.end(), version, version + std::strlen(version) + 1);
            // Selection 7 is written as "07"; the field keeps its width only while selected stays
            // at 99 or below.
            out.push_back(static_cast<char>('0' + list.selected / 10));
            out.push_back(static_cast<char>('0' + list.selected % 10));
            out.push_back(0);
            // rest is the offset just past the old selection's NUL. What follows, the gateways and
            // the closing empty string, is copied unchanged behind the new head.
            const size_t rest = static_cast<size_t>(old_sel - list.data.data()) + std::strlen(old_sel) + 1;
            out.insert(out.end(), list.data.begin() + static_cast<std::ptrdiff_t>(rest), list.data.end());
            kovel_reg_save_data(store, kGatewayKey, value_of(list), 0, out.data(),
                                static_cast<uint32_t>(out.size()));
        }
    }
    list.data.clear();
    list.changed = false;
}
