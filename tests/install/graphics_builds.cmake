# A program links one build of the graphics library: against the installed package, a target that
# links both builds, directly or through a library of its own, is refused when CMake generates
# the build, naming the two; one build alone configures.
# In: PREFIX WORK_DIR GENERATOR CXX_COMPILER
set(cases
  "both|modex_toolkit::mouse modex_toolkit::graphics modex_toolkit::graphics_lock|refused"
  "through_a_library|modex_toolkit::graphics mine|refused"
  "lock_alone|modex_toolkit::mouse modex_toolkit::graphics_lock modex_toolkit::host|accepted"
  "standard_alone|mine_standard modex_toolkit::host|accepted")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 links)
  list(GET fields 2 expected)
  set(source ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${source})
  file(MAKE_DIRECTORY ${source})
  file(WRITE ${source}/main.cpp "int main() { return 0; }\n")
  file(WRITE ${source}/CMakeLists.txt "
cmake_minimum_required(VERSION 3.25)
project(${name} LANGUAGES CXX)
find_package(modex_toolkit REQUIRED)
add_library(mine STATIC main.cpp)
target_link_libraries(mine PUBLIC modex_toolkit::graphics_lock)
add_library(mine_standard STATIC main.cpp)
target_link_libraries(mine_standard PUBLIC modex_toolkit::graphics)
add_executable(myprog main.cpp)
target_link_libraries(myprog PRIVATE ${links})
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${source}/build -G ${GENERATOR}
                          -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${PREFIX}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "accepted")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${name}: one graphics build was refused:\n${out}")
    endif()
  elseif(status EQUAL 0)
    message(SEND_ERROR "${name}: both graphics builds were accepted")
  elseif(NOT out MATCHES "graphics_or_graphics_lock_not_both" OR
         NOT out MATCHES "modex_toolkit::graphics")
    message(SEND_ERROR "${name}: refused, but the message does not name the two builds:\n${out}")
  endif()
endforeach()
