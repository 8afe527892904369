# The room's own page, data/web/lan, is copied beside the programs (the build folder holds them all), where the
# program's data path finds "web/lan/..." when no data subfolder holds it; the room's web server serves it.
file(GLOB_RECURSE vantrell_web_page_files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/data/web
     ${PROJECT_SOURCE_DIR}/data/web/*)
list(SORT vantrell_web_page_files)
set(vantrell_web_page_copies "")
foreach(file ${vantrell_web_page_files})
  set(copy ${PROJECT_BINARY_DIR}/web/${file})
  add_custom_command(
    OUTPUT ${copy}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_SOURCE_DIR}/data/web/${file} ${copy}
    DEPENDS ${PROJECT_SOURCE_DIR}/data/web/${file}
    VERBATIM)
  list(APPEND vantrell_web_page_copies ${copy})
endforeach()
add_custom_target(vantrell_web_pages ALL DEPENDS ${vantrell_web_page_copies})
add_dependencies(vantrell vantrell_web_pages)
