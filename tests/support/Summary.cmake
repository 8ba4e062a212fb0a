# Adds up the counts that a suite's test programs left in RESULTS (one "<cases> <passed>" file per
# program named in NAMES), prints the suite's one summary line "<SUITE>: N <UNIT>, M passed" and takes
# the files away, so a later run never counts them again. Fails when a program left no count or a case
# did not pass.
set(cases 0)
set(passed 0)
set(missing)
foreach(name IN LISTS NAMES)
  set(file ${RESULTS}/${name}.txt)
  if(NOT EXISTS ${file})
    list(APPEND missing ${name})
    continue()
  endif()
  file(STRINGS ${file} counts LIMIT_COUNT 1)
  string(REPLACE " " ";" counts "${counts}")
  list(GET counts 0 program_cases)
  list(GET counts 1 program_passed)
  math(EXPR cases "${cases} + ${program_cases}")
  math(EXPR passed "${passed} + ${program_passed}")
  file(REMOVE ${file})
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${SUITE}: ${cases} ${UNIT}, ${passed} passed")
if(missing)
  message(FATAL_ERROR "no count from ${missing}: run the whole label (ctest -L ${SUITE})")
endif()
if(NOT cases EQUAL passed)
  message(FATAL_ERROR "${SUITE}: not all ${UNIT} passed")
endif()
