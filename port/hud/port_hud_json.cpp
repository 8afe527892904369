/*
 * Builds, edits, measures and prints JSON values, and replaces "$name" references in them with
 * values from a palette object. resolve_hud_references walks a document and returns a new one: a
 * string that is just a reference becomes a copy of the palette's value, while references inside
 * longer text are written in as text by resolve_inside. Both draw on one optional budget, which
 * stays exceeded after the first refusal, and from then on references are left as written. Unknown
 * names are collected for the caller and do not stop the walk.
 */
#include "port/hud/port_hud_json.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Dots and hyphens belong to a name, so "$gold." at the end of a sentence looks up "gold." with
// its dot.
bool is_name_byte(char c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

// The palette's member of that name, or null when it has none (a null member is found).
const PortJson* palette_member(const PortJson& palette, std::string_view name) {
    if (palette.kind != kJsonObject) {
        return nullptr;
    }
    // The first member wins when a name occurs twice. The pointer leads into the palette, which
    // must not change while it is used.
    for (const PortJsonMember& member : palette.members) {
        if (member.name == name) {
            return &member.value;
        }
    }
    return nullptr;
}

// The budget for one palette value copied whole in place of a reference.
bool spend_on_copy(PortHudJoinBudget* budget, const PortJson& member) {
    // A null budget means no limit. The size is measured only while the budget holds, which saves
    // walking the value after an overrun.
    return budget == nullptr || (!budget->exceeded && spend_hud_join_budget(*budget, hud_json_size(member)));
}

// The budget for one palette value written as text into a longer text. A text member adds its bytes; any
// other is spent before it is written, at the most its JSON form can take: every byte escaped as \u00xx
// and 26 bytes of number and punctuation per value.
bool spend_on_text(PortHudJoinBudget* budget, const PortJson& member) {
    if (budget == nullptr) {
        return true;
    }
    if (budget->exceeded) {
        return false;
    }
    if (member.kind == kJsonString) {
        return spend_hud_join_budget(*budget, PortHudJsonSize{0, member.text.size()});
    }
    PortHudJsonSize size = hud_json_size(member);
    // For an object holding one number under the name "a" this is 1 * 6 + 2 * 26 = 58 bytes. No
    // values are counted, as the result is only part of a string.
    return spend_hud_join_budget(*budget, PortHudJsonSize{0, size.bytes * 6 + size.values * 26});
}

std::string resolve_inside(const std::string& text, const PortJson& palette,
                           std::set<std::string>& unresolved, PortHudJoinBudget* budget) {
    std::string built;
    size_t      at = 0;
    while (at < text.size()) {
        // A dollar sign that no letter follows is plain text, so "$5" comes through unchanged.
        if (text[at] != '$' || at + 1 >= text.size() || !is_letter(text[at + 1])) {
            built += text[at++];
            continue;
        }
        size_t end = at + 1;
        while (end < text.size() && is_name_byte(text[end])) {
            ++end;
        }
        std::string_view name(text.data() + at + 1, end - at - 1);
        // After an overrun the name is not even looked up, so it is not listed as unresolved
        // either.
        if (budget != nullptr && budget->exceeded) {
            built.append(text, at, end - at);
        } else if (const PortJson* member = palette_member(palette, name)) {
            if (spend_on_text(budget, *member)) {
                // The inserted text is not scanned again, so a palette value that contains a
                // reference, even to itself, cannot cause a loop.
                built += json_value_text(*member);
            } else {
                built.append(text, at, end - at);
            }
        } else {
            built.append(text, at, end - at);
            unresolved.emplace(text, at, end - at);
        }
        at = end;
    }
    return built;
}

}  // namespace

void report_hud_error(PortHudReport& report, std::string_view message) {
    report.errors.emplace_back(message);
}

void report_hud_warning(PortHudReport& report, std::string_view message) {
    report.warnings.emplace_back(message);
}

// An existing member keeps its position and a new one goes last, so the order of members is
// stable. A value that is not an object is left alone.
void json_set_member(PortJson& object, std::string_view name, const PortJson& value) {
    if (object.kind != kJsonObject) {
        return;
    }
    // Copied before the members change: the value may be one of them, or lie inside one.
    PortJson copy = json_copy(value);
    if (PortJson* member = json_member_ptr(object, name)) {
        json_move_assign(*member, copy);
        return;
    }
    object.members.push_back(PortJsonMember{std::string(name), std::move(copy)});
}

void json_remove_member(PortJson& object, std::string_view name) {
    if (object.kind != kJsonObject) {
        return;
    }
    // Removes every member of that name, while json_set_member replaces only the first.
    object.members.erase_if([&](const PortJsonMember& member) { return member.name == name; });
}

// The pointer is into the object's own members, so adding or removing members may leave it
// dangling.
PortJson* json_member_ptr(PortJson& value, std::string_view name) {
    if (value.kind != kJsonObject) {
        return nullptr;
    }
    for (PortJsonMember& member : value.members) {
        if (member.name == name) {
            return &member.value;
        }
    }
    return nullptr;
}

PortJson json_make_number(double number) {
    PortJson value;
    value.kind   = kJsonNumber;
    value.number = number;
    return value;
}

PortJson json_make_string(std::string_view text) {
    PortJson value;
    value.kind = kJsonString;
    value.text = text;
    return value;
}

PortJson json_make_object() {
    PortJson value;
    value.kind = kJsonObject;
    return value;
}

PortJson json_make_bool(bool flag) {
    PortJson value;
    value.kind = kJsonBool;
    value.flag = flag;
    return value;
}

bool json_is_finite_number(const PortJson& value) {
    return value.kind == kJsonNumber && std::isfinite(value.number);
}

// Follows JavaScript's rules: 0, NaN, the empty string, null and an absent value are false, while
// the text "0" and empty arrays and objects are true.
bool json_truthy(const PortJson& value) {
    switch (value.kind) {
        case kJsonBool:
            return value.flag;
        case kJsonNumber:
            return value.number != 0.0 && !std::isnan(value.number);
        case kJsonString:
            return !value.text.empty();
        case kJsonArray:
        case kJsonObject:
            return true;
        default:
            return false;
    }
}

std::string quote_hud_text(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

std::string hud_json_number_text(double number) {
    char                 printed[64];
    std::to_chars_result done;
    // Whole numbers below 1e15 print as plain digits, without a point or exponent. NaN and
    // infinity fail this test and take the other branch.
    if (std::floor(number) == number && std::fabs(number) < 1e15) {
        // Negative zero compares equal to 0.0 and is replaced by it, so it prints as "0" and not
        // "-0".
        done = std::to_chars(printed, printed + sizeof printed, number == 0.0 ? 0.0 : number,
                             std::chars_format::fixed, 0);
    } else {
        // Fifteen significant digits hide binary rounding: the sum of 0.1 and 0.2 prints as "0.3".
        done = std::to_chars(printed, printed + sizeof printed, number, std::chars_format::general, 15);
    }
    return std::string(printed, done.ptr);
}

std::string json_value_text(const PortJson& value) {
    switch (value.kind) {
        case kJsonNull:
            return "null";
        case kJsonBool:
            return value.flag ? "true" : "false";
        case kJsonNumber:
            return hud_json_number_text(value.number);
        case kJsonString:
            // A string is returned bare, without quotes or escapes, so that it can be joined into
            // longer text.
            return value.text;
        default:
            return json_write(value);
    }
}

// True only when the whole text is one reference: "$gold" passes, while "$", "$5" and "$gold 2" do
// not.
bool is_hud_reference(std::string_view text) {
    if (text.size() < 2 || text[0] != '$' || !is_letter(text[1])) {
        return false;
    }
    for (size_t i = 2; i < text.size(); ++i) {
        if (!is_name_byte(text[i])) {
            return false;
        }
    }
    return true;
}

namespace {

// Recursion is bounded: documents nest at most kJsonMaxDepth deep, and joining puts a document's values at
// most a few levels into another's.
void add_json_size(const PortJson& value, PortHudJsonSize& size) {
    // Counts the value itself, then everything below it, with member names as bytes: {"a":"bc"}
    // comes to 2 values and 3 bytes.
    ++size.values;
    size.bytes += value.text.size();
    for (const PortJson& element : value.elements) {
        add_json_size(element, size);
    }
    for (const PortJsonMember& member : value.members) {
        size.bytes += member.name.size();
        add_json_size(member.value, size);
    }
}

}  // namespace

PortHudJsonSize hud_json_size(const PortJson& value) {
    PortHudJsonSize size;
    if (value.kind != kJsonAbsent) {
        add_json_size(value, size);
    }
    return size;
}

bool spend_hud_join_budget(PortHudJoinBudget& budget, PortHudJsonSize size) {
    // Compares with what is left, since adding first could overflow. With 90 of 100 values spent,
    // a cost of 15 exceeds the 10 left; nothing is deducted, and later smaller costs are refused
    // too.
    if (budget.exceeded || size.values > budget.value_limit - budget.values ||
        size.bytes > budget.byte_limit - budget.bytes) {
        budget.exceeded = true;
        return false;
    }
    budget.values += size.values;
    budget.bytes += size.bytes;
    return true;
}

void report_hud_join_overrun(PortHudReport& report, PortHudJoinBudget& budget) {
    // Many places may meet the same overrun, but one budget reports it once.
    if (!budget.reported) {
        budget.reported = true;
        report_hud_error(report, kHudJoinTooLarge);
    }
}

PortJson resolve_hud_references(const PortJson& value, const PortJson& palette,
                                std::set<std::string>& unresolved, PortHudJoinBudget* budget) {
    switch (value.kind) {
        case kJsonString: {
            if (is_hud_reference(value.text)) {
                if (budget != nullptr && budget->exceeded) {
                    return json_copy(value);
                }
                if (const PortJson* member =
                        palette_member(palette, std::string_view(value.text).substr(1))) {
                    // The copy keeps its type, so with the number 5 under "gold", "$gold" becomes
                    // a number and not the text "5". References inside the copied value stay as
                    // they are.
                    return spend_on_copy(budget, *member) ? json_copy(*member) : json_copy(value);
                }
                unresolved.insert(value.text);
                return json_copy(value);
            }
            PortJson resolved = json_copy(value);
            if (value.text.find('$') != std::string::npos) {
                resolved.text = resolve_inside(value.text, palette, unresolved, budget);
            }
            return resolved;
        }
        case kJsonArray: {
            PortJson resolved;
            resolved.kind   = kJsonArray;
            // The rebuilt array or object keeps the source's offset, so it still refers to the
            // place the original came from.
            resolved.offset = value.offset;
            resolved.elements.reserve(value.elements.size());
            for (const PortJson& element : value.elements) {
                resolved.elements.push_back(resolve_hud_references(element, palette, unresolved, budget));
            }
            return resolved;
        }
        case kJsonObject: {
            PortJson resolved;
            resolved.kind   = kJsonObject;
            resolved.offset = value.offset;
            resolved.members.reserve(value.members.size());
            for (const PortJsonMember& member : value.members) {
                // Only values are resolved; a member's name is copied as it is, even if it looks
                // like a reference.
                resolved.members.push_back(PortJsonMember{
                    member.name, resolve_hud_references(member.value, palette, unresolved, budget)});
            }
            return resolved;
        }
        default:
            return json_copy(value);
    }
}

float hud_text_phase(std::string_view text) {
    // Wrapped in unsigned arithmetic, where overflow is defined; the conversion back gives the same
    // two's-complement value a wrapping signed sum would hold.
    uint32_t h = 0;
    for (char c : text) {
        // The cast to unsigned char gives bytes above 127 the same hash whether or not the
        // platform's char is signed.
        h = h * 31u + static_cast<unsigned char>(c);
    }
    int32_t signed_h = static_cast<int32_t>(h);
    // The remainder keeps the sign, so results lie within about -142.7 to 142.7, and empty text
    // gives 0. "ab" hashes to 97 * 31 + 98 = 3105, leaving 105, and 105 / 7 = 15.
    return static_cast<float>(signed_h % 1000) / 7.0f;
}
