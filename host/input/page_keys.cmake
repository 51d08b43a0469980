# The page's keys from the host's one key table (keys.def): KeyboardEvent.code to the row of
# the table that the page's front end looks the key up in. Made when CMake runs, and
# again whenever the table changes.
function(toolkit_page_keys output)
  set(table ${PROJECT_SOURCE_DIR}/host/input/keys.def)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  # Only the first two fields of each row: the rest holds characters (; [ ]) that CMake's lists
  # would take apart.
  file(READ ${table} text)
  string(REGEX MATCHALL "\nKEY\\([A-Z0-9_]+, [A-Za-z0-9]+," rows "${text}")
  set(entries "")
  set(index 0)
  foreach(row IN LISTS rows)
    string(REGEX REPLACE "^\nKEY\\([A-Z0-9_]+, ([A-Za-z0-9]+),$" "\\1" code "${row}")
    string(APPEND entries "  ${code}: ${index},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  string(REGEX MATCHALL "\nKEY\\(" all "${text}")
  list(LENGTH all count)
  if(NOT count EQUAL index)
    message(FATAL_ERROR "${table}: ${count} rows, of which ${index} begin with SDL, DOM,")
  endif()
  file(CONFIGURE OUTPUT ${output} CONTENT
"// Made from host/input/keys.def when CMake runs; edit that table, not this file.
// The row of the host's key table for each key the page takes, by KeyboardEvent.code.
\"use strict\";

const KEY_ROWS = {
${entries}};
" @ONLY)
endfunction()
