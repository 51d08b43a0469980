# Installs the native and the WebAssembly builds into a fresh prefix, builds examples/ for the
# page against that prefix alone with Emscripten's toolchain, as someone putting their own
# program in the page would, then compares the page's frames with the native example's in
# headless Chromium (tests/web/example_page_test.mjs). A missing web build or toolchain skips
# (a line starting "skipped: ") unless TOOLKIT_REQUIRE_ALL_TESTS=1.
# In: BUILD_DIR WEB_BUILD_DIR SOURCE_DIR WORK_DIR NATIVE_EXAMPLE_DIR
include(${CMAKE_CURRENT_LIST_DIR}/install_steps.cmake)
set(prefix ${WORK_DIR}/prefix)
set(example_source ${WORK_DIR}/example)
set(example_build ${WORK_DIR}/example-web)
set(toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

function(skip_or_fail_web why)
  skip_or_fail("${why}" "TOOLKIT_WEB_TESTS=0 leaves the page out")
endfunction()

if("$ENV{TOOLKIT_WEB_TESTS}" STREQUAL "0")
  message("skipped: TOOLKIT_WEB_TESTS=0")
  return()
endif()
if(NOT EXISTS ${WEB_BUILD_DIR}/page/modex.wasm)
  skip_or_fail_web("the web build is not there (scripts/build.sh web)")
  return()
endif()
if(NOT EXISTS ${toolchain})
  skip_or_fail_web("no Emscripten toolchain at ${toolchain} (scripts/setup.sh --web)")
  return()
endif()
find_program(NODE node)
if(NOT NODE)
  skip_or_fail_web("no node (scripts/setup.sh --web)")
  return()
endif()

fresh_folder(${WORK_DIR})
run("the native install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
run("the web install" ${CMAKE_COMMAND} --install ${WEB_BUILD_DIR} --prefix ${prefix})
if(NOT EXISTS ${prefix}/lib/cmake/modex_toolkit/modex_toolkitWebTargets.cmake)
  message(FATAL_ERROR "the web build installed no libraries for the page: it predates its "
                      "install rules (scripts/build.sh web builds it again)")
endif()

# Emscripten's optimizer finds Debian's node-acorn only through NODE_PATH.
set(ENV{NODE_PATH} /usr/share/nodejs)
file(COPY ${SOURCE_DIR}/examples/ DESTINATION ${example_source})
run("configuring the example for the page" ${CMAKE_COMMAND} -S ${example_source}
    -B ${example_build} -G Ninja -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_FIND_ROOT_PATH=${prefix})
run("building the example for the page" ${CMAKE_COMMAND} --build ${example_build})

# The package came from the prefix, and nothing of the source or build tree was used.
check_package_from_prefix(${example_build} ${prefix})
file(READ ${example_build}/build.ninja text)
string(REPLACE "${WORK_DIR}" "" text "${text}")
foreach(tree ${SOURCE_DIR}/ ${WEB_BUILD_DIR}/)
  string(FIND "${text}" "${tree}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the example's web build names ${tree}")
  endif()
endforeach()
# A native build of a project that asks for the page is told what the page needs.
file(WRITE ${WORK_DIR}/native-page/CMakeLists.txt [[
cmake_minimum_required(VERSION 3.25)
project(native_page LANGUAGES CXX)
find_package(modex_toolkit REQUIRED)
add_executable(prog prog.cpp)
modex_add_web_page(TARGETS prog)
]])
file(WRITE ${WORK_DIR}/native-page/prog.cpp "int main() {}\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/native-page -B ${WORK_DIR}/native-page/build
    -DCMAKE_PREFIX_PATH=${prefix}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX REPLACE "[ \n]+" " " out "${out}")
if(status EQUAL 0 OR NOT out MATCHES "modex_add_web_page: the page's programs are built with Emscripten's toolchain")
  message(FATAL_ERROR "a native project calling modex_add_web_page was not told why it cannot (${status}):\n${out}")
endif()

# What a static web server needs, and only from the page's folder.
foreach(file index.html programs.js page.js page.css sound_queue.js sound_worklet.js bounce.js
             bounce.wasm sprites.js sprites.wasm assets/DEMO.CMOD assets/TUNE.CMOD
             assets/SPRITES.DAT)
  if(NOT EXISTS ${example_build}/page/${file})
    message(FATAL_ERROR "the example's page has no ${file}")
  endif()
endforeach()

set(ENV{TOOLKIT_EXAMPLE_PAGE} ${example_build}/page)
set(ENV{TOOLKIT_EXAMPLE_NATIVE} ${NATIVE_EXAMPLE_DIR})
execute_process(COMMAND ${NODE} ${SOURCE_DIR}/tests/web/example_page_test.mjs
  WORKING_DIRECTORY ${SOURCE_DIR}/tests/web
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 77)
  message("${out}")
elseif(NOT status EQUAL 0)
  message(FATAL_ERROR "the example's page in headless Chromium (${status}):\n${out}")
else()
  message("${out}")
endif()
