/*
 * Turns Luau source into a syntax tree by recursive descent, in one pass with one current token
 * and one token of lookahead. Control runs from the chunk to blocks, statements and expressions,
 * and nodes are built from the leaves up in the caller's allocator, each getting a nesting depth
 * as it is finished. Names are bound to locals while parsing, through a stack of declared locals
 * and a map from name to innermost local, so the order of declaring and reading decides what a
 * name means. Type annotations are checked for syntax and leave no nodes in the tree. The first
 * error unwinds the whole parse as an exception and becomes the single error of the result.
 */
#include "luau/Parser.h"

#include <algorithm>
#include <unordered_map>

#include "luau/Lexer.h"

namespace Luau {

namespace {

// Thrown at the first error and caught by Parser::parse: nothing after the first error is read.
struct ParseFailure {
    Location    location;
    std::string message;
};

// The deepest child of a node, read through the visitor so that every node's children are found alike.
struct ChildNesting : AstVisitor {
    // The node being finished. It is told apart from its children by address, because a node's
    // visit passes the node itself to the visitor first.
    AstNode* self    = nullptr;
    unsigned deepest = 0;

    // Returning true for self lets the walk go down to the children, and false for a child stops
    // it there. One level is enough because children are finished before their parent, so a
    // child's nesting already covers everything below it.
    bool visit(AstNode* node) override {
        if (node == self) {
            return true;
        }
        deepest = std::max<unsigned>(deepest, node->nesting);
        return false;
    }
};

// Priorities of the binary operators, left and right: a right priority below the left makes the operator
// right-associative (.. and ^).
struct Priority {
    // Compared with the limit of the running parse_expr: the operator is taken when left is
    // greater than the limit.
    unsigned left;
    // Passed as the limit when the operand on the right is parsed.
    unsigned right;
};
// Indexed by AstExprBinary::Op, so the rows must stay in the order of that enum. In a - b - c the
// right side of the first minus is parsed with limit 6, the second minus has left 6 and is refused
// there, and the result is (a - b) - c. In a ^ b ^ c the limit is 9 and the second ^ has left 10,
// so the result is a ^ (b ^ c).
constexpr Priority kPriority[] = {
    {6, 6}, {6, 6}, {7, 7}, {7, 7}, {7, 7}, {7, 7}, {10, 9}, {5, 4},  // + - * / // % ^ ..
    {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3},                   // ~= == < <= > >=
    {2, 2}, {1, 1},                                                   // and or
};
// Lies between * (7) and ^ (10): -a * b becomes (-a) * b because 7 is not above 8, while -a ^ b
// becomes -(a ^ b) because 10 is.
constexpr unsigned kUnaryPriority = 8;

class ParserImpl {
public:
    ParserImpl(std::string_view source, AstNameTable& names, Allocator& allocator)
        : lexer_(source, names, allocator), allocator_(allocator) {
        // These words are not reserved and reach the parser as plain Name tokens. Interning them
        // in the table the lexer also uses lets them be compared with a token's name, and gives
        // self the same key in locals_ as a self written in the source.
        nameSelf_     = names.intern("self");
        nameContinue_ = names.intern("continue");
        nameType_     = names.intern("type");
        nameExport_   = names.intern("export");
        nameTypeof_   = names.intern("typeof");
        nameRead_     = names.intern("read");
        nameWrite_    = names.intern("write");
    }

    AstStatBlock* parse_chunk() {
        // The chunk counts as a function of depth 0 that accepts '...'. The entry must be there
        // before any statement is read, since declare_local and the checks for loops use
        // functions_.back().
        functions_.push_back(FunctionState{true, 0});
        // Loads the first token; until then cur() has nothing to look at.
        advance();
        AstStatBlock* root = parse_block_no_scope();
        // A block also stops at end, else, elseif and until, and after a return. At the top level
        // nothing is open for those to close, so anything but the end of the source is an error.
        if (cur().type != Lexeme::Eof) {
            fail(cur().location, "Expected <eof>, got " + lexeme_text(cur()));
        }
        return root;
    }

private:
    // What the innermost function allows. A new function starts with loopDepth 0, so a break
    // inside a function that is itself written inside a loop does not count as being in that loop.
    struct FunctionState {
        bool     vararg;
        unsigned loopDepth;
    };

    // One level of the parser's recursion, bounded so that untrusted scripts cannot overflow the stack.
    struct Nest {
        explicit Nest(ParserImpl& p) : parser(p) {
            // Exactly kMaxNesting levels are accepted and the next one fails. When the constructor
            // throws, the destructor does not run and depth_ stays one too high, which has no
            // effect because the failure ends the parse.
            if (++parser.depth_ > kMaxNesting) {
                parser.fail(parser.cur().location, kNestingMessage);
            }
        }
        ~Nest() { --parser.depth_; }
        ParserImpl& parser;
    };

    // Being noreturn lets callers end a branch with fail and leave variables unset or a return
    // out, as parse_primary_suffixed and parse_attributed do.
    [[noreturn]] void fail(const Location& location, std::string message) {
        throw ParseFailure{location, std::move(message)};
    }

    // The token changes with advance(), so callers copy the location, name or value they need
    // before they move on.
    const Lexeme& cur() const { return lexer_.current(); }

    void advance() {
        lexer_.next();
        // A token the lexer could not read becomes a failure as soon as it is current, so the
        // parse methods need no case for Broken.
        if (cur().type == Lexeme::Broken) {
            fail(cur().location, std::string(cur().message));
        }
    }

    std::string got() const { return ", got " + lexeme_text(cur()); }

    // Checks without consuming; the context is the construct named in the message.
    void expect(unsigned type, const char* context) {
        if (cur().type != type) {
            fail(cur().location, "Expected " + lexeme_type_text(type) + " when parsing " + context + got());
        }
    }

    void expect_and_advance(unsigned type, const char* context) {
        expect(type, context);
        advance();
    }

    void expect_match(unsigned type, const char* opener, const Location& open) {
        if (cur().type != type) {
            fail(cur().location, "Expected " + lexeme_type_text(type) + " (to close '" + opener +
                                     "' at line " + std::to_string(open.begin.line + 1) + ")" + got());
        }
        advance();
    }

    // Gives a node its height in the tree: 1 for a leaf, else one more than its deepest child.
    // This limit is needed besides Nest because loops build deep trees without recursion: a.b.c.d
    // is read by one loop but is four nodes high. All children must be in place and finished
    // before the call.
    template <typename T>
    T* finish(T* node) {
        ChildNesting children;
        children.self = node;
        node->visit(&children);
        if (children.deepest + 1 > kMaxTreeNesting) {
            fail(node->location, kNestingMessage);
        }
        // The cast loses nothing only while kMaxTreeNesting fits in 16 bits.
        node->nesting = uint16_t(children.deepest + 1);
        return node;
    }

    // Allocates and finishes in one step, so it suits nodes whose children all go in through the
    // constructor. A node that is filled in afterwards must call finish itself, as
    // parse_function_body does.
    template <typename T, typename... Args>
    T* make(Args&&... args) {
        return finish(allocator_.alloc<T>(std::forward<Args>(args)...));
    }

    // Ends at the last token consumed, not at the current one. Call it after the closing token has
    // been passed, or that token is left out of the range.
    Location since(const Location& start) const { return Location(start.begin, lexer_.previousEnd()); }

    // --- names and scopes ---------------------------------------------------------------------------------

    unsigned function_depth() const { return unsigned(functions_.size() - 1); }

    // Makes the name visible from this point on, so callers choose the moment with care: after the
    // initialisers for plain locals, before the body for local functions. Each call must be undone
    // by a pop_locals with a mark taken earlier, except at chunk level, where the parse ends
    // anyway.
    AstLocal* declare_local(AstName name, const Location& location) {
        AstLocal* local      = allocator_.alloc<AstLocal>();
        local->name          = name;
        local->location      = location;
        auto found           = locals_.find(name.value);
        // The local hidden by this one, or null. A repeated name in the same scope is no error:
        // the later local hides the earlier one.
        local->shadow        = found != locals_.end() ? found->second : nullptr;
        local->functionDepth = function_depth();
        local->loopDepth     = functions_.back().loopDepth;
        localStack_.push_back(local);
        locals_[name.value] = local;
        return local;
    }

    // Undoes declarations down to the mark, newest first. With x declared twice, popping the
    // second restores the first, and popping the first restores null. In the opposite order the
    // map would end up pointing at a local that is out of scope.
    void pop_locals(size_t mark) {
        while (localStack_.size() > mark) {
            AstLocal* local            = localStack_.back();
            // A name with no outer local keeps its map entry with a null value, which is why
            // resolve_name tests for null as well as for a missing entry.
            locals_[local->name.value] = local->shadow;
            localStack_.pop_back();
        }
    }

    // A name with no visible local is a global. The last argument of AstExprLocal is true when the
    // local belongs to an enclosing function: a local of depth 0 read inside a function of depth 1
    // is an upvalue.
    AstExpr* resolve_name(AstName name, const Location& location) {
        auto found = locals_.find(name.value);
        if (found != locals_.end() && found->second != nullptr) {
            AstLocal* local = found->second;
            return make<AstExprLocal>(location, local, local->functionDepth != function_depth());
        }
        return make<AstExprGlobal>(location, name);
    }

    AstName expect_name(const char* context) {
        if (cur().type != Lexeme::Name) {
            fail(cur().location, std::string("Expected identifier when parsing ") + context + got());
        }
        // Copied before advance() replaces the token. Callers that need the name's location take
        // it before they call.
        AstName name = cur().name;
        advance();
        return name;
    }

    // --- blocks and statements
    // ------------------------------------------------------------------------------

    static bool block_follow(const Lexeme& l) {
        // These tokens end a block and are not consumed here. Whoever opened the block checks that
        // the one found is the one it needs, so a while body that stops at until fails in
        // parse_while.
        return l.type == Lexeme::Eof || l.type == Lexeme::ReservedElse || l.type == Lexeme::ReservedElseif ||
               l.type == Lexeme::ReservedEnd || l.type == Lexeme::ReservedUntil;
    }

    // A block with a scope of its own: locals declared in it are gone when it returns.
    AstStatBlock* parse_block() {
        size_t        mark  = localStack_.size();
        AstStatBlock* block = parse_block_no_scope();
        pop_locals(mark);
        return block;
    }

    // Leaves the block's locals declared. The caller must pop them itself, or be the chunk, where
    // parsing is over.
    AstStatBlock* parse_block_no_scope() {
        Nest                  nest(*this);
        Location              start = cur().location;
        std::vector<AstStat*> body;
        while (!block_follow(cur())) {
            AstStat* stat = parse_stat();
            if (stat == nullptr) {
                // A type alias: read and dropped, as every type is.
                if (cur().type == ';') {
                    advance();
                }
                continue;
            }
            // One semicolon is taken for each statement. A second one goes to parse_stat, where it
            // fails because it cannot start an expression.
            if (cur().type == ';') {
                stat->hasSemicolon = true;
                advance();
            }
            body.push_back(stat);
            // return, break and continue end their block, as in the classic language.
            if (stat->is<AstStatReturn>() || stat->is<AstStatBreak>() || stat->is<AstStatContinue>()) {
                // Whatever follows is left for the caller, which expects a closing token. In a
                // function body, return 1 followed by x = 2 therefore fails where end is expected.
                // The semicolon has already been taken, so return; end is accepted.
                break;
            }
        }
        // With an empty body the last consumed token lies before start, and since(start) would end
        // before it begins, so the range is made zero wide instead.
        Location location = body.empty() ? Location(start.begin, start.begin) : since(start);
        return make<AstStatBlock>(location, copy_to_arena(allocator_, body));
    }

    // Picks the statement by its first token, with one token of lookahead for words that are not
    // reserved. The result is null for a type alias, and callers must expect that.
    AstStat* parse_stat() {
        switch (unsigned(cur().type)) {
            case Lexeme::ReservedIf:
                return parse_if();
            case Lexeme::ReservedWhile:
                return parse_while();
            case Lexeme::ReservedDo:
                return parse_do();
            case Lexeme::ReservedFor:
                return parse_for();
            case Lexeme::ReservedRepeat:
                return parse_repeat();
            case Lexeme::ReservedFunction:
                return parse_function_stat(cur().location, {});
            case Lexeme::ReservedLocal:
                return parse_local(cur().location, {});
            case Lexeme::ReservedReturn:
                return parse_return();
            case Lexeme::ReservedBreak: {
                // Looks at the innermost function alone, so a loop around the function does not
                // make the break valid.
                if (functions_.back().loopDepth == 0) {
                    fail(cur().location, "break statement must be inside a loop");
                }
                Location start = cur().location;
                advance();
                return make<AstStatBreak>(start);
            }
            case Lexeme::Attribute:
                return parse_attributed();
            case Lexeme::Name: {
                AstName name = cur().name;
                // The word continue is a statement unless the next token carries it on as an
                // expression: continue = 1 and continue(x) treat it as an ordinary variable, while
                // continue before end is the statement.
                if (name == nameContinue_ && !continues_expression(lexer_.lookahead())) {
                    if (functions_.back().loopDepth == 0) {
                        fail(cur().location, "continue statement must be inside a loop");
                    }
                    Location start = cur().location;
                    advance();
                    return make<AstStatContinue>(start);
                }
                // The word type opens an alias when a name follows, as in type T = number. With
                // type(x) or type = 1 the next token is no name, and the statement is a call or an
                // assignment.
                if (name == nameType_ && lexer_.lookahead().type == Lexeme::Name) {
                    return parse_type_alias();
                }
                // Lookahead reaches a single token, which is enough to see that type follows. The
                // advance then puts the parser on type, where parse_type_alias expects to start.
                if (name == nameExport_) {
                    Lexeme ahead = lexer_.lookahead();
                    if (ahead.type == Lexeme::Name && ahead.name == nameType_) {
                        advance();
                        return parse_type_alias();
                    }
                }
                return parse_assignment_or_call();
            }
            default:
                return parse_assignment_or_call();
        }
    }

    // Whether the token after a statement's first name makes that name the start of an expression (a call,
    // a field, an assignment) rather than the word continue on its own.
    static bool continues_expression(const Lexeme& next) {
        switch (unsigned(next.type)) {
            case '(':
            case '[':
            case '.':
            case ':':
            case '=':
            case ',':
            case '{':
            case Lexeme::QuotedString:
            case Lexeme::RawString:
            case Lexeme::AddAssign:
            case Lexeme::SubAssign:
            case Lexeme::MulAssign:
            case Lexeme::DivAssign:
            case Lexeme::FloorDivAssign:
            case Lexeme::ModAssign:
            case Lexeme::PowAssign:
            case Lexeme::ConcatAssign:
                return true;
            default:
                return false;
        }
    }

    AstStat* parse_if() {
        // Kept apart from the start of each arm so that a missing end is reported against the
        // first if, not the last elseif.
        Location ifStart = cur().location;
        struct Arm {
            Location      start;
            AstExpr*      condition;
            AstStatBlock* body;
        };
        // An elseif chain is read in a loop, not by recursion, so that a long chain is not a deep one.
        std::vector<Arm> arms;
        AstStatBlock*    elseBody = nullptr;
        // The first round stands on if and the later ones on elseif; both are skipped by the same
        // advance.
        do {
            Location start = cur().location;
            advance();
            AstExpr* condition = parse_expr();
            expect_and_advance(Lexeme::ReservedThen, "if statement");
            AstStatBlock* body = parse_block();
            arms.push_back(Arm{start, condition, body});
        } while (cur().type == Lexeme::ReservedElseif);
        if (cur().type == Lexeme::ReservedElse) {
            advance();
            elseBody = parse_block();
        }
        expect_match(Lexeme::ReservedEnd, "if", ifStart);
        AstStat* tail = elseBody;
        // Folds the arms from last to first, each becoming the else part of the one before. With
        // arms a and b and an else block E, the first round makes If(b, E) and the second If(a,
        // If(b, E)). Without an else the innermost tail stays null. The chain still adds a level
        // of tree height for each arm, which finish limits.
        for (size_t i = arms.size(); i-- > 0;) {
            tail = make<AstStatIf>(since(arms[i].start), arms[i].condition, arms[i].body, tail);
        }
        return tail;
    }

    AstStat* parse_while() {
        Location start = cur().location;
        advance();
        AstExpr* condition = parse_expr();
        expect_and_advance(Lexeme::ReservedDo, "while loop");
        // Raised around the body alone, so the depth is back to that of the enclosing code for
        // whatever is declared afterwards. Every loop form must pair the two changes in the same
        // way.
        ++functions_.back().loopDepth;
        AstStatBlock* body = parse_block();
        --functions_.back().loopDepth;
        expect_match(Lexeme::ReservedEnd, "while", start);
        return make<AstStatWhile>(since(start), condition, body);
    }

    AstStat* parse_do() {
        Location start = cur().location;
        advance();
        AstStatBlock* body = parse_block();
        expect_match(Lexeme::ReservedEnd, "do", start);
        // The body block itself stands for the statement, so its range is widened from the
        // statements inside to the whole do ... end.
        body->location = since(start);
        return body;
    }

    AstStat* parse_repeat() {
        Location start = cur().location;
        advance();
        // The condition sees the body's locals.
        size_t mark = localStack_.size();
        ++functions_.back().loopDepth;
        // parse_block would drop the body's locals on reaching until, so the mark is held here and
        // popped after the condition has been read.
        AstStatBlock* body = parse_block_no_scope();
        --functions_.back().loopDepth;
        expect_match(Lexeme::ReservedUntil, "repeat", start);
        AstExpr* condition = parse_expr();
        pop_locals(mark);
        return make<AstStatRepeat>(since(start), body, condition);
    }

    // Reads the first variable before the form is known. An '=' then makes it a numeric loop, and
    // ',' or in makes it a loop over iterator values.
    AstStat* parse_for() {
        Location start = cur().location;
        advance();
        Location firstLocation = cur().location;
        AstName  first         = expect_name("for loop variable");
        if (cur().type == ':') {
            advance();
            parse_type();
        }
        if (cur().type == '=') {
            advance();
            // The bounds and the step are read before the variable is declared, so for i = i, 10
            // starts from the outer i.
            AstExpr* from = parse_expr();
            expect_and_advance(',', "for loop");
            AstExpr* to   = parse_expr();
            // Stays null when no step is written.
            AstExpr* step = nullptr;
            if (cur().type == ',') {
                advance();
                step = parse_expr();
            }
            expect_and_advance(Lexeme::ReservedDo, "for loop");
            // The variable is declared outside the body's block, and before loopDepth is raised,
            // so it carries the loop depth of the code around the loop. A local of the same name
            // in the body simply hides it.
            size_t    mark = localStack_.size();
            AstLocal* var  = declare_local(first, firstLocation);
            ++functions_.back().loopDepth;
            AstStatBlock* body = parse_block();
            --functions_.back().loopDepth;
            pop_locals(mark);
            expect_match(Lexeme::ReservedEnd, "for", start);
            return make<AstStatFor>(since(start), var, from, to, step, body);
        }
        if (cur().type != ',' && cur().type != Lexeme::ReservedIn) {
            fail(cur().location, "Expected '=' or 'in' when parsing for loop" + got());
        }
        // Names are collected first and declared after the values, so the expressions after in see
        // the outer variables and not the loop's own.
        std::vector<std::pair<AstName, Location>> names{{first, firstLocation}};
        while (cur().type == ',') {
            advance();
            Location location = cur().location;
            names.emplace_back(expect_name("for loop variable"), location);
            if (cur().type == ':') {
                advance();
                parse_type();
            }
        }
        expect_and_advance(Lexeme::ReservedIn, "for loop");
        std::vector<AstExpr*> values = parse_expr_list();
        expect_and_advance(Lexeme::ReservedDo, "for loop");
        size_t                 mark = localStack_.size();
        std::vector<AstLocal*> vars;
        // Declared from left to right, so with a repeated name the body sees the last one.
        for (const auto& [name, location] : names) {
            vars.push_back(declare_local(name, location));
        }
        ++functions_.back().loopDepth;
        AstStatBlock* body = parse_block();
        --functions_.back().loopDepth;
        pop_locals(mark);
        expect_match(Lexeme::ReservedEnd, "for", start);
        return make<AstStatForIn>(since(start), copy_to_arena(allocator_, vars),
                                  copy_to_arena(allocator_, values), body);
    }

    // Gathers the attributes and hands them on together with the location of the first, which
    // becomes the start of the function statement.
    AstStat* parse_attributed() {
        Location             start = cur().location;
        std::vector<AstName> attributes;
        while (cur().type == Lexeme::Attribute) {
            attributes.push_back(cur().name);
            advance();
        }
        if (cur().type == Lexeme::ReservedFunction) {
            return parse_function_stat(start, attributes);
        }
        // The lookahead rejects attributes on a plain local: @name local x fails here instead of
        // being read by parse_local as a variable declaration.
        if (cur().type == Lexeme::ReservedLocal && lexer_.lookahead().type == Lexeme::ReservedFunction) {
            return parse_local(start, attributes);
        }
        fail(cur().location, "Expected 'function' after attributes" + got());
    }

    // At "function"; start is where the statement begins (its first attribute, if any).
    AstStat* parse_function_stat(Location start, const std::vector<AstName>& attributes) {
        advance();
        Location nameLocation = cur().location;
        AstName  name         = expect_name("function name");
        // The first name is looked up like any variable, so the function may be stored in a local,
        // an upvalue or a global.
        AstExpr* target       = resolve_name(name, nameLocation);
        AstName  debugname    = name;
        // Each part wraps the target built so far. For function a.b:c() the target is ((a).b):c,
        // debugname ends as c and method is true. A colon may come once, and last, since this loop
        // does not run again after it.
        while (cur().type == '.') {
            advance();
            Location indexLocation = cur().location;
            AstName  index         = expect_name("field name");
            target    = make<AstExprIndexName>(Location(nameLocation, indexLocation), target, index,
                                            indexLocation, '.');
            debugname = index;
        }
        bool method = false;
        if (cur().type == ':') {
            advance();
            Location indexLocation = cur().location;
            AstName  index         = expect_name("method name");
            target    = make<AstExprIndexName>(Location(nameLocation, indexLocation), target, index,
                                            indexLocation, ':');
            debugname = index;
            method    = true;
        }
        AstExprFunction* func = parse_function_body(start, method, debugname, attributes, "function");
        return make<AstStatFunction>(since(start), target, func);
    }

    AstStat* parse_local(Location start, const std::vector<AstName>& attributes) {
        advance();
        if (cur().type == Lexeme::ReservedFunction) {
            advance();
            Location         nameLocation = cur().location;
            AstName          name         = expect_name("local function name");
            // Declared before the body is parsed, so the function can call itself by name. The
            // plain form further down declares after its values instead.
            AstLocal*        local        = declare_local(name, nameLocation);
            AstExprFunction* func         = parse_function_body(start, false, name, attributes, "function");
            return make<AstStatLocalFunction>(since(start), local, func);
        }
        std::vector<std::pair<AstName, Location>> names;
        for (;;) {
            Location location = cur().location;
            names.emplace_back(expect_name("variable name"), location);
            if (cur().type == ':') {
                advance();
                parse_type();
            }
            if (cur().type != ',') {
                break;
            }
            advance();
        }
        // Stays empty when there is no '='. The number of values need not match the number of
        // names; both lists are passed on as written.
        std::vector<AstExpr*> values;
        if (cur().type == '=') {
            advance();
            values = parse_expr_list();
        }
        std::vector<AstLocal*> vars;
        // Declared after the values have been read, so in local x = x the right side is the outer
        // x.
        for (const auto& [name, location] : names) {
            vars.push_back(declare_local(name, location));
        }
        return make<AstStatLocal>(since(start), copy_to_arena(allocator_, vars),
                                  copy_to_arena(allocator_, values));
    }

    AstStat* parse_return() {
        Location start = cur().location;
        advance();
        std::vector<AstExpr*> values;
        // A bare return is recognised by what follows it: the end of the block or a semicolon. Any
        // other token must start a value.
        if (!block_follow(cur()) && cur().type != ';') {
            values = parse_expr_list();
        }
        return make<AstStatReturn>(since(start), copy_to_arena(allocator_, values));
    }

    // Variables, fields and indexed elements can be assigned. A bracketed name cannot, because (a)
    // is an AstExprGroup, and neither can a call.
    static bool assignable(const AstExpr* e) {
        if (const AstExprIndexName* index = e->as<AstExprIndexName>()) {
            // An index made with ':' names a method to be called, not a place to store a value.
            return index->op == '.';
        }
        return e->is<AstExprLocal>() || e->is<AstExprGlobal>() || e->is<AstExprIndexExpr>();
    }

    // Writes op only when it returns true, so the caller must not read op otherwise.
    static bool compound_op(unsigned type, AstExprBinary::Op& op) {
        switch (type) {
            case Lexeme::AddAssign:
                op = AstExprBinary::Add;
                return true;
            case Lexeme::SubAssign:
                op = AstExprBinary::Sub;
                return true;
            case Lexeme::MulAssign:
                op = AstExprBinary::Mul;
                return true;
            case Lexeme::DivAssign:
                op = AstExprBinary::Div;
                return true;
            case Lexeme::FloorDivAssign:
                op = AstExprBinary::FloorDiv;
                return true;
            case Lexeme::ModAssign:
                op = AstExprBinary::Mod;
                return true;
            case Lexeme::PowAssign:
                op = AstExprBinary::Pow;
                return true;
            case Lexeme::ConcatAssign:
                op = AstExprBinary::Concat;
                return true;
            default:
                return false;
        }
    }

    // Both kinds of statement start with a suffixed expression, so that is read first and the
    // token after it decides. A comma or '=' means assignment, a compound operator means an update
    // in place, and anything else requires the expression to be a call.
    AstStat* parse_assignment_or_call() {
        Location start = cur().location;
        AstExpr* first = parse_primary_suffixed();
        if (cur().type == '=' || cur().type == ',') {
            std::vector<AstExpr*> vars{first};
            while (cur().type == ',') {
                advance();
                vars.push_back(parse_primary_suffixed());
            }
            // Targets are checked before '=' is required, so in f(), a = 1 the error points at f()
            // itself.
            for (AstExpr* var : vars) {
                if (!assignable(var)) {
                    fail(var->location, "Assigned expression must be a variable or a field");
                }
            }
            expect_and_advance('=', "assignment");
            std::vector<AstExpr*> values = parse_expr_list();
            return make<AstStatAssign>(since(start), copy_to_arena(allocator_, vars),
                                       copy_to_arena(allocator_, values));
        }
        AstExprBinary::Op op;
        if (compound_op(cur().type, op)) {
            if (!assignable(first)) {
                fail(first->location, "Assigned expression must be a variable or a field");
            }
            advance();
            // A compound assignment takes one value, not a list.
            AstExpr* value = parse_expr();
            return make<AstStatCompoundAssign>(since(start), op, first, value);
        }
        // The call must be the outermost node: f().x is an index of a call's result and is
        // refused, while a.b() is accepted.
        if (!first->is<AstExprCall>()) {
            fail(first->location, "Incomplete statement: expected assignment or a function call");
        }
        return make<AstStatExpr>(since(start), first);
    }

    // At "type": the alias is read and dropped, so the statement gives no node (null).
    AstStat* parse_type_alias() {
        advance();
        expect_name("type alias name");
        if (cur().type == '<') {
            // Aliases may give their generic parameters default values, hence true; functions pass
            // false.
            parse_generic_params(true);
        }
        expect_and_advance('=', "type alias");
        parse_type();
        return nullptr;
    }

    // --- functions
    // ------------------------------------------------------------------------------------------

    AstExprFunction* parse_function_body(const Location& start, bool method, AstName debugname,
                                         const std::vector<AstName>& attributes, const char* opener) {
        Nest nest(*this);
        if (cur().type == '<') {
            parse_generic_params(false);
        }
        Location open = cur().location;
        expect_and_advance('(', "function");
        // Must come before functionDepth is read and before any parameter is declared, so that
        // parameters belong to the new function. For a function at the top level functions_ then
        // holds two entries and the depth is 1.
        functions_.push_back(FunctionState{false, 0});
        size_t           mark = localStack_.size();
        // Allocated directly and not through make, because the fields are filled in as they are
        // read. Its nesting can be worked out once the body is in place, so finish comes last.
        AstExprFunction* func = allocator_.alloc<AstExprFunction>(start);
        func->attributes      = copy_to_arena(allocator_, attributes);
        func->debugname       = debugname;
        func->functionDepth   = function_depth();
        if (method) {
            // The implicit parameter comes first and takes the location of the opening bracket, as
            // it has no text of its own. A written parameter called self would hide it.
            func->self = declare_local(nameSelf_, open);
        }
        std::vector<AstLocal*> args;
        if (cur().type != ')') {
            for (;;) {
                // Ends the list, so '...' must come last: any token but ')' after it, or after its
                // annotation, fails below. Setting vararg on the function state is what lets the
                // body use '...'.
                if (cur().type == Lexeme::Dot3) {
                    func->vararg             = true;
                    func->varargLocation     = cur().location;
                    functions_.back().vararg = true;
                    advance();
                    if (cur().type == ':') {
                        advance();
                        parse_type_or_generic_pack();
                    }
                    break;
                }
                Location location = cur().location;
                AstName  name     = expect_name("function parameter");
                if (cur().type == ':') {
                    advance();
                    parse_type();
                }
                // Declared after its annotation has been read, so a typeof in the annotation sees
                // earlier parameters but not this one.
                args.push_back(declare_local(name, location));
                if (cur().type != ',') {
                    break;
                }
                // A name or '...' must follow the comma, so (a,) is an error, unlike in a table.
                advance();
            }
        }
        func->args = copy_to_arena(allocator_, args);
        expect_match(')', "(", open);
        func->argLocation = since(open);
        if (cur().type == ':') {
            advance();
            parse_return_type();
        }
        // The body has a scope of its own inside that of the parameters, which stay declared until
        // the pop below.
        func->body = parse_block();
        expect_match(Lexeme::ReservedEnd, opener, start);
        func->location = since(start);
        pop_locals(mark);
        // Returns to the enclosing function's vararg and loopDepth. It must match the push above,
        // or a break or '...' after this function would be judged by the wrong state.
        functions_.pop_back();
        return finish(func);
    }

    // --- expressions
    // ----------------------------------------------------------------------------------------

    std::vector<AstExpr*> parse_expr_list() {
        // At least one expression is required, and one after each comma, so the list is not empty
        // and a trailing comma fails.
        std::vector<AstExpr*> list{parse_expr()};
        while (cur().type == ',') {
            advance();
            list.push_back(parse_expr());
        }
        return list;
    }

    // Like compound_op, sets op only on success. The value also serves as the index into
    // kPriority.
    static bool binary_op(unsigned type, AstExprBinary::Op& op) {
        switch (type) {
            case '+':
                op = AstExprBinary::Add;
                return true;
            case '-':
                op = AstExprBinary::Sub;
                return true;
            case '*':
                op = AstExprBinary::Mul;
                return true;
            case '/':
                op = AstExprBinary::Div;
                return true;
            case Lexeme::FloorDiv:
                op = AstExprBinary::FloorDiv;
                return true;
            case '%':
                op = AstExprBinary::Mod;
                return true;
            case '^':
                op = AstExprBinary::Pow;
                return true;
            case Lexeme::Dot2:
                op = AstExprBinary::Concat;
                return true;
            case Lexeme::NotEqual:
                op = AstExprBinary::CompareNe;
                return true;
            case Lexeme::Equal:
                op = AstExprBinary::CompareEq;
                return true;
            case '<':
                op = AstExprBinary::CompareLt;
                return true;
            case Lexeme::LessEqual:
                op = AstExprBinary::CompareLe;
                return true;
            case '>':
                op = AstExprBinary::CompareGt;
                return true;
            case Lexeme::GreaterEqual:
                op = AstExprBinary::CompareGe;
                return true;
            case Lexeme::ReservedAnd:
                op = AstExprBinary::And;
                return true;
            case Lexeme::ReservedOr:
                op = AstExprBinary::Or;
                return true;
            default:
                return false;
        }
    }

    // Precedence climbing: reads one operand, then takes operators while their left priority is
    // above limit. For 1 + 2 * 3, the right side of + is read with limit 6, and * with 7 is taken
    // inside it, giving 1 + (2 * 3). For 1 * 2 + 3 the limit is 7, + with 6 is refused there, and
    // the outer loop takes it, giving (1 * 2) + 3. The default limit 0 admits every operator,
    // since the lowest left priority is 1.
    AstExpr* parse_expr(unsigned limit = 0) {
        Nest             nest(*this);
        Location         start = cur().location;
        AstExpr*         expr;
        AstExprUnary::Op unary;
        bool             isUnary = true;
        switch (unsigned(cur().type)) {
            case Lexeme::ReservedNot:
                unary = AstExprUnary::Not;
                break;
            case '-':
                unary = AstExprUnary::Minus;
                break;
            case '#':
                unary = AstExprUnary::Len;
                break;
            default:
                isUnary = false;
                // A placeholder that is not read, because isUnary is false.
                unary   = AstExprUnary::Not;
                break;
        }
        if (isUnary) {
            advance();
            AstExpr* operand = parse_expr(kUnaryPriority);
            expr             = make<AstExprUnary>(Location(start, operand->location), unary, operand);
        } else {
            expr = parse_assertion_expr();
        }
        AstExprBinary::Op op;
        // The order of the tests matters: op has a value for the table lookup only after binary_op
        // returns true.
        while (binary_op(cur().type, op) && kPriority[op].left > limit) {
            advance();
            AstExpr* right = parse_expr(kPriority[op].right);
            // The result becomes the left operand of the next round, which is how operators of
            // equal priority group to the left without recursion.
            expr           = make<AstExprBinary>(Location(expr->location, right->location), op, expr, right);
        }
        return expr;
    }

    // A cast binds tighter than any operator, since it is read as part of the operand: in a + b ::
    // T the type applies to b alone.
    AstExpr* parse_assertion_expr() {
        AstExpr* expr = parse_simple_expr();
        // A cast (expr :: Type) is checked by the type checker alone: its type is read and dropped.
        while (cur().type == Lexeme::DoubleColon) {
            advance();
            parse_type();
        }
        return expr;
    }

    // Shares the token's bytes without copying them, so that storage must outlive the tree. The
    // const_cast just fits AstArray's element type. Call it before advance(), while the token is
    // still current.
    AstArray<char> string_data(const Lexeme& l) {
        return AstArray<char>{const_cast<char*>(l.data.data()), l.data.size()};
    }

    // Literals, tables and functions return from here without suffixes: a string must be
    // bracketed, as in ("a"):upper(), before a method can be called on it. Names and brackets go
    // on to parse_primary_suffixed.
    AstExpr* parse_simple_expr() {
        Location start = cur().location;
        switch (unsigned(cur().type)) {
            case Lexeme::Number: {
                double value = cur().number;
                advance();
                return make<AstExprConstantNumber>(start, value);
            }
            case Lexeme::QuotedString:
            case Lexeme::RawString: {
                AstArray<char> value = string_data(cur());
                advance();
                return make<AstExprConstantString>(start, value);
            }
            case Lexeme::InterpStringBegin:
            case Lexeme::InterpStringSimple:
                return parse_interp_string();
            case Lexeme::ReservedNil:
                advance();
                return make<AstExprConstantNil>(start);
            case Lexeme::ReservedTrue:
                advance();
                return make<AstExprConstantBool>(start, true);
            case Lexeme::ReservedFalse:
                advance();
                return make<AstExprConstantBool>(start, false);
            case Lexeme::Dot3:
                // Asks the innermost function, so a plain function nested in a vararg one cannot
                // use the outer '...'.
                if (!functions_.back().vararg) {
                    fail(start, "Cannot use '...' outside of a vararg function");
                }
                advance();
                return make<AstExprVarargs>(start);
            case '{':
                return parse_table();
            case Lexeme::ReservedFunction:
                advance();
                return parse_function_body(start, false, AstName{}, {}, "function");
            case Lexeme::Attribute: {
                std::vector<AstName> attributes;
                while (cur().type == Lexeme::Attribute) {
                    attributes.push_back(cur().name);
                    advance();
                }
                // In an expression, attributes can lead to nothing but a function. The range still
                // starts at the first attribute.
                expect_and_advance(Lexeme::ReservedFunction, "function after attributes");
                return parse_function_body(start, false, AstName{}, attributes, "function");
            }
            case Lexeme::ReservedIf:
                return parse_if_else_expr();
            default:
                return parse_primary_suffixed();
        }
    }

    AstExpr* parse_if_else_expr() {
        struct Arm {
            Location start;
            AstExpr* condition;
            AstExpr* value;
        };
        std::vector<Arm> arms;
        do {
            Location start = cur().location;
            advance();
            AstExpr* condition = parse_expr();
            expect_and_advance(Lexeme::ReservedThen, "if-then-else expression");
            AstExpr* value = parse_expr();
            arms.push_back(Arm{start, condition, value});
        } while (cur().type == Lexeme::ReservedElseif);
        // Unlike the statement, this form needs an else and has no closing end, because it must
        // yield a value in every case.
        expect_and_advance(Lexeme::ReservedElse, "if-then-else expression");
        AstExpr* tail = parse_expr();
        // Folded from the last arm as in parse_if. Each node ends where the final else value ends:
        // for if a then 1 elseif b then 2 else 3, the inner node runs from elseif to 3 and the
        // outer one from if to 3.
        for (size_t i = arms.size(); i-- > 0;) {
            tail = make<AstExprIfElse>(Location(arms[i].start, tail->location), arms[i].condition,
                                       arms[i].value, tail);
        }
        return tail;
    }

    AstExpr* parse_interp_string() {
        Location                    start = cur().location;
        // There is one more string than there are expressions: `a{x}b{y}c` gives the strings a, b,
        // c and the expressions x, y. Empty pieces are kept, so the two lists stay in step.
        std::vector<AstArray<char>> strings{string_data(cur())};
        std::vector<AstExpr*>       expressions;
        if (cur().type == Lexeme::InterpStringSimple) {
            advance();
            return make<AstExprInterpString>(start, copy_to_arena(allocator_, strings), AstArray<AstExpr*>{});
        }
        for (;;) {
            // Steps over the opening piece in the first round and over a middle piece in later
            // ones, to the expression in the braces.
            advance();
            // The next piece comes right away when the braces are empty, and that gets its own
            // message instead of a general one from parse_expr.
            if (cur().type == Lexeme::InterpStringMid || cur().type == Lexeme::InterpStringEnd) {
                fail(cur().location, "Malformed interpolated string; expected an expression inside '{}'");
            }
            expressions.push_back(parse_expr());
            if (cur().type == Lexeme::InterpStringMid) {
                strings.push_back(string_data(cur()));
                continue;
            }
            if (cur().type == Lexeme::InterpStringEnd) {
                strings.push_back(string_data(cur()));
                advance();
                break;
            }
            // The expression ended but the braces did not, as with two values side by side in {x
            // y}.
            fail(cur().location, "Malformed interpolated string; did you forget to add a '}'?");
        }
        return make<AstExprInterpString>(since(start), copy_to_arena(allocator_, strings),
                                         copy_to_arena(allocator_, expressions));
    }

    AstExpr* parse_table() {
        Nest                            nest(*this);
        Location                        start = cur().location;
        std::vector<AstExprTable::Item> items;
        advance();
        while (cur().type != '}') {
            if (cur().type == '[') {
                Location open = cur().location;
                advance();
                AstExpr* key = parse_expr();
                expect_match(']', "[", open);
                expect_and_advance('=', "table field");
                AstExpr* value = parse_expr();
                items.push_back(AstExprTable::Item{AstExprTable::Item::General, key, value});
            } else if (cur().type == Lexeme::Name && lexer_.lookahead().type == '=') {
                Location       keyLocation = cur().location;
                const char*    text        = cur().name.value;
                // The key reuses the name's characters without copying them, measured by strlen,
                // so they must be zero-terminated and live as long as the tree.
                AstArray<char> keyText{const_cast<char*>(text), std::strlen(text)};
                AstExpr*       key = make<AstExprConstantString>(keyLocation, keyText);
                // One advance passes the name and the next passes '='.
                advance();
                advance();
                AstExpr* value = parse_expr();
                items.push_back(AstExprTable::Item{AstExprTable::Item::Record, key, value});
            } else {
                AstExpr* value = parse_expr();
                // A list value has no key in the tree, so the key is null.
                items.push_back(AstExprTable::Item{AstExprTable::Item::List, nullptr, value});
            }
            // A separator may be followed directly by '}', as in {1, 2,}. Without a separator the
            // loop ends, and a missing '}' is reported against the opening brace.
            if (cur().type == ',' || cur().type == ';') {
                advance();
                continue;
            }
            break;
        }
        expect_match('}', "{", start);
        return make<AstExprTable>(since(start), copy_to_arena(allocator_, items));
    }

    // Reads a name or a bracketed expression and then its fields, indexes and calls. Assignment
    // targets and call statements start here as well, so a statement cannot begin with a literal.
    AstExpr* parse_primary_suffixed() {
        Location start = cur().location;
        AstExpr* expr;
        if (cur().type == Lexeme::Name) {
            AstName name = cur().name;
            advance();
            expr = resolve_name(name, start);
        } else if (cur().type == '(') {
            advance();
            AstExpr* inner = parse_expr();
            expect_match(')', "(", start);
            // The brackets stay in the tree because they carry meaning: (f()) gives exactly one
            // value where f() may give several, and (a) cannot be assigned to.
            expr = make<AstExprGroup>(since(start), inner);
        } else {
            fail(cur().location, "Expected identifier when parsing expression" + got());
        }
        // Each round wraps the expression so far: a.b[1]:c(2) becomes a call of method c on the
        // element 1 of a.b. The loop uses no extra recursion for a long chain; the check in finish
        // bounds its height.
        for (;;) {
            switch (unsigned(cur().type)) {
                case '.': {
                    advance();
                    Location indexLocation = cur().location;
                    AstName  index         = expect_name("field name");
                    expr = make<AstExprIndexName>(Location(start, indexLocation), expr, index, indexLocation,
                                                  '.');
                    break;
                }
                case '[': {
                    Location open = cur().location;
                    advance();
                    AstExpr* index = parse_expr();
                    expect_match(']', "[", open);
                    expr = make<AstExprIndexExpr>(since(start), expr, index);
                    break;
                }
                case ':': {
                    advance();
                    Location indexLocation = cur().location;
                    AstName  index         = expect_name("method name");
                    AstExpr* func = make<AstExprIndexName>(Location(start, indexLocation), expr, index,
                                                           indexLocation, ':');
                    // A method name must be called at once: parse_call fails if no arguments
                    // follow, so a:b alone is not a value. The true marks a call that passes the
                    // object as self.
                    expr          = parse_call(start, func, true);
                    break;
                }
                case '(':
                    // Compares the line of the bracket with that of the last consumed token. With
                    // f on one line and (g)() on the next, the text could be one call or two
                    // statements, so it is refused. Braces and strings are taken as arguments even
                    // on a new line.
                    if (cur().location.begin.line != lexer_.previousEnd().line) {
                        fail(cur().location,
                             "Ambiguous syntax: this looks like an argument list for a function call, "
                             "but could also be a start of new statement; use ';' to separate statements");
                    }
                    expr = parse_call(start, expr, false);
                    break;
                case '{':
                case Lexeme::QuotedString:
                case Lexeme::RawString:
                    expr = parse_call(start, expr, false);
                    break;
                default:
                    return expr;
            }
        }
    }

    // Expects to stand on the first token of the arguments. The start passed in is that of the
    // whole suffixed expression, so the call's range covers its callee too, while argStart gives
    // the range of the arguments alone.
    AstExpr* parse_call(const Location& start, AstExpr* func, bool self) {
        Location              argStart = cur().location;
        std::vector<AstExpr*> args;
        if (cur().type == '(') {
            advance();
            if (cur().type != ')') {
                args = parse_expr_list();
            }
            expect_match(')', "(", argStart);
        } else if (cur().type == '{') {
            // The short forms f{...} and f"..." pass exactly one argument.
            args.push_back(parse_table());
        } else if (cur().type == Lexeme::QuotedString || cur().type == Lexeme::RawString) {
            args.push_back(make<AstExprConstantString>(argStart, string_data(cur())));
            advance();
        } else {
            fail(cur().location, "Expected '(', '{' or <string> when parsing function call" + got());
        }
        return make<AstExprCall>(since(start), func, copy_to_arena(allocator_, args), self, since(argStart));
    }

    // --- types: read and dropped
    // ----------------------------------------------------------------------------

    void parse_type() {
        // Every type inside another one comes back through here, so this count is what bounds
        // nested types.
        Nest     nest(*this);
        unsigned kind = 0;
        // A type may open with its operator, as in | A | B. The operator is remembered, so | A & B
        // is still rejected as a mix.
        if (cur().type == '|' || cur().type == '&') {
            kind = cur().type;
            advance();
        }
        parse_optional_type();
        parse_type_suffix(kind);
    }

    // The unions (A | B) and intersections (A & B) after a first part; the two may not mix unbracketed.
    void parse_type_suffix(unsigned kind) {
        while (cur().type == '|' || cur().type == '&') {
            // Zero means that no operator has been seen. In A | B & C the kind is '|' when '&'
            // arrives, which fails. A | (B & C) passes, because the brackets are read by a
            // parse_type of their own that starts from zero.
            if (kind != 0 && kind != cur().type) {
                fail(cur().location,
                     "Mixing union and intersection types is not allowed; consider wrapping in parentheses");
            }
            kind = cur().type;
            advance();
            parse_optional_type();
        }
    }

    void parse_optional_type() {
        parse_simple_type();
        while (cur().type == '?') {
            advance();
        }
    }

    void parse_simple_type() {
        // Counted here as well as in parse_type, so one bracketed type uses more than one level of
        // kMaxNesting.
        Nest nest(*this);
        switch (unsigned(cur().type)) {
            case Lexeme::ReservedNil:
            case Lexeme::ReservedTrue:
            case Lexeme::ReservedFalse:
            case Lexeme::QuotedString:
            case Lexeme::RawString:
                advance();
                return;
            case Lexeme::Name: {
                // Without a following bracket, typeof is read as an ordinary type name.
                if (cur().name == nameTypeof_ && lexer_.lookahead().type == '(') {
                    advance();
                    Location open = cur().location;
                    advance();
                    // A full expression is parsed: it resolves names against the current locals,
                    // creates nodes in the allocator and can fail like any other. Only its result
                    // is dropped.
                    parse_expr();
                    expect_match(')', "(", open);
                    return;
                }
                advance();
                // One prefix is accepted, as in module.Type, but not a longer path.
                if (cur().type == '.') {
                    advance();
                    expect_name("type name");
                }
                if (cur().type == '<') {
                    parse_type_args();
                }
                return;
            }
            case '{':
                parse_table_type();
                return;
            case '(': {
                Location open = cur().location;
                advance();
                parse_function_type_or_group(open, false);
                return;
            }
            case '<': {
                parse_generic_params(false);
                Location open = cur().location;
                expect_and_advance('(', "function type");
                // Generic parameters belong to a function type, so true makes the arrow
                // compulsory: <T>(T) alone is an error.
                parse_function_type_or_group(open, true);
                return;
            }
            default:
                fail(cur().location, "Expected type" + got());
        }
    }

    // Sums up a bracketed list so that the caller can tell a single bracketed type from a list.
    // Variadic parts set their flag and are not counted.
    struct TypeList {
        unsigned count    = 0;
        bool     named    = false;
        bool     variadic = false;
    };

    // After "(": the types of a parameter or return list up to and with ")".
    TypeList parse_type_list(const Location& open) {
        TypeList list;
        while (cur().type != ')') {
            if (cur().type == Lexeme::Dot3) {
                advance();
                parse_type();
                list.variadic = true;
            } else if (cur().type == Lexeme::Name && lexer_.lookahead().type == ':') {
                advance();
                advance();
                parse_type();
                list.named = true;
                ++list.count;
            } else if (cur().type == Lexeme::Name && lexer_.lookahead().type == Lexeme::Dot3) {
                advance();
                advance();
                list.variadic = true;
            } else {
                parse_type();
                ++list.count;
            }
            if (cur().type != ',') {
                break;
            }
            // The loop tests for ')' again after a comma, so a trailing comma is accepted.
            advance();
        }
        expect_match(')', "(", open);
        return list;
    }

    void parse_function_type_or_group(const Location& open, bool function) {
        TypeList list = parse_type_list(open);
        if (cur().type == Lexeme::SkinnyArrow) {
            advance();
            parse_return_type();
            return;
        }
        // Without an arrow, the brackets can only be grouping, which takes exactly one plain type:
        // (number) passes, while (), (x: number) and (A, B) need '->'.
        if (function || list.count != 1 || list.named || list.variadic) {
            fail(cur().location, "Expected '->' when parsing function type" + got());
        }
    }

    // The type pack a function returns (after ":" or "->"): one type, a list in brackets, a variadic ...T or
    // a generic pack T...
    void parse_return_type() {
        Nest nest(*this);
        if (cur().type == '(') {
            Location open = cur().location;
            advance();
            TypeList list = parse_type_list(open);
            // An arrow shows that the brackets held parameters and not the returned types, as in a
            // function that returns (A) -> B.
            if (cur().type == Lexeme::SkinnyArrow) {
                advance();
                parse_return_type();
                return;
            }
            // One plain type in brackets may be just the first part of a larger type, as in (A)?
            // or (A) | B, so the rest is read here. A list such as (A, B) is complete as it
            // stands.
            if (list.count == 1 && !list.named && !list.variadic) {
                while (cur().type == '?') {
                    advance();
                }
                parse_type_suffix(0);
            }
            return;
        }
        parse_type_or_generic_pack();
    }

    void parse_type_or_generic_pack() {
        if (cur().type == Lexeme::Dot3) {
            advance();
            parse_type();
        } else if (cur().type == Lexeme::Name && lexer_.lookahead().type == Lexeme::Dot3) {
            advance();
            advance();
        } else {
            parse_type();
        }
    }

    // After a type's name: its arguments <A, B...>, each a type or a type pack.
    void parse_type_args() {
        Location open = cur().location;
        advance();
        while (cur().type != '>') {
            // A bracket here may open a pack (A, B), a function type (A) -> B or a grouped type
            // (A) | B. The list is read first and what follows it tells which.
            if (cur().type == '(') {
                Location paren = cur().location;
                advance();
                TypeList list = parse_type_list(paren);
                if (cur().type == Lexeme::SkinnyArrow) {
                    advance();
                    parse_return_type();
                } else if (list.count == 1 && !list.named && !list.variadic) {
                    parse_type_suffix(0);
                }
            } else {
                parse_type_or_generic_pack();
            }
            if (cur().type != ',') {
                break;
            }
            advance();
        }
        expect_match('>', "<", open);
    }

    // <T, U..., V = number>: the generic parameters of an alias (with defaults) or a function (without).
    void parse_generic_params(bool defaults) {
        Location open = cur().location;
        advance();
        while (cur().type != '>') {
            expect_name("generic type name");
            bool pack = false;
            if (cur().type == Lexeme::Dot3) {
                advance();
                pack = true;
            }
            // With defaults false, an '=' is left unread and the check for '>' at the end rejects
            // it.
            if (defaults && cur().type == '=') {
                advance();
                // A pack's default may be a bracketed list, as in T... = (A, B). It needs no arrow
                // after it, which parse_type would demand for such a list.
                if (pack && cur().type == '(') {
                    Location paren = cur().location;
                    advance();
                    parse_type_list(paren);
                } else {
                    parse_type_or_generic_pack();
                }
            }
            if (cur().type != ',') {
                break;
            }
            advance();
        }
        expect_match('>', "<", open);
    }

    void parse_table_type() {
        Nest     nest(*this);
        Location open = cur().location;
        advance();
        // {T} is an array of T; anything else is a list of properties and indexers.
        bool property = cur().type == '[' || cur().type == '}' ||
                        (cur().type == Lexeme::Name && (lexer_.lookahead().type == ':' || is_access(cur())));
        // The first tokens decide: {number} is an array, while {x: number}, {[string]: number},
        // {read x: number} and {} are property lists.
        if (!property) {
            parse_type();
            expect_match('}', "{", open);
            return;
        }
        while (cur().type != '}') {
            // An access word is skipped without being recorded, and the property or indexer after
            // it is read as usual.
            if (is_access(cur())) {
                advance();
            }
            // An indexer such as [string]: number gives a key type in place of a name, and both
            // forms then share the colon and the value type.
            if (cur().type == '[') {
                Location bracket = cur().location;
                advance();
                parse_type();
                expect_match(']', "[", bracket);
            } else {
                expect_name("table field");
            }
            expect_and_advance(':', "table field type");
            parse_type();
            if (cur().type != ',' && cur().type != ';') {
                break;
            }
            advance();
        }
        expect_match('}', "{", open);
    }

    // "read" or "write" before a property or indexer of a table type.
    bool is_access(const Lexeme& l) {
        if (l.type != Lexeme::Name || (l.name != nameRead_ && l.name != nameWrite_)) {
            return false;
        }
        // The word counts as a modifier only when a property name or '[' follows. In {read:
        // number} a colon follows, so read is the name of the property.
        Lexeme ahead = lexer_.lookahead();
        return ahead.type == Lexeme::Name || ahead.type == '[';
    }

    Lexer                                      lexer_;
    Allocator&                                 allocator_;
    // Levels of recursion open at the moment, changed only by Nest.
    unsigned                                   depth_ = 0;
    // The functions being parsed, innermost last. It holds the chunk's entry throughout, so back()
    // is valid once parse_chunk has begun.
    std::vector<FunctionState>                 functions_;
    // Declared locals in order of declaration. Its size serves as the mark that a scope later
    // returns to.
    std::vector<AstLocal*>                     localStack_;
    // Finds the innermost visible local by the address of the name, not by its characters, so it
    // works only with names interned in the one table.
    std::unordered_map<const char*, AstLocal*> locals_;
    AstName                                    nameSelf_, nameContinue_, nameType_, nameExport_, nameTypeof_;
    AstName                                    nameRead_, nameWrite_;
};

}  // namespace

ParseResult Parser::parse(std::string_view source, AstNameTable& names, Allocator& allocator) {
    ParseResult result;
    // Counts newlines plus one, so empty source has 1 line and "a\nb" has 2. It is set before
    // parsing and is therefore valid even when the parse fails.
    result.lines = size_t(std::count(source.begin(), source.end(), '\n')) + 1;
    ParserImpl parser(source, names, allocator);
    try {
        result.root = parser.parse_chunk();
    } catch (const ParseFailure& failure) {
        // No partial tree is returned: root is null and errors holds one entry. Nodes already
        // built stay in the caller's allocator. Exceptions of other types, such as a failed
        // allocation in a vector, pass through to the caller.
        result.root = nullptr;
        result.errors.push_back(ParseError{failure.location, failure.message});
    }
    return result;
}

}  // namespace Luau
