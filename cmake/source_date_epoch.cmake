# Writes the time of this build (seconds since 1970 UTC) to OUTPUT (the number) and HEADER (the
# define QUIL_SOURCE_DATE_EPOCH): SOURCE_DATE_EPOCH when the environment sets it, else the commit
# time of the last commit of the SOURCE folder. Files whose content would not change are left
# untouched, so that nothing is compiled or linked again for the same time.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  execute_process(COMMAND git -C "${SOURCE}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR epoch STREQUAL "")
    message(FATAL_ERROR "The build's time is unknown: set SOURCE_DATE_EPOCH (seconds since 1970) "
                        "or build from a git checkout")
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$" OR epoch GREATER 4102444800)
  message(FATAL_ERROR "SOURCE_DATE_EPOCH must be whole seconds since 1970, not \"${epoch}\"")
endif()

function(write_if_changed file text)
  if(EXISTS "${file}")
    file(READ "${file}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${file}.tmp" "${text}")
  file(RENAME "${file}.tmp" "${file}")
endfunction()

write_if_changed("${OUTPUT}" "${epoch}\n")
write_if_changed("${HEADER}" "// The time of this build, made by cmake/source_date_epoch.cmake.\n#define QUIL_SOURCE_DATE_EPOCH ${epoch}LL\n")
