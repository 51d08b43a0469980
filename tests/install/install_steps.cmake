# What the install scripts share (include()d): a step that must succeed, a prerequisite that is
# missing, a fresh work folder, and the check that an example found the package in the prefix.

# Runs the command; a failure ends the test with what it printed.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
endfunction()

# A missing prerequisite: a line starting "skipped: " (the tests' skip pattern: cmake -P cannot
# end with a status of its own choosing), or a failure when every test is required. A second
# argument adds a hint to the failure.
function(skip_or_fail why)
  if("$ENV{TOOLKIT_REQUIRE_ALL_TESTS}" STREQUAL "1")
    set(hint "")
    if(ARGC GREATER 1)
      set(hint "; ${ARGV1}")
    endif()
    message(FATAL_ERROR "${why} (TOOLKIT_REQUIRE_ALL_TESTS is set${hint})")
  endif()
  message("skipped: ${why}")
endfunction()

function(fresh_folder folder)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
endfunction()

# Fails unless the project configured in `build` found the package under `prefix`.
function(check_package_from_prefix build prefix)
  file(READ ${build}/CMakeCache.txt cache)
  string(REGEX MATCH "modex_toolkit_DIR:PATH=([^\n]*)" ignored "${cache}")
  cmake_path(IS_PREFIX prefix "${CMAKE_MATCH_1}" NORMALIZE from_prefix)
  if(NOT from_prefix)
    message(FATAL_ERROR "the package was found at '${CMAKE_MATCH_1}', not in ${prefix}")
  endif()
endfunction()
