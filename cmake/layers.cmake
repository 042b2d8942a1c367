# One static library per folder, quil_<folder>, linked along the layer table cmake/layers.txt.
# A library shows the headers of its own folder only; through its links a target sees those of
# the folders it may use. A wrong #include therefore finds no header, and a call the wrong way
# finds no symbol.
set(QUIL_LAYERS support win logging payload footprint removal licence ui app)  # bottom up

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/layers.txt)
file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/layers.txt QUIL_LAYER_LINES REGEX "^[a-z][a-z0-9_/]*:")
foreach(line IN LISTS QUIL_LAYER_LINES)
  string(REGEX MATCH "^([a-z][a-z0-9_/]*):(.*)$" matched "${line}")
  set(folder ${CMAKE_MATCH_1})
  string(REGEX MATCHALL "[a-z]+" uses "${CMAKE_MATCH_2}")
  if(folder MATCHES "^tests/(.*)$")
    # A folder of tests: the folders of the code it tests (QUIL_TEST_USES_<its name>).
    set(QUIL_TEST_USES_${CMAKE_MATCH_1} ${uses})
  else()
    set(QUIL_USES_${folder} ${uses})
  endif()
endforeach()

# The include folder of one source folder: it holds nothing but a link named like the folder, so
# that "<folder>/..." is found there and no other folder's header is.
function(quil_include_root folder out)
  set(root ${CMAKE_BINARY_DIR}/include/${folder})
  set(current "")
  if(IS_SYMLINK ${root}/${folder})
    file(READ_SYMLINK ${root}/${folder} current)
  endif()
  if(NOT current STREQUAL "${CMAKE_SOURCE_DIR}/${folder}")
    file(MAKE_DIRECTORY ${root})
    file(REMOVE ${root}/${folder})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# quil_layer(<folder> <suffix> <sources>...): the library quil_<folder><suffix>, linked to the
# libraries of the same suffix of the folders it uses. A folder that has no library in this
# build (win/ in the host build) passes its own uses on. Libraries are made bottom up.
function(quil_layer folder suffix)
  set(target quil_${folder}${suffix})
  add_library(${target} STATIC ${ARGN})
  quil_include_root(${folder} root)
  target_include_directories(${target} PUBLIC ${root})
  set(uses ${QUIL_USES_${folder}})
  set(links)
  while(uses)
    list(POP_FRONT uses used)
    if(TARGET quil_${used}${suffix})
      list(APPEND links quil_${used}${suffix})
    else()
      list(APPEND uses ${QUIL_USES_${used}})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES links)
  target_link_libraries(${target} PUBLIC ${links})
  quil_strict(${target})
endfunction()
