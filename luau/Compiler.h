// The compiler from the syntax tree to the register bytecode of luau/Bytecode.h.
//
// Every local lives in a register of its function's frame; an upvalue is shared with the enclosing frame
// until its scope ends, when the VM closes it. Calls of the built-ins of kBuiltinNames get a FastCall before
// them at optimisation level 1 or more, unless the options name them as not built in: the VM then runs them
// without a safepoint when the called value is still that built-in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Luau {

struct lua_CompileOptions {
    int optimizationLevel = 1;
    int debugLevel        = 1;
    int typeInfoLevel     = 0;
    int coverageLevel     = 0;
    // Null-terminated names ("math.sin", "type") never fast-called; may be null.
    const char* const* disabledBuiltins = nullptr;
};

// compile
// The chunk's bytecode, or a first byte 0 followed by ":LINE: message" when the source does not compile.
std::string compile(std::string_view source, const lua_CompileOptions& options = {});

// luau_compile: compile's result in a block of malloc memory, which the caller frees.
char* luau_compile(const char* source, size_t size, lua_CompileOptions* options, size_t* outsize);

}  // namespace Luau
