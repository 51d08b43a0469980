# toolkit_dos_executable(TARGET NAME [DESTINATION DIR])
# Turns the ELF file that TARGET links into a DOS program NAME.COM, or NAME.EXE when the image
# passes what a .COM file may hold (the same image behind an MZ header). NAME is an 8.3 base
# name in capitals; DIR defaults to the build folder's bin/.
set(TOOLKIT_DOS_IMAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/DosImage.cmake)

function(toolkit_dos_executable target name)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DESTINATION" "")
  if(NOT arg_DESTINATION)
    set(arg_DESTINATION ${CMAKE_BINARY_DIR}/bin)
  endif()
  string(LENGTH "${name}" length)
  if(length GREATER 8 OR NOT name MATCHES "^[A-Z0-9_]+$")
    message(FATAL_ERROR "toolkit_dos_executable: ${name} is not an 8.3 base name in capitals")
  endif()
  set_target_properties(${target} PROPERTIES SUFFIX ".elf")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DELF=$<TARGET_FILE:${target}> -DOBJCOPY=${CMAKE_OBJCOPY}
            -DNAME=${name} -DDESTINATION=${arg_DESTINATION} -P ${TOOLKIT_DOS_IMAGE_SCRIPT}
    VERBATIM)
endfunction()
