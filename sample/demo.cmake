# Runs the tools over the bundled samples and shows what they write.
# Shift-JIS is shown as UTF-8 where iconv is at hand, else as hex.
find_program(ICONV iconv)

function(show title file)
  message("---- ${title}")
  if(ICONV)
    execute_process(COMMAND ${ICONV} -f CP932 -t UTF-8 ${file}
                    OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  endif()
  if(NOT ICONV OR failed)
    file(READ ${file} text HEX)
  endif()
  string(REPLACE "\r" "" text "${text}")
  message("${text}")
endfunction()

function(run tool input output)
  execute_process(COMMAND ${tool} ${ARGN} INPUT_FILE ${input} OUTPUT_FILE ${output}
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${tool} ended with status ${status}")
  endif()
endfunction()

file(MAKE_DIRECTORY ${OUT})
show("sample.txt, the input" ${SAMPLE})
run(${WIMBREL} ${SAMPLE} ${OUT}/wimbrel.txt)
show("wimbrel < sample.txt" ${OUT}/wimbrel.txt)
run(${TAVAGAR} ${OUT}/wimbrel.txt ${OUT}/tavagar.txt)
show("tavagar < (wimbrel's output): the letters come back; the brackets and the moved katakana stay as wimbrel left them" ${OUT}/tavagar.txt)
run(${BURNETTO} ${SAMPLE} ${OUT}/burnetto.txt $)
show("burnetto $ < sample.txt" ${OUT}/burnetto.txt)
show("stock.txt, the input" ${PIPWICK_SAMPLE})
run(${PIPWICK} ${PIPWICK_SAMPLE} ${OUT}/pipwick.txt)
show("pipwick < stock.txt" ${OUT}/pipwick.txt)
run(${BURNETTO} ${RECORDS} ${OUT}/records.pc)
execute_process(COMMAND ${HOSTCODE} --to=IBM930 --reserved -o ${OUT}/records.host ${OUT}/records.pc
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "hostcode --to ended with status ${status}")
endif()
file(SIZE ${OUT}/records.pc pc_size)
file(SIZE ${OUT}/records.host host_size)
message("---- hostcode --to=IBM930 --reserved -o records.host (burnetto < records.txt): "
        "${pc_size} bytes on the PC, ${host_size} on the host")
execute_process(COMMAND ${HOSTCODE} --from=IBM930 ${OUT}/records.host OUTPUT_FILE ${OUT}/records.back
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "hostcode --from ended with status ${status}")
endif()
show("hostcode --from=IBM930 records.host: the text as it was" ${OUT}/records.back)
message("The outputs are in ${OUT}")

# Where the tools are, and how to call them by name without root.
foreach(tool WIMBREL TAVAGAR BURNETTO PIPWICK HOSTCODE)
  get_filename_component(folder ${${tool}} DIRECTORY)
  list(APPEND folders ${folder})
endforeach()
list(REMOVE_DUPLICATES folders)
list(GET folders 0 first)
get_filename_component(build ${first} DIRECTORY)
string(REPLACE ";" "\n  " folder_lines "${folders}")
message("The tools are in\n  ${folder_lines}\n"
        "To call them by name, install them under your home (no root needed):\n"
        "  cmake --install ${build} --prefix ~/.local && export PATH=~/.local/bin:$PATH")
