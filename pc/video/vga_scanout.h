#pragma once
// The picture as the beam draws it. At each vertical retrace start the beam takes over the
// start address; with a frame sink, every line is turned into pixels when the beam passes it,
// with the registers and the DAC as they are then, and each finished frame is handed over.
// Without a sink nothing is rendered at all, and a frame equal to the last one costs no pixel
// work.
#include <array>
#include <cstdint>
#include <functional>

#include "pc/core/costs.h"
#include "pc/core/registration.h"
#include "pc/core/scheduler.h"
#include "pc/video/frame.h"
#include "pc/video/vga_memory.h"
#include "pc/video/vga_state.h"
#include "pc/video/vga_timing.h"

namespace pc {

class VgaScanout {
 public:
  // Reads the planes, the text screen (32 KiB) and the registers; writes only the start address
  // latch of `state`.
  VgaScanout(Scheduler& scheduler, const VgaMemory& planes, const std::uint8_t* textScreen,
             VgaState& state);
  ~VgaScanout();
  VgaScanout(const VgaScanout&) = delete;
  VgaScanout& operator=(const VgaScanout&) = delete;

  void setFrameSink(std::function<void(const Frame&)> sink);
  bool picturesWanted() const { return static_cast<bool>(sink_); }
  // Frames of the 256-colour modes carry their colour indices too (from the next frame on).
  void setIndicesWanted(bool on);
  // Scans out every line the beam has passed by now, and takes over the start address at each
  // retrace start passed.
  void catchUp();
  // The start time of the next line to produce; kNever without pictures.
  Nanos nextScan() const { return nextScan_; }
  // Before a register the picture depends on changes: the beam catches up first where it has
  // passed a line or a retrace start (most writes come between two lines and before the next
  // retrace: nothing to do), and the change is counted.
  void beforeRegisterChange() {
    if (scheduler_.now() >= std::min(nextScan_, nextRetrace_)) catchUp();
    noteRegisterChange();
  }
  void noteRegisterChange() { ++registerChanges_; }
  // The start address the beam uses in the current frame.
  std::uint16_t displayedStartAddress() {
    catchUp();
    return state_.latchedStart;
  }

 private:
  void syncLatch(Nanos t);
  void scheduleFrameEnd();
  void beginFrame(Nanos at);
  void scanLine(int line);
  void finishFrame(Nanos at);
  void blankLine(int line);
  void renderGraphicsRow(int row);
  void renderTextLine(int line);
  void indexGraphicsRow(int row);
  std::uint64_t changes() const { return planes_.changes() + registerChanges_ + textChanges_; }

  Scheduler& scheduler_;
  const VgaMemory& planes_;
  const std::uint8_t* textScreen_;
  VgaState& state_;

  Nanos nextRetrace_ = vga_timing::TimeOfLine(0, vga_timing::kRetraceStartLine);
  std::function<void(const Frame&)> sink_;
  Nanos nextScan_ = kNever;  // start time of the next line to produce; kNever: no pictures
  std::int64_t scanFrame_ = 0;
  int scanLine_ = 0;
  std::uint32_t rowAddress_ = 0;
  Frame frame_;
  // Change counting, so that a frame equal to the last one costs no pixel work.
  static constexpr std::uint64_t kNoFrameYet = ~std::uint64_t{0};
  std::uint64_t registerChanges_ = 0;
  std::uint64_t textChanges_ = 0;
  std::uint64_t changesAtFrameStart_ = kNoFrameYet;
  std::uint16_t startAtFrameStart_ = 0;
  bool reuseLines_ = false;
  bool madeAnew_ = false;  // a line of this frame was made anew: it gets a new serial
  bool indices_ = false;
  std::array<std::uint8_t, 0x8000> textSnapshot_{};
  Registration frameEvent_;
};

}  // namespace pc
