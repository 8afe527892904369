/*
 * Replaces the uses of named parts in a HUD layout, panels and layers alike, with plain copies of
 * what the parts hold. The part tables of the layout, the parts files and the style are gathered
 * first; then each panel is expanded, and after it the uses in its layer list, nested ones
 * included. Every use builds its own param table, and the copies have "$name" and "=" texts
 * resolved against it before the use's own members are laid on top. One expansion state runs
 * through the whole pass, carrying the use numbers, the layer count, the size budget and the stop
 * flag that ends the pass early.
 */
#include "port/hud/port_hud_parts.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/numbers.h"
#include "port/hud/port_hud_check.h"
#include "port/hud/port_hud_expr.h"

namespace {

PortJson empty_array() {
    PortJson array;
    array.kind = kJsonArray;
    return array;
}

// Arithmetic passes in_text false, so that "-" ends a name and can subtract: with w = 10, "=$w-2"
// is 8. Plain text passes true, so "$w-2" there looks for a param called "w-2".
bool is_name_byte(char c, bool in_text) {
    const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    return word || (in_text && (c == '.' || c == '-'));
}

void skip_spaces(PortHudParamParser& p) {
    while (p.pos < p.text.size() && p.text[p.pos] == ' ') {
        ++p.pos;
    }
}

std::string part_name_of(const PortJson& use) {
    return json_string_or(json_member(use, "part"), "");
}

// A "part" of the wrong kind still makes a use; its name then reads as empty and the lookup
// reports it, instead of the object passing for an ordinary layer.
bool is_use(const PortJson& value) {
    return value.kind == kJsonObject && json_present(json_member(value, "part"));
}

// A null budget means no limit. Charging comes before the copy it pays for, so an oversized result
// is refused without being built.
bool spend(PortHudJoinBudget* budget, const PortJson& value) {
    return budget == nullptr || spend_hud_join_budget(*budget, hud_json_size(value));
}

// For text that replaces text inside a value that is already there, so just its bytes are charged.
bool spend_bytes(PortHudJoinBudget* budget, size_t bytes) {
    return budget == nullptr || spend_hud_join_budget(*budget, PortHudJsonSize{0, bytes});
}

// The "=" text's arithmetic, or false when it is none.
bool compute(const std::string& whole, const PortHudPartParams& params, double& result) {
    const std::string  rest = whole.substr(1);
    PortHudParamParser parser{rest, params};
    result = parse_param_sum(parser);
    skip_spaces(parser);
    // The whole text has to be read: "=2*3x" stops at the x and is refused. The finite test
    // catches overflow, as in "=1e308*10", which no step of the parser reports.
    return parser.ok && parser.pos == rest.size() && std::isfinite(result);
}

// The text with every "$name" the params hold replaced by the param's text.
std::string substitute_in_text(const std::string& text, const PortHudPartParams& params) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '$') {
            out += text[i++];
            continue;
        }
        // Takes the longest run of name bytes, so "$n_big" looks for "n_big" and never for "n". A
        // name without a param stays as written, "$" included: with n = "red", "$n/$m" becomes
        // "red/$m". Inserted text is not scanned again.
        size_t end = i + 1;
        while (end < text.size() && is_name_byte(text[end], true)) {
            ++end;
        }
        auto found = params.find(std::string_view(text).substr(i + 1, end - i - 1));
        if (found != params.end()) {
            out += json_value_text(found->second);
        } else {
            out.append(text, i, end - i);
        }
        i = end;
    }
    return out;
}

}  // namespace

// The part's defaults go in first and the use's "with" values over them. Values are copied as
// written, so an "=" text given by a use in a panel's list stays text; a nested use has had its
// "with" resolved by the enclosing part's params by then.
PortHudPartParams make_part_params(PortHudReport& report, std::string_view where, const PortJson& part,
                                   const PortJson& use) {
    PortHudPartParams params;
    const PortJson&   defaults = json_member(part, "params");
    if (defaults.kind == kJsonObject) {
        for (const PortJsonMember& m : defaults.members) {
            json_copy_assign(params[m.name], m.value);
        }
    }
    const PortJson& with = json_member(use, "with");
    if (with.kind == kJsonObject) {
        for (const PortJsonMember& m : with.members) {
            if (params.find(m.name) == params.end()) {
                report_hud_warning(report, std::string(where) + ": the part " +
                                               quote_hud_text(part_name_of(use)) + " has no param " +
                                               quote_hud_text(m.name) + "; it is set all the same.");
            }
            json_copy_assign(params[m.name], m.value);
        }
    }
    return params;
}

// Reads a bracket, a minus sign, a "$name" or a plain number. A fault clears p.ok and returns 0,
// and the callers read on; the result therefore means nothing until compute has checked ok. The
// minus binds tighter than "*": "-2*3" is (-2)*3.
double parse_param_factor(PortHudParamParser& p) {
    skip_spaces(p);
    const char c = p.pos < p.text.size() ? p.text[p.pos] : '\0';
    if (c == '(' || c == '-') {
        // Each bracket and minus sign is one level of recursion; past the cap the text is refused as it
        // would be for any other fault, without reading deeper.
        if (p.depth >= kHudMaxNesting) {
            p.ok = false;
            return 0;
        }
        ++p.pos;
        ++p.depth;
        double value = 0;
        if (c == '(') {
            value = parse_param_sum(p);
            skip_spaces(p);
            if (p.pos < p.text.size() && p.text[p.pos] == ')') {
                ++p.pos;
            } else {
                p.ok = false;
            }
        } else {
            value = -parse_param_factor(p);
        }
        // Depth measures open nesting, not the total of brackets, so it drops again on the way
        // out, after a fault inside as well.
        --p.depth;
        return value;
    }
    if (c == '$') {
        size_t end = ++p.pos;
        while (end < p.text.size() && is_name_byte(p.text[end], false)) {
            ++end;
        }
        auto found = p.params.find(std::string_view(p.text).substr(p.pos, end - p.pos));
        p.pos      = end;
        // Only a finite number can take part in arithmetic. A param holding text is refused even
        // when the text spells a number, such as "5".
        if (found == p.params.end() || !json_is_finite_number(found->second)) {
            p.ok = false;
            return 0;
        }
        return found->second.number;
    }
    const char* start = p.text.c_str() + p.pos;
    char*       end   = nullptr;
    double      value = plat::strtod_classic(start, &end);
    // No progress means no number here, which is also how an empty text or a missing operand, as
    // in "=2*", is found.
    if (end == start) {
        p.ok = false;
        return 0;
    }
    p.pos += static_cast<size_t>(end - start);
    return value;
}

// Works from left to right, so 8/2/2 is 2. Each round consumes an operator, so the loop ends even
// after a fault has been noted.
double parse_param_term(PortHudParamParser& p) {
    double value = parse_param_factor(p);
    while (true) {
        skip_spaces(p);
        if (p.pos >= p.text.size() || (p.text[p.pos] != '*' && p.text[p.pos] != '/')) {
            return value;
        }
        const char op  = p.text[p.pos++];
        double     rhs = parse_param_factor(p);
        if (op == '*') {
            value *= rhs;
        } else if (rhs == 0) {
            p.ok = false;
        } else {
            value /= rhs;
        }
    }
}

// Its operands are whole terms, which gives "*" and "/" precedence: "=2+$i*3" with i = 4 adds 2
// and 12 to get 14. It also runs left to right, so 10-4-3 is 3.
double parse_param_sum(PortHudParamParser& p) {
    double value = parse_param_term(p);
    while (true) {
        skip_spaces(p);
        if (p.pos >= p.text.size() || (p.text[p.pos] != '+' && p.text[p.pos] != '-')) {
            return value;
        }
        const char op  = p.text[p.pos++];
        double     rhs = parse_param_term(p);
        value          = op == '+' ? value + rhs : value - rhs;
    }
}

// Resolves the texts of a value in place, going down through arrays and objects; member names are
// left alone. On failure it returns false with a message, and what came before the fault is
// already replaced, so a caller has to discard the value, as the callers here do with their
// copies.
bool substitute_part_params(PortJson& value, const PortHudPartParams& params, std::string& message,
                            PortHudJoinBudget* budget) {
    // Checked at every value, so once the budget has run out the recursion does no more work.
    if (budget != nullptr && budget->exceeded) {
        message = kHudJoinTooLarge;
        return false;
    }
    switch (value.kind) {
        case kJsonArray:
            for (PortJson& element : value.elements) {
                if (!substitute_part_params(element, params, message, budget)) {
                    return false;
                }
            }
            return true;
        case kJsonObject:
            for (PortJsonMember& member : value.members) {
                if (!substitute_part_params(member.value, params, message, budget)) {
                    return false;
                }
            }
            return true;
        case kJsonString:
            break;
        default:
            return true;
    }
    const std::string& text = value.text;
    // A text that is nothing but "$name" takes the param's value with its kind, so a number stays
    // a number and an object can be passed whole. Without such a param it falls through: "$a$b"
    // first looks for "a$b", then has both names replaced as text.
    if (text.size() >= 2 && text[0] == '$') {
        auto found = params.find(std::string_view(text).substr(1));
        if (found != params.end()) {
            if (!spend(budget, found->second)) {
                message = kHudJoinTooLarge;
                return false;
            }
            json_copy_assign(value, found->second);
            return true;
        }
    }
    if (!text.empty() && text[0] == '=') {
        double result = 0;
        if (!compute(text, params, result)) {
            message = quote_hud_text(text) + " is not arithmetic of numbers and the part's params";
            return false;
        }
        // The new number would overwrite the offset along with the rest of the value, so the
        // offset is carried over.
        const int32_t offset = value.offset;
        value                = json_make_number(result);
        value.offset         = offset;
        return true;
    }
    if (text.find('$') == std::string::npos) {
        return true;
    }
    std::string replaced = substitute_in_text(text, params);
    if (!spend_bytes(budget, replaced.size())) {
        message = kHudJoinTooLarge;
        return false;
    }
    value.text = std::move(replaced);
    return true;
}

// Names the members a layer use keeps to itself. Any other member of the use is set on every layer
// it yields, so a name added here stops reaching those layers.
bool is_part_use_key(std::string_view name) {
    return name == "part" || name == "with" || name == "id" || name == "x" || name == "y" || name == "note";
}

// Adds the parts of one source to the table. A malformed part is reported and skipped while the
// others still count; a missing "parts" is no error.
void collect_hud_parts(PortHudPartsTable& table, PortHudReport& report, std::string_view label,
                       const PortJson& parts) {
    if (!json_present(parts)) {
        return;
    }
    if (parts.kind != kJsonObject) {
        report_hud_error(report, std::string(label) + ": \"parts\" is an object of parts by name.");
        return;
    }
    for (const PortJsonMember& m : parts.members) {
        const PortJson& part = m.value;
        if (part.kind != kJsonObject || (json_member(part, "layers").kind != kJsonArray &&
                                         json_member(part, "panel").kind != kJsonObject)) {
            report_hud_error(report, std::string(label) + ": the part " + quote_hud_text(m.name) +
                                         " needs \"layers\" (a list) or \"panel\" (an object).");
            continue;
        }
        const PortJson& params = json_member(part, "params");
        if (json_present(params) && params.kind != kJsonObject) {
            report_hud_error(report, std::string(label) + ": the part " + quote_hud_text(m.name) +
                                         "'s \"params\" is an object of defaults.");
            continue;
        }
        // The first entry of a name stays, so the order of the calls decides which source wins.
        // The table holds pointers into the documents, which therefore have to outlive it and stay
        // unchanged.
        table.parts.emplace(m.name, &part);
    }
}

namespace {

std::string panel_where(const PortJson& panel) {
    return "Panel " + quote_hud_text(json_string_or(json_member(panel, "id"), ""));
}

std::string use_message(std::string_view where, std::string_view name, std::string_view message) {
    return std::string(where) + ", part " + quote_hud_text(name) + ": " + std::string(message) + ".";
}

// A failure of a use: the budget's one error when the budget ran out (expansion then stops), else the
// use's own message.
void report_use_failure(PortHudPartExpansion& x, std::string_view where, std::string_view name,
                        std::string_view message) {
    if (x.budget.exceeded) {
        report_hud_join_overrun(x.report, x.budget);
        x.stopped = true;
        return;
    }
    report_hud_error(x.report, use_message(where, name, message));
}

// Counts one more yielded layer; false, with the cap's one error, once the cap is passed.
bool count_layer(PortHudPartExpansion& x, std::string_view where) {
    if (x.layers >= kHudPartLayerCap) {
        report_hud_error(x.report, std::string(where) +
                                       ": the parts yield more than 65,536 layers; the "
                                       "rest is left out.");
        x.stopped = true;
        return false;
    }
    ++x.layers;
    return true;
}

// Reports the overrun itself and sets the stop flag, so a caller just returns without another
// error.
bool spend_or_stop(PortHudPartExpansion& x, const PortJson& value) {
    if (spend_hud_join_budget(x.budget, hud_json_size(value))) {
        return true;
    }
    report_hud_join_overrun(x.report, x.budget);
    x.stopped = true;
    return false;
}

double number_or_zero(const PortJson& value) {
    return value.kind == kJsonNumber ? value.number : 0.0;
}

// Sets every member of the use that passes the filter on the target, in the use's order.
template <typename Keep>
bool set_use_members(PortHudPartExpansion& x, const PortJson& use, PortJson& target, Keep keep) {
    for (const PortJsonMember& m : use.members) {
        if (!keep(m.name)) {
            continue;
        }
        if (!spend_or_stop(x, m.value)) {
            return false;
        }
        json_set_member(target, m.name, m.value);
    }
    return true;
}

// The panel a panel use yields, or nothing after a reported failure.
std::optional<PortJson> expand_panel_use(PortHudPartExpansion& x, const PortJson& use) {
    const std::string where = panel_where(use);
    const std::string name  = part_name_of(use);
    auto              found = x.table.parts.find(name);
    if (found == x.table.parts.end() || json_member(*found->second, "panel").kind != kJsonObject) {
        report_hud_error(x.report, where + ": no part called " + quote_hud_text(name) + " with a \"panel\".");
        return std::nullopt;
    }
    const PortJson& part = *found->second;
    if (!spend_or_stop(x, json_member(part, "panel"))) {
        return std::nullopt;
    }
    PortJson          panel  = json_copy(json_member(part, "panel"));
    PortHudPartParams params = make_part_params(x.report, where, part, use);
    std::string       message;
    if (!substitute_part_params(panel, params, message, &x.budget)) {
        report_use_failure(x, where, name, message);
        return std::nullopt;
    }
    // The use's members replace the panel's, "id", "x" and "y" included; a layer use treats those
    // three differently. "layers" is held back because the use's layers are added to the part's,
    // not put in their place.
    if (!set_use_members(x, use, panel, [](std::string_view key) {
            return key != "part" && key != "with" && key != "layers";
        })) {
        return std::nullopt;
    }
    if (json_member_ptr(panel, "layers") == nullptr) {
        // Growing the member list may move its elements, so the pointer to "layers" is fetched
        // after this.
        panel.members.push_back({"layers", empty_array()});
    }
    const PortJson& extra = json_member(use, "layers");
    PortJson*       own   = json_member_ptr(panel, "layers");
    if (extra.kind == kJsonArray && own->kind == kJsonArray) {
        if (!spend_or_stop(x, extra)) {
            return std::nullopt;
        }
        // These layers come from the use, after the substitution above, so the part's params do
        // not reach them. They follow the part's own layers in the list.
        for (const PortJson& layer : extra.elements) {
            own->elements.push_back(json_copy(layer));
        }
    }
    return panel;
}

}  // namespace

// Moves plain layers to the target and puts the yield of a use where the use stood, so the order
// holds. The list and the target have to be different arrays: the target grows while the list is
// walked, and the list's elements are left moved from.
void expand_layer_list(PortHudPartExpansion& x, std::string_view where, PortJson& list, PortJson& target,
                       int depth) {
    for (PortJson& element : list.elements) {
        if (x.stopped) {
            return;
        }
        if (is_use(element)) {
            expand_part_use(x, where, element, target, depth);
        } else {
            target.elements.push_back(std::move(element));
        }
    }
}

// Builds all copies of this use in a list of its own and hands them on only at the end, so a
// failure while copying leaves nothing of this use in the target. Uses among the copies are
// expanded afterwards, each failing for itself.
void expand_part_use(PortHudPartExpansion& x, std::string_view where, const PortJson& use, PortJson& target,
                     int depth) {
    if (x.stopped) {
        return;
    }
    const std::string name  = part_name_of(use);
    auto              found = x.table.parts.find(name);
    if (found == x.table.parts.end()) {
        report_hud_error(x.report, std::string(where) + ": no part called " + quote_hud_text(name) + ".");
        return;
    }
    // A panel's own list starts at depth 0, so depths 0 to 7 are expanded and the ninth level is
    // refused. This is also what ends a part that uses itself.
    if (depth >= 8) {
        report_hud_error(x.report, std::string(where) + ": parts within parts go 8 deep at most (" +
                                       quote_hud_text(name) + ").");
        return;
    }
    const PortJson& part   = *found->second;
    const PortJson& layers = json_member(part, "layers");
    if (layers.kind != kJsonArray) {
        report_hud_error(x.report, std::string(where) + ": the part " + quote_hud_text(name) +
                                       " has no \"layers\"; a part with a \"panel\" is used by a panel.");
        return;
    }
    PortHudPartParams params = make_part_params(x.report, where, part, use);

    std::string use_id = json_string_or(json_member(use, "id"), "");
    if (use_id.empty()) {
        // Raised before anything can fail, so that a later use's number does not depend on this one.
        use_id = name + "-" + std::to_string(++x.counters[name]);
    }
    // A use without a numeric position counts as 0 and leaves its layers where the part puts them.
    const double ux = number_or_zero(json_member(use, "x"));
    const double uy = number_or_zero(json_member(use, "y"));

    PortJson    yield = empty_array();
    std::string message;
    for (size_t i = 0; i < layers.elements.size(); ++i) {
        const PortJson& layer    = layers.elements[i];
        const PortJson& repeat   = json_member(layer, "repeat");
        const bool      repeated = json_present(repeat);
        double          count    = 1;
        double          dx       = 0;
        double          dy       = 0;
        if (repeated) {
            // The repeat is resolved on a copy, before the copies' "i" exists, so "count" can come
            // from a param: "=$n*2" with n = 3 gives 6 copies.
            PortJson r = json_copy(repeat);
            if (!substitute_part_params(r, params, message, &x.budget)) {
                report_use_failure(x, where, name, message);
                return;
            }
            const PortJson& c = json_member(r, "count");
            // A missing or non-numeric count becomes -1 and fails the range test below, which is
            // written with "!" so that a NaN fails as well. A count of 0 is valid and yields no
            // layer.
            count             = c.kind == kJsonNumber ? c.number : -1;
            if (r.kind != kJsonObject || !(count >= 0 && count <= 64) || count != std::floor(count)) {
                report_hud_error(
                    x.report, use_message(where, name, "\"repeat\" is {\"count\": 0 to 64, \"dx\", \"dy\"}"));
                return;
            }
            dx = number_or_zero(json_member(r, "dx"));
            dy = number_or_zero(json_member(r, "dy"));
        }
        // The copies' "i" stands beside the use's params only while this layer repeats.
        std::optional<PortJson> own_i;
        if (repeated) {
            auto it = params.find("i");
            if (it != params.end()) {
                own_i = json_copy(it->second);
            }
        }
        for (int c = 0; c < static_cast<int>(count); ++c) {
            if (repeated) {
                // The copy's number, from 0, is a param like any other: "=$i*10" gives 0, 10 and
                // 20 over three copies.
                params["i"] = json_make_number(c);
            }
            if (!count_layer(x, where) || !spend_or_stop(x, layer)) {
                return;
            }
            PortJson copy = json_copy(layer);
            // Taken off before the substitution, since the repeat was resolved already and must
            // not stay on the yielded layer.
            json_remove_member(copy, "repeat");
            if (!substitute_part_params(copy, params, message, &x.budget)) {
                report_use_failure(x, where, name, message);
                return;
            }
            // Runs after the substitution, when an "=" text has become a number. With the use at
            // 100, the layer at 5 and dx 20, three copies land at 105, 125 and 145. An x that is
            // absent or not a number is left as it is.
            if (PortJson* lx = json_member_ptr(copy, "x"); lx != nullptr && json_is_finite_number(*lx)) {
                lx->number = ux + lx->number + c * dx;
            }
            if (PortJson* ly = json_member_ptr(copy, "y"); ly != nullptr && json_is_finite_number(*ly)) {
                ly->number = uy + ly->number + c * dy;
            }
            std::string own = json_string_or(json_member(copy, "id"), "");
            if (own.empty()) {
                own = std::to_string(i);
            }
            // Joins the use's id, the layer's id or its index in the part, and the copy's number:
            // the second copy of the third layer, without an id, in use "bar-1" is "bar-1-2-1".
            // Because a nested use gets its id here, it never draws a number from the counters.
            std::string id = use_id + "-" + own;
            if (repeated) {
                id += "-" + std::to_string(c);
            }
            json_set_member(copy, "id", json_make_string(id));
            // Comes last so that the use's members win over the part's. On a nested use they are
            // set on the use itself and reach its layers the same way one level down.
            if (!set_use_members(x, use, copy, [](std::string_view key) { return !is_part_use_key(key); })) {
                return;
            }
            yield.elements.push_back(std::move(copy));
        }
        if (repeated) {
            // Gives back a param "i" of the part or use, or removes the name, so that a following
            // layer's "$i" does not read the last copy's number.
            if (own_i) {
                params["i"] = std::move(*own_i);
            } else {
                params.erase("i");
            }
        }
    }
    expand_layer_list(x, where, yield, target, depth + 1);
}

// Expands the layout in place. A use that fails is reported and left out while the rest goes on;
// passing the budget or the layer cap stops the pass, and what was not reached is dropped.
void expand_hud_parts(PortHudReport& report, PortJson& layout, const PortJson* style,
                      const std::vector<PortJson>& parts_documents, PortHudJoinBudget& budget) {
    // The table will point into this copy, so it has to last until the end of the pass. The
    // original is removed before the layout is charged, so unused parts cost no budget.
    PortJson own_parts = json_copy(json_member(layout, "parts"));
    json_remove_member(layout, "parts");

    // One state serves all panels, so use numbers run across the layout: a part "bar" used without
    // an id in two panels gives "bar-1" and "bar-2".
    PortHudPartExpansion x{report, budget, {}, {}};
    // Collected first, the layout's own parts win over those of the parts files, an earlier file
    // wins over a later one, and the style only fills names that are still free.
    collect_hud_parts(x.table, report, "The layout", own_parts);
    for (size_t i = 0; i < parts_documents.size(); ++i) {
        collect_hud_parts(x.table, report, "Parts file " + std::to_string(i + 1),
                          json_member(parts_documents[i], "parts"));
    }
    if (style != nullptr) {
        collect_hud_parts(x.table, report, "The style", json_member(*style, "parts"));
    }

    if (!spend_or_stop(x, layout)) {
        return;
    }
    PortJson* panels = json_member_ptr(layout, "panels");
    if (panels == nullptr || panels->kind != kJsonArray) {
        return;
    }
    PortJson expanded = empty_array();
    for (PortJson& element : panels->elements) {
        if (x.stopped) {
            break;
        }
        PortJson kept;
        if (is_use(element)) {
            std::optional<PortJson> panel = expand_panel_use(x, element);
            if (!panel) {
                continue;
            }
            kept = std::move(*panel);
        } else {
            kept = std::move(element);
        }
        if (PortJson* list = json_member_ptr(kept, "layers"); list != nullptr) {
            // Empties the panel's list into a separate value, so that the expanded layers can be
            // appended to it while the old ones are read.
            PortJson old = std::move(*list);
            *list        = empty_array();
            expand_layer_list(x, panel_where(kept), old, *list, 0);
        }
        expanded.elements.push_back(std::move(kept));
    }
    // Reached after a stop as well: the loop has moved panels out of the old list, so the new list
    // has to take its place even when it is incomplete.
    json_move_assign(*panels, expanded);
}

// Starts a fresh budget, so that this call's limit is not shared with other work; a caller joining
// several documents under one limit passes its own to the overload above.
void expand_hud_parts(PortHudReport& report, PortJson& layout, const PortJson* style,
                      const std::vector<PortJson>& parts_documents) {
    PortHudJoinBudget budget;
    expand_hud_parts(report, layout, style, parts_documents, budget);
}
