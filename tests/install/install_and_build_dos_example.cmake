# Installs the dos preset's build into a fresh prefix, copies examples/ out of the source tree and
# builds it for DOS with the toolchain file the install put beside the DOS package: one command,
# as the README gives it. Checks the program's MZ header against its file. Says "skipped:" (the
# test's skip pattern) when there is no DOS build, unless every test is required
# (TOOLKIT_REQUIRE_ALL_TESTS), and always when the DOS build is left out (TOOLKIT_DOS_TESTS=0).
# In: DOS_BUILD_DIR SOURCE_DIR WORK_DIR
include(${CMAKE_CURRENT_LIST_DIR}/install_steps.cmake)
if("$ENV{TOOLKIT_DOS_TESTS}" STREQUAL "0")
  message("skipped: TOOLKIT_DOS_TESTS=0")
  return()
endif()
if(NOT EXISTS ${DOS_BUILD_DIR}/cmake_install.cmake)
  skip_or_fail("no DOS build in ${DOS_BUILD_DIR} (scripts/setup.sh --dos; scripts/build.sh dos)")
  return()
endif()

set(prefix ${WORK_DIR}/prefix)
set(example_source ${WORK_DIR}/example)
set(example_build ${WORK_DIR}/example-build)
fresh_folder(${WORK_DIR})

run("install" ${CMAKE_COMMAND} --install ${DOS_BUILD_DIR} --prefix ${prefix})
file(COPY ${SOURCE_DIR}/examples/ DESTINATION ${example_source})
run("configuring the example for DOS" ${CMAKE_COMMAND} -S ${example_source} -B ${example_build}
    --toolchain ${prefix}/lib/dos/cmake/modex_toolkit/DosToolchain.cmake)
run("building the example for DOS" ${CMAKE_COMMAND} --build ${example_build})

file(GLOB programs ${example_build}/BOUNCE.COM ${example_build}/BOUNCE.EXE)
list(LENGTH programs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "the DOS example build made '${programs}', not one BOUNCE.COM or BOUNCE.EXE")
endif()
file(SIZE ${programs} size)
if(programs MATCHES "EXE$")
  # Bytes 2-5: the length of the last 512-byte page (0: a whole one) and the number of pages.
  file(READ ${programs} header LIMIT 6 HEX)
  string(SUBSTRING "${header}" 0 4 magic)
  string(SUBSTRING "${header}" 4 2 last_lo)
  string(SUBSTRING "${header}" 6 2 last_hi)
  string(SUBSTRING "${header}" 8 2 pages_lo)
  string(SUBSTRING "${header}" 10 2 pages_hi)
  math(EXPR last "0x${last_hi}${last_lo}")
  math(EXPR pages "0x${pages_hi}${pages_lo}")
  if(last EQUAL 0)
    set(last 512)
  endif()
  math(EXPR said "(${pages} - 1) * 512 + ${last}")
  if(NOT magic STREQUAL "4d5a" OR NOT said EQUAL size)
    message(FATAL_ERROR "BOUNCE.EXE: header ${header} says ${said} bytes, the file has ${size}")
  endif()
elseif(size GREATER 65024)
  message(FATAL_ERROR "BOUNCE.COM has ${size} bytes, more than DOS loads as a .COM")
endif()
message("BOUNCE for DOS: ${size} bytes")
