# Reproducible builds: one commit gives the same bytes of the installer and the client launcher,
# in any folder and at any time. Every flag and step for it is here.
# - Times: the build's time is SOURCE_DATE_EPOCH when the environment sets it, else the commit
#   time of the last commit (cmake/source_date_epoch.cmake, run at every build). The log header's
#   build time and the linker's PE time stamp are that time; the payload's times come from
#   content/payload-times.txt. The PE checksum then follows from the bytes.
# - Paths: the compilers see the source, build and collector folders under fixed names, so that
#   no absolute path of the build machine reaches a binary (__FILE__ in an assertion, say).
set(QUIL_EPOCH_FILE ${QUIL_GENERATED}/source_date_epoch.txt)
set(QUIL_EPOCH_HEADER ${QUIL_GENERATED}/source_date_epoch.h)
add_custom_target(source_date_epoch
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIL_GENERATED}
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUTPUT=${QUIL_EPOCH_FILE}
    -DHEADER=${QUIL_EPOCH_HEADER} -P ${CMAKE_SOURCE_DIR}/cmake/source_date_epoch.cmake
  BYPRODUCTS ${QUIL_EPOCH_FILE} ${QUIL_EPOCH_HEADER}
  COMMENT "The build's time (SOURCE_DATE_EPOCH or the last commit)"
  VERBATIM)

# Later maps win over earlier ones for the folders that lie inside the source folder.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=quil
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=quil-build)
if(QUIL_GC_SOURCE)
  add_compile_options(-ffile-prefix-map=${QUIL_GC_SOURCE}=libgc)
endif()

# A shipped program: linked with the build's time as its time stamp, again when that changes.
function(quil_reproducible target)
  add_dependencies(${target} source_date_epoch)
  set_target_properties(${target} PROPERTIES
    CXX_LINKER_LAUNCHER "${CMAKE_SOURCE_DIR}/cmake/with_source_date_epoch.sh;${QUIL_EPOCH_FILE}"
    LINK_DEPENDS ${QUIL_EPOCH_FILE})
endfunction()
