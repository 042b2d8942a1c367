# The installer's payload archive and settings resource, made by the host tool quil-pack from
# the sample payload folder, the client launcher and the content folder's source description.
set(QUIL_PACK ${QUIL_HOST_BUILD}/quil-pack)
file(GLOB_RECURSE QUIL_CONTENT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
add_custom_command(OUTPUT ${QUIL_PAYLOAD} ${QUIL_SETTINGS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
  COMMAND ${QUIL_PACK} payload ${QUIL_PAYLOAD} --times ${CMAKE_SOURCE_DIR}/content/payload-times.txt
    ${CMAKE_SOURCE_DIR}/content/payload
    $<TARGET_FILE:QuillavonClient>
  COMMAND ${QUIL_PACK} settings ${QUIL_SETTINGS} ${CMAKE_SOURCE_DIR}/content
  COMMAND ${QUIL_PACK} list --payload ${QUIL_PAYLOAD} > ${CMAKE_BINARY_DIR}/resources/payload.txt
  COMMAND ${QUIL_PACK} list --settings ${QUIL_SETTINGS} > ${CMAKE_BINARY_DIR}/resources/settings.txt
  DEPENDS ${QUIL_PACK} QuillavonClient ${QUIL_CONTENT}
  COMMENT "Packing the installer's resources")
add_custom_target(installer_resources DEPENDS ${QUIL_PAYLOAD} ${QUIL_SETTINGS})
