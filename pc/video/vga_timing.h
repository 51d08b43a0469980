#pragma once
// The VGA's beam in the 70 Hz 400-line timing: 25.175 MHz dot clock, 800 dots a line, 449 lines
// a frame, time 0 = start of line 0. Everything is derived from absolute virtual time in integer
// dots, so nothing drifts however long a run lasts.
#include <cstdint>

#include "pc/core/costs.h"

namespace pc::vga_timing {

inline constexpr std::int64_t kDotsPerLine = 800;
inline constexpr std::int64_t kVisibleDots = 640;  // then horizontal blanking
inline constexpr std::int64_t kLinesPerFrame = 449;
inline constexpr std::int64_t kDisplayLines = 400;
inline constexpr std::int64_t kRetraceStartLine = 412;
inline constexpr std::int64_t kRetraceLines = 2;
inline constexpr std::int64_t kDotsPerFrame = kDotsPerLine * kLinesPerFrame;

// 25.175 dots per microsecond = 1007 dots per 40 000 ns.
inline constexpr std::int64_t kDotsPerBlock = 1007;
inline constexpr std::int64_t kNanosPerBlock = 40'000;

// Dots completed by time t (t >= 0).
constexpr std::int64_t DotsAt(Nanos t) {
  return t / kNanosPerBlock * kDotsPerBlock + t % kNanosPerBlock * kDotsPerBlock / kNanosPerBlock;
}

// The first nanosecond at which dot d has begun: DotsAt(TimeOfDot(d)) >= d.
constexpr Nanos TimeOfDot(std::int64_t d) {
  return d / kDotsPerBlock * kNanosPerBlock +
         (d % kDotsPerBlock * kNanosPerBlock + kDotsPerBlock - 1) / kDotsPerBlock;
}

constexpr Nanos TimeOfLine(std::int64_t frame, std::int64_t line) {
  return TimeOfDot(frame * kDotsPerFrame + line * kDotsPerLine);
}

struct Beam {
  std::int64_t frame = 0;
  std::int64_t line = 0;  // 0-448
  std::int64_t dot = 0;   // 0-799
};

constexpr Beam BeamAt(Nanos t) {
  std::int64_t d = DotsAt(t);
  std::int64_t inFrame = d % kDotsPerFrame;
  return {d / kDotsPerFrame, inFrame / kDotsPerLine, inFrame % kDotsPerLine};
}

// Input Status 1 bits that follow the beam.
inline constexpr std::uint8_t kDisplayDisabled = 0x01;
inline constexpr std::uint8_t kVerticalRetrace = 0x08;

constexpr bool InRetrace(std::int64_t line) {
  return line >= kRetraceStartLine && line < kRetraceStartLine + kRetraceLines;
}

constexpr std::uint8_t StatusAt(const Beam& b) {
  std::uint8_t s = 0;
  if (b.line >= kDisplayLines || b.dot >= kVisibleDots) s |= kDisplayDisabled;
  if (InRetrace(b.line)) s |= kVerticalRetrace;
  return s;
}

// When the status bits next change after the beam position b (as an absolute time).
constexpr Nanos NextStatusChange(const Beam& b) {
  std::int64_t base = b.frame * kDotsPerFrame;
  std::int64_t at = 0;
  if (b.line < kDisplayLines - 1 || (b.line == kDisplayLines - 1 && b.dot < kVisibleDots)) {
    at = b.dot < kVisibleDots ? b.line * kDotsPerLine + kVisibleDots : (b.line + 1) * kDotsPerLine;
  } else if (b.line < kRetraceStartLine) {
    at = kRetraceStartLine * kDotsPerLine;
  } else if (b.line < kRetraceStartLine + kRetraceLines) {
    at = (kRetraceStartLine + kRetraceLines) * kDotsPerLine;
  } else {
    at = kDotsPerFrame;
  }
  return TimeOfDot(base + at);
}

// The start of the first vertical retrace strictly after time t.
constexpr Nanos NextRetraceStart(Nanos t) {
  Beam b = BeamAt(t);
  std::int64_t frame = b.line < kRetraceStartLine ? b.frame : b.frame + 1;
  Nanos at = TimeOfLine(frame, kRetraceStartLine);
  if (at <= t) at = TimeOfLine(frame + 1, kRetraceStartLine);
  return at;
}

// Input Status 1 as a run of spans, each with one value: the display part and the blanking of
// every visible line, the lines before the retrace, the retrace, the lines after it. A retrace
// wait polls once per span, and each poll usually lands in the span after the last one, so the
// tracker steps to it with a few additions instead of placing the beam from scratch.
class StatusTracker {
 public:
  struct Span {
    Nanos from = 0, until = 0;  // [from, until)
    std::uint8_t status = 0;
  };

  const Span& at(Nanos t) {
    if (t >= span_.from && t < span_.until) return span_;
    if (t >= span_.until && valid_) {
      step();
      if (t < span_.until) return span_;
    }
    place(t);
    return span_;
  }

 private:
  // Span ends, in dots from the start of the frame, and the status from each end to the next.
  void setSpan(std::int64_t frameBase, std::int64_t fromDot, std::int64_t untilDot,
               std::uint8_t status) {
    frameBase_ = frameBase;
    untilDot_ = untilDot;
    span_ = {TimeOfDot(frameBase + fromDot), TimeOfDot(frameBase + untilDot), status};
    valid_ = true;
  }

  // The span that begins where the current one ends.
  void step() {
    std::int64_t d = untilDot_;
    std::int64_t base = frameBase_;
    if (d == kDotsPerFrame) {
      base += kDotsPerFrame;
      d = 0;
    }
    spanStartingAt(base, d);
  }

  void spanStartingAt(std::int64_t base, std::int64_t d) {
    constexpr std::int64_t kDisplayEnd = kDisplayLines * kDotsPerLine;
    constexpr std::int64_t kRetraceStart = kRetraceStartLine * kDotsPerLine;
    constexpr std::int64_t kRetraceEnd = (kRetraceStartLine + kRetraceLines) * kDotsPerLine;
    if (d < kDisplayEnd) {
      std::int64_t lineStart = d / kDotsPerLine * kDotsPerLine;
      if (d < lineStart + kVisibleDots) {
        setSpan(base, lineStart, lineStart + kVisibleDots, 0);
      } else if (lineStart + kDotsPerLine < kDisplayEnd) {
        setSpan(base, lineStart + kVisibleDots, lineStart + kDotsPerLine, kDisplayDisabled);
      } else {
        // The last visible line's blanking runs on into the lines below the picture.
        setSpan(base, lineStart + kVisibleDots, kRetraceStart, kDisplayDisabled);
      }
    } else if (d < kRetraceStart) {
      setSpan(base, kDisplayEnd - (kDotsPerLine - kVisibleDots), kRetraceStart, kDisplayDisabled);
    } else if (d < kRetraceEnd) {
      setSpan(base, kRetraceStart, kRetraceEnd, kDisplayDisabled | kVerticalRetrace);
    } else {
      setSpan(base, kRetraceEnd, kDotsPerFrame, kDisplayDisabled);
    }
  }

  void place(Nanos t) {
    Beam b = BeamAt(t);
    spanStartingAt(b.frame * kDotsPerFrame, b.line * kDotsPerLine + b.dot);
  }

  Span span_;
  bool valid_ = false;
  std::int64_t frameBase_ = 0, untilDot_ = 0;
};

}  // namespace pc::vga_timing
