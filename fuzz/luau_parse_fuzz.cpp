// Feeds arbitrary bytes to the Luau parser as a script's source. Whatever it is given, the parser gives a
// whole tree or one error with a message, never both and never neither; a tree is walked whole by a visitor,
// as the lint and the compiler walk it, and every name use it resolved to a local points at a declaration.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "luau/Ast.h"
#include "luau/Parser.h"

namespace {

struct WalkAll : Luau::AstVisitor {
    size_t nodes = 0;

    bool visit(Luau::AstNode*) override {
        ++nodes;
        return true;
    }
    bool visit(Luau::AstExprLocal* node) override {
        if (node->local == nullptr || node->local->name.value == nullptr) {
            std::abort();
        }
        ++nodes;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view   source(reinterpret_cast<const char*>(data), size);
    Luau::Allocator    allocator;
    Luau::AstNameTable names(allocator);
    Luau::ParseResult  result = Luau::Parser::parse(source, names, allocator);
    if ((result.root == nullptr) == result.errors.empty()) {
        std::abort();
    }
    if (result.root == nullptr) {
        if (result.errors.size() != 1 || result.errors.front().message.empty()) {
            std::abort();
        }
        return 0;
    }
    WalkAll walk;
    result.root->visit(&walk);
    if (walk.nodes == 0) {
        std::abort();
    }
    return 0;
}
