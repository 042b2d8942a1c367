# Source lists by folder. The platform-free files are listed one by one: the host build compiles
# exactly these (native tests with sanitizers, fuzz targets, host tools) into its libraries of the
# same folders. The Windows build takes every file of every folder; support/ is platform-free as
# a whole, so both builds take its list.
set(QUIL_PORTABLE_support
  support/attribute_values.cpp
  support/autodetect_decoder.cpp
  support/calendar.cpp
  support/charset_names.cpp
  support/date_format.cpp
  support/duration_format.cpp
  support/errors.cpp
  support/file_name_case.cpp
  support/log_target.cpp
  support/number_parser.cpp
  support/path_syntax.cpp
  support/pending_renames.cpp
  support/quil_buffer.cpp
  support/sha256.cpp
  support/text_decoders.cpp
  support/unicode_category.cpp
  support/utf8.cpp
  support/value_format.cpp
  support/xml_element.cpp
  support/xml_reader.cpp
  support/xml_writer.cpp)
set(QUIL_PORTABLE_logging
  logging/log_line_prefix.cpp
  logging/message_text_map.cpp)
set(QUIL_PORTABLE_payload
  payload/source_files.cpp
  payload/archive/module_names.cpp
  payload/archive/payload_archive.cpp
  payload/archive/payload_source.cpp
  payload/settings/localized_message.cpp
  payload/settings/settings_content.cpp
  payload/settings/settings_format.cpp
  payload/settings/settings_source.cpp
  payload/settings/support_page.cpp)
set(QUIL_PORTABLE_licence
  licence/flash_cookie_values.cpp
  licence/licence_plain_text.cpp)
set(QUIL_PORTABLE_FOLDERS support logging payload licence)
# The PE format that the host tools read and rewrite programs with (tools/pe/), platform-free.
set(QUIL_PE_FORMAT
  tools/pe/pe_image.cpp
  tools/pe/pe_resource_update.cpp
  tools/pe/pe_resources.cpp
  tools/pe/pe_version_info.cpp)
list(TRANSFORM QUIL_PE_FORMAT PREPEND ${CMAKE_SOURCE_DIR}/)
foreach(folder IN LISTS QUIL_PORTABLE_FOLDERS)
  list(TRANSFORM QUIL_PORTABLE_${folder} PREPEND ${CMAKE_SOURCE_DIR}/)
endforeach()

file(GLOB_RECURSE unlisted CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/support/*.cpp)
list(REMOVE_ITEM unlisted ${QUIL_PORTABLE_support})
if(unlisted)
  message(FATAL_ERROR "support/ is built by both builds: add ${unlisted} to cmake/sources.cmake")
endif()

# The Windows build's sources of one folder.
function(quil_windows_sources folder out)
  if(folder STREQUAL "support")
    set(files ${QUIL_PORTABLE_support})
  else()
    file(GLOB_RECURSE files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    list(REMOVE_ITEM files ${CMAKE_SOURCE_DIR}/app/main.cpp)
    # Linked as an object into the shipped programs instead (cmake/windows.cmake).
    list(REMOVE_ITEM files ${CMAKE_SOURCE_DIR}/win/tick_count_64.cpp)
  endif()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Generated Unicode general-category table (from Debian's unicode-data).
set(QUIL_UCD /usr/share/unicode/UnicodeData.txt)
set(QUIL_GENERATED ${CMAKE_BINARY_DIR}/generated)

function(quil_strict target)
  target_compile_options(${target} PRIVATE ${QUIL_WARNINGS})
endfunction()
