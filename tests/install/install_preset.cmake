# Configures the `install` preset into a folder of its own and checks what it would build: the
# libraries with debug information, and no test or benchmark program.
# In: SOURCE_DIR WORK_DIR
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --preset install -S ${SOURCE_DIR} -B ${WORK_DIR}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring the install preset failed (${status}):\n${out}")
endif()

file(READ ${WORK_DIR}/CMakeCache.txt cache)
string(REGEX MATCH "CMAKE_BUILD_TYPE:[A-Z]*=([^\n]*)" ignored "${cache}")
set(build_type "${CMAKE_MATCH_1}")
string(TOUPPER "${build_type}" build_type_upper)
string(REGEX MATCH "CMAKE_CXX_FLAGS_${build_type_upper}:[A-Z]*=([^\n]*)" ignored "${cache}")
if(NOT " ${CMAKE_MATCH_1} " MATCHES " -g[0-9]? ")
  message(FATAL_ERROR "the install preset's ${build_type} flags '${CMAKE_MATCH_1}' carry no -g")
endif()

execute_process(COMMAND ninja -C ${WORK_DIR} -t targets all
  RESULT_VARIABLE status OUTPUT_VARIABLE targets ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "listing the install preset's targets failed (${status}):\n${err}")
endif()
# Every object of a test or benchmark program is built under tests/ or bench/.
string(REGEX MATCH "(^|\n)(tests|bench)/[^:]*" found "${targets}")
if(found)
  message(FATAL_ERROR "the install preset builds tests or benchmarks:${found}")
endif()
foreach(needed bin/modpack libmodex_graphics.a)
  string(FIND "${targets}" "${needed}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the install preset does not build ${needed}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
