# Run by CPack on the staged files before it makes the Debian package: man pages and the changelog
# compressed as Debian keeps them, and the diskette's programs as links to the same programs in
# /usr/bin (one copy of each, and no machine code in /usr/share). dobrana-install copies what a
# link leads to, so a house gets the programs themselves.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

file(GLOB_RECURSE pages "${root}/${CPACK_DOBRANA_MAN_DIR}/*.1")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()

execute_process(COMMAND gzip -9nc "${CPACK_DOBRANA_CHANGELOG}" OUTPUT_FILE "${root}/${CPACK_DOBRANA_DOC_DIR}/changelog.gz"
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "gzip ${CPACK_DOBRANA_CHANGELOG} failed")
endif()

file(RELATIVE_PATH to_programs "/${CPACK_DOBRANA_DISKETTE_DIR}" "/${CPACK_DOBRANA_BIN_DIR}")
foreach(pair IN LISTS CPACK_DOBRANA_DISKETTE_PROGRAMS)
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 program)
  list(GET pair 1 name)
  if(NOT EXISTS "${root}/${CPACK_DOBRANA_BIN_DIR}/${program}")
    message(FATAL_ERROR "${name} of the diskette: no ${program} in ${CPACK_DOBRANA_BIN_DIR}")
  endif()
  file(REMOVE "${root}/${CPACK_DOBRANA_DISKETTE_DIR}/${name}")
  file(CREATE_LINK "${to_programs}/${program}" "${root}/${CPACK_DOBRANA_DISKETTE_DIR}/${name}" SYMBOLIC)
endforeach()
