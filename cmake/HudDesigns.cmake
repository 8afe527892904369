# The built-in HUD designs, data/huds, are copied beside the programs (the build folder holds them all), where
# the program's data path finds "huds/..." when no data subfolder holds them.
file(GLOB_RECURSE vantrell_hud_design_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/data/huds
     ${PROJECT_SOURCE_DIR}/data/huds/*.json)
list(SORT vantrell_hud_design_files)
set(vantrell_hud_design_copies "")
foreach(file ${vantrell_hud_design_files})
  set(copy ${PROJECT_BINARY_DIR}/huds/${file})
  add_custom_command(
    OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/data/huds/${file} ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/huds/${file}
    VERBATIM)
  list(APPEND vantrell_hud_design_copies ${copy})
endforeach()
add_custom_target(vantrell_hud_designs ALL DEPENDS ${vantrell_hud_design_copies})
add_dependencies(vantrell vantrell_hud_designs)
