# The translation tables of the modern layer's texts, one JSON file per locale under data/translations, are
# compiled into the port library (see cmake/EmbedTranslations.cmake).
file(GLOB vantrell_translation_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/translations/*.json)
list(SORT vantrell_translation_files)
set(vantrell_translation_source ${CMAKE_BINARY_DIR}/generated/port_translation_files.cpp)
add_custom_command(
  OUTPUT ${vantrell_translation_source}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} "-DFILES=${vantrell_translation_files}" -DOUT=${vantrell_translation_source}
          -P ${PROJECT_SOURCE_DIR}/cmake/EmbedTranslations.cmake
  DEPENDS ${vantrell_translation_files} ${PROJECT_SOURCE_DIR}/cmake/EmbedTranslations.cmake
  COMMENT "Embedding the translation tables"
  VERBATIM)
target_sources(port PRIVATE ${vantrell_translation_source})
