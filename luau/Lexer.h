// The tokens of Luau source: names and reserved words, numbers (decimal, hexadecimal, binary, with "_"
// separators and exponents), short and long strings with their escapes decoded, interpolated (backtick)
// strings in pieces around their {expressions}, attributes (@native) and every operator, the compound
// assignments among them. Comments and white space are skipped.
//
// A token that cannot be read (an unfinished string or comment, a bad escape, a malformed number) is a
// `Broken` lexeme carrying its message; the parser reports it when it reaches it, so that errors come in
// source order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "luau/Ast.h"
#include "luau/Location.h"

namespace Luau {

struct Lexeme {
    enum Type : uint16_t {
        // Single-character symbols are their own character code, below 256.
        Eof      = 0,
        Char_END = 256,

        Equal,           // ==
        LessEqual,       // <=
        GreaterEqual,    // >=
        NotEqual,        // ~=
        Dot2,            // ..
        Dot3,            // ...
        SkinnyArrow,     // ->
        DoubleColon,     // ::
        FloorDiv,        // //
        AddAssign,       // +=
        SubAssign,       // -=
        MulAssign,       // *=
        DivAssign,       // /=
        FloorDivAssign,  // //=
        ModAssign,       // %=
        PowAssign,       // ^=
        ConcatAssign,    // ..=

        RawString,           // [[...]], [==[...]==]
        QuotedString,        // "..." or '...'
        InterpStringBegin,   // `text{
        InterpStringMid,     // }text{
        InterpStringEnd,     // }text`
        InterpStringSimple,  // `text` without expressions
        Number,
        Name,
        Attribute,  // @name: the name without the "@"

        Broken,  // a token that cannot be read: see `message`

        Reserved_BEGIN,
        ReservedAnd = Reserved_BEGIN,
        ReservedBreak,
        ReservedDo,
        ReservedElse,
        ReservedElseif,
        ReservedEnd,
        ReservedFalse,
        ReservedFor,
        ReservedFunction,
        ReservedIf,
        ReservedIn,
        ReservedLocal,
        ReservedNil,
        ReservedNot,
        ReservedOr,
        ReservedRepeat,
        ReservedReturn,
        ReservedThen,
        ReservedTrue,
        ReservedUntil,
        ReservedWhile,
        Reserved_END
    };

    Type     type = Eof;
    Location location;
    // A name or attribute: the interned name. A string: its decoded bytes (in the file's allocator). A
    // number: its source text. A broken token: its message.
    AstName          name;
    std::string_view data;
    std::string_view message;
    double           number = 0.0;
    // The token's own source text.
    std::string_view text;
};

// lexeme_text
// The token as a parse error names it: <eof>, or its source text in single quotes ('end', '+=', '12').
std::string lexeme_text(const Lexeme& lexeme);

// lexeme_type_text
// A kind of token as a parse error expects it: 'end', ')', identifier, <eof>.
std::string lexeme_type_text(unsigned type);

class Lexer {
public:
    Lexer(std::string_view source, AstNameTable& names, Allocator& allocator);

    // Reads the next token and makes it the current one.
    const Lexeme& next();
    const Lexeme& current() const { return current_; }
    // The token after the current one, without moving on.
    Lexeme lookahead();
    // Where the token before the current one ended (for calls split over lines).
    Position previousEnd() const { return previousEnd_; }

    std::string_view source() const { return source_; }

private:
    enum class Brace : uint8_t { Normal, Interp };

    struct State {
        size_t             offset     = 0;
        uint32_t           line       = 0;
        size_t             lineOffset = 0;
        std::vector<Brace> braces;
    };

    Lexeme read_token();
    Lexeme read_name_or_reserved(Position start);
    Lexeme read_number(Position start);
    Lexeme read_quoted_string(Position start);
    Lexeme read_long_string(Position start, size_t level, bool comment);
    Lexeme read_interp_piece(Position start, bool first);
    // Decodes one escape after the backslash into out; false for a malformed one.
    bool read_escape(std::string& out);
    // The level of a long bracket at the current "[" ([[ is 0, [==[ is 2), or -1 when none starts here and
    // -2 for "[=" not followed by "[".
    long long_bracket_level() const;

    char peek(size_t ahead = 0) const {
        return state_.offset + ahead < source_.size() ? source_[state_.offset + ahead] : '\0';
    }
    bool             at_end() const { return state_.offset >= source_.size(); }
    Position         position() const;
    void             consume();
    Lexeme           broken(Position start, const char* message) const;
    std::string_view store(const std::string& bytes);

    std::string_view source_;
    AstNameTable&    names_;
    Allocator&       allocator_;
    State            state_;
    Lexeme           current_;
    Position         previousEnd_;
    std::string      scratch_;
};

}  // namespace Luau
