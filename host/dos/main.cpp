// The entry point on DOS: no host between the program and the PC, so host::Main runs the
// program, after answering --help (or /?) with what the program is and takes. The command line
// is DOS's (ParamStr); the guide's examples are the host's and mean nothing here.
#include "host/main.h"

#include <string>

#include "runtime/console.h"
#include "runtime/system.h"

namespace host {

namespace {

// The name DOS started the program by: ParamStr(0) without its folder and extension.
std::string DosName() {
  std::string path = rt::ParamStr(0);
  std::size_t slash = path.find_last_of("\\:/");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.find('.'));
}

}  // namespace

int Main(int, const char* const*, const rt::ProgramInfo& program, const ProgramGuide&) {
  std::string first = rt::ParamStr(1);
  if (rt::ParamCount() == 1 && (first == "--help" || first == "/?")) {
    std::string name = DosName();
    rt::WriteLn(name + ": " + program.summary);
    rt::WriteLn("Usage: " + name + (program.usage.empty() ? "" : " " + program.usage));
    return 0;
  }
  return rt::Execute(program);
}

}  // namespace host
