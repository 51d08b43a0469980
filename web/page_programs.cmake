# The page's list of programs (programs.js) from the entries the native programs gave of
# themselves (programs/page_entries.cmake, one JSON object a line), each with the module that
# holds it in the page. Run at build time:
#   cmake -DENTRIES=<file> -DLOCK_MODULE=<name;...> -DOUTPUT=<file> -P page_programs.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS ${ENTRIES} lines ENCODING UTF-8)
if(NOT lines)
  message(FATAL_ERROR "${ENTRIES}: no programs")
endif()
set(entries "")
foreach(entry IN LISTS lines)
  string(JSON name GET "${entry}" name)
  set(module modex)
  if(name IN_LIST LOCK_MODULE)
    set(module modex_lock)
  endif()
  string(REGEX REPLACE "}$" ", \"module\": \"${module}\"}" entry "${entry}")
  string(APPEND entries "    ${entry},\n")
endforeach()
file(WRITE ${OUTPUT}.new
"// Made from the programs' own descriptions (their guides) when the page is built; edit those.
\"use strict\";

window.TOOLKIT_PAGE = {
  programs: [
${entries}  ],
};
")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
