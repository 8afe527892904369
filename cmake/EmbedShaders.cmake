# Writes the SPIR-V files FILES as one C++ table TABLE into OUT (run by cmake/Shaders.cmake).
set(body "")
set(entries "")
foreach(file IN LISTS FILES)
  get_filename_component(name ${file} NAME_WE)
  file(READ ${file} hex HEX)
  # SPIR-V words are little-endian: bytes b0 b1 b2 b3 make the word b3b2b1b0.
  string(REGEX REPLACE "(..)(..)(..)(..)" "0x\\4\\3\\2\\1u," words "${hex}")
  string(APPEND body "const uint32_t k${name}[] = {${words}};\n")
  string(APPEND entries "    {\"${name}\", k${name}, sizeof k${name} / 4},\n")
endforeach()
file(WRITE ${OUT}.new "// Generated from the shaders' SPIR-V; do not edit.\n#include \"platform/gpu/gpu_shader_table.h\"\n\nnamespace {\n${body}const plat::gpu::EmbeddedShader kEntries[] = {\n${entries}};\n}  // namespace\n\nextern const plat::gpu::ShaderTable ${TABLE};\nconst plat::gpu::ShaderTable ${TABLE} = {kEntries, sizeof kEntries / sizeof kEntries[0]};\n")
file(RENAME ${OUT}.new ${OUT})
