/*
 * Puts a front end's turns on the machine's host hook: the stop check comes first, pacing last,
 * after the sound is rendered.
 */
#include "host/frontends/front_end.h"

#include "host/run/run_stop.h"

namespace host {

FrontEndTurns::FrontEndTurns(pc::Machine& machine, FrontEnd& frontEnd) {
  // The hook holds both by reference, so they must outlive it; the interval is asked for once,
  // here.
  hook_ = machine.setHostHook(frontEnd.turnInterval(), [&machine, &frontEnd](pc::Nanos now) {
    StopIfAsked();
    frontEnd.takeTurn(now);
    if (machine.audio().started()) machine.audio().renderUpTo(now);
    frontEnd.keepTime(now);
  });
}

}  // namespace host
