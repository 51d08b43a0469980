# Programs for the page, built with Emscripten's toolchain. Used by this tree's page (web/) for
# the link flags, and installed with the WebAssembly libraries as modex_toolkitWebPage.cmake, where
# it gives a project of its own:
#
#   modex_add_web_page(TARGETS prog [prog2 ...] [OUTPUT folder] [TITLE text] [FILES DATA.DAT ...])
#     (TARGET prog for one program alone)
#     Makes each program a WebAssembly module of its own (prog.js, prog.wasm) and writes, in
#     OUTPUT (default: page/ in the calling folder's build folder), a folder any static web
#     server can serve: the page, the programs and, in assets/, the files they read in their DOS
#     folder: FILES (relative names are the build folder's, where configure_file puts them) and
#     whatever modex_add_images and modex_add_module made for the programs. The page lists the
#     programs under TITLE (default: the project's name). A program's target properties
#     MODEX_WEB_WHAT (what it shows), MODEX_WEB_KEYS (the keys it takes) and MODEX_WEB_ARGS (its
#     arguments when picked, a list) say more of it in the page.
#
# MODEX_WEB_PAGE_DIR names the folder with the page's files; MODEX_WEB_LINK_FLAGS and
# MODEX_WEB_COMPILE_FLAGS are what every program for the page is built with.

# The program yields to the page at its interrupt points (Asyncify); each run is a fresh
# instance made by the module's factory, create_<module>; the machine stops a run by throwing
# through the program.
#
# Asyncify instruments every function that may be on the stack when the program yields, and
# takes any indirect call (and, with exceptions, any call that may throw) to be one: that is
# most of the code and doubles its size. These never are: option parsing and formatting, the
# streams, the C library's formatted and file input and output, the locales, the containers, the
# module packer and the page's module tool, the converter, the
# devices' construction and destruction, file reading and writing, what runs before or after a
# run (the run's set-up, outputs and report, the machine's counts), the state dump and the
# script checks (events, never across a yield), the hotkeys' captures and their writers, the
# rewound input, the load-failure hints, the sound (the cards' rendering, the mixer, its
# rate converter and the page's sound queue), the scan-out, event scheduling and the exception
# runtime (their callbacks never run the machine; the yield is only in the front end's turn in
# the machine's host hook).
set(MODEX_WEB_ASYNCIFY_REMOVE
    "CLI::*"
    "fmt::*"
    "void fmt::*"
    "char const* fmt::*"
    "int fmt::*"
    "bool fmt::*"
    "std::__2::__function::__func<CLI::*>*"
    "std::__2::num_get*"
    "std::__2::num_put*"
    "std::__2::money_*"
    "std::__2::time_*"
    "std::__2::basic_ostream*"
    "std::__2::basic_istream*"
    "std::__2::basic_filebuf*"
    "std::__2::basic_streambuf*"
    "std::__2::basic_ios*"
    "std::__2::basic_stringbuf*"
    "std::__2::basic_ostringstream*"
    "std::__2::basic_istringstream*"
    "std::__2::basic_stringstream*"
    "std::__2::codecvt*"
    "std::__2::locale*"
    "std::__2::ctype*"
    "std::__2::__num_*"
    "std::__2::__money_*"
    "std::__2::__time_*"
    "std::__2::__fs::*"
    "std::__2::messages*"
    "std::__2::collate*"
    "std::__2::numpunct*"
    "std::__2::moneypunct*"
    "std::__2::vector<*>*"
    "void std::__2::vector<*>*"
    "std::__2::basic_string<*>*"
    "std::__2::__split_buffer<*>*"
    "std::__2::unique_ptr<*>*"
    "std::__2::allocator_traits<*>*"
    "void std::__2::allocator_traits<*>*"
    "std::__2::__vector_base<*>*"
    "std::__2::__tree<*>*"
    "std::__2::pair<*>*"
    "std::__2::allocator<*>*"
    "std::__2::__deque_base<*>*"
    "std::__2::deque<*>*"
    "std::__2::map<*>*"
    "std::__2::shared_ptr<*>*"
    "std::__2::__shared_ptr_emplace<*>*"
    "std::__2::__wrap_iter<*>*"
    "std::__2::__unique_if<*>*"
    "pc::Machine::Machine(*)"
    "pc::Vga::Vga(*)"
    "pc::GusCard::GusCard(*)"
    "pc::DmaController::DmaController(*)"
    "host::WebFrontEnd::WebFrontEnd(*)"
    "host::Screenshots::Screenshots(*)"
    "host::AudioRecorder::*"
    "host::Run::Run(*)"
    "host::Run::prepare*"
    "host::Run::completeOutputs*"
    "host::Run::reportEnd*"
    "host::Run::sayUnimplementedCounts*"
    "host::MachineCounts*"
    "host::WriteStateDump*"
    "host::(anonymous namespace)::Describe*"
    "host::StateDumps::StateDumps(*)"
    "host::ScriptChecks::ScriptChecks(*)"
    "std::__2::__function::__func<host::ScriptChecks::*>*"
    "host::Y4mWriter::*"
    "host::CaptureName*"
    "host::PageEntry*"
    "host::FolderBesideProgram*"
    "host::(anonymous namespace)::HostFileOutside*"
    "pc::KeyboardController::KeyboardController(*)"
    "pc::Dos::resolve*"
    "pc::(anonymous namespace)::FindEntry*"
    "__wasm_call_ctors"
    "pc::AudioMixer::*"
    "pc::RateConverter::*"
    "pc::MixWorker::*"
    "pc::GusCard::render*"
    "pc::SbDsp::render*"
    "pc::VgaScanout::*"
    "host::WebFrontEnd::writeAudio*"
    "host::WebFrontEnd::flushSound*"
    "pffft_*"
    "vpoly*"
    "rate_*"
    "dft_*"
    "soxr_*"
    "pc::*::~*"
    "host::*::~*"
    "__cxxabiv1::*"
    "host::Describe*"
    "host::ShellWord*"
    "host::OpenSoundFile*"
    "host::OpenFrontEnd*"
    "host::(anonymous namespace)::HostOptionAmong*"
    "host::(anonymous namespace)::KeysFor*"
    "host::ScriptText*"
    "host::ScriptLine*"
    "host::(anonymous namespace)::EventText*"
    "host::ExactSeconds*"
    "host::RowName*"
    "host::HoldKeys*"
    "host::LiveInput::hand*"
    "host::LiveInput::mouse*"
    "host::LiveInput::HeldKey*"
    "host::InputRecording::*"
    "host::FrameSinks::add*"
    "pc::Pic::Pic(*)"
    "pc::Pit::Pit(*)"
    "pc::PortBus::claim*"
    "pc::EventQueue::schedule*"
    "hostfiles::*"
    "host::HelpExamples*"
    "host::ReportRunEnd*"
    "host::ReadScriptFile*"
    "host::Parse*"
    "host::(anonymous namespace)::Parse*"
    "modfile::*"
    "cmod::*"
    "outfile::*"
    "_soxr*"
    "vsscanf"
    "__floatscan"
    "printf_core"
    "fmt_fp"
    "void CLI::*"
    "bool CLI::*"
    "toolcli::*"
    "byn$mgfn-shared$CLI::*"
    "byn$mgfn-shared$std::__2::num_put*"
    "byn$mgfn-shared$std::__2::__fs::*"
    "std::__2::system_error::*"
    "std::__2::basic_ifstream*"
    "void std::__2::__stable_sort*"
    "void std::__2::stable_sort*"
    "std::__2::thread::*"
    "pc::WorkerThread::*"
    "toolkit_main_modpack*"
    "(anonymous namespace)::*((anonymous namespace)::Options const&*)"
    "(anonymous namespace)::ParseMod(std::__2::span<unsigned char const*>*)"
    "(anonymous namespace)::LoadFailedHint*"
    "(anonymous namespace)::RuntimeErrorHint*"
    "(anonymous namespace)::CutShortHint*"
    "(anonymous namespace)::ReadStart(std::__2::__fs::filesystem::path const&)"
    "(anonymous namespace)::ModuleBytes((anonymous namespace)::CompressedStart const&)"
    "host::HostOptions::*"
    "host::HotkeyCaptures::*"
    "host::Screenshots::save*"
    "host::WritePng*"
    "host::WavWriter::*"
    "host::HotkeyHelp*"
    "host::HexDigest*"
    "host::(anonymous namespace)::Sha256*"
    "host::(anonymous namespace)::JsonString*"
    "host::(anonymous namespace)::KeyEvent*"
    "host::(anonymous namespace)::HeldKeyEvent*"
    "host::(anonymous namespace)::Address*"
    "host::(anonymous namespace)::Number*"
    "host::(anonymous namespace)::Words*"
    "host::(anonymous namespace)::Rgb*"
    "host::(anonymous namespace)::ButtonByName*"
    "host::(anonymous namespace)::Expected*"
    "host::(anonymous namespace)::StandardOutputWriters*"
    "host::KeyByName*"
    "host::ScriptChecks::verify*"
    "host::RewoundInput*"
    "host::WrongExtension*"
    "host::ConnectConsole*"
    "host::TimeLimit::TimeLimit(*)"
    "host::SilentMusicWarning::*"
    "host::FrontEndTurns::FrontEndTurns(*)"
    "host::WebFrontEnd::finish*"
    "pc::* pc::Machine::build<*>*"
    "pc::PortHandlers::PortHandlers(*)"
    "__vfprintf_internal"
    "vfprintf"
    "fprintf"
    "vsnprintf"
    "snprintf"
    "fflush"
    "fwrite"
    "__fwritex"
    "fread"
    "fputs"
    "__stdio_write"
    "__shgetc"
    "scanexp"
    "__dynamic_cast")
set(_modex_web_names "")
foreach(_modex_web_name IN LISTS MODEX_WEB_ASYNCIFY_REMOVE)
  list(APPEND _modex_web_names "\"${_modex_web_name}\"")
endforeach()
list(JOIN _modex_web_names ",\n" _modex_web_names)
set(MODEX_WEB_ASYNCIFY_REMOVE_FILE ${CMAKE_BINARY_DIR}/modex_web_asyncify_remove.json)
file(CONFIGURE OUTPUT ${MODEX_WEB_ASYNCIFY_REMOVE_FILE} CONTENT "[\n${_modex_web_names}\n]\n" @ONLY)

# The page's size: -Oz and the small allocator (the programs allocate little, and not in their
# loops), link-time optimisation across the libraries, 64-bit values passed as they are (every
# browser with the WebAssembly SIMD the resampler needs has that), and only the module options
# page.js gives handled.
set(MODEX_WEB_LINK_FLAGS
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_REMOVE=@${MODEX_WEB_ASYNCIFY_REMOVE_FILE}
    -Oz -flto -sMALLOC=emmalloc -sWASM_BIGINT
    -sINCOMING_MODULE_JS_API=print,printErr,noInitialRun,instantiateWasm,onExit,onAbort -sMODULARIZE -sINVOKE_RUN=0 -sEXIT_RUNTIME
    -sALLOW_MEMORY_GROWTH -sINITIAL_MEMORY=33554432 -sTOTAL_STACK=1048576 -sENVIRONMENT=web
    -sFORCE_FILESYSTEM -sEXPORTED_RUNTIME_METHODS=callMain,FS,ENV
    -sEXPORTED_FUNCTIONS=_main
    -fexceptions)
# The same single-precision arithmetic as the native build (no fused multiply-adds), exceptions
# through the program's own frames, and no run-time type information, as the libraries are built.
set(MODEX_WEB_COMPILE_FLAGS -ffp-contract=off -fexceptions -flto -fno-rtti)
set(MODEX_WEB_PAGE_FILES index.html page.js page.css sound_queue.js sound_worklet.js)
# Made when the toolkit's page is built (the keys, from the host's key table), installed beside
# the others.
set(MODEX_WEB_MADE_PAGE_FILES page_keys.js)

# The module's script as Emscripten writes it has its whitespace squeezed out but keeps its
# long names: Debian's terser (scripts/setup.sh --web) shortens them, a fifth of the script
# gzipped (the tree's page has its own scripts shortened too, web/CMakeLists.txt). Functions keep
# their names, for the stack of an error and for a profile (bench/web_cost.mjs). Without terser
# the scripts stay as written.
find_program(MODEX_WEB_TERSER terser)
if(NOT MODEX_WEB_TERSER)
  message(STATUS "terser not found: the page's module scripts are not minified")
endif()
function(modex_web_minify target)
  if(MODEX_WEB_TERSER)
    # Debian's terser finds its own packages through NODE_PATH.
    add_custom_command(TARGET ${target} POST_BUILD
                       COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
                               ${MODEX_WEB_TERSER} $<TARGET_FILE:${target}> --compress --mangle
                               --keep-fnames -o $<TARGET_FILE:${target}>.min
                       COMMAND ${CMAKE_COMMAND} -E rename $<TARGET_FILE:${target}>.min
                               $<TARGET_FILE:${target}>
                       VERBATIM)
  endif()
endfunction()

function(modex_add_web_page)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;OUTPUT;TITLE" "TARGETS;FILES")
  list(APPEND arg_TARGETS ${arg_TARGET})
  if(NOT EMSCRIPTEN)
    message(FATAL_ERROR "modex_add_web_page: the page's programs are built with Emscripten's "
                        "toolchain (emcmake cmake ...)")
  endif()
  if(NOT arg_TARGETS)
    message(FATAL_ERROR "modex_add_web_page: TARGETS is required")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "modex_add_web_page: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_OUTPUT)
    set(arg_OUTPUT page)
  endif()
  if(NOT arg_TITLE)
    set(arg_TITLE "${PROJECT_NAME}")
  endif()
  cmake_path(ABSOLUTE_PATH arg_OUTPUT BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  foreach(target IN LISTS arg_TARGETS)
    if(NOT TARGET ${target})
      message(FATAL_ERROR "modex_add_web_page: no target ${target}")
    endif()
    # The page loads <module>.js and calls create_<module>: the name must be a script's name.
    if(NOT target MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
      message(FATAL_ERROR "modex_add_web_page: ${target}: a program for the page needs a name "
                          "of letters, digits and _")
    endif()
    target_compile_options(${target} PRIVATE ${MODEX_WEB_COMPILE_FLAGS})
    target_link_options(${target} PRIVATE ${MODEX_WEB_LINK_FLAGS} -sEXPORT_NAME=create_${target})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${MODEX_WEB_ASYNCIFY_REMOVE_FILE})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${arg_OUTPUT} SUFFIX .js)
    modex_web_minify(${target})
  endforeach()
  set(files "")
  foreach(file IN LISTS arg_FILES)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    list(APPEND files ${file})
  endforeach()
  # The rest when the folder has been read, so that every data file the asset functions make
  # for the programs is known, wherever they are called.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _modex_web_page_write [[${arg_OUTPUT}]] \
[[${arg_TITLE}]] [[${arg_TARGETS}]] [[${files}]] [[${MODEX_WEB_PAGE_DIR}]])")
endfunction()

function(_modex_web_page_write output title targets files page_dir)
  set(outputs "")
  foreach(file IN LISTS MODEX_WEB_PAGE_FILES MODEX_WEB_MADE_PAGE_FILES)
    if(NOT file STREQUAL index.html)
      add_custom_command(OUTPUT ${output}/${file}
                         COMMAND ${CMAKE_COMMAND} -E copy ${page_dir}/${file} ${output}/${file}
                         DEPENDS ${page_dir}/${file})
      list(APPEND outputs ${output}/${file})
    endif()
  endforeach()

  # The page as this tree's, with its own title and its own programs.js (which names the
  # programs and the files).
  file(READ ${page_dir}/index.html own)
  if(NOT own MATCHES "<script src=\"programs.js\"></script>\n<script src=\"page.js\">")
    message(FATAL_ERROR "modex_add_web_page: ${page_dir}/index.html has no programs.js script "
                        "before page.js")
  endif()
  string(REGEX REPLACE "<title>[^<]*</title>" "<title>${title}</title>" own "${own}")
  string(REGEX REPLACE "<header>.*</header>" "<header>\n  <h1>${title}</h1>\n</header>" own
                       "${own}")
  file(GENERATE OUTPUT ${output}/index.html CONTENT "${own}")

  set(programs "")
  foreach(target IN LISTS targets)
    foreach(property WHAT KEYS ARGS)
      get_target_property(value ${target} MODEX_WEB_${property})
      if(NOT value)
        set(value "")
      endif()
      # As JavaScript string literals; the arguments one each.
      string(REPLACE "\\" "\\\\" value "${value}")
      string(REPLACE "\"" "\\\"" value "${value}")
      string(REPLACE "\n" "\\n" value "${value}")
      if(property STREQUAL ARGS)
        list(TRANSFORM value REPLACE "^(.*)$" "\"\\1\"")
        list(JOIN value ", " value)
      endif()
      set(${property} "${value}")
    endforeach()
    string(APPEND programs "    { name: \"${target}\", module: \"${target}\", alone: true, "
                           "args: [${ARGS}], what: \"${WHAT}\", keys: \"${KEYS}\" },\n")
    get_target_property(made ${target} MODEX_TOOLKIT_DATA_FILES)
    if(made)
      list(APPEND files ${made})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES files)
  # Each file under its DOS name (its own) in assets/.
  set(entries "")
  set(copies "")
  foreach(file IN LISTS files)
    cmake_path(GET file FILENAME name)
    string(APPEND entries "    \"${name}\": \"assets/${name}\",\n")
    add_custom_command(OUTPUT ${output}/assets/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${file} ${output}/assets/${name}
                       DEPENDS ${file})
    list(APPEND outputs ${output}/assets/${name})
  endforeach()
  file(GENERATE OUTPUT ${output}/programs.js CONTENT
"// The programs of this page and the files they read (written by modex_add_web_page).
window.TOOLKIT_PAGE = {
  programs: [
${programs}  ],
  assets: {
${entries}  },
};
")
  cmake_path(RELATIVE_PATH output BASE_DIRECTORY ${CMAKE_BINARY_DIR} OUTPUT_VARIABLE id)
  string(MAKE_C_IDENTIFIER "${id}" id)
  add_custom_target(modex_web_page_${id} ALL DEPENDS ${outputs})
  add_dependencies(modex_web_page_${id} ${targets})
endfunction()
