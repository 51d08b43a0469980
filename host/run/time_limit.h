#pragma once
// `--max-time`: the run ends at a virtual time, with the time limit's exit status, while this
// lives.
#include <optional>

#include "pc/machine.h"

namespace host {

class TimeLimit {
 public:
  TimeLimit(pc::Machine& machine, std::optional<pc::Nanos> at);
  // Its event refers to it: it stays where it was made.
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;
  bool reached() const { return reached_; }

 private:
  bool reached_ = false;
  pc::Registration event_;
};

}  // namespace host
