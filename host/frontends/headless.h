#pragma once
// The headless front end: no window, no terminal, no sound device; the run goes as fast as the
// host can, or with --realtime in step with the wall clock.
#include <string>

#include "host/frontends/front_end.h"
#include "host/frontends/pacer.h"

namespace host {

class HeadlessFrontEnd final : public FrontEnd {
 public:
  static constexpr pc::Nanos kTurnInterval = 2 * pc::kNanosPerMilli;

  HeadlessFrontEnd(pc::Machine& machine, const HostOptions& options,
                   const std::string& programName);

  pc::Nanos turnInterval() const override { return kTurnInterval; }
  void takeTurn(pc::Nanos) override {}
  void keepTime(pc::Nanos now) override;

 private:
  bool realtime_;
  Pacer pacer_;
};

}  // namespace host
