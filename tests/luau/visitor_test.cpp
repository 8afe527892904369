// The visitor walks every node in source order, falls back from a node's own visit to its base's, and skips
// a node's children when its visit returns false.
#include <string>

#include <gtest/gtest.h>

#include "luau/Parser.h"

namespace {

// Writes a letter per node it meets; the overloads it lacks fall back to visit(AstExpr*) or visit(AstStat*).
struct Trail : Luau::AstVisitor {
    std::string seen;
    bool        enterFunctions = true;

    bool visit(Luau::AstExpr*) override {
        seen += 'e';
        return true;
    }
    bool visit(Luau::AstStat*) override {
        seen += 's';
        return true;
    }
    bool visit(Luau::AstExprGlobal* node) override {
        seen += std::string("g:") + node->name.value + " ";
        return true;
    }
    bool visit(Luau::AstExprFunction*) override {
        seen += 'F';
        return enterFunctions;
    }
};

std::string trail(const char* source, bool enterFunctions) {
    Luau::Allocator    allocator;
    Luau::AstNameTable names(allocator);
    Luau::ParseResult  result = Luau::Parser::parse(source, names, allocator);
    EXPECT_NE(result.root, nullptr) << source;
    if (result.root == nullptr) {
        return {};
    }
    Trail t;
    t.enterFunctions = enterFunctions;
    result.root->visit(&t);
    return t.seen;
}

TEST(LuauVisitor, WalksInSourceOrderAndSkipsWhatAVisitRefuses) {
    struct Row {
        const char* source;
        bool        enterFunctions;
        const char* seen;
    };
    const Row rows[] = {
        // block, local, binary, call, f, a, b, 1
        {"local x = f(a, b) + 1", true, "sseeg:f g:a g:b e"},
        // block, assign, targets first (t, its index), then the value
        {"t[k] = v", true, "sseg:t g:k g:v "},
        {"g = function() return h end", true, "ssg:g Fssg:h "},
        {"g = function() return h end", false, "ssg:g F"},
        {"for i = lo, hi do body() end", true, "ssg:lo g:hi sseg:body "},
        {"x = if c then y else z", true, "ssg:x eg:c g:y g:z "},
        {"x = `a{b}c{d}`", true, "ssg:x eg:b g:d "},
        {"x = {k = v, [w] = u, z}", true, "ssg:x eeg:v g:w g:u g:z "},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(trail(row.source, row.enterFunctions), row.seen) << row.source;
    }
}

}  // namespace
