# Writes a file gzipped as Debian installs manual pages and changelogs.
#   cmake -DOUTPUT=x.gz -DINPUT=x -P GzipDoc.cmake
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
# -n: no name or time stamp inside, so the same page gives the same bytes.
execute_process(COMMAND gzip -9nc "${INPUT}" OUTPUT_FILE "${OUTPUT}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${INPUT}: ${rc}")
endif()
