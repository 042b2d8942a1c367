# Source lists by folder. The platform-free files are listed one by one: the host build compiles
# exactly these (native tests with sanitizers, fuzz targets, host tools); the Windows build takes
# every file of every folder.
set(QUIL_PORTABLE_FILES
  support/attribute_values.cpp
  support/autodetect_decoder.cpp
  support/calendar.cpp
  support/charset_names.cpp
  support/date_format.cpp
  support/duration_format.cpp
  support/errors.cpp
  support/log_target.cpp
  support/number_parser.cpp
  support/path_syntax.cpp
  support/pe_image.cpp
  support/pe_resource_update.cpp
  support/pe_resources.cpp
  support/quil_buffer.cpp
  support/text_decoders.cpp
  support/unicode_category.cpp
  support/utf8.cpp
  support/value_format.cpp
  support/xml_element.cpp
  support/xml_reader.cpp
  support/xml_writer.cpp
  log/log_line_prefix.cpp
  log/message_text_map.cpp
  resources/source_files.cpp
  resources/archive/payload_archive.cpp
  resources/archive/payload_source.cpp
  resources/settings/localized_message.cpp
  resources/settings/settings_content.cpp
  resources/settings/settings_format.cpp
  resources/settings/settings_source.cpp
  licence/flash_cookie_values.cpp)
list(TRANSFORM QUIL_PORTABLE_FILES PREPEND ${CMAKE_SOURCE_DIR}/ OUTPUT_VARIABLE QUIL_PORTABLE_SOURCES)

set(QUIL_WINDOWS_SOURCES)
foreach(dir IN ITEMS log win resources licence ui app)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND QUIL_WINDOWS_SOURCES ${found})
endforeach()
list(REMOVE_ITEM QUIL_WINDOWS_SOURCES ${QUIL_PORTABLE_SOURCES} ${CMAKE_SOURCE_DIR}/app/main.cpp)
# Linked as an object into the shipped programs instead (cmake/windows.cmake).
list(REMOVE_ITEM QUIL_WINDOWS_SOURCES ${CMAKE_SOURCE_DIR}/win/tick_count_64.cpp)

# Generated Unicode general-category table (from Debian's unicode-data).
set(QUIL_UCD /usr/share/unicode/UnicodeData.txt)
set(QUIL_GENERATED ${CMAKE_BINARY_DIR}/generated)

function(quil_strict target)
  target_compile_options(${target} PRIVATE ${QUIL_WARNINGS})
endfunction()
