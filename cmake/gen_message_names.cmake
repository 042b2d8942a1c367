# The names of the message codes: one header, support/message_codes.h, that defines every code of
# the strings fragments by the name its table beside them gives it (content/strings/*.names),
# for support/ and every folder above it. The same inputs in the same order give the same header.
find_program(QUIL_AWK NAMES awk mawk gawk REQUIRED)
file(GLOB QUIL_MESSAGE_FRAGMENTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/strings/*.strings)
file(GLOB QUIL_MESSAGE_NAME_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/strings/*.names)
list(SORT QUIL_MESSAGE_FRAGMENTS)
list(SORT QUIL_MESSAGE_NAME_TABLES)
set(QUIL_GENERATED_INCLUDE ${QUIL_GENERATED}/include)
set(QUIL_MESSAGE_CODES ${QUIL_GENERATED_INCLUDE}/support/message_codes.h)
add_custom_command(OUTPUT ${QUIL_MESSAGE_CODES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIL_GENERATED_INCLUDE}/support
  COMMAND ${QUIL_AWK} -v root=${CMAKE_SOURCE_DIR}/ -f ${CMAKE_SOURCE_DIR}/cmake/message_names.awk
          ${QUIL_MESSAGE_FRAGMENTS} ${QUIL_MESSAGE_NAME_TABLES} > ${QUIL_MESSAGE_CODES}.tmp
  COMMAND ${CMAKE_COMMAND} -E rename ${QUIL_MESSAGE_CODES}.tmp ${QUIL_MESSAGE_CODES}
  DEPENDS ${QUIL_MESSAGE_FRAGMENTS} ${QUIL_MESSAGE_NAME_TABLES}
          ${CMAKE_SOURCE_DIR}/cmake/message_names.awk
  COMMENT "Generating the names of the message codes"
  VERBATIM)
list(APPEND QUIL_PORTABLE_support ${QUIL_MESSAGE_CODES})
