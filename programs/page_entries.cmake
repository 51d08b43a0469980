# Asks each program for its entry in the page's list (--page-entry) and writes them, one JSON
# object a line, in the order given:
#   cmake -DPROGRAMS=<binary;...> -DOUTPUT=<file> -P page_entries.cmake
cmake_minimum_required(VERSION 3.25)
set(entries "")
foreach(binary IN LISTS PROGRAMS)
  execute_process(COMMAND ${binary} --page-entry OUTPUT_VARIABLE entry RESULT_VARIABLE status
                  ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${binary} --page-entry: status ${status}: ${error}")
  endif()
  string(JSON name ERROR_VARIABLE problem GET "${entry}" name)
  if(problem)
    message(FATAL_ERROR "${binary} --page-entry: not a JSON object with a name: ${entry}")
  endif()
  string(APPEND entries "${entry}\n")
endforeach()
file(WRITE ${OUTPUT}.new "${entries}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
