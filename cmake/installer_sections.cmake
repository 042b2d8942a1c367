# The installer's linker script: the linker's own script for Windows programs, with the C
# runtime's start-up tables (.CRT, 52 bytes) and the thread-local template (.tls, 8 bytes) inside
# .data rather than in sections of their own. The file sections are page-aligned (the image is
# mapped, not read), so each small section would cost a page of the file. Both stay writable
# data, as they were; the loader finds the thread-local template through its directory, not by
# a section name. Sets QUIL_INSTALLER_LINKER_SCRIPT to the script written into the build folder.
execute_process(COMMAND ${CMAKE_LINKER} --verbose OUTPUT_VARIABLE linker_output
  RESULT_VARIABLE linker_status)
set(rule "==================================================")
string(FIND "${linker_output}" "${rule}\n" script_start)
string(FIND "${linker_output}" "\n${rule}" script_end REVERSE)
if(NOT linker_status EQUAL 0 OR script_start LESS 0 OR script_end LESS_EQUAL script_start)
  message(FATAL_ERROR "${CMAKE_LINKER} --verbose printed no linker script")
endif()
string(LENGTH "${rule}\n" rule_length)
math(EXPR script_start "${script_start} + ${rule_length}")
math(EXPR script_length "${script_end} - ${script_start} + 1")
string(SUBSTRING "${linker_output}" ${script_start} ${script_length} script)

# quil_take_section(NAME OUT): removes the output section NAME from `script`; OUT gets its
# contents (what stands between its braces).
function(quil_take_section name out)
  set(head "  ${name} BLOCK(__section_alignment__) :\n  {\n")
  set(tail "\n  }\n")
  string(FIND "${script}" "${head}" start)
  if(start LESS 0)
    message(FATAL_ERROR "the linker script has no section ${name} of the expected form")
  endif()
  string(LENGTH "${head}" head_length)
  math(EXPR body_start "${start} + ${head_length}")
  string(SUBSTRING "${script}" ${body_start} -1 rest)
  string(FIND "${rest}" "${tail}" body_length)
  if(body_length LESS 0)
    message(FATAL_ERROR "the linker script's section ${name} does not end")
  endif()
  string(SUBSTRING "${rest}" 0 ${body_length} body)
  string(LENGTH "${tail}" tail_length)
  math(EXPR after "${body_length} + ${tail_length}")
  string(SUBSTRING "${rest}" ${after} -1 rest)
  string(SUBSTRING "${script}" 0 ${start} before)
  set(script "${before}${rest}" PARENT_SCOPE)
  set(${out} "${body}" PARENT_SCOPE)
endfunction()

quil_take_section(.CRT crt_body)
quil_take_section(.tls tls_body)
quil_take_section(.eh_frame unwind_body)
set(data_end "    __data_end__ = . ;\n")
string(FIND "${script}" "${data_end}" data_end_at)
if(data_end_at LESS 0)
  message(FATAL_ERROR "the linker script's .data section has no __data_end__")
endif()
# The tables that the script names no place for (the thread-local initialisers of the C
# runtime), which the linker would otherwise append to a section .CRT of their own.
set(crt_rest "    KEEP (*(SORT(.CRT$*)))")
string(REPLACE "${data_end}" "${crt_body}\n${crt_rest}\n    . = ALIGN(4);\n${tls_body}\n${data_end}"
  script "${script}")
# The unwind tables join the read-only data, ahead of the runtime's list of pseudo-relocations,
# which must end the section (its start is computed back from the end). (The import tables keep
# their section: the linker finds them for the image's import directory by that section.)
set(psrelocs "    . = ALIGN(4);\n    __rt_psrelocs_start = .;\n")
string(FIND "${script}" "${psrelocs}" psrelocs_at)
if(psrelocs_at LESS 0)
  message(FATAL_ERROR "the linker script's .rdata section has no list of pseudo-relocations")
endif()
string(REPLACE "${psrelocs}" "${unwind_body}\n${psrelocs}" script "${script}")
set(QUIL_INSTALLER_LINKER_SCRIPT ${CMAKE_BINARY_DIR}/installer.ld)
file(WRITE ${QUIL_INSTALLER_LINKER_SCRIPT} "${script}")
