# Runs one tool on one golden input and compares its output byte for byte.
#   -DTOOL=... -DARGS=a;b -DINPUT=... -DEXPECTED=... [-DEXPECTED_ERR=...]
#   [-DSTATUS=n] [-DFEED=file|pipe] [-DEMULATOR=...] -DWORK=folder
# With FEED=pipe standard input comes through a pipe from `cmake -E cat`.
if(NOT DEFINED STATUS)
  set(STATUS 0)
endif()
file(MAKE_DIRECTORY ${WORK})
set(out ${WORK}/out)
set(err ${WORK}/err)
if(FEED STREQUAL "pipe")
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${INPUT}
                  COMMAND ${EMULATOR} ${TOOL} ${ARGS}
                  OUTPUT_FILE ${out} ERROR_FILE ${err} RESULTS_VARIABLE results)
  list(GET results -1 result)
else()
  execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGS}
                  INPUT_FILE ${INPUT} OUTPUT_FILE ${out} ERROR_FILE ${err} RESULT_VARIABLE result)
endif()

function(show what file)
  file(SIZE ${file} size)
  file(READ ${file} bytes LIMIT 200 HEX)
  message("${what} (${size} bytes): ${bytes}")
endfunction()

# Sets `failed` in the caller when ACTUAL's bytes are not EXPECTED's.
function(compare what actual expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${actual} ${expected} RESULT_VARIABLE differ)
  if(differ)
    show("${what}" ${actual})
    show("expected" ${expected})
    set(failed TRUE PARENT_SCOPE)
  endif()
endfunction()

set(failed FALSE)
if(NOT result STREQUAL "${STATUS}")
  message("exit status ${result}, expected ${STATUS}")
  set(failed TRUE)
endif()
compare("standard output" ${out} ${EXPECTED})
if(NOT DEFINED EXPECTED_ERR)
  set(EXPECTED_ERR ${WORK}/no_err)
  file(WRITE ${EXPECTED_ERR} "")
endif()
compare("standard error" ${err} ${EXPECTED_ERR})
if(failed)
  message(FATAL_ERROR "${TOOL} ${ARGS} < ${INPUT} (${FEED}) differs")
endif()
