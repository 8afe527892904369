# Shaders are GLSL 4.50, one file per entry point named after it (PSResolve.frag gives the entry PSResolve).
# glslangValidator compiles each to SPIR-V and spirv-val checks it, so that a broken shader stops the build;
# the words are then compiled into the target as a table named <table> (see platform/gpu/gpu_shader_table.h).
find_program(VANTRELL_GLSLANG glslangValidator REQUIRED)
find_program(VANTRELL_SPIRV_VAL spirv-val REQUIRED)

# vantrell_shaders(<target> <folder> <table> [INCLUDES <folder>...])
# Shared code lives in .glsl files beside the shaders (or in the INCLUDES folders), pulled in with
# GL_GOOGLE_include_directive; every shader of the table is compiled again when one of them changes.
function(vantrell_shaders target folder table)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "INCLUDES")
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.vert ${PROJECT_SOURCE_DIR}/${folder}/*.frag
       ${PROJECT_SOURCE_DIR}/${folder}/*.comp)
  list(SORT sources)
  file(GLOB shared CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.glsl)
  set(include_flags)
  foreach(extra IN LISTS arg_INCLUDES)
    file(GLOB extra_shared CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${extra}/*.glsl)
    list(APPEND shared ${extra_shared})
    list(APPEND include_flags -I${PROJECT_SOURCE_DIR}/${extra})
  endforeach()
  set(out_dir ${PROJECT_BINARY_DIR}/generated/shaders/${table})
  set(words)
  foreach(source IN LISTS sources)
    get_filename_component(name ${source} NAME_WE)
    set(spv ${out_dir}/${name}.spv)
    add_custom_command(
      OUTPUT ${spv}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
      COMMAND ${VANTRELL_GLSLANG} -V --target-env vulkan1.2 ${include_flags} --source-entrypoint main -e ${name} -o ${spv}.new ${source}
      COMMAND ${VANTRELL_SPIRV_VAL} --target-env vulkan1.2 ${spv}.new
      COMMAND ${CMAKE_COMMAND} -E rename ${spv}.new ${spv}
      DEPENDS ${source} ${shared}
      COMMENT "Compiling the shader ${name}"
      VERBATIM)
    list(APPEND words ${spv})
  endforeach()
  set(table_source ${out_dir}/${table}.cpp)
  add_custom_command(
    OUTPUT ${table_source}
    COMMAND ${CMAKE_COMMAND} "-DFILES=${words}" -DOUT=${table_source} -DTABLE=${table}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedShaders.cmake
    DEPENDS ${words} ${PROJECT_SOURCE_DIR}/cmake/EmbedShaders.cmake
    COMMENT "Embedding the shaders of ${table}"
    VERBATIM)
  target_sources(${target} PRIVATE ${table_source})
endfunction()
