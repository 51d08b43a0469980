# Builds the probe from two source folders at different places, one built inside its folder and
# one outside it (through ccache with a base directory when there is one, as scripts/build.sh
# does), and checks that both print the same run-time error line.
# In: SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER
file(REMOVE_RECURSE ${WORK_DIR})
set(first_source ${WORK_DIR}/one/probe)
set(first_build ${first_source}/build)
set(second_source ${WORK_DIR}/two/deeper/probe)
set(second_build ${WORK_DIR}/two/build)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

find_program(ccache ccache)
foreach(which first second)
  file(COPY ${SOURCE_DIR}/tests/runtime/error_address_probe/
       DESTINATION ${${which}_source})
  set(launcher)
  if(which STREQUAL "second" AND ccache)
    set(ENV{CCACHE_BASEDIR} ${WORK_DIR}/two)
    set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${ccache})
  endif()
  run("configuring the ${which} probe" ${CMAKE_COMMAND} -S ${${which}_source}
      -B ${${which}_build} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
      -DTOOLKIT_SOURCE_DIR=${SOURCE_DIR} ${launcher})
  run("building the ${which} probe" ${CMAKE_COMMAND} --build ${${which}_build})
  run("running the ${which} probe" ${${which}_build}/probe)
  set(${which}_line "${output}")
endforeach()

if(NOT first_line MATCHES "^Runtime error 204 at [0-9A-F][0-9A-F][0-9A-F][0-9A-F]:[0-9A-F]+\\.\n$")
  message(FATAL_ERROR "the probe printed '${first_line}'")
endif()
if(NOT first_line STREQUAL second_line)
  message(FATAL_ERROR "two build folders print different lines:\n${first_line}${second_line}")
endif()
