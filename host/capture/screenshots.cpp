#include "host/capture/screenshots.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "host/capture/png_writer.h"
#include "host/run/virtual_seconds.h"

namespace host {

namespace {

// Pictures start with the next whole frame, so three frames ahead is enough for one to be out.
constexpr pc::Nanos kLead = 3 * pc::vga_timing::TimeOfDot(pc::vga_timing::kDotsPerFrame);

}  // namespace

ScreenshotRequest ParseScreenshot(std::string_view text) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    throw ScreenshotError(fmt::format("'{}' is not TIME:FILE.png", text));
  }
  std::string_view time = text.substr(0, colon);
  ScreenshotRequest request;
  request.path = std::string(text.substr(colon + 1));
  if (request.path.empty()) throw ScreenshotError(fmt::format("'{}' names no file", text));
  if (time == "exit") return request;
  request.time = ParseVirtualSeconds(time);
  if (!request.time)
    throw ScreenshotError(fmt::format("'{}': {} or 'exit'", text, NotVirtualSeconds(time)));
  return request;
}

Screenshots::Screenshots(pc::Machine& machine, FrameSinks& frames,
                         std::vector<ScreenshotRequest> requests, std::string programName)
    : machine_(machine),
      frames_(frames),
      requests_(std::move(requests)),
      programName_(std::move(programName)) {
  sink_ = frames_.add([this](const pc::Frame& frame) { keep(frame); }, false);
  taken_.assign(requests_.size(), false);
  for (const ScreenshotRequest& r : requests_) {
    if (!r.time) {
      atExitWanted_ = true;
      continue;
    }
    timed_ = true;
    events_.push_back(machine_.scheduleUnseen(std::max<pc::Nanos>(0, *r.time - kLead),
                                              [this](pc::Nanos) { wantPictures(true); }));
    events_.push_back(
        machine_.scheduleUnseen(*r.time, [this, index = &r - requests_.data()](pc::Nanos) {
          machine_.vga().catchUp();
          taken_[static_cast<std::size_t>(index)] = true;
          save(requests_[static_cast<std::size_t>(index)].path, haveFrame_ ? &last_ : nullptr);
          if (!atExitWanted_ && !neededSoon(machine_.now())) wantPictures(false);
        }));
  }
  if (atExitWanted_) wantPictures(true);
}

void Screenshots::keep(const pc::Frame& frame) {
  if (timed_) {
    last_.copyFrom(frame);
    haveFrame_ = true;
  }
  if (!atExitWanted_) return;
  // The VGA scans every line the beam has passed before any register changes, so while a frame
  // is handed over the mode is still the one its last line was scanned in. Another one means
  // the mode changed during the frame, and its lines from there on are dark: a torn frame.
  if (frame.text != machine_.vga().textMode()) return;
  std::optional<pc::Frame>& whole = frame.text ? lastWholeText_ : lastWholeGraphics_;
  if (whole) {
    whole->copyFrom(frame);
  } else {
    whole = frame;
  }
}

const pc::Frame* Screenshots::exitFrame() const {
  // A program that returns to text mode at its end leaves its picture in the last graphics
  // frame, not in the text screen it ends on.
  if (lastWholeGraphics_ && (machine_.vga().textMode() || !lastWholeText_ ||
                             lastWholeGraphics_->completedAt > lastWholeText_->completedAt))
    return &*lastWholeGraphics_;
  if (lastWholeText_) return &*lastWholeText_;
  return nullptr;
}

void Screenshots::wantPictures(bool on) {
  if (on == pictures_) return;
  pictures_ = on;
  frames_.setWanted(sink_, on);
}

bool Screenshots::neededSoon(pc::Nanos after) const {
  for (const ScreenshotRequest& r : requests_)
    if (r.time && *r.time > after && *r.time - kLead <= after) return true;
  return false;
}

void Screenshots::atExit() {
  machine_.vga().catchUp();
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    const ScreenshotRequest& r = requests_[i];
    if (!r.time) {
      save(r.path, exitFrame());
    } else if (!taken_[i]) {
      // The run ended before its time came: asked for and not delivered is a failure.
      std::fprintf(stderr,
                   "%s: --screenshot: '%s' not taken: the run ended at %.3f s, before %g s\n",
                   programName_.c_str(), r.path.c_str(),
                   static_cast<double>(machine_.now()) / pc::kNanosPerSecond,
                   static_cast<double>(*r.time) / pc::kNanosPerSecond);
      failed_ = true;
    }
  }
}

void Screenshots::save(const std::string& path, const pc::Frame* frame) {
  pc::Frame dark;
  if (!frame) {
    bool text = machine_.vga().textMode();
    dark.resize(text ? 640 : 320, text ? 400 : 200);
    dark.text = text;
    dark.completedAt = machine_.now();
    frame = &dark;
  }
  try {
    WritePng(*frame, path);
    ++written_;
  } catch (const PngError& e) {
    std::fprintf(stderr, "%s: --screenshot: %s\n", programName_.c_str(), e.what());
    failed_ = true;
  }
}

}  // namespace host
