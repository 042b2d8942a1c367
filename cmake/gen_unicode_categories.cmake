# The Unicode general-category table: runs of equal category from the Unicode Character
# Database, written as an include file for support/unicode_category.cpp. The support libraries
# list the output among their sources (QUIL_PORTABLE_support), so it is made before they compile.
find_program(QUIL_AWK NAMES awk mawk gawk REQUIRED)
if(NOT EXISTS ${QUIL_UCD})
  message(FATAL_ERROR "${QUIL_UCD} is missing: install the unicode-data package (./quil setup)")
endif()
set(QUIL_UNICODE_TABLE ${QUIL_GENERATED}/unicode_category_table.inc)
add_custom_command(OUTPUT ${QUIL_UNICODE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIL_GENERATED}
  COMMAND ${QUIL_AWK} -f ${CMAKE_SOURCE_DIR}/cmake/unicode_categories.awk ${QUIL_UCD}
          > ${QUIL_UNICODE_TABLE}.tmp
  COMMAND ${CMAKE_COMMAND} -E rename ${QUIL_UNICODE_TABLE}.tmp ${QUIL_UNICODE_TABLE}
  DEPENDS ${QUIL_UCD} ${CMAKE_SOURCE_DIR}/cmake/unicode_categories.awk
  COMMENT "Generating the Unicode category table"
  VERBATIM)
list(APPEND QUIL_PORTABLE_support ${QUIL_UNICODE_TABLE})
