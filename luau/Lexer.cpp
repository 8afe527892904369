/*
 * Turns Luau source text into lexemes on demand. next() and lookahead() both go through
 * read_token(), which skips white space and comments, picks a reader by the first character, and
 * then stamps the result with its location and source text. The readers share state_ (offset, line
 * start and a stack of open braces), which consume() moves forward, and scratch_, where string
 * text is decoded before store() copies it into the allocator. Malformed input comes back as a
 * Broken lexeme, so the caller decides when to report it. The two text functions at the top word
 * tokens for error messages.
 */
#include "luau/Lexer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace Luau {

namespace {

// In the order of Lexeme::Reserved_BEGIN and on.
const char* const kReserved[] = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                 "for", "function", "if",     "in",   "local",  "nil",   "not",
                                 "or",  "repeat",   "return", "then", "true",   "until", "while"};

// These tests compare ASCII ranges directly, so no locale changes what counts as a letter. Bytes
// from 0x80 up are not letters and end a name; "_" counts as one and may start a name.
bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_alnum(char c) {
    return is_alpha(c) || is_digit(c);
}
bool is_hex(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Means something only after is_hex(c). Setting bit 0x20 turns an upper-case letter into its
// lower-case one, so 'F' (0x46) becomes 'f' (0x66) and gives 15.
int hex_value(char c) {
    return is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Cuts the code point into six-bit groups behind a lead byte that tells the length. U+20AC takes
// the three-byte branch and gives E2 82 AC. read_escape keeps code at or below 0x10FFFF, so four
// bytes are enough.
void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Converts an integer numeral of the given base; false when it has no digits, a digit outside the base, or
// a value past 64 bits.
bool parse_integer(std::string_view digits, unsigned base, double& value) {
    if (digits.empty()) {
        return false;
    }
    uint64_t v = 0;
    for (char c : digits) {
        // Tested before hex_value, whose result is meaningless for other characters; a 'p' in a
        // hexadecimal numeral is turned away here.
        if (!is_hex(c)) {
            return false;
        }
        unsigned d = unsigned(hex_value(c));
        // Asks whether v * base + d would pass 64 bits without computing it. In base 16, sixteen
        // 'f' digits still fit, since v is 2^60 - 1 before the last one, and a seventeenth is
        // refused.
        if (d >= base || v > (UINT64_MAX - d) / base) {
            return false;
        }
        v = v * base + d;
    }
    // The digits are gathered exactly and rounded once here, so a value above 2^53 becomes the
    // nearest double.
    value = double(v);
    return true;
}

}  // namespace

// Takes a plain unsigned so that a caller can pass a symbol's character code as well as an
// enumerator. Reserved words index kReserved by their distance from Reserved_BEGIN: ReservedDo is
// 2 past it and gives 'do'. Kinds with no case here, such as Number, come out as "token".
std::string lexeme_type_text(unsigned type) {
    // Runs before the single-character test because Eof is 0, which is also below Char_END and
    // would be printed as a zero byte in quotes.
    switch (type) {
        case Lexeme::Eof:
            return "<eof>";
        case Lexeme::Equal:
            return "'=='";
        case Lexeme::Name:
            return "identifier";
        case Lexeme::Dot3:
            return "'...'";
        case Lexeme::SkinnyArrow:
            return "'->'";
        default:
            break;
    }
    if (type < Lexeme::Char_END) {
        return std::string("'") + char(type) + "'";
    }
    if (type >= Lexeme::Reserved_BEGIN && type < Lexeme::Reserved_END) {
        return std::string("'") + kReserved[type - Lexeme::Reserved_BEGIN] + "'";
    }
    return "token";
}

std::string lexeme_text(const Lexeme& lexeme) {
    if (lexeme.type == Lexeme::Eof) {
        return "<eof>";
    }
    std::string_view text = lexeme.text;
    std::string      out  = "'";
    bool             cut  = false;
    // The cut is made on source bytes, before escaping, so a text with many control characters can
    // still come out longer than 40. The dots go inside the closing quote.
    if (text.size() > 40) {
        text = text.substr(0, 40);
        cut  = true;
    }
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Room for a backslash, "x", two digits and the terminator, which take five of the
            // eight bytes.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    if (cut) {
        out += "...";
    }
    return out + "'";
}

// Keeps a view of the source and references to the other two, so they must outlive the lexer.
// Token texts and number data are views into that same source.
Lexer::Lexer(std::string_view source, AstNameTable& names, Allocator& allocator)
    : source_(source), names_(names), allocator_(allocator) {}

// Columns are counted in bytes from the line's start, and both line and column start at 0.
Position Lexer::position() const {
    return Position{state_.line, uint32_t(state_.offset - state_.lineOffset)};
}

// The one place where the offset grows, so that line and lineOffset stay in step with it. It reads
// source_ without a bounds check: call it only when at_end() is false. Only "\n" starts a new
// line.
void Lexer::consume() {
    if (source_[state_.offset] == '\n') {
        ++state_.line;
        state_.lineOffset = state_.offset + 1;
    }
    ++state_.offset;
}

// The location runs from start to wherever reading stopped. The message is held as a view, not
// copied, so it must be a literal or text already passed through store().
Lexeme Lexer::broken(Position start, const char* message) const {
    Lexeme out;
    out.type     = Lexeme::Broken;
    out.location = Location(start, position());
    out.message  = message;
    return out;
}

// Strings may hold zero bytes, so the view carries the length and the added terminator is not
// counted in it. The copy is what lets scratch_ be cleared for the next string while older lexemes
// stay valid.
std::string_view Lexer::store(const std::string& bytes) {
    char* copy = static_cast<char*>(allocator_.allocate(bytes.size() + 1));
    std::memcpy(copy, bytes.data(), bytes.size());
    copy[bytes.size()] = '\0';
    return std::string_view(copy, bytes.size());
}

// previousEnd_ has to be taken before current_ is overwritten. The reference returned is to
// current_, so its contents change at the following call.
const Lexeme& Lexer::next() {
    previousEnd_ = current_.location.end;
    current_     = read_token();
    return current_;
}

// Reads ahead by calling next() and then putting everything back. The saved State includes the
// brace stack, since reading a "{" or "}" changes it. A string read this way is decoded and stored
// again when next() reaches it.
Lexeme Lexer::lookahead() {
    State    saved         = state_;
    Lexeme   saved_current = current_;
    Position saved_end     = previousEnd_;
    // A copy, because next() returns a reference to current_, which is restored below.
    Lexeme   ahead         = next();
    state_                 = std::move(saved);
    current_               = saved_current;
    previousEnd_           = saved_end;
    return ahead;
}

// Looks without consuming. For "[==[" the count leaves i at 3 and the result is 2; for "[[" it is
// 0. A lone "[" leaves i at 1 and gives -1, while "[=x" gives -2.
long Lexer::long_bracket_level() const {
    // At "[": count the "="s and look for the second "[".
    size_t i = 1;
    while (peek(i) == '=') {
        ++i;
    }
    if (peek(i) == '[') {
        return long(i - 1);
    }
    return i == 1 ? -1 : -2;
}

Lexeme Lexer::read_token() {
    for (;;) {
        while (!at_end() && is_space(peek())) {
            consume();
        }
        // at_end() is what tells the end of the source from a zero byte in it, as peek() gives
        // '\0' for both. The end of file has an empty location.
        if (at_end()) {
            Lexeme eof;
            eof.type     = Lexeme::Eof;
            eof.location = Location(position(), position());
            return eof;
        }
        if (peek() == '-' && peek(1) == '-') {
            Position start = position();
            consume();
            consume();
            // After "--", a long bracket opens a block comment. With a negative level, as in "--[
            // note" or "--[=x", the rest is an ordinary line comment.
            if (peek() == '[' && long_bracket_level() >= 0) {
                Lexeme comment = read_long_string(start, size_t(long_bracket_level()), true);
                // An unfinished comment has to surface as a token, since skipping it would
                // silently swallow the rest of the source. A finished one is dropped and the loop
                // looks for white space again.
                if (comment.type == Lexeme::Broken) {
                    return comment;
                }
                continue;
            }
            // Stops at the line feed and leaves it for the white space loop.
            while (!at_end() && peek() != '\n') {
                consume();
            }
            continue;
        }
        break;
    }

    Position start       = position();
    size_t   startOffset = state_.offset;
    Lexeme   out;
    char     c   = peek();
    // Consumes a symbol of the given length and sets nothing but its type; location and text are
    // filled in at the end of read_token.
    auto     sym = [&](Lexeme::Type type, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            consume();
        }
        Lexeme l;
        l.type = type;
        return l;
    };

    // The digit test includes "." followed by a digit, so ".5" is a number while "..", "..." and
    // "." fall through to the symbols.
    if (is_alpha(c)) {
        out = read_name_or_reserved(start);
    } else if (is_digit(c) || (c == '.' && is_digit(peek(1)))) {
        out = read_number(start);
    } else {
        switch (c) {
            case '"':
            case '\'':
                out = read_quoted_string(start);
                break;
            case '`':
                consume();
                out = read_interp_piece(start, true);
                break;
            case '[': {
                long level = long_bracket_level();
                if (level >= 0) {
                    out = read_long_string(start, size_t(level), false);
                } else if (level == -2) {
                    // Only the "[" is taken, so after this broken token the "=" signs are read as
                    // operators by the next calls.
                    consume();
                    out = broken(start, "Invalid long string delimiter; expected '[' after the '='s");
                } else {
                    out = sym(Lexeme::Type('['), 1);
                }
                break;
            }
            case '{':
                // Each open brace is remembered so that a "}" can be matched to its own "{". In `{
                // {1} }` inside a backtick string, the inner "}" pops Normal, and the next one
                // finds Interp and resumes the string.
                state_.braces.push_back(Brace::Normal);
                out = sym(Lexeme::Type('{'), 1);
                break;
            case '}':
                if (!state_.braces.empty() && state_.braces.back() == Brace::Interp) {
                    state_.braces.pop_back();
                    consume();
                    out = read_interp_piece(start, false);
                } else {
                    // A "}" with nothing open is still returned as a symbol; the stack is merely
                    // left empty, and the parser deals with the mismatch.
                    if (!state_.braces.empty()) {
                        state_.braces.pop_back();
                    }
                    out = sym(Lexeme::Type('}'), 1);
                }
                break;
            case '=':
                out = peek(1) == '=' ? sym(Lexeme::Equal, 2) : sym(Lexeme::Type('='), 1);
                break;
            case '<':
                out = peek(1) == '=' ? sym(Lexeme::LessEqual, 2) : sym(Lexeme::Type('<'), 1);
                break;
            case '>':
                out = peek(1) == '=' ? sym(Lexeme::GreaterEqual, 2) : sym(Lexeme::Type('>'), 1);
                break;
            case '~':
                out = peek(1) == '=' ? sym(Lexeme::NotEqual, 2) : sym(Lexeme::Type('~'), 1);
                break;
            case '.':
                // The longer operators are tried first, or "..." would come out as ".." and ".".
                if (peek(1) == '.') {
                    if (peek(2) == '.') {
                        out = sym(Lexeme::Dot3, 3);
                    } else if (peek(2) == '=') {
                        out = sym(Lexeme::ConcatAssign, 3);
                    } else {
                        out = sym(Lexeme::Dot2, 2);
                    }
                } else {
                    out = sym(Lexeme::Type('.'), 1);
                }
                break;
            case '-':
                // A second "-" cannot follow here: the loop above has already taken "--" as a
                // comment.
                if (peek(1) == '>') {
                    out = sym(Lexeme::SkinnyArrow, 2);
                } else if (peek(1) == '=') {
                    out = sym(Lexeme::SubAssign, 2);
                } else {
                    out = sym(Lexeme::Type('-'), 1);
                }
                break;
            case '+':
                out = peek(1) == '=' ? sym(Lexeme::AddAssign, 2) : sym(Lexeme::Type('+'), 1);
                break;
            case '*':
                out = peek(1) == '=' ? sym(Lexeme::MulAssign, 2) : sym(Lexeme::Type('*'), 1);
                break;
            case '/':
                if (peek(1) == '/') {
                    out = peek(2) == '=' ? sym(Lexeme::FloorDivAssign, 3) : sym(Lexeme::FloorDiv, 2);
                } else {
                    out = peek(1) == '=' ? sym(Lexeme::DivAssign, 2) : sym(Lexeme::Type('/'), 1);
                }
                break;
            case '%':
                out = peek(1) == '=' ? sym(Lexeme::ModAssign, 2) : sym(Lexeme::Type('%'), 1);
                break;
            case '^':
                out = peek(1) == '=' ? sym(Lexeme::PowAssign, 2) : sym(Lexeme::Type('^'), 1);
                break;
            case ':':
                out = peek(1) == ':' ? sym(Lexeme::DoubleColon, 2) : sym(Lexeme::Type(':'), 1);
                break;
            case '@': {
                consume();
                if (!is_alpha(peek())) {
                    out = broken(start, "Attribute name is missing after '@'");
                    break;
                }
                // The name begins after the "@", though the lexeme's text, set below from
                // startOffset, includes it. At least one letter is certain here, as is_alpha was
                // just checked.
                size_t nameStart = state_.offset;
                while (!at_end() && is_alnum(peek())) {
                    consume();
                }
                out.type = Lexeme::Attribute;
                out.name = names_.intern(source_.substr(nameStart, state_.offset - nameStart));
                break;
            }
            case '(':
            case ')':
            case ']':
            case ';':
            case ',':
            case '#':
            case '&':
            case '|':
            case '?':
                out = sym(Lexeme::Type(static_cast<unsigned char>(c)), 1);
                break;
            default: {
                // Consuming the byte first makes sure that the lexer moves forward; otherwise the
                // same byte would be reported without end.
                consume();
                Lexeme bad = broken(start, "");
                char   text[64];
                if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) {
                    std::snprintf(text, sizeof text, "Unexpected character '%c'", c);
                } else {
                    std::snprintf(text, sizeof text, "Unexpected byte 0x%02X", static_cast<unsigned char>(c));
                }
                // The text lives in a local array and the lexeme holds a view, so it must be
                // copied into the allocator.
                bad.message = store(text);
                out         = bad;
                break;
            }
        }
    }
    // Set for whatever a reader returned, Broken included, so the readers need not fill in the
    // text themselves.
    out.location = Location(start, position());
    out.text     = source_.substr(startOffset, state_.offset - startOffset);
    return out;
}

Lexeme Lexer::read_name_or_reserved(Position) {
    size_t begin = state_.offset;
    while (!at_end() && is_alnum(peek())) {
        consume();
    }
    std::string_view text = source_.substr(begin, state_.offset - begin);
    Lexeme           out;
    // Reserved words are short: a binary search would not pay for itself over 21 entries.
    if (text.size() <= 8) {
        for (int i = 0; i < Lexeme::Reserved_END - Lexeme::Reserved_BEGIN; ++i) {
            if (text == kReserved[i]) {
                out.type = Lexeme::Type(Lexeme::Reserved_BEGIN + i);
                return out;
            }
        }
    }
    out.type = Lexeme::Name;
    out.name = names_.intern(text);
    return out;
}

// Gathers the whole numeral first, then drops "_" and converts, so "1_000" is 1000. The data keeps
// the source spelling, with separators.
Lexeme Lexer::read_number(Position start) {
    size_t begin = state_.offset;
    // In a hexadecimal numeral "e" is a digit and takes no sign with it: "0xe+1" is read as 0xe,
    // "+" and 1, while "1e+1" is one number.
    bool   hex   = peek() == '0' && (peek(1) == 'x' || peek(1) == 'X');
    // The classic reading: a numeral runs over every letter, digit, "_" and "." (and a sign after a decimal
    // exponent), and only then is checked, so "1..2" and "3x" are malformed numbers rather than two tokens.
    while (!at_end()) {
        char c = peek();
        if ((c == 'e' || c == 'E') && !hex && (peek(1) == '+' || peek(1) == '-')) {
            consume();
            consume();
        } else if (is_alnum(c) || c == '.') {
            consume();
        } else {
            break;
        }
    }
    std::string digits;
    for (char c : source_.substr(begin, state_.offset - begin)) {
        if (c != '_') {
            digits += c;
        }
    }
    Lexeme out;
    out.type = Lexeme::Number;
    bool ok  = false;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        ok = parse_integer(std::string_view(digits).substr(2), 16, out.number);
    } else if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
        ok = parse_integer(std::string_view(digits).substr(2), 2, out.number);
    } else if (!digits.empty()) {
        // from_chars must use up the whole text: for "3x" it stops after the "3", end is not last,
        // and the number is malformed.
        const char* first = digits.data();
        const char* last  = digits.data() + digits.size();
        auto [end, ec]    = std::from_chars(first, last, out.number, std::chars_format::general);
        if (end == last && ec == std::errc()) {
            ok = true;
        } else if (end == last && ec == std::errc::result_out_of_range) {
            // Too large a decimal is infinity and too small one zero, as the language's own reading gives.
            bool tiny  = digits.find("e-") != std::string::npos || digits.find("E-") != std::string::npos;
            out.number = tiny ? 0.0 : HUGE_VAL;
            ok         = true;
        }
    }
    if (!ok) {
        return broken(start, "Malformed number");
    }
    out.data = source_.substr(begin, state_.offset - begin);
    return out;
}

// Appends the decoded bytes to out and leaves the offset after the escape. On false the offset is
// wherever the fault was seen, and the callers give up on the string at once.
bool Lexer::read_escape(std::string& out) {
    // At the character after the backslash.
    if (at_end()) {
        return false;
    }
    char c = peek();
    switch (c) {
        case 'a':
            out += '\a';
            consume();
            return true;
        case 'b':
            out += '\b';
            consume();
            return true;
        case 'f':
            out += '\f';
            consume();
            return true;
        case 'n':
            out += '\n';
            consume();
            return true;
        case 'r':
            out += '\r';
            consume();
            return true;
        case 't':
            out += '\t';
            consume();
            return true;
        case 'v':
            out += '\v';
            consume();
            return true;
        case '\\':
        case '"':
        case '\'':
            out += c;
            consume();
            return true;
        // A backslash before a line break puts one "\n" in the string. A two-character break is
        // taken whole, or its second half would end the string as unfinished.
        case '\n':
            out += '\n';
            consume();
            if (peek() == '\r') {
                consume();
            }
            return true;
        case '\r':
            out += '\n';
            consume();
            if (peek() == '\n') {
                consume();
            }
            return true;
        case 'x': {
            consume();
            if (!is_hex(peek()) || !is_hex(peek(1))) {
                return false;
            }
            // Exactly two digits are read: "\x414" is "A" followed by "4".
            out += char(hex_value(peek()) * 16 + hex_value(peek(1)));
            consume();
            consume();
            return true;
        }
        case 'u': {
            consume();
            if (peek() != '{') {
                return false;
            }
            consume();
            uint32_t code   = 0;
            int      digits = 0;
            // Both limits are tested after each digit, so code is at most 0x10FFFF before the next
            // multiplication and cannot overflow. Leading zeros are accepted up to eight digits in
            // all.
            while (is_hex(peek())) {
                code = code * 16 + uint32_t(hex_value(peek()));
                consume();
                if (++digits > 8 || code > 0x10FFFF) {
                    return false;
                }
            }
            if (digits == 0 || peek() != '}') {
                return false;
            }
            consume();
            append_utf8(out, code);
            return true;
        }
        case 'z':
            // Adds nothing and skips the white space that follows, line breaks included, so a
            // literal can go on over several source lines.
            consume();
            while (!at_end() && is_space(peek())) {
                consume();
            }
            return true;
        default:
            if (is_digit(c)) {
                unsigned value = 0;
                // Takes at most three digits, so "\0651" is byte 65 and then "1". "\300" is past
                // 255 and is refused.
                for (int i = 0; i < 3 && is_digit(peek()); ++i) {
                    value = value * 10 + unsigned(peek() - '0');
                    consume();
                }
                if (value > 255) {
                    return false;
                }
                out += char(value);
                return true;
            }
            // Any other character stands for itself ("\ " is a space), as in Luau and Lua 5.1.
            out += c;
            consume();
            return true;
    }
}

// The quote that opened the string is the one that closes it; the other kind is ordinary text
// inside.
Lexeme Lexer::read_quoted_string(Position start) {
    char quote = peek();
    consume();
    scratch_.clear();
    for (;;) {
        // A bare line break ends the string as broken and is not consumed, so reading resumes on
        // the next line.
        if (at_end() || peek() == '\n' || peek() == '\r') {
            return broken(start, "Malformed string; did you forget to finish it?");
        }
        char c = peek();
        if (c == quote) {
            consume();
            break;
        }
        if (c == '\\') {
            consume();
            if (!read_escape(scratch_)) {
                return broken(start, "String literal contains malformed escape sequence");
            }
            continue;
        }
        scratch_ += c;
        consume();
    }
    Lexeme out;
    out.type = Lexeme::QuotedString;
    out.data = store(scratch_);
    return out;
}

// The caller has checked the opening bracket with long_bracket_level, which makes the unguarded
// consume() calls below valid. Comments share this scan but gather no text; start is then the
// position of the "--".
Lexeme Lexer::read_long_string(Position start, size_t level, bool comment) {
    // At the opening "[": skip "[", the "="s and "[".
    for (size_t i = 0; i < level + 2; ++i) {
        consume();
    }
    // A line break right after the opening bracket is not part of the string.
    if (peek() == '\r' && peek(1) == '\n') {
        consume();
        consume();
    } else if (peek() == '\n' && peek(1) == '\r') {
        consume();
        consume();
    } else if (peek() == '\n' || peek() == '\r') {
        consume();
    }
    scratch_.clear();
    for (;;) {
        if (at_end()) {
            return broken(start, comment ? "Malformed long comment; did you forget to finish it?"
                                         : "Malformed long string; did you forget to finish it?");
        }
        char c = peek();
        // Tries to match "]", level times "=", and "]". If that fails, just this "]" is taken as
        // text, so at level 2 the input "]=]==]" still closes at its second "]".
        if (c == ']') {
            size_t i = 1;
            while (i <= level && peek(i) == '=') {
                ++i;
            }
            if (i == level + 1 && peek(i) == ']') {
                for (size_t k = 0; k < level + 2; ++k) {
                    consume();
                }
                Lexeme out;
                out.type = Lexeme::RawString;
                if (!comment) {
                    out.data = store(scratch_);
                }
                return out;
            }
        }
        if (c == '\r' || c == '\n') {
            // Every line break in the string is one "\n", however the file ends its lines.
            consume();
            // The second half of a break must differ from the first: "\r\n" is one break, "\n\n"
            // two.
            if ((peek() == '\r' || peek() == '\n') && peek() != c) {
                consume();
            }
            if (!comment) {
                scratch_ += '\n';
            }
            continue;
        }
        if (!comment) {
            scratch_ += c;
        }
        consume();
    }
}

// Reads literal text up to the closing backtick or the next "{". With first set the result is
// Simple or Begin, otherwise End or Mid; `a{x}b` thus gives Begin "a", the tokens of x, and End
// "b".
Lexeme Lexer::read_interp_piece(Position start, bool first) {
    // After the opening "`" or the "}" that closes an expression.
    scratch_.clear();
    for (;;) {
        if (at_end() || peek() == '\n' || peek() == '\r') {
            return broken(start, "Malformed interpolated string; did you forget to add a '`'?");
        }
        char c = peek();
        if (c == '`') {
            consume();
            Lexeme out;
            out.type = first ? Lexeme::InterpStringSimple : Lexeme::InterpStringEnd;
            out.data = store(scratch_);
            return out;
        }
        if (c == '{') {
            if (peek(1) == '{') {
                // Both braces are consumed and none is pushed, so the brace stack stays as it was
                // before the error.
                consume();
                consume();
                return broken(
                    start,
                    "Double braces are not permitted within interpolated strings; did you mean '\\{'?");
            }
            consume();
            // This marks the "{" as opening an expression, so that the "}" matching it makes
            // read_token call back here with first false.
            state_.braces.push_back(Brace::Interp);
            Lexeme out;
            out.type = first ? Lexeme::InterpStringBegin : Lexeme::InterpStringMid;
            out.data = store(scratch_);
            return out;
        }
        if (c == '\\') {
            consume();
            // These three escapes have a meaning only between backticks and are handled before the
            // common ones. An unescaped "}" in the text needs no escape and is kept as it is.
            if (peek() == '`' || peek() == '{' || peek() == '}') {
                scratch_ += peek();
                consume();
                continue;
            }
            if (!read_escape(scratch_)) {
                return broken(start, "String literal contains malformed escape sequence");
            }
            continue;
        }
        scratch_ += c;
        consume();
    }
}

}  // namespace Luau
