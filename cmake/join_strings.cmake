# Joins the strings fragments (FRAGMENTS, a list) into one strings file (OUTPUT); each fragment
# ends its last line, so that no two lines run together.
set(text "// Texts of the message codes of setupwinnative 1406191.\n")
foreach(fragment IN LISTS FRAGMENTS)
  file(READ ${fragment} part)
  if(part AND NOT part MATCHES "\n$")
    string(APPEND part "\n")
  endif()
  string(APPEND text "${part}")
endforeach()
file(WRITE ${OUTPUT}.tmp "${text}")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
