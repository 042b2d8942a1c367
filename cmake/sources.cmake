# Source lists by folder. Everything under support/ except support/threads/ is platform-free.
function(quil_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

quil_glob(QUIL_PORTABLE_SOURCES support)
quil_glob(QUIL_WINDOWS_SOURCES support/threads log win resources licence ui app)
list(FILTER QUIL_WINDOWS_SOURCES EXCLUDE REGEX "/app/main\\.cpp$")
# Linked as an object into the shipped programs instead (cmake/windows.cmake).
list(FILTER QUIL_WINDOWS_SOURCES EXCLUDE REGEX "/win/tick_count_64\\.cpp$")

# Generated Unicode general-category table (from Debian's unicode-data).
set(QUIL_UCD /usr/share/unicode/UnicodeData.txt)
set(QUIL_GENERATED ${CMAKE_BINARY_DIR}/generated)

function(quil_strict target)
  target_compile_options(${target} PRIVATE ${QUIL_WARNINGS})
endfunction()
