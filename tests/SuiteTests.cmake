# Read by CTest before it runs: one test per GoogleTest suite of a test program, labelled with
# its area. A sanitized test program takes about a second to start and to check for leaks when it
# ends, so one process per suite rather than per test saves minutes and still names the suite
# that failed. Set by the including file: `program`, `area`.
if(NOT EXISTS "${program}")
  add_test(${area}_NOT_BUILT ${area}_NOT_BUILT)
  return()
endif()
execute_process(COMMAND "${program}" --gtest_list_tests
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${program} --gtest_list_tests failed (${status}):\n${errors}")
endif()

# Only suite names matter here; what would split or bracket a list item goes first.
string(REGEX REPLACE "[][;]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  # Suites stand at the start of a line and end with a dot (a typed one adds a comment); their
  # tests follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${program} lists no tests")
endif()

foreach(suite IN LISTS suites)
  add_test("${suite}" "${program}" "--gtest_filter=${suite}.*")
  set_tests_properties("${suite}" PROPERTIES LABELS "${area}")
endforeach()
