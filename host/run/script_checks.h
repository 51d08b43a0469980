#pragma once
// A script's checks run against the machine at their times. The frame on screen at a time is the
// one a screenshot then would save; pictures are wanted only from a few frames before a frame's
// check to its end. A failed check says so in one line naming its script line, what it expected
// and what it found, and stops the run; a check whose time the run never reached fails at its end.
// Watching never moves the program's timeline: a run whose checks pass is the run without them.
#include <string>
#include <vector>

#include "host/capture/frame_sinks.h"
#include "host/input/script_checks.h"
#include "pc/machine.h"
#include "pc/video/frame.h"

namespace host {

class ScriptChecks {
 public:
  ScriptChecks(pc::Machine& machine, FrameSinks& frames, const std::vector<ScriptCheck>& checks,
               std::string programName);
  ScriptChecks(const ScriptChecks&) = delete;
  ScriptChecks& operator=(const ScriptChecks&) = delete;
  // Fails the checks whose time never came; call when the program has ended.
  void atExit();
  bool failed() const { return failed_; }

 private:
  struct Waiting {
    std::size_t check;
    bool matched = false;
  };
  void keep(const pc::Frame& frame);
  void run(std::size_t index);
  void endWait(std::size_t index);
  // What the check finds now, and whether it is what it expects.
  bool verify(const ScriptCheck& check, std::string& found);
  const pc::Frame& screen();
  void fail(const ScriptCheck& check, const std::string& found);
  void needPictures(int change);

  pc::Machine& machine_;
  FrameSinks& frames_;
  const std::vector<ScriptCheck>& checks_;
  std::string programName_;
  pc::Registration sink_;
  std::vector<pc::Registration> events_;
  std::vector<bool> done_;
  std::vector<Waiting> waiting_;  // `wait-for` checks under way
  pc::Frame last_;
  pc::Frame dark_;
  bool haveFrame_ = false;
  int picturesNeeded_ = 0;
  bool failed_ = false;
};

}  // namespace host
