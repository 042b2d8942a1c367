# The tables made from the Unicode Character Database, each written as an include file: the
# general categories as runs of equal category for support/unicode_category.cpp, and the simple
# upper case of the Basic Multilingual Plane as runs for support/file_name_case.cpp (how
# Windows' file systems fold names). The support libraries list the outputs among their sources
# (QUIL_PORTABLE_support), so they are made before those compile.
find_program(QUIL_AWK NAMES awk mawk gawk REQUIRED)
if(NOT EXISTS ${QUIL_UCD})
  message(FATAL_ERROR "${QUIL_UCD} is missing: install the unicode-data package (./quil setup)")
endif()

# quil_unicode_table(AWK_SCRIPT OUTPUT_NAME COMMENT)
function(quil_unicode_table script name comment)
  set(table ${QUIL_GENERATED}/${name})
  add_custom_command(OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIL_GENERATED}
    COMMAND ${QUIL_AWK} -f ${CMAKE_SOURCE_DIR}/cmake/${script} ${QUIL_UCD} > ${table}.tmp
    COMMAND ${CMAKE_COMMAND} -E rename ${table}.tmp ${table}
    DEPENDS ${QUIL_UCD} ${CMAKE_SOURCE_DIR}/cmake/${script}
    COMMENT "${comment}"
    VERBATIM)
  set(QUIL_PORTABLE_support ${QUIL_PORTABLE_support} ${table} PARENT_SCOPE)
endfunction()

quil_unicode_table(unicode_categories.awk unicode_category_table.inc
                   "Generating the Unicode category table")
quil_unicode_table(unicode_upper_case.awk unicode_upper_case_table.inc
                   "Generating the Unicode upper-case table")
