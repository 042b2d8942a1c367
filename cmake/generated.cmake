# Build-time generated sources shared by both builds.
file(GLOB QUIL_GENERATORS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/gen_*.cmake)
foreach(gen IN LISTS QUIL_GENERATORS)
  include(${gen})
endforeach()
