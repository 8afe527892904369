# vantrell_sources(<var> <folder> [EXCLUDE <file name>...])
# Collects the C++ sources below a folder. A folder with no sources yet yields one empty translation unit,
# so that a library exists before its first file does.
function(vantrell_sources out folder)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.c)
  foreach(name IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "/${name}$")
  endforeach()
  if(NOT found)
    string(MAKE_C_IDENTIFIER "${folder}" id)
    set(empty ${PROJECT_BINARY_DIR}/empty/${id}.cpp)
    file(WRITE ${empty} "// ${folder} has no sources yet\n")
    set(found ${empty})
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
