# The reference the build made from the public headers: there, and without a warning (doxygen
# names each undocumented routine or variable, and each comment it could not read).
# In: WARNINGS HTML
if(NOT EXISTS ${HTML}/index.html OR NOT EXISTS ${WARNINGS})
  message(FATAL_ERROR "no reference in ${HTML}: build the target reference first")
endif()
file(READ ${WARNINGS} warnings)
string(STRIP "${warnings}" warnings)
if(NOT warnings STREQUAL "")
  message(FATAL_ERROR "the reference is incomplete; doxygen says:\n${warnings}")
endif()
foreach(page mouse_8h.html clock_8h.html image__files_8h.html player__control_8h.html)
  if(NOT EXISTS ${HTML}/${page})
    message(FATAL_ERROR "the reference has no page ${page}")
  endif()
endforeach()
