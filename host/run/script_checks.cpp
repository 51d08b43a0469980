/*
 * Compares frames, pixels, palette entries and memory bytes with what a script expects, by events
 * scheduled on the machine's virtual clock. For a check on a picture, one event turns pictures on
 * ahead of time and keep() stores each frame that comes out; run() then verifies at the check's
 * time. A check with an `until` that does not pass at once moves to waiting_, where keep() marks a
 * match and endWait() settles it. fail() stops the run by an exception, and atExit() deals with
 * what is still open.
 */
#include "host/run/script_checks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "host/capture/frame_digest.h"

namespace host {

namespace {

// As for screenshots: pictures start with the next whole frame, so three frames ahead is enough
// for one to be out.
constexpr pc::Nanos kLead = 3 * pc::vga_timing::TimeOfDot(pc::vga_timing::kDotsPerFrame);

bool NeedsFrames(const ScriptCheck& c) {
  return c.kind == ScriptCheck::Kind::Frame || c.kind == ScriptCheck::Kind::Pixel ||
         c.kind == ScriptCheck::Kind::PixelIndex;
}

std::string Digest(const pc::Frame& frame) {
  auto digest = FrameSha256(frame);
  return digest ? HexDigest(*digest) : std::string("(no SHA-256 in this build)");
}

std::string Triple(int a, int b, int c) {
  return fmt::format("{} {} {}", a, b, c);
}

}  // namespace

ScriptChecks::ScriptChecks(pc::Machine& machine, FrameSinks& frames,
                           const std::vector<ScriptCheck>& checks, std::string programName)
    : machine_(machine),
      frames_(frames),
      checks_(checks),
      programName_(std::move(programName)),
      done_(checks.size(), false) {
  bool anyFrames = std::any_of(checks_.begin(), checks_.end(), NeedsFrames);
  // Added as not wanted: needPictures() turns the pictures on when the first check comes near.
  if (anyFrames) sink_ = frames_.add([this](const pc::Frame& frame) { keep(frame); }, false);
  if (std::any_of(checks_.begin(), checks_.end(),
                  [](const ScriptCheck& c) { return c.kind == ScriptCheck::Kind::PixelIndex; }))
    machine_.vga().setFrameIndices(true);
  for (std::size_t i = 0; i < checks_.size(); ++i) {
    const ScriptCheck& c = checks_[i];
    // The lead event is scheduled before the check's own, so that for a check at time 0, where
    // both fall together, pictures are asked for first.
    if (NeedsFrames(c))
      events_.push_back(machine_.scheduleUnseen(std::max<pc::Nanos>(0, c.time - kLead),
                                                [this](pc::Nanos) { needPictures(+1); }));
    events_.push_back(machine_.scheduleUnseen(c.time, [this, i](pc::Nanos) { run(i); }));
  }
}

// Counts the checks that need pictures at the moment, since their spans may overlap. Two
// overlapping checks take the count 0, 1, 2, 1, 0, and only the first and last steps reach
// frames_.
void ScriptChecks::needPictures(int change) {
  bool before = picturesNeeded_ > 0;
  picturesNeeded_ += change;
  bool after = picturesNeeded_ > 0;
  if (before != after) frames_.setWanted(sink_, after);
}

void ScriptChecks::keep(const pc::Frame& frame) {
  last_ = frame;
  haveFrame_ = true;
  for (Waiting& w : waiting_) {
    if (w.matched) continue;
    const ScriptCheck& c = checks_[w.check];
    // A frame completed exactly at `until` still counts. The dereference relies on run() putting
    // only checks with an `until` into waiting_.
    if (frame.completedAt <= *c.until && FrameSha256(frame) == c.sha256) w.matched = true;
  }
}

const pc::Frame& ScriptChecks::screen() {
  if (haveFrame_) return last_;
  // No frame came out yet: the screen is still dark, as a screenshot would show it.
  bool text = machine_.vga().textMode();
  dark_.resize(text ? 640 : 320, text ? 400 : 200);
  dark_.text = text;
  return dark_;
}

bool ScriptChecks::verify(const ScriptCheck& c, std::string& found) {
  switch (c.kind) {
    case ScriptCheck::Kind::Frame: {
      const pc::Frame& frame = screen();
      found = "frame " + Digest(frame);
      return FrameSha256(frame) == c.sha256;
    }
    case ScriptCheck::Kind::Pixel: {
      const pc::Frame& frame = screen();
      // The size is tested before the pixel is read, as the frame may be smaller than the script
      // supposed; the message then gives the real size.
      if (c.x >= frame.width || c.y >= frame.height) {
        found = fmt::format("a frame of {}x{}", frame.width, frame.height);
        return false;
      }
      const std::uint8_t* p = frame.pixel(c.x, c.y);
      found = Triple(p[0], p[1], p[2]);
      return p[0] == c.rgb[0] && p[1] == c.rgb[1] && p[2] == c.rgb[2];
    }
    case ScriptCheck::Kind::PixelIndex: {
      const pc::Frame& frame = screen();
      if (c.x >= frame.width || c.y >= frame.height) {
        found = fmt::format("a frame of {}x{}", frame.width, frame.height);
        return false;
      }
      if (frame.index.empty()) {
        found = haveFrame_ ? "a text-mode frame, without colour indices" : "no frame yet";
        return false;
      }
      // Reached only when the frame carries colour indices, which the constructor asked the VGA
      // for because a check of this kind exists.
      int index = frame.index[frame.offset(c.x, c.y)];
      found = std::to_string(index);
      return index == c.index;
    }
    case ScriptCheck::Kind::Dac: {
      // Read from the VGA itself and not from a picture, so NeedsFrames() leaves this kind out.
      auto e = machine_.vga().dacEntry(static_cast<std::uint8_t>(c.index));
      found = Triple(e[0], e[1], e[2]);
      return e[0] == c.rgb[0] && e[1] == c.rgb[1] && e[2] == c.rgb[2];
    }
    case ScriptCheck::Kind::Memory: {
      int value = machine_.memory().read8(c.address);
      found = fmt::format("{} (0x{:02X})", value, value);
      return value == c.byte;
    }
  }
  return false;
}

namespace {

// Uses the same formats as verify(), so that both halves of a failure line can be compared
// directly: a byte of 200 reads "200 (0xC8)" in either.
std::string Expected(const ScriptCheck& c) {
  switch (c.kind) {
    case ScriptCheck::Kind::Frame:
      return "frame " + HexDigest(c.sha256);
    case ScriptCheck::Kind::Pixel:
    case ScriptCheck::Kind::Dac:
      return Triple(c.rgb[0], c.rgb[1], c.rgb[2]);
    case ScriptCheck::Kind::PixelIndex:
      return std::to_string(c.index);
    case ScriptCheck::Kind::Memory:
      return fmt::format("{} (0x{:02X})", c.byte, c.byte);
  }
  return "";
}

}  // namespace

void ScriptChecks::run(std::size_t index) {
  const ScriptCheck& c = checks_[index];
  // Brings the VGA up to the present first, so that last_ is the frame on screen now.
  if (NeedsFrames(c)) machine_.vga().catchUp();
  done_[index] = true;
  std::string found;
  bool ok = verify(c, found);
  if (c.until && !ok) {
    // Watched frame by frame until its time is up.
    done_[index] = false;
    // The check is open again, so atExit() will see it if the run ends first. Its share of
    // picturesNeeded_ is kept until endWait() gives it back.
    waiting_.push_back({index});
    events_.push_back(
        machine_.scheduleUnseen(*c.until, [this, index](pc::Nanos) { endWait(index); }));
    return;
  }
  // Given back before fail(), which throws and would skip it.
  if (NeedsFrames(c)) needPictures(-1);
  if (!ok) fail(c, found);
}

void ScriptChecks::endWait(std::size_t index) {
  // Catching up can still deliver a frame to keep() and set `matched`, so the entry is read only
  // afterwards. It is sure to be there, as nothing else erases from waiting_.
  machine_.vga().catchUp();
  auto w = std::find_if(waiting_.begin(), waiting_.end(),
                        [index](const Waiting& x) { return x.check == index; });
  bool matched = w->matched;
  waiting_.erase(w);
  done_[index] = true;
  needPictures(-1);
  if (!matched) fail(checks_[index], fmt::format("frame {} by then", Digest(screen())));
}

void ScriptChecks::fail(const ScriptCheck& c, const std::string& found) {
  std::fprintf(stderr, "%s: %s: %s: expected %s, found %s\n", programName_.c_str(), c.where.c_str(),
               c.text.c_str(), Expected(c).c_str(), found.c_str());
  // Set before the throw, so that failed() and atExit() know of the failure once the run has
  // unwound.
  failed_ = true;
  throw pc::MachineStop{1};
}

void ScriptChecks::atExit() {
  // A failure stopped the run: what came after it was not reached, and is not news.
  if (failed_) return;
  for (std::size_t i = 0; i < checks_.size(); ++i) {
    if (done_[i]) continue;
    const ScriptCheck& c = checks_[i];
    auto w = std::find_if(waiting_.begin(), waiting_.end(),
                          [i](const Waiting& x) { return x.check == i; });
    // A match seen before the run ended is a pass, even though endWait() never came to settle it.
    if (w != waiting_.end() && w->matched) continue;
    double end = static_cast<double>(machine_.now()) / pc::kNanosPerSecond;
    if (w != waiting_.end()) {
      std::fprintf(stderr, "%s: %s: %s: expected %s, found frame %s when the run ended at %.3f s\n",
                   programName_.c_str(), c.where.c_str(), c.text.c_str(), Expected(c).c_str(),
                   Digest(screen()).c_str(), end);
    } else {
      std::fprintf(stderr, "%s: %s: %s: not checked: the run ended at %.3f s, before %g s\n",
                   programName_.c_str(), c.where.c_str(), c.text.c_str(), end,
                   static_cast<double>(c.time) / pc::kNanosPerSecond);
    }
    // Only marked, not thrown: the program has already ended, and the loop goes on to report the
    // other open checks.
    failed_ = true;
  }
}

}  // namespace host
