#include "host/frontends/front_end.h"

#include "host/run/reader_gone.h"
#include "host/run/stop_signals.h"

namespace host {

FrontEndTurns::FrontEndTurns(pc::Machine& machine, FrontEnd& frontEnd) {
  hook_ = machine.setHostHook(frontEnd.turnInterval(), [&machine, &frontEnd](pc::Nanos now) {
    StopIfSignalled();
    StopIfReaderGone();
    frontEnd.takeTurn(now);
    if (machine.audio().started()) machine.audio().renderUpTo(now);
    frontEnd.keepTime(now);
  });
}

}  // namespace host
