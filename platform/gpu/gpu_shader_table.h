// The shaders compiled into the program: SPIR-V words by entry name, in tables that cmake/Shaders.cmake
// generates from a folder of GLSL files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace plat::gpu {

struct EmbeddedShader {
    const char*     name;
    const uint32_t* words;
    size_t          count;
};

struct ShaderTable {
    const EmbeddedShader* entries;
    size_t                count;
};

// find_shader: the shader of that entry name, or none.
inline const EmbeddedShader* find_shader(const ShaderTable& table, const char* name) {
    for (size_t i = 0; i < table.count; ++i) {
        if (std::strcmp(table.entries[i].name, name) == 0) {
            return &table.entries[i];
        }
    }
    return nullptr;
}

}  // namespace plat::gpu
