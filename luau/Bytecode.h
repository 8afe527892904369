// The register bytecode that the compiler writes and the VM runs, and the layout of a compiled chunk.
//
// An instruction is 32 bits: the operation in the low byte, then A, B and C bytes, or A and a signed 16-bit D
// in the high half. Some operations take a second word (AUX) right after them. Registers are the function's
// frame slots (at most 255); constants are indexes into the function's constant table.
//
// A chunk is a version byte (kBytecodeVersion; 0 marks a compile error whose text follows as ":LINE:
// message"), then the string table, the functions (children before their parents) and the index of the main
// function. Numbers in it are unsigned LEB128 varints; a double is its 8 bytes, little end first.
#pragma once

#include <cstdint>

namespace Luau {

inline constexpr uint8_t kBytecodeVersion = 3;

enum class Op : uint8_t {
    Nop,
    LoadNil,      // A: R[A] = nil
    LoadB,        // A B C: R[A] = B != 0; pc += C
    LoadN,        // A D: R[A] = D
    LoadK,        // A D: R[A] = K[D]
    Move,         // A B: R[A] = R[B]
    GetGlobal,    // A AUX=K: R[A] = globals[K[AUX]]
    SetGlobal,    // A AUX=K: globals[K[AUX]] = R[A]
    GetUpval,     // A B: R[A] = U[B]
    SetUpval,     // A B: U[B] = R[A]
    CloseUpvals,  // A: closes the upvalues of registers A and above
    GetTable,     // A B C: R[A] = R[B][R[C]]
    SetTable,     // A B C: R[B][R[C]] = R[A]
    GetTableKS,   // A B AUX=K: R[A] = R[B][K[AUX]]
    SetTableKS,   // A B AUX=K: R[B][K[AUX]] = R[A]
    GetTableN,    // A B C: R[A] = R[B][C + 1]
    SetTableN,    // A B C: R[B][C + 1] = R[A]
    NewClosure,   // A D: R[A] = a closure of child D; its upvalues follow as Capture instructions
    Capture,      // A B: A 0 copies register B, 1 shares register B, 2 shares the upvalue B
    NameCall,     // A B AUX=K: R[A + 1] = R[B]; R[A] = R[B][K[AUX]]
    FastCall,     // A: the Call after it may run built-in A directly, without a safepoint
    Call,         // A B C: R[A](R[A+1] .. R[A+B-1]) (B 0: up to the top) -> R[A] .. R[A+C-2] (C 0: all)
    Return,       // A B: returns R[A] .. R[A+B-2] (B 0: up to the top)
    Jump,         // D: pc += D
    JumpBack,     // D: pc += D, a safepoint
    JumpIf,       // A D: if R[A] is truthy, pc += D
    JumpIfNot,    // A D: if R[A] is falsy, pc += D
    JumpIfEq,     // A D AUX=register: if R[A] == R[AUX], pc += D
    JumpIfNotEq,
    JumpIfLe,
    JumpIfNotLe,
    JumpIfLt,
    JumpIfNotLt,
    Add,  // A B C: R[A] = R[B] op R[C]
    Sub,
    Mul,
    Div,
    IDiv,
    Mod,
    Pow,
    AddK,  // A B C: R[A] = R[B] op K[C]
    SubK,
    MulK,
    DivK,
    IDivK,
    ModK,
    PowK,
    Concat,    // A B C: R[A] = R[B] .. R[B+1] .. ... .. R[C]
    Not,       // A B: R[A] = not R[B]
    Minus,     // A B: R[A] = -R[B]
    Length,    // A B: R[A] = #R[B]
    NewTable,  // A B AUX: R[A] = a table with room for B hash and AUX array entries
    SetList,   // A B C AUX: R[A][AUX + i] = R[B + i] for i from 0 below C-1 (C 0: up to the top)
    ForNPrep,  // A D: R[A] limit, R[A+1] step, R[A+2] index; skips by D when the loop runs no time
    ForNLoop,  // A D: steps the index, jumps back by D while it stays within the limit (a safepoint)
    ForGPrep,  // A D: prepares R[A] .. R[A+2] (generator, state, control), then pc += D to the ForGLoop
    ForGLoop,  // A D AUX=variables: calls the generator, R[A+3] .. hold the values; jumps by D while not nil
    GetVarargs,   // A B: R[A] .. R[A+B-2] = ... (B 0: all, sets the top)
    PrepVarargs,  // A: the function's fixed parameter count; moves them above the varargs
    ToString,     // A B: R[A] = the text tostring gives R[B] (an interpolated string's piece)
    Count
};

inline constexpr uint32_t insn_op(uint32_t i) {
    return i & 0xff;
}
inline constexpr uint32_t insn_a(uint32_t i) {
    return (i >> 8) & 0xff;
}
inline constexpr uint32_t insn_b(uint32_t i) {
    return (i >> 16) & 0xff;
}
inline constexpr uint32_t insn_c(uint32_t i) {
    return i >> 24;
}
inline constexpr int32_t insn_d(uint32_t i) {
    return static_cast<int16_t>(static_cast<uint16_t>(i >> 16));
}
inline constexpr uint32_t make_abc(Op op, uint32_t a, uint32_t b, uint32_t c) {
    return static_cast<uint32_t>(op) | (a << 8) | (b << 16) | (c << 24);
}
inline constexpr uint32_t make_ad(Op op, uint32_t a, int32_t d) {
    return static_cast<uint32_t>(op) | (a << 8) | (static_cast<uint32_t>(static_cast<uint16_t>(d)) << 16);
}

// Operations followed by an AUX word.
inline constexpr bool op_has_aux(Op op) {
    switch (op) {
        case Op::GetGlobal:
        case Op::SetGlobal:
        case Op::GetTableKS:
        case Op::SetTableKS:
        case Op::NameCall:
        case Op::JumpIfEq:
        case Op::JumpIfNotEq:
        case Op::JumpIfLe:
        case Op::JumpIfNotLe:
        case Op::JumpIfLt:
        case Op::JumpIfNotLt:
        case Op::NewTable:
        case Op::SetList:
        case Op::ForGLoop:
            return true;
        default:
            return false;
    }
}

// The built-ins the compiler may fast-call, by the name they are called under.
enum class Builtin : uint8_t {
    None,
    Assert,
    Type,
    Typeof,
    Rawget,
    Rawset,
    Rawequal,
    Rawlen,
    Select,
    Tostring,
    Tonumber,
    MathAbs,
    MathFloor,
    MathCeil,
    MathSqrt,
    MathMax,
    MathMin,
    MathFmod,
    MathSin,
    MathCos,
    MathTan,
    MathAsin,
    MathAcos,
    MathAtan,
    MathAtan2,
    MathExp,
    MathLog,
    MathLog10,
    MathPow,
    MathSinh,
    MathCosh,
    MathTanh,
    MathNoise,
    MathLdexp,
    MathFrexp,
    MathRandom,
    MathRandomseed,
    MathClamp,
    MathSign,
    MathRound,
    StringLen,
    StringByte,
    StringChar,
    StringSub,
    StringRep,
    StringLower,
    StringUpper,
    TableInsert,
    TableUnpack,
    Count
};

struct BuiltinName {
    const char* library;  // null for a global
    const char* name;
    Builtin     id;
};

inline constexpr BuiltinName kBuiltinNames[] = {
    {nullptr, "assert", Builtin::Assert},
    {nullptr, "type", Builtin::Type},
    {nullptr, "typeof", Builtin::Typeof},
    {nullptr, "rawget", Builtin::Rawget},
    {nullptr, "rawset", Builtin::Rawset},
    {nullptr, "rawequal", Builtin::Rawequal},
    {nullptr, "rawlen", Builtin::Rawlen},
    {nullptr, "select", Builtin::Select},
    {nullptr, "tostring", Builtin::Tostring},
    {nullptr, "tonumber", Builtin::Tonumber},
    {nullptr, "unpack", Builtin::TableUnpack},
    {"math", "abs", Builtin::MathAbs},
    {"math", "floor", Builtin::MathFloor},
    {"math", "ceil", Builtin::MathCeil},
    {"math", "sqrt", Builtin::MathSqrt},
    {"math", "max", Builtin::MathMax},
    {"math", "min", Builtin::MathMin},
    {"math", "fmod", Builtin::MathFmod},
    {"math", "sin", Builtin::MathSin},
    {"math", "cos", Builtin::MathCos},
    {"math", "tan", Builtin::MathTan},
    {"math", "asin", Builtin::MathAsin},
    {"math", "acos", Builtin::MathAcos},
    {"math", "atan", Builtin::MathAtan},
    {"math", "atan2", Builtin::MathAtan2},
    {"math", "exp", Builtin::MathExp},
    {"math", "log", Builtin::MathLog},
    {"math", "log10", Builtin::MathLog10},
    {"math", "pow", Builtin::MathPow},
    {"math", "sinh", Builtin::MathSinh},
    {"math", "cosh", Builtin::MathCosh},
    {"math", "tanh", Builtin::MathTanh},
    {"math", "noise", Builtin::MathNoise},
    {"math", "ldexp", Builtin::MathLdexp},
    {"math", "frexp", Builtin::MathFrexp},
    {"math", "random", Builtin::MathRandom},
    {"math", "randomseed", Builtin::MathRandomseed},
    {"math", "clamp", Builtin::MathClamp},
    {"math", "sign", Builtin::MathSign},
    {"math", "round", Builtin::MathRound},
    {"string", "len", Builtin::StringLen},
    {"string", "byte", Builtin::StringByte},
    {"string", "char", Builtin::StringChar},
    {"string", "sub", Builtin::StringSub},
    {"string", "rep", Builtin::StringRep},
    {"string", "lower", Builtin::StringLower},
    {"string", "upper", Builtin::StringUpper},
    {"table", "insert", Builtin::TableInsert},
    {"table", "unpack", Builtin::TableUnpack},
};

}  // namespace Luau
