// The entry point on DOS: no host between the program and the PC, so host::Main only runs the
// program. The command line is DOS's (ParamStr), the guide of --help means nothing here.
#include "host/main.h"

namespace host {

int Main(int, const char* const*, const rt::ProgramInfo& program, const ProgramGuide&) {
  return rt::Execute(program);
}

}  // namespace host
