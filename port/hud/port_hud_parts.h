// Parts of a HUD design: reusable pieces that a layer in a panel's "layers", or a whole panel of the
// layout's "panels", stands for by naming them in "part". Expansion replaces every use by the part's
// content with the use's params put in, its offsets added, ids derived and repeats unrolled, following
// parts used inside parts eight levels deep. Parts come from the layout's own "parts", the design's parts
// files and the style's "parts", in that order of precedence.
//
// Expansion works on the documents in place and reports each mistake as one message; it never stops at a
// mistake but goes on with the next use, so one pass shows every mistake of a design. Only the two limits
// on what the parts may yield (the join budget and the layer cap) stop it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "port/base/port_json.h"
#include "port/hud/port_hud_json.h"

// The most layers the parts of one design may yield, counted over every level of parts within parts: a
// part repeats a layer up to 64 times and nests eight deep, so a few kilobytes could otherwise ask for 64^8
// layers. The largest real designs hold a few thousand.
inline constexpr size_t kHudPartLayerCap = 65536;

// The params of one use: name to value, the part's defaults overlaid by the use's "with".
using PortHudPartParams = std::map<std::string, PortJson, std::less<>>;

// The parser state of one "=" text.
struct PortHudParamParser {
    const std::string&       text;  // the whole text after the "=", NUL-terminated for the number reader
    const PortHudPartParams& params;
    size_t                   pos   = 0;
    bool                     ok    = true;  // cleared by any fault; parsing goes on to the end
    int                      depth = 0;     // brackets and minus signs open around the current factor
};

// make_part_params
// The part's "params" (when an object), then the use's "with" (when an object), a later member replacing
// an earlier one. A "with" name that neither the part nor an earlier "with" member set draws a warning that
// begins with `where`, and is set all the same.
PortHudPartParams make_part_params(PortHudReport& report, std::string_view where, const PortJson& part,
                                   const PortJson& use);

// substitute_part_params
// Puts the params into a value in place: "$name" alone becomes a copy of the param, of any kind; a text
// beginning with "=" becomes the number its arithmetic gives; "$name" inside another text is replaced by
// the param's text. False, with the message, at the first "=" text that is no arithmetic of numbers and
// params. With a budget, every param copied in and every text rebuilt is spent first; when the budget runs
// out the substitution fails with the budget's own message and the budget stays exceeded.
bool substitute_part_params(PortJson& value, const PortHudPartParams& params, std::string& message,
                            PortHudJoinBudget* budget = nullptr);

// parse_param_sum / parse_param_term / parse_param_factor
// The three levels of the arithmetic: sums of terms, products and quotients of factors, and a factor that is
// a bracketed sum, a negated factor, a "$name" of a finite number param or a number. Brackets and minus
// signs nest 64 deep at most, so any text is read without running out of stack.
double parse_param_sum(PortHudParamParser& parser);
double parse_param_term(PortHudParamParser& parser);
double parse_param_factor(PortHudParamParser& parser);

// is_part_use_key
// True for the keys of a layer use that are not copied onto the layers it yields: "part", "with", "id",
// "x", "y" and "note".
bool is_part_use_key(std::string_view name);

// The parts by name; the first registration of a name holds. The pointers refer into the sources, which
// outlive the expansion.
struct PortHudPartsTable {
    std::map<std::string, const PortJson*, std::less<>> parts;
};

// One expansion of a layout: the table, the id counters every panel shares, and the limits.
struct PortHudPartExpansion {
    PortHudReport&                               report;
    PortHudJoinBudget&                           budget;
    PortHudPartsTable                            table;
    std::map<std::string, uint64_t, std::less<>> counters;         // part name to uses numbered so far
    size_t                                       layers  = 0;      // layers yielded so far
    bool                                         stopped = false;  // a limit was reached
};

// collect_hud_parts
// Registers one source's parts under its label ("The layout", "Parts file N", "The style"), refusing with
// a message each part that is malformed.
void collect_hud_parts(PortHudPartsTable& table, PortHudReport& report, std::string_view label,
                       const PortJson& parts);

// expand_layer_list
// Appends to the target array every element of the list, each use replaced by what it yields. The list's
// elements are moved out.
void expand_layer_list(PortHudPartExpansion& expansion, std::string_view where, PortJson& list,
                       PortJson& target, int depth);

// expand_part_use
// Appends to the target array what one layer use yields, uses inside the part expanded in place. A use that
// fails anywhere yields nothing at all.
void expand_part_use(PortHudPartExpansion& expansion, std::string_view where, const PortJson& use,
                     PortJson& target, int depth);

// expand_hud_parts
// Removes the layout's "parts" and expands every use of its "panels", with the parts of the layout, of the
// parts documents in order and of the style (when given). `budget` holds what the join has put in the
// layout so far; the layout is spent first. The form without a budget starts a fresh one. Expansion
// succeeded when it added no error.
void expand_hud_parts(PortHudReport& report, PortJson& layout, const PortJson* style,
                      const std::vector<PortJson>& parts_documents, PortHudJoinBudget& budget);
void expand_hud_parts(PortHudReport& report, PortJson& layout, const PortJson* style,
                      const std::vector<PortJson>& parts_documents);
