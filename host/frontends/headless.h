#pragma once
// The headless front end: no window, no terminal, no sound device; the run goes as fast as the
// host can, or with --realtime in step with the wall clock.
#include <string>

#include "host/frontends/front_end.h"
#include "host/frontends/pacer.h"

namespace host {

class HeadlessFrontEnd final : public FrontEnd {
 public:
  // Each turn brings the sound up to date, which has a cost of its own however little is due:
  // as fast as the host can, a turn comes about once a player's tick (the sound is the same
  // whenever it is asked for); kept in step with the wall clock, more often for a finer pace.
  static constexpr pc::Nanos kTurnInterval = 20 * pc::kNanosPerMilli;
  static constexpr pc::Nanos kRealtimeTurnInterval = 2 * pc::kNanosPerMilli;

  HeadlessFrontEnd(pc::Machine& machine, const HostOptions& options,
                   const std::string& programName);

  pc::Nanos turnInterval() const override {
    return realtime_ ? kRealtimeTurnInterval : kTurnInterval;
  }
  void takeTurn(pc::Nanos) override {}
  void keepTime(pc::Nanos now) override;

 private:
  bool realtime_;
  Pacer pacer_;
};

}  // namespace host
