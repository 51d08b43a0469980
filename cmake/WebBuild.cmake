# What the WebAssembly build uses in place of the host's libraries: Debian's fmt (header-only)
# and CLI11 headers, seen through a folder of their own so that no other host header is, and
# the resampler built for WebAssembly by scripts/build_soxr_web.sh.
set(TOOLKIT_WEB_INCLUDE ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${TOOLKIT_WEB_INCLUDE})
foreach(dir fmt CLI)
  file(CREATE_LINK /usr/include/${dir} ${TOOLKIT_WEB_INCLUDE}/${dir} SYMBOLIC)
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${TOOLKIT_WEB_INCLUDE})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${TOOLKIT_WEB_INCLUDE})

set(TOOLKIT_WEB_SOXR ${CMAKE_BINARY_DIR}/soxr CACHE PATH "The resampler built for WebAssembly")
# At every configure: the script does nothing when the library is there, built with the
# engines the mixer uses, and rebuilds it otherwise.
execute_process(COMMAND ${CMAKE_SOURCE_DIR}/scripts/build_soxr_web.sh ${TOOLKIT_WEB_SOXR}
                RESULT_VARIABLE soxr_result)
if(NOT soxr_result EQUAL 0)
  message(FATAL_ERROR "building the resampler for WebAssembly failed")
endif()
set(ENV{PKG_CONFIG_LIBDIR} ${TOOLKIT_WEB_SOXR}/lib/pkgconfig)
# pkg-config's -lsoxr: the cross build looks for libraries only in Emscripten's own folder.
link_directories(${TOOLKIT_WEB_SOXR}/lib)
set(ENV{PKG_CONFIG_PATH} "")

# Standard headers the web compiler's C++ library lacks (source_location, coroutine).
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/web/compat)

# The same single-precision arithmetic as the native build: no fused multiply-adds anywhere.
add_compile_options(-ffp-contract=off)
# The machine stops a run by throwing through the program (pc::MachineStop).
add_compile_options(-fexceptions)
# Optimised across the libraries at link time: the page's modules are a third smaller.
add_compile_options(-flto)
# No run-time type information: nothing asks a type its name or casts down by it, and every
# std::function's target would otherwise carry its mangled type name into the page (27 kB). The
# exceptions keep the type descriptions they catch by.
add_compile_options(-fno-rtti)
