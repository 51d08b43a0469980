// The entry point on DOS: no host between the program and the PC, so host::Main runs the
// program, after answering --help (or /?) with what the program is and takes. The command line
// is DOS's (ParamStr); the guide's examples are the host's and mean nothing here.
#include "host/main.h"

#include <string>
#include <string_view>

#include "runtime/console.h"
#include "runtime/system.h"

namespace host {

int Main(int, const char* const*, const rt::ProgramInfo& program, const ProgramGuide&) {
  if (rt::ParamCount() == 1) {
    std::string first = rt::ParamStr(1);
    if (first == "--help" || first == "/?") {
      // The name DOS started the program by: ParamStr(0) without its folder and extension.
      std::string path = rt::ParamStr(0);
      std::string_view name = path;
      name.remove_prefix(name.find_last_of("\\:/") + 1);
      name = name.substr(0, name.find('.'));
      rt::Write(name);
      rt::Write(": ");
      rt::WriteLn(program.summary);
      rt::Write("Usage: ");
      rt::Write(name);
      if (!program.usage.empty()) rt::Write(" ");
      rt::WriteLn(program.usage);
      return 0;
    }
  }
  return rt::Execute(program);
}

}  // namespace host
