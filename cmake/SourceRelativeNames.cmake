# Source names compiled into the code (__FILE__, std::source_location) are made relative to the
# source root, so that what a program reports from them (the address of a run-time error) is the
# same whichever folder the tree was built in. The compiler is given either the absolute path of
# a source or, through ccache's base directory, its path relative to the build folder: both
# prefixes are mapped away.
function(toolkit_source_relative_names root)
  add_compile_options("-fmacro-prefix-map=${root}/=")
  file(RELATIVE_PATH from_build "${CMAKE_BINARY_DIR}" "${root}")
  string(REGEX REPLACE "/$" "" from_build "${from_build}")  # "../" when the root is above
  if(NOT from_build STREQUAL "")
    add_compile_options("-fmacro-prefix-map=${from_build}/=")
  endif()
endfunction()
