#pragma once
// What the host tells a user about one program beyond what the runtime knows of it: the run its
// --help examples show, and what the host can add when the program says a file did not load.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "runtime/program.h"

namespace host {

// A program that ends with `status` when the file its first argument names did not load.
struct LoadFailure {
  int status = 0;
  // A hint about a file that was found, from what it holds (a format the program does not
  // read, say), or "" for none. `file` is the host file, `path` its name from the current
  // folder (through --dir as given), `dosName` the name the program was given.
  std::function<std::string(const std::filesystem::path& file, const std::string& path,
                            const std::string& dosName)>
      contents{};
  // A hint after a run-time error that loading the file can end the program with (100: the
  // file ends early, 203: the heap is exhausted), from the error's number and the file, or ""
  // for none. Only for a program whose load is what reads files and takes the heap.
  std::function<std::string(int error, const std::filesystem::path& file, const std::string& path,
                            const std::string& dosName)>
      runtimeError{};
};

struct ProgramGuide {
  // --dir FOLDER for the examples, when the program reads files: the folder of the build's data
  // relative to the program's own folder ("../assets"), shown as its real path so that the
  // examples run from anywhere.
  std::string dir{};
  std::string arguments{};  // the program's own arguments in the examples
  std::string keys{};       // --keys that take a headless run to its end; "": --max-time ends it
  std::string keysSaid{};   // what those keys do, e.g. "Esc at 3 s ends it"
  std::string pictureAt{};  // a time worth a screenshot in that run; "": no picture examples
  bool sound = false;       // the program plays sound: recording and --sound examples
  bool dmaCard = true;      // it plays through the DMA card too, not only the wavetable one
  std::optional<LoadFailure> loadFailure{};
  // For the page's list of programs (web/): what a run shows, and the keys and buttons it takes
  // when run by hand.
  std::string shows{};
  std::string keysTaken{};
};

// The name a program is run by: its DOS name in lower case.
std::string CommandName(const rt::ProgramInfo& program);

// The examples and notes that end --help.
std::string HelpExamples(const rt::ProgramInfo& program, const ProgramGuide& guide);

// The program's entry in the page's list, as one JSON object: name, args (the examples'
// arguments, one each), what (`shows`) and keys (`keysTaken`).
std::string PageEntry(const rt::ProgramInfo& program, const ProgramGuide& guide);

// `relative` (a folder relative to the running program's own) as the real path of a folder, for
// a command line: quoted where a shell would split or expand it. "" when there is none.
std::string FolderBesideProgram(const std::string& relative);

}  // namespace host
