// The HUD's expression language: texts of a design bound to live game values, as in "{minerals}" or
// "HP {unit.hp} / {unit.hpMax}".
//
// A design's documents are read once, and every text value that holds a "{" is compiled into a template of
// the design's store (`PortHudExpr`): literal pieces and the root nodes of expressions. The painter then
// evaluates the templates every frame over the HUD value table (port_hud_values.h), so evaluation only walks
// node indices and indexes the table; no text is parsed after loading. Names are bound to table slots at
// compile time: 54 fixed names, then the mode keys ("mode.<key>") of one process-wide registry that every
// design shares, so that a design loaded later sees the slots earlier designs registered.
//
// Everything here runs on the main thread, without locks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum PortHudValueKind : int32_t {
    kHudNumber  = 0,
    kHudText    = 1,
    kHudBoolean = 2,
};

// A value of the table or of an expression. Only the field of its kind means something; the default value
// is the number 0 with an empty text.
struct PortHudValue {
    int32_t     kind   = kHudNumber;
    double      number = 0.0;
    bool        flag   = false;
    std::string text;  // bytes, no encoding assumed
};

enum PortHudTokenKind : int32_t {
    kHudTokenNumber   = 0,
    kHudTokenText     = 1,
    kHudTokenName     = 2,
    kHudTokenOperator = 3,
};

struct PortHudToken {
    int32_t     kind   = kHudTokenNumber;
    double      number = 0.0;
    std::string text;  // the name, the operator, or the contents of a quoted text
};

// The operations of a node; the numbers are the language's own and stay fixed.
enum PortHudOp : int32_t {
    kHudOpConstant     = 0,
    kHudOpName         = 1,
    kHudOpNegate       = 2,
    kHudOpAdd          = 3,
    kHudOpSubtract     = 4,
    kHudOpMultiply     = 5,
    kHudOpDivide       = 6,
    kHudOpLess         = 7,
    kHudOpGreater      = 8,
    kHudOpLessEqual    = 9,
    kHudOpGreaterEqual = 10,
    kHudOpEqual        = 11,
    kHudOpNotEqual     = 12,
    kHudOpConditional  = 13,
    kHudOpMin          = 14,
    kHudOpMax          = 15,
    kHudOpRound        = 16,
};

struct PortHudExprNode {
    int32_t              op = kHudOpConstant;
    PortHudValue         constant;   // op 0
    int32_t              slot = -1;  // op 1
    std::vector<int32_t> children;   // node indices, in operand order
};

// A piece is a literal text (node -1) or the root node of an expression.
struct PortHudTemplatePiece {
    std::string literal;
    int32_t     node = -1;
};

struct PortHudTemplate {
    std::vector<PortHudTemplatePiece> pieces;
};

// One store per design. Nodes and templates are only appended, so an index stays valid while the store lives.
struct PortHudExpr {
    std::vector<PortHudExprNode> nodes;
    std::vector<PortHudTemplate> templates;
};

// The fixed slots of the value table, then one slot per mode key from kHudModeSlotBase on.
inline constexpr int kHudFixedSlots   = 54;
inline constexpr int kHudModeSlotBase = 54;
inline constexpr int kHudMaxModeKeys  = 256;
// How deep brackets, unary minus, branches and call arguments may nest, and how deep a compiled tree may
// grow through chains of binary operators: the parser and the evaluator recurse, and a text of a design is
// outside input, so both depths are bounded far below what the main thread's stack holds.
inline constexpr int kHudMaxNesting   = 64;
inline constexpr int kHudMaxTreeDepth = 1024;

// compile_hud_expr
// Compiles a text into a new template of the store: its index, or -1 with the message in `message`. On
// failure nodes already appended stay in the store and no template is added.
int compile_hud_expr(PortHudExpr& store, std::string_view text, std::string& message);

// tokenise_hud_expr
// The tokens of the text between one pair of braces; false with the message on a byte that starts no token.
bool tokenise_hud_expr(std::string_view text, std::vector<PortHudToken>& tokens, std::string& message);

// eval_hud_template
// A template's value: an expression alone keeps its value's kind, anything else joins into a text. An index
// outside the store gives the default value.
PortHudValue eval_hud_template(const PortHudExpr& store, int template_index,
                               const std::vector<PortHudValue>& table);

// eval_hud_expr
// The value of one node over the table. Never fails: out-of-range slots read 0 and division by 0 gives 0.
PortHudValue eval_hud_expr(const PortHudExpr& store, int node_index, const std::vector<PortHudValue>& table);

// hud_name_slot
// The table slot of a value name, or -1. A new "mode.<key>" name registers its key while the registry has
// room.
int hud_name_slot(std::string_view name);

// hud_mode_keys
// The registered mode keys in slot order (key i has slot kHudModeSlotBase + i).
const std::vector<std::string>& hud_mode_keys();

// reset_hud_mode_keys
// Empties the registry, so that a test that fills it leaves the next test the same process it found. The
// program never calls it: a design's compiled slots rely on the registry only growing.
void reset_hud_mode_keys();

// hud_value_number / hud_value_less / hud_value_equal
// The number a value reads as (a text that is not wholly a number reads NaN), and the comparisons of the
// language: bytes when both are texts, numbers otherwise.
double hud_value_number(const PortHudValue& value);
bool   hud_value_less(const PortHudValue& a, const PortHudValue& b);
bool   hud_value_equal(const PortHudValue& a, const PortHudValue& b);

// format_hud_number
// "NaN", a whole number below 1e15 without decimals ("-0" as "0"), anything else with 15 significant digits.
std::string format_hud_number(double number);

// hud_value_text
// A value as the HUD shows it: numbers rounded to two decimals, booleans "yes" or "no", texts unchanged.
std::string hud_value_text(const PortHudValue& value);
