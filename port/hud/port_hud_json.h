// The small JSON operations every reader of a HUD design shares, the load's report of errors and warnings,
// and the resolution of a style's "$name" references against its palette.
//
// Texts here are bytes; names compare exactly. Number texts are written without the process locale, the way
// json_write writes numbers, so a message reads the same on every machine.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"

// The report of one design's load: its errors, then its warnings, each in the order they were found. Readers
// only append; a step that must not run after an error compares the error count before and after the step
// it guards.
struct PortHudReport {
    std::vector<std::string> errors;
    std::vector<std::string> warnings;
};

void report_hud_error(PortHudReport& report, std::string_view message);
void report_hud_warning(PortHudReport& report, std::string_view message);

// json_set_member
// On an object: the first member of that name takes a copy of the value, or a new member is appended. Any
// other kind of target is left as it is. The value may lie inside the target.
void json_set_member(PortJson& object, std::string_view name, const PortJson& value);

// json_remove_member
// Removes every member of that name from an object; the others keep their order.
void json_remove_member(PortJson& object, std::string_view name);

// json_member_ptr
// The first member of that name, to change in place; null when there is none or the value is no object.
PortJson* json_member_ptr(PortJson& value, std::string_view name);

PortJson json_make_number(double number);
PortJson json_make_string(std::string_view text);
PortJson json_make_object();
PortJson json_make_bool(bool flag);

// json_is_finite_number
// True for a number that is neither infinite nor NaN.
bool json_is_finite_number(const PortJson& value);

// json_truthy
// A boolean's value; a number unless 0 or NaN; a string unless empty; every array and object, empty ones
// too. Null and absent are false.
bool json_truthy(const PortJson& value);

// quote_hud_text
// The text between two double quotes, nothing escaped: how messages show a name or a value.
std::string quote_hud_text(std::string_view text);

// hud_json_number_text
// A whole number below 1e15 in size without decimals (negative zero as "0"); any other as "%.15g" writes it.
std::string hud_json_number_text(double number);

// json_value_text
// A value as a message or a built text shows it: "null", "true", "false", a number as hud_json_number_text
// writes it, a string itself, an array or object as compact JSON.
std::string json_value_text(const PortJson& value);

// is_hud_reference
// True for "$" followed by a letter and then letters, digits, "_", "." or "-" only.
bool is_hud_reference(std::string_view text);

// The join budget: what joining a design's layout with its parts and its style may add to the one layout
// document. A palette value is copied at every use and a part at every repeat, so a document of a few
// kilobytes could otherwise grow to gigabytes; every step of the join spends here before it copies, and
// stops once a limit would be passed. A million values and 64 MiB of text hold the largest designs by
// far (a design of 2,000 styled layers adds well under 100,000 values) while keeping the worst case to a
// few hundred megabytes.
inline constexpr size_t kHudJoinValueLimit = 1000000;
inline constexpr size_t kHudJoinByteLimit  = size_t{64} << 20;

inline constexpr std::string_view kHudJoinTooLarge =
    "The design is too large once its style and parts are joined.";

struct PortHudJoinBudget {
    size_t value_limit = kHudJoinValueLimit;
    size_t byte_limit  = kHudJoinByteLimit;
    size_t values      = 0;      // spent so far
    size_t bytes       = 0;      // text and member-name bytes spent so far
    bool   exceeded    = false;  // a spend was refused; nothing more is copied
    bool   reported    = false;  // the one error is in the report
};

// The values of a JSON value, itself included, and the bytes of its texts and member names.
struct PortHudJsonSize {
    size_t values = 0;
    size_t bytes  = 0;
};

// hud_json_size
// The size of a value as the join budget counts it; absent counts nothing.
PortHudJsonSize hud_json_size(const PortJson& value);

// spend_hud_join_budget
// Adds the size to the budget when both limits still hold afterwards; otherwise adds nothing, marks the
// budget exceeded and returns false. An exceeded budget refuses every later spend.
bool spend_hud_join_budget(PortHudJoinBudget& budget, PortHudJsonSize size);

// report_hud_join_overrun
// The one error of an exceeded budget, reported the first time only.
void report_hud_join_overrun(PortHudReport& report, PortHudJoinBudget& budget);

// resolve_hud_references
// A copy of the value with its references replaced by the palette's members: a string that is a reference
// becomes a copy of the member (of any kind); a reference inside a longer string is replaced by the member's
// text. Each reference the palette lacks stays as written and goes, with its "$", into `unresolved`, which
// keeps each text once in byte order. Palette values are taken as written, never resolved again.
// With a budget, each palette value is spent before it is copied in; once the budget is exceeded the
// remaining references stay as written and go nowhere, the caller reporting the overrun instead.
PortJson resolve_hud_references(const PortJson& value, const PortJson& palette,
                                std::set<std::string>& unresolved, PortHudJoinBudget* budget = nullptr);

// hud_text_phase
// A number for a text, between about -142.7 and 142.7, equal for equal texts: lets animations of different
// elements start at different phases that stay the same from run to run.
float hud_text_phase(std::string_view text);
