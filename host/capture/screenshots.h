#pragma once
// `--screenshot TIME:FILE.png`: saves the frame on screen at a virtual time, or at the end of
// the run (`exit:FILE.png`).
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/capture/frame_sinks.h"
#include "pc/machine.h"
#include "pc/video/frame.h"

namespace host {

struct ScreenshotRequest {
  std::optional<pc::Nanos> time;  // none: at the end of the run (`exit:`)
  std::string path;
};

struct ScreenshotError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// "1.5:shot.png" or "exit:shot.png"; throws ScreenshotError saying what is wrong.
ScreenshotRequest ParseScreenshot(std::string_view text);

// Keeps the last frame the VGA finished and writes the requested ones. Pictures are wanted from
// a few frames before each timed screenshot (and throughout for an `exit:` one), so a run pays
// for the scan-out only where it is needed. An `exit:` screenshot shows the last frame scanned
// out whole (never one the mode changed in, nor the one being scanned out at the end), and the
// last graphics one when the program ended in text mode after graphics. Failures are reported on
// standard error, naming the file; the run goes on.
class Screenshots {
 public:
  Screenshots(pc::Machine& machine, FrameSinks& frames, std::vector<ScreenshotRequest> requests,
              std::string programName);
  Screenshots(const Screenshots&) = delete;
  Screenshots& operator=(const Screenshots&) = delete;
  // Writes the `exit:` screenshots, and counts timed ones whose time never came as failed;
  // call when the program has ended.
  void atExit();
  bool failed() const { return failed_; }
  int written() const { return written_; }

 private:
  void keep(const pc::Frame& frame);
  // The frame an `exit:` screenshot shows; nullptr when no whole frame came out.
  const pc::Frame* exitFrame() const;
  // Writes `frame`; nullptr: none came out yet, so the screen is still dark.
  void save(const std::string& path, const pc::Frame* frame);
  void wantPictures(bool on);
  bool neededSoon(pc::Nanos after) const;

  pc::Machine& machine_;
  FrameSinks& frames_;
  pc::Registration sink_;
  std::vector<pc::Registration> events_;
  std::vector<ScreenshotRequest> requests_;
  std::vector<bool> taken_;  // per request: its time came
  std::string programName_;
  pc::Frame last_;
  // For `exit:`: the last frames scanned out whole in each mode.
  std::optional<pc::Frame> lastWholeGraphics_;
  std::optional<pc::Frame> lastWholeText_;
  bool haveFrame_ = false;
  bool pictures_ = false;
  bool atExitWanted_ = false;
  bool timed_ = false;  // a timed screenshot is asked for: `last_` is kept
  bool failed_ = false;
  int written_ = 0;
};

}  // namespace host
