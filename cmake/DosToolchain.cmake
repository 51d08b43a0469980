# DOS executables for a 386 or better in real mode: Debian 12's g++ 12 emitting 16-bit-mode code
# (-m16: 32-bit instructions behind operand and address prefixes), no operating system below it.
#   cmake -S . -B build-dos --toolchain cmake/DosToolchain.cmake   (or: cmake --preset dos)
# The runtime's DOS backend (runtime/dos/) supplies what a hosted C++ library would: start-up,
# the heap, memcpy and friends, 64-bit division, the C++ ABI hooks. Each program links into an
# ELF file first; toolkit_dos_executable() (DosExecutable.cmake) turns it into a .COM or .EXE.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TOOLKIT_DOS ON CACHE BOOL "Build DOS executables" FORCE)

find_program(TOOLKIT_DOS_CXX NAMES g++-12 REQUIRED)
find_program(TOOLKIT_DOS_CC NAMES gcc-12 REQUIRED)
set(CMAKE_CXX_COMPILER ${TOOLKIT_DOS_CXX})
set(CMAKE_C_COMPILER ${TOOLKIT_DOS_CC})
find_program(CMAKE_OBJCOPY NAMES objcopy REQUIRED)
find_program(TOOLKIT_DOS_NM NAMES nm REQUIRED)
find_program(TOOLKIT_DOS_READELF NAMES readelf REQUIRED)
set(TOOLKIT_DOS_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# The 32-bit C++ library configuration that g++-multilib installs; -m16 alone would find the
# 64-bit one.
set(TOOLKIT_DOS_CXX_CONFIG /usr/include/x86_64-linux-gnu/c++/12/32)
if(NOT EXISTS ${TOOLKIT_DOS_CXX_CONFIG}/bits/c++config.h)
  message(FATAL_ERROR "${TOOLKIT_DOS_CXX_CONFIG}/bits/c++config.h is missing: install g++-multilib "
                      "(scripts/setup.sh --dos)")
endif()

# libcall: GCC's inline string instructions address through 16-bit SI/DI and go wrong past
# 64 KiB; the runtime's own memcpy/memset use the 32-bit forms.
# -Os in every configuration: at -O0 the toolkit's code alone passes 64 KiB.
set(TOOLKIT_DOS_FLAGS
    "-m16 -march=i386 -Os -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie"
    " -mstringop-strategy=libcall -fno-asynchronous-unwind-tables -fno-unwind-tables"
    " -ffunction-sections -fdata-sections -DTOOLKIT_DOS=1")
string(JOIN "" TOOLKIT_DOS_FLAGS ${TOOLKIT_DOS_FLAGS})
set(CMAKE_CXX_FLAGS_INIT "${TOOLKIT_DOS_FLAGS} -isystem ${TOOLKIT_DOS_CXX_CONFIG}")
set(CMAKE_C_FLAGS_INIT "${TOOLKIT_DOS_FLAGS}")
foreach(lang CXX C)
  set(CMAKE_${lang}_FLAGS_DEBUG_INIT "-g")
  set(CMAKE_${lang}_FLAGS_RELEASE_INIT "-DNDEBUG")
  set(CMAKE_${lang}_FLAGS_MINSIZEREL_INIT "-DNDEBUG")
  set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO_INIT "-g -DNDEBUG")
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -Wl,--gc-sections -Wl,--no-warn-rwx-segments -Wl,--build-id=none")
# The toolkit's libraries and the runtime call each other both ways (memcpy, operator new, the
# explode codec): one group resolves them in any order. Two passes: the first measures, then
# DosFarSections.cmake names the arrays that must lie above 64 KiB for the rest to fit.
set(toolkit_dos_link
    "<CMAKE_CXX_COMPILER> <FLAGS> -L<TARGET>.far <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> <OBJECTS> -o <TARGET> -Wl,--start-group <LINK_LIBRARIES> -Wl,--end-group")
set(CMAKE_CXX_LINK_EXECUTABLE
    "${CMAKE_COMMAND} -DNM=${TOOLKIT_DOS_NM} -DREADELF=${TOOLKIT_DOS_READELF} -DELF=<TARGET> -DOUT=<TARGET>.far -P ${TOOLKIT_DOS_CMAKE_DIR}/DosFarSections.cmake -- ${toolkit_dos_link}"
    "${toolkit_dos_link}")

set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Installed with the toolkit's DOS libraries, this file finds their package beside it.
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/modex_toolkitConfig.cmake)
  set(modex_toolkit_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE PATH "The toolkit's DOS package")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
