# Read by ctest through a test program's include file (see kva_tests in the
# top CMakeLists.txt): lists the program's tests and registers each suite as
# one CTest test, "<program>/<suite>", run in one process. A process per test
# spent most of the run starting programs and opening connections.
#   KVA_PROGRAMMA  the test program
execute_process(COMMAND "${KVA_PROGRAMMA}" --gtest_list_tests
  OUTPUT_VARIABLE _elenco ERROR_VARIABLE _errori RESULT_VARIABLE _esito TIMEOUT 60)
get_filename_component(_nome "${KVA_PROGRAMMA}" NAME)
if(NOT _esito EQUAL 0)
  # A program that cannot list its tests shows up as one failing test.
  add_test("${_nome}" "${KVA_PROGRAMMA}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" _righe "${_elenco}")
foreach(_riga IN LISTS _righe)
  # Suites start at the first column ("Suite." or "Prefix/Suite.  # TypeParam ..."), tests are indented.
  if(_riga MATCHES "^([^ .]+)\\.")
    set(_suite "${CMAKE_MATCH_1}")
    add_test("${_nome}/${_suite}" "${KVA_PROGRAMMA}" "--gtest_filter=${_suite}.*")
    set_tests_properties("${_nome}/${_suite}" PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endforeach()
