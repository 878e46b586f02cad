# Read by ctest after the discovered end-to-end tests: the waiting cases
# get their cost, so that they start first.
include("${CMAKE_CURRENT_LIST_DIR}/waits.cmake")
set(names ${MORVANE_E2E_WAITS})
while(names)
  list(POP_FRONT names name seconds)
  list(FIND test_e2e_TESTS "${name}" found)
  if(found LESS 0)
    message(FATAL_ERROR "tests/e2e/waits.cmake names ${name}, which test_e2e does not have: "
                        "correct the name there or remove it")
  endif()
  set_tests_properties("${name}" PROPERTIES COST ${seconds})
endwhile()
