/*
 * Compiles texts with braced expressions into a store of nodes and templates, and evaluates them
 * against a table of live values. A text is cut at its braces, each expression is split into
 * tokens, and a recursive-descent parser appends nodes children first; a template then lists
 * literals and root nodes in order. Evaluation walks those nodes by index and finds names by slot
 * number, so no name is looked up by then. Slots of "mode." keys are handed out as names are
 * compiled and are shared by every store, so the table must follow the same key list.
 */
#include "port/hud/port_hud_expr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/numbers.h"

namespace {

// The fixed names in slot order; "group.0.count" to "group.9.count" end the list at slots 44 to 53.
constexpr const char* kFixedNames[kHudFixedSlots] = {
    "minerals",
    "gas",
    "supply.used",
    "supply.max",
    "time",
    "time.seconds",
    "apm",
    "selection.count",
    "unit.name",
    "unit.hp",
    "unit.hpMax",
    "unit.shields",
    "unit.shieldsMax",
    "unit.energy",
    "unit.energyMax",
    "unit.kills",
    "idle.count",
    "race",
    "player.colour",
    "selection.page",
    "selection.pages",
    "selection.subgroup",
    "selection.subgroups",
    "group.last",
    "game.multiplayer",
    "game.observer",
    "game.replay",
    "minimap.terrain",
    "army.count",
    "replay.paused",
    "replay.speed",
    "replay.step",
    "replay.progress",
    "replay.elapsed",
    "replay.length",
    "replay.tv",
    "replay.follow",
    "players.count",
    "stats.side",
    "stats.popup",
    "stats.page",
    "teams.count",
    "replay.seeking",
    "replay.live",
    "group.0.count",
    "group.1.count",
    "group.2.count",
    "group.3.count",
    "group.4.count",
    "group.5.count",
    "group.6.count",
    "group.7.count",
    "group.8.count",
    "group.9.count",
};

// One list for the whole program. A key's position is its slot number less kHudModeSlotBase, so
// keys may be appended but not reordered or removed singly.
std::vector<std::string>& mode_keys() {
    static std::vector<std::string> keys;
    return keys;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_name_char(char c) {
    return is_letter(c) || is_digit(c) || c == '_';
}

// The "cannot read" excerpt: up to 12 bytes from `at`, cut before a UTF-8 character that would not fit whole,
// so that the message stays valid text wherever it is shown.
std::string cannot_read(std::string_view text, size_t at) {
    size_t end = std::min(text.size(), at + 12);
    if (end < text.size()) {
        // Steps back over continuation bytes to the start of the character being cut. If a
        // two-byte character begins at the excerpt's twelfth byte, its second byte lies just past
        // the end, so the cut moves back and 11 bytes are shown.
        size_t lead = end;
        while (lead > at && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) {
            --lead;
        }
        if (lead < end) {
            end = lead;
        }
    }
    return "cannot read \"" + std::string(text.substr(at, end - at)) + "\"";
}

// A decimal text read whole: `value` and true when strtod consumes all of `run`.
bool read_number(std::string_view run, double& value) {
    // The view need not end in a zero byte, which strtod relies on, so the digits are copied
    // first.
    std::string copy(run);
    char*       stop = nullptr;
    value            = plat::strtod_classic(copy.c_str(), &stop);
    return stop == copy.c_str() + copy.size();
}

PortHudValue number_value(double number) {
    PortHudValue value;
    value.number = number;
    return value;
}

PortHudValue boolean_value(bool flag) {
    PortHudValue value;
    value.kind = kHudBoolean;
    value.flag = flag;
    return value;
}

PortHudValue text_value(std::string text) {
    PortHudValue value;
    value.kind = kHudText;
    value.text = std::move(text);
    return value;
}

// The text of a value for "+".
std::string join_text(const PortHudValue& value) {
    // Joining spells a boolean "true" or "false" and keeps a number's digits, while
    // hud_value_text, used for what a template shows, gives "yes" or "no" and rounds to two
    // decimals.
    if (value.kind == kHudText) {
        return value.text;
    }
    if (value.kind == kHudBoolean) {
        return value.flag ? "true" : "false";
    }
    return format_hud_number(value.number);
}

// Any text but the empty one is true, "0" included. Zero and NaN are false.
bool truth(const PortHudValue& value) {
    if (value.kind == kHudBoolean) {
        return value.flag;
    }
    if (value.kind == kHudText) {
        return !value.text.empty();
    }
    return value.number != 0.0 && !std::isnan(value.number);
}

std::string token_shown(const PortHudToken& token) {
    return token.kind == kHudTokenNumber ? format_hud_number(token.number) : token.text;
}

// The recursive-descent parser over one expression's tokens. The first message recorded is the one reported.
class Parser {
public:
    // Both references are kept, so the store and the tokens must outlive the parser. The parsing
    // methods return a node's index in the store, or -1 after a failure, which every caller passes
    // up.
    Parser(PortHudExpr& store, const std::vector<PortHudToken>& tokens) : store_(store), tokens_(tokens) {}

    int                parse_top() { return conditional(); }
    size_t             position() const { return at_; }
    const std::string& message() const { return message_; }

private:
    // Counts one level of nesting for as long as it is in scope, so every early return gives the
    // level back. This bounds the parser's own recursion; the depth of the finished tree is
    // bounded separately in add.
    struct Nest {
        explicit Nest(Parser& parser) : parser_(parser) { ++parser_.nesting_; }
        ~Nest() { --parser_.nesting_; }
        bool too_deep() const {
            if (parser_.nesting_ > kHudMaxNesting) {
                parser_.fail("nests too deep");
                return true;
            }
            return false;
        }
        Parser& parser_;
    };

    void fail(std::string message) {
        if (message_.empty()) {
            message_ = std::move(message);
        }
    }

    bool next_is(const char* op) const {
        return at_ < tokens_.size() && tokens_[at_].kind == kHudTokenOperator && tokens_[at_].text == op;
    }

    bool expect(const char* op) {
        if (next_is(op)) {
            ++at_;
            return true;
        }
        fail(std::string("expected \"") + op + "\"");
        return false;
    }

    // Node indices count over the whole store, while depths_ covers this parse alone. With first_
    // at 7, node 9 has its depth at position 2. This holds because nothing else appends to the
    // store while a parse runs.
    int depth_of(int node) const { return depths_[static_cast<size_t>(node - first_)]; }

    // Appends a node; -1 when the tree would grow deeper than the evaluator may recurse.
    int add(PortHudExprNode node) {
        if (first_ < 0) {
            first_ = static_cast<int>(store_.nodes.size());
        }
        int depth = 1;
        // A leaf has depth 1 and a parent one more than its deepest child: in "1+2*3" the product
        // has depth 2 and the sum 3.
        for (int32_t child : node.children) {
            depth = std::max(depth, depth_of(child) + 1);
        }
        // Nesting alone would not catch this case: a long flat chain such as "1+1+1+1" is parsed
        // in a loop, yet each operator puts the whole chain so far beneath it.
        if (depth > kHudMaxTreeDepth) {
            fail("nests too deep");
            return -1;
        }
        store_.nodes.push_back(std::move(node));
        depths_.push_back(depth);
        return static_cast<int>(store_.nodes.size()) - 1;
    }

    int binary(int32_t op, int left, int right) {
        PortHudExprNode node;
        node.op       = op;
        node.children = {left, right};
        return add(std::move(node));
    }

    // The loosest-binding level, and the one that brackets and arguments start from again. The
    // branches call it recursively, so "a ? b : c ? d : e" groups as "a ? b : (c ? d : e)", each
    // further link costing one level of nesting.
    int conditional() {
        int condition = comparison();
        if (condition < 0 || !next_is("?")) {
            return condition;
        }
        ++at_;
        Nest nest(*this);
        if (nest.too_deep()) {
            return -1;
        }
        int then_node = conditional();
        if (then_node < 0 || !expect(":")) {
            return -1;
        }
        int else_node = conditional();
        if (else_node < 0) {
            return -1;
        }
        PortHudExprNode node;
        node.op       = kHudOpConditional;
        node.children = {condition, then_node, else_node};
        return add(std::move(node));
    }

    // The six comparisons share one level and group from the left, so a chain compares the earlier
    // result: "3 > 2 > 1" becomes "true > 1", which is 1 > 1 and false.
    int comparison() {
        static constexpr struct {
            const char* text;
            int32_t     op;
        } kOps[] = {{"<", kHudOpLess},          {">", kHudOpGreater}, {"<=", kHudOpLessEqual},
                    {">=", kHudOpGreaterEqual}, {"==", kHudOpEqual},  {"!=", kHudOpNotEqual}};
        int left = sum();
        while (left >= 0) {
            int32_t op = -1;
            // An operator token is compared whole, so "<" does not match "<=" and at most one
            // entry fits.
            for (const auto& entry : kOps) {
                if (next_is(entry.text)) {
                    op = entry.op;
                }
            }
            if (op < 0) {
                break;
            }
            ++at_;
            int right = sum();
            left      = right < 0 ? -1 : binary(op, left, right);
        }
        return left;
    }

    // Looping instead of recursing on the right groups from the left: "10-4-3" is (10-4)-3 = 3.
    int sum() {
        int left = product();
        while (left >= 0 && (next_is("+") || next_is("-"))) {
            int32_t op = next_is("+") ? kHudOpAdd : kHudOpSubtract;
            ++at_;
            int right = product();
            left      = right < 0 ? -1 : binary(op, left, right);
        }
        return left;
    }

    int product() {
        int left = unary();
        while (left >= 0 && (next_is("*") || next_is("/"))) {
            int32_t op = next_is("*") ? kHudOpMultiply : kHudOpDivide;
            ++at_;
            int right = unary();
            left      = right < 0 ? -1 : binary(op, left, right);
        }
        return left;
    }

    // The minus binds tighter than "*", so "-2*3" is (-2)*3. Repeated signs recurse, which is why
    // each one takes a nesting level. There is no unary plus; "+2" ends in primary as unexpected.
    int unary() {
        if (!next_is("-")) {
            return primary();
        }
        ++at_;
        Nest nest(*this);
        if (nest.too_deep()) {
            return -1;
        }
        int operand = unary();
        if (operand < 0) {
            return -1;
        }
        PortHudExprNode node;
        node.op       = kHudOpNegate;
        node.children = {operand};
        return add(std::move(node));
    }

    // Entered with the position on the opening bracket. The number of arguments is not checked
    // here; the evaluator settles what none or too many give.
    int call(const std::string& name) {
        PortHudExprNode node;
        if (name == "min") {
            node.op = kHudOpMin;
        } else if (name == "max") {
            node.op = kHudOpMax;
        } else if (name == "round") {
            node.op = kHudOpRound;
        } else {
            fail("no function \"" + name + "\"; there are min, max and round");
            return -1;
        }
        ++at_;  // the "("
        if (!next_is(")")) {
            Nest nest(*this);
            if (nest.too_deep()) {
                return -1;
            }
            // A comma must be followed by another argument, so "min(1,)" fails at the closing
            // bracket.
            while (true) {
                int argument = conditional();
                if (argument < 0) {
                    return -1;
                }
                node.children.push_back(argument);
                if (!next_is(",")) {
                    break;
                }
                ++at_;
            }
        }
        if (!expect(")")) {
            return -1;
        }
        return add(std::move(node));
    }

    int primary() {
        if (at_ >= tokens_.size()) {
            fail("ends too soon");
            return -1;
        }
        const PortHudToken& token = tokens_[at_];
        if (token.kind == kHudTokenNumber || token.kind == kHudTokenText) {
            ++at_;
            PortHudExprNode node;
            node.op = kHudOpConstant;
            node.constant =
                token.kind == kHudTokenNumber ? number_value(token.number) : text_value(token.text);
            return add(std::move(node));
        }
        if (token.kind == kHudTokenOperator && token.text == "(") {
            ++at_;
            Nest nest(*this);
            if (nest.too_deep()) {
                return -1;
            }
            int inner = conditional();
            if (inner < 0 || !expect(")")) {
                return -1;
            }
            // Brackets add no node, only grouping, so they count towards nesting but not towards
            // the tree's depth.
            return inner;
        }
        if (token.kind == kHudTokenName) {
            ++at_;
            // A name before a bracket is read as a function and never looked up as a value, so
            // "time(1)" fails although "time" is a known name.
            if (next_is("(")) {
                return call(token.text);
            }
            // The lookup can also add a key: a "mode." name not met before gets its slot here,
            // even if the rest of the text then fails to compile.
            int slot = hud_name_slot(token.text);
            if (slot < 0) {
                fail("no name \"" + token.text + "\"");
                return -1;
            }
            PortHudExprNode node;
            node.op   = kHudOpName;
            node.slot = slot;
            return add(std::move(node));
        }
        fail("unexpected \"" + token.text + "\"");
        return -1;
    }

    PortHudExpr&                     store_;
    const std::vector<PortHudToken>& tokens_;
    size_t                           at_      = 0;
    int                              nesting_ = 0;
    int                              first_   = -1;  // the first node this parse appended
    std::vector<int>                 depths_;        // tree depth of each node this parse appended
    std::string                      message_;
};

// The number of a node's value, without making the value where the node's operation gives a number anyway:
// bars and counts are numeric chains of names and constants, and this keeps their evaluation to plain
// arithmetic over the table. The same results as hud_value_number(eval_hud_expr(...)).
double node_number(const PortHudExpr& store, int node_index, const std::vector<PortHudValue>& table) {
    if (node_index < 0 || static_cast<size_t>(node_index) >= store.nodes.size()) {
        return 0.0;
    }
    const PortHudExprNode& node  = store.nodes[static_cast<size_t>(node_index)];
    const auto&            child = node.children;
    switch (node.op) {
        case kHudOpConstant:
            return hud_value_number(node.constant);
        case kHudOpName:
            if (node.slot >= 0 && static_cast<size_t>(node.slot) < table.size()) {
                return hud_value_number(table[static_cast<size_t>(node.slot)]);
            }
            return 0.0;
        case kHudOpNegate:
            if (child.size() == 1) {
                return -node_number(store, child[0], table);
            }
            return 0.0;
        case kHudOpSubtract:
        case kHudOpMultiply:
            if (child.size() == 2) {
                double left  = node_number(store, child[0], table);
                double right = node_number(store, child[1], table);
                return node.op == kHudOpSubtract ? left - right : left * right;
            }
            return 0.0;
        // Dividing by zero or NaN gives 0, so a fraction such as unit.hp / unit.hpMax reads 0
        // while the maximum is 0. The divisor comes first, which spares evaluating the dividend
        // then.
        case kHudOpDivide:
            if (child.size() == 2) {
                double divisor = node_number(store, child[1], table);
                if (divisor == 0.0 || std::isnan(divisor)) {
                    return 0.0;
                }
                return node_number(store, child[0], table) / divisor;
            }
            return 0.0;
        // Addition must come this way, since it may join texts: "1" + 2 is the text "12" and so
        // the number 12, where adding the operands as numbers would give 3. Conditionals also need
        // their chosen branch's value before it is read as a number.
        default:
            return hud_value_number(eval_hud_expr(store, node_index, table));
    }
}

}  // namespace

bool tokenise_hud_expr(std::string_view text, std::vector<PortHudToken>& tokens, std::string& message) {
    tokens.clear();
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (is_blank(c)) {
            ++i;
            continue;
        }
        PortHudToken token;
        // A number may start with a dot if a digit follows, and may end in one. A sign is not part
        // of it, nor is an exponent. "1.2.3" splits into 1.2 and .3, which the parser then refuses
        // as unexpected "0.3".
        if (is_digit(c) || (c == '.' && i + 1 < text.size() && is_digit(text[i + 1]))) {
            size_t start = i;
            while (i < text.size() && is_digit(text[i])) {
                ++i;
            }
            if (i < text.size() && text[i] == '.') {
                ++i;
                while (i < text.size() && is_digit(text[i])) {
                    ++i;
                }
            }
            token.kind = kHudTokenNumber;
            read_number(text.substr(start, i - start), token.number);
        } else if (c == '"' || c == '\'') {
            // The text runs to the next quote of the same kind. There is no escape, so a text
            // holding one kind of quote has to be written in the other.
            size_t close = text.find(c, i + 1);
            if (close == std::string_view::npos) {
                message = cannot_read(text, i);
                return false;
            }
            token.kind = kHudTokenText;
            token.text = std::string(text.substr(i + 1, close - i - 1));
            i          = close + 1;
        } else if (is_letter(c) || c == '_') {
            size_t start = i;
            while (i < text.size()) {
                if (is_name_char(text[i])) {
                    // A dot joins a name only when a name character follows, as in
                    // "group.0.count", where a part may also begin with a digit. A trailing dot is
                    // left for the next round, which cannot read it.
                    ++i;
                } else if (text[i] == '.' && i + 1 < text.size() && is_name_char(text[i + 1])) {
                    i += 2;
                } else {
                    break;
                }
            }
            token.kind = kHudTokenName;
            token.text = std::string(text.substr(start, i - start));
        } else {
            static constexpr const char* kTwo[] = {"<=", ">=", "==", "!="};
            token.kind                          = kHudTokenOperator;
            // Pairs are tried before single characters, or "<=" would split after "<". A lone "="
            // or "!" is in neither list and is refused.
            for (const char* two : kTwo) {
                if (text.substr(i, 2) == two) {
                    token.text = two;
                }
            }
            if (token.text.empty()) {
                // strchr also finds the string's closing zero, so a zero byte in the text needs
                // its own test to be refused.
                if (std::strchr("-+*/()<>,?:", c) == nullptr || c == '\0') {
                    message = cannot_read(text, i);
                    return false;
                }
                token.text = std::string(1, c);
            }
            i += token.text.size();
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// Returns the new template's index, or -1 with `message` set. "HP {unit.hp}/{unit.hpMax}" becomes
// four pieces: the literal "HP ", a node, the literal "/", a node. `pending` marks where text not
// yet stored begins. A failure adds no template, though nodes already parsed remain in the store.
int compile_hud_expr(PortHudExpr& store, std::string_view text, std::string& message) {
    PortHudTemplate made;
    size_t          pending = 0;
    size_t          search  = 0;
    while (true) {
        size_t open = text.find('{', search);
        if (open == std::string_view::npos) {
            if (pending < text.size()) {
                made.pieces.push_back({std::string(text.substr(pending)), -1});
            }
            store.templates.push_back(std::move(made));
            return static_cast<int>(store.templates.size()) - 1;
        }
        search       = open + 1;
        size_t first = text.find_first_of("{}", search);
        // A brace that never closes, or that meets another opening brace first, is plain text:
        // "a{{b}" gives the literal "a{" and the expression b. Quotes are not considered, so a
        // quoted text inside an expression can hold neither brace.
        if (first == std::string_view::npos || text[first] == '{') {
            continue;
        }
        if (open > pending) {
            made.pieces.push_back({std::string(text.substr(pending, open - pending)), -1});
        }
        std::vector<PortHudToken> tokens;
        if (!tokenise_hud_expr(text.substr(search, first - search), tokens, message)) {
            return -1;
        }
        Parser parser(store, tokens);
        int    root = parser.parse_top();
        if (root < 0) {
            message = parser.message().empty() ? "ends too soon" : parser.message();
            return -1;
        }
        // The parser stops at the first token it cannot use, so anything left over is an error: "1
        // 2" reports unexpected "2".
        if (parser.position() < tokens.size()) {
            message = "unexpected \"" + token_shown(tokens[parser.position()]) + "\"";
            return -1;
        }
        made.pieces.push_back({std::string(), root});
        pending = first + 1;
        search  = first + 1;
    }
}

// Returns the slot of a fixed name or a "mode." key, or -1. Any key of at least one character is
// accepted and added on first sight, so asking for it changes the shared list.
int hud_name_slot(std::string_view name) {
    for (int slot = 0; slot < kHudFixedSlots; ++slot) {
        if (name == kFixedNames[slot]) {
            return slot;
        }
    }
    if (name.size() < 6 || name.substr(0, 5) != "mode.") {
        return -1;
    }
    std::string_view          key  = name.substr(5);
    std::vector<std::string>& keys = mode_keys();
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == key) {
            return kHudModeSlotBase + static_cast<int>(i);
        }
    }
    // Once the list is full, a new key is answered like an unknown name, while keys already in it
    // still resolve.
    if (keys.size() >= static_cast<size_t>(kHudMaxModeKeys)) {
        return -1;
    }
    keys.emplace_back(key);
    return kHudModeSlotBase + static_cast<int>(keys.size()) - 1;
}

// This is the live list, not a copy: it grows with later compiles and empties on a reset.
const std::vector<std::string>& hud_mode_keys() {
    return mode_keys();
}

// Numbering starts over after this, while expressions compiled earlier keep their slot numbers.
// They would then read whichever key takes the slot next, so they must not be evaluated against a
// table built for the new keys.
void reset_hud_mode_keys() {
    mode_keys().clear();
}

// Blank text counts as 0 and text that is not wholly a number as NaN: " 12 " gives 12 and "12px"
// gives NaN.
double hud_value_number(const PortHudValue& value) {
    if (value.kind == kHudNumber) {
        return value.number;
    }
    if (value.kind == kHudBoolean) {
        return value.flag ? 1.0 : 0.0;
    }
    const std::string& text  = value.text;
    size_t             start = 0;
    while (start < text.size() && is_blank(text[start])) {
        ++start;
    }
    if (start == text.size()) {
        return 0.0;
    }
    size_t end = text.size();
    // Trailing blanks have to go, because read_number demands that the whole run be consumed.
    while (end > start && is_blank(text[end - 1])) {
        --end;
    }
    double number = 0.0;
    if (!read_number(std::string_view(text).substr(start, end - start), number)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return number;
}

// Two texts compare byte by byte, a prefix coming before the longer text; any other pair compares
// as numbers. So the text "10" is less than the text "9", but not less than the number 9. A NaN on
// either side makes the answer false.
bool hud_value_less(const PortHudValue& a, const PortHudValue& b) {
    if (a.kind == kHudText && b.kind == kHudText) {
        size_t common = std::min(a.text.size(), b.text.size());
        int    order  = std::memcmp(a.text.data(), b.text.data(), common);
        return order != 0 ? order < 0 : a.text.size() < b.text.size();
    }
    return hud_value_number(a) < hud_value_number(b);
}

// The same split by kind: the text "1" equals the number 1, but the texts "1" and "1.0" differ.
bool hud_value_equal(const PortHudValue& a, const PortHudValue& b) {
    if (a.kind == kHudText && b.kind == kHudText) {
        return a.text == b.text;
    }
    return hud_value_number(a) == hud_value_number(b);
}

std::string format_hud_number(double number) {
    if (std::isnan(number)) {
        return "NaN";
    }
    char printed[64];
    // Whole numbers below 1e15 print in full, without an exponent. Comparing with 0.0 also catches
    // negative zero, which would otherwise print as "-0".
    if (std::floor(number) == number && std::fabs(number) < 1e15) {
        std::snprintf(printed, sizeof printed, "%.0f", number == 0.0 ? 0.0 : number);
    } else {
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 prints as 0.3. Infinities
        // come here as well.
        std::snprintf(printed, sizeof printed, "%.15g", number);
    }
    return printed;
}

std::string hud_value_text(const PortHudValue& value) {
    if (value.kind == kHudBoolean) {
        return value.flag ? "yes" : "no";
    }
    if (value.kind == kHudText) {
        return value.text;
    }
    // Rounds to two decimals, halves upwards: 2.346 becomes 234.6, then 235.1, floored to 235, and
    // shows as 2.35.
    return format_hud_number(std::floor(value.number * 100.0 + 0.5) / 100.0);
}

// An index outside the store, a slot outside the table or a wrong number of children gives a
// default value instead of failing. Recursion is bounded by the depth limit kept when the nodes
// were added.
PortHudValue eval_hud_expr(const PortHudExpr& store, int node_index, const std::vector<PortHudValue>& table) {
    if (node_index < 0 || static_cast<size_t>(node_index) >= store.nodes.size()) {
        return PortHudValue();
    }
    const PortHudExprNode& node      = store.nodes[static_cast<size_t>(node_index)];
    const auto&            child     = node.children;
    // `operand` keeps a value's kind, for operations whose result depends on it; `number` goes
    // through node_number, which avoids making values for plain arithmetic.
    auto                   operand   = [&](size_t i) { return eval_hud_expr(store, child[i], table); };
    auto                   number    = [&](size_t i) { return node_number(store, child[i], table); };
    auto                   binary_ok = [&]() { return child.size() == 2; };
    switch (node.op) {
        case kHudOpConstant:
            return node.constant;
        case kHudOpName:
            if (node.slot >= 0 && static_cast<size_t>(node.slot) < table.size()) {
                return table[static_cast<size_t>(node.slot)];
            }
            return PortHudValue();
        case kHudOpNegate:
            if (child.size() != 1) {
                break;
            }
            return number_value(-number(0));
        case kHudOpAdd: {
            if (!binary_ok()) {
                break;
            }
            PortHudValue left  = operand(0);
            PortHudValue right = operand(1);
            // One text operand is enough to make a join. As sums group from the left, 1 + 2 + "a"
            // adds first and gives "3a", while "a" + 1 + 2 gives "a12".
            if (left.kind == kHudText || right.kind == kHudText) {
                return text_value(join_text(left) + join_text(right));
            }
            return number_value(hud_value_number(left) + hud_value_number(right));
        }
        case kHudOpSubtract:
        case kHudOpMultiply: {
            if (!binary_ok()) {
                break;
            }
            double left  = number(0);
            double right = number(1);
            return number_value(node.op == kHudOpSubtract ? left - right : left * right);
        }
        case kHudOpDivide: {
            if (!binary_ok()) {
                break;
            }
            double divisor = number(1);
            if (divisor == 0.0 || std::isnan(divisor)) {
                return number_value(0.0);
            }
            return number_value(number(0) / divisor);
        }
        case kHudOpLess:
        case kHudOpGreater:
        case kHudOpLessEqual:
        case kHudOpGreaterEqual:
        case kHudOpEqual:
        case kHudOpNotEqual: {
            if (!binary_ok()) {
                break;
            }
            PortHudValue left  = operand(0);
            PortHudValue right = operand(1);
            switch (node.op) {
                case kHudOpLess:
                    return boolean_value(hud_value_less(left, right));
                case kHudOpGreater:
                    return boolean_value(hud_value_less(right, left));
                case kHudOpLessEqual:
                    // Built from less and equal instead of negating greater, so that a NaN operand
                    // makes it false: "abc" <= 1 is false, and so is "abc" > 1.
                    return boolean_value(hud_value_less(left, right) || hud_value_equal(left, right));
                case kHudOpGreaterEqual:
                    return boolean_value(hud_value_less(right, left) || hud_value_equal(left, right));
                case kHudOpEqual:
                    return boolean_value(hud_value_equal(left, right));
                default:
                    return boolean_value(!hud_value_equal(left, right));
            }
        }
        case kHudOpConditional:
            if (child.size() != 3) {
                break;
            }
            // Only the chosen branch is evaluated, and its value keeps its kind, so the two
            // branches may differ in kind.
            return truth(operand(0)) ? operand(1) : operand(2);
        case kHudOpMin:
        case kHudOpMax: {
            bool   is_min = node.op == kHudOpMin;
            // Starting from infinity lets the first ordinary argument replace it. NaN fails the
            // comparison and is passed over, so min of NaN and 3 is 3; without arguments the
            // infinity itself comes back.
            double running =
                is_min ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
            for (size_t i = 0; i < child.size(); ++i) {
                double argument = number(i);
                if (is_min ? argument < running : argument > running) {
                    running = argument;
                }
            }
            return number_value(running);
        }
        case kHudOpRound:
            if (child.empty()) {
                return number_value(std::numeric_limits<double>::quiet_NaN());
            }
            // Halves go upwards, for negative numbers too: 2.5 gives 3 and -2.5 gives -2.
            // Arguments after the first are ignored.
            return number_value(std::floor(number(0) + 0.5));
        default:
            break;
    }
    return PortHudValue();
}

PortHudValue eval_hud_template(const PortHudExpr& store, int template_index,
                               const std::vector<PortHudValue>& table) {
    if (template_index < 0 || static_cast<size_t>(template_index) >= store.templates.size()) {
        return PortHudValue();
    }
    const PortHudTemplate& made = store.templates[static_cast<size_t>(template_index)];
    // A text that is one expression and nothing else keeps the value's kind, so "{unit.hp}" can
    // stay a number. One character outside the braces, even a space, turns the result into text,
    // with numbers rounded for showing.
    if (made.pieces.size() == 1 && made.pieces[0].node >= 0) {
        return eval_hud_expr(store, made.pieces[0].node, table);
    }
    // An empty source text has no pieces and comes out as empty text.
    std::string joined;
    for (const PortHudTemplatePiece& piece : made.pieces) {
        joined += piece.node < 0 ? piece.literal : hud_value_text(eval_hud_expr(store, piece.node, table));
    }
    return text_value(std::move(joined));
}
