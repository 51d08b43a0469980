# A missing prerequisite: the test is skipped (and CTest shows it so), unless every test is
# required, when it fails.
# In: PROBE
function(run_probe required expect_status expect_text)
  if(required)
    set(ENV{TOOLKIT_REQUIRE_ALL_TESTS} 1)
  else()
    unset(ENV{TOOLKIT_REQUIRE_ALL_TESTS})
  endif()
  execute_process(COMMAND ${PROBE} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status STREQUAL expect_status OR NOT out MATCHES "${expect_text}")
    message(FATAL_ERROR "TOOLKIT_REQUIRE_ALL_TESTS '${required}': status ${status}:\n${out}")
  endif()
endfunction()

# gtest_discover_tests marks a test skipped when its output holds "[  SKIPPED ]".
run_probe("" 0 "\\[  SKIPPED \\] 2 tests")
run_probe(1 1 "\\[  FAILED  \\] 2 tests")
