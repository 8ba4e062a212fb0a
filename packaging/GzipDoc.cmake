# Writes a file gzipped as Debian installs manual pages and changelogs; a manual page may come from a
# program's --help text.
#   cmake -DOUTPUT=x.gz -DINPUT=x -P GzipDoc.cmake                          a written page (or any file)
#   cmake -DOUTPUT=x.1.gz -DPROGRAM=path -DSOURCE="Vemro Control 1.0" -DSEE_ALSO="y(1)"
#         -DCONVERTER=help2man.awk -P GzipDoc.cmake                          the page from PROGRAM --help
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
if(PROGRAM)
  get_filename_component(title "${PROGRAM}" NAME_WE)
  set(help "${OUTPUT}.help")
  set(INPUT "${OUTPUT}.roff")
  execute_process(COMMAND "${PROGRAM}" --help OUTPUT_FILE "${help}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed: ${rc}")
  endif()
  execute_process(COMMAND awk -v "title=${title}" -v section=1 -v "source=${SOURCE}" -v "seealso=${SEE_ALSO}"
                          -f "${CONVERTER}" "${help}"
                  OUTPUT_FILE "${INPUT}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "awk could not convert the help text of ${PROGRAM}: ${rc}")
  endif()
endif()
# -n: no name or time stamp inside, so the same page gives the same bytes.
execute_process(COMMAND gzip -9nc "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${INPUT}: ${rc}")
endif()
