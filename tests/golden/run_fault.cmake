# Runs one tool where the platform fails or must give input back.
#   -DMODE=full: standard output on /dev/full; status 1 and the write error.
#   -DMODE=rest: `( tool > out; cat > rest ) < INPUT` leaves in `rest`
#                exactly what follows the first Ctrl-Z of INPUT (EXPECTED).
#   -DMODE=same: `tool < f >> f` with f a copy of INPUT: status 1, the
#                message, and f unchanged.
#   -DTOOL=... -DNAME=Wimbrel -DINPUT=... [-DEXPECTED=...] [-DEMULATOR=...] -DWORK=folder
file(MAKE_DIRECTORY ${WORK})
if(MODE STREQUAL "full")
  execute_process(COMMAND ${EMULATOR} ${TOOL} INPUT_FILE ${INPUT} OUTPUT_FILE /dev/full
                  ERROR_FILE ${WORK}/err RESULT_VARIABLE result)
  # file(READ) drops CR, so the line end is checked on the bytes.
  file(READ ${WORK}/err err)
  file(READ ${WORK}/err err_hex HEX)
  if(NOT result EQUAL 1 OR NOT err MATCHES "^${NAME} : write error: [^\n]+\n$"
     OR NOT err_hex MATCHES "0d0a$" OR err_hex MATCHES "0d0d0a$")
    message(FATAL_ERROR "status ${result}, standard error [${err}]")
  endif()
elseif(MODE STREQUAL "rest")
  # The emulator's words, apart by spaces, as the shell's $0.
  string(REPLACE ";" " " emulator "${EMULATOR}")
  execute_process(COMMAND sh -c "( $0 \"$1\" > \"$2/out\"; cat > \"$2/rest\" ) < \"$3\"" "${emulator}" ${TOOL} ${WORK} ${INPUT}
                  RESULT_VARIABLE result)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/rest ${EXPECTED} RESULT_VARIABLE differ)
  if(NOT result EQUAL 0 OR differ)
    file(READ ${WORK}/rest rest HEX)
    message(FATAL_ERROR "status ${result}, the input left behind: ${rest}")
  endif()
elseif(MODE STREQUAL "same")
  string(REPLACE ";" " " emulator "${EMULATOR}")
  configure_file(${INPUT} ${WORK}/f COPYONLY)
  execute_process(COMMAND sh -c "$0 \"$1\" < \"$2/f\" >> \"$2/f\" 2> \"$2/err\"" "${emulator}" ${TOOL} ${WORK}
                  RESULT_VARIABLE result)
  file(READ ${WORK}/err err)
  file(READ ${WORK}/err err_hex HEX)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/f ${INPUT} RESULT_VARIABLE differ)
  if(NOT result EQUAL 1 OR differ OR NOT err MATCHES "^${NAME} : input file is output file\n$"
     OR NOT err_hex MATCHES "0d0a$")
    message(FATAL_ERROR "status ${result}, the file changed: ${differ}, standard error [${err}]")
  endif()
endif()
