#include "pc/video/vga_scanout.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "pc/video/rom_fonts.h"

namespace pc {

using namespace vga_timing;

VgaScanout::VgaScanout(Scheduler& scheduler, const VgaMemory& planes,
                       const std::uint8_t* textScreen, VgaState& state)
    : scheduler_(scheduler), planes_(planes), textScreen_(textScreen), state_(state) {}

VgaScanout::~VgaScanout() {
  frameEvent_.release();
}

// --- Frames ---------------------------------------------------------------------------------

void VgaScanout::syncLatch(Nanos t) {
  if (t >= nextRetrace_) {
    state_.latchedStart = state_.startAddressRegister();
    nextRetrace_ = NextRetraceStart(t);
  }
}

void VgaScanout::setFrameSink(std::function<void(const Frame&)> sink) {
  catchUp();
  sink_ = std::move(sink);
  changesAtFrameStart_ = kNoFrameYet;
  frameEvent_.release();
  if (!sink_) {
    nextScan_ = kNever;
    return;
  }
  // Pictures start with the next whole frame (this one, if the beam has not begun it yet).
  Beam beam = BeamAt(scheduler_.now());
  scanFrame_ = scheduler_.now() <= TimeOfLine(beam.frame, 0) ? beam.frame : beam.frame + 1;
  scanLine_ = 0;
  nextScan_ = TimeOfLine(scanFrame_, 0);
  scheduleFrameEnd();
}

void VgaScanout::setIndicesWanted(bool on) {
  catchUp();
  indices_ = on;
  // The next frame is drawn whole, with its indices or without.
  changesAtFrameStart_ = kNoFrameYet;
}

void VgaScanout::scheduleFrameEnd() {
  frameEvent_ = scheduler_.scheduleUnseen(TimeOfLine(scanFrame_, kDisplayLines), [this](Nanos) {
    catchUp();
    if (sink_) scheduleFrameEnd();
  });
}

void VgaScanout::catchUp() {
  Nanos t = scheduler_.now();
  while (nextScan_ <= t) {
    Nanos at = nextScan_;
    if (scanLine_ == 0) beginFrame(at);
    scanLine(scanLine_);
    if (++scanLine_ == kDisplayLines) {
      finishFrame(TimeOfLine(scanFrame_, kDisplayLines));
      ++scanFrame_;
      scanLine_ = 0;
    }
    nextScan_ = TimeOfLine(scanFrame_, scanLine_);
  }
  syncLatch(t);
}

void VgaScanout::beginFrame(Nanos at) {
  syncLatch(at);
  frame_.text = state_.textMode();
  int width = frame_.text ? 640 : 320;
  int height = frame_.text ? 400 : 200;
  if (frame_.width != width || frame_.height != height) {
    frame_.resize(width, height);
    changesAtFrameStart_ = kNoFrameYet;
  }
  std::size_t indexSize = indices_ && !frame_.text ? frame_.rgb.size() / 3 : 0;
  if (frame_.index.size() != indexSize) {
    frame_.index.assign(indexSize, 0);
    changesAtFrameStart_ = kNoFrameYet;
  }
  if (frame_.text) {
    // Text memory is ordinary memory: compare it with what the last frame showed.
    if (!std::equal(textSnapshot_.begin(), textSnapshot_.end(), textScreen_)) {
      std::copy_n(textScreen_, textSnapshot_.size(), textSnapshot_.begin());
      ++textChanges_;
    }
  }
  rowAddress_ = frame_.text ? state_.latchedStart * 2u : state_.latchedStart;
  // Nothing changed since the last frame began: its lines are this frame's lines, until the
  // first change.
  reuseLines_ = changes() == changesAtFrameStart_ && state_.latchedStart == startAtFrameStart_;
  madeAnew_ = false;
  changesAtFrameStart_ = changes();
  startAtFrameStart_ = state_.latchedStart;
}

void VgaScanout::scanLine(int line) {
  bool unchanged = reuseLines_ && changes() == changesAtFrameStart_;
  madeAnew_ = madeAnew_ || !unchanged;
  if (frame_.text != state_.textMode()) {
    // The mode changed mid-frame: the rest of this frame stays dark.
    if (!unchanged) blankLine(line);
    return;
  }
  if (frame_.text) {
    if (!unchanged) renderTextLine(line);
    if (line % 16 == 15)
      rowAddress_ = (rowAddress_ + 4u * state_.crtc[vga_reg::kCrtcOffset]) & 0x7FFF;
  } else if (line % 2 == 0) {
    if (!unchanged) renderGraphicsRow(line / 2);
  } else {
    rowAddress_ = (rowAddress_ + 2u * state_.crtc[vga_reg::kCrtcOffset]) & 0xFFFF;
  }
}

void VgaScanout::finishFrame(Nanos at) {
  frame_.completedAt = at;
  if (madeAnew_) ++frame_.serial;
  if (sink_) sink_(frame_);
}

// --- Rows: one line of video memory into pixels --------------------------------------------

void VgaScanout::blankLine(int line) {
  if (!frame_.text && line % 2 == 1) return;  // a pixel row is the first of its two lines
  auto bytes = static_cast<std::size_t>(frame_.width) * 3;
  auto row = static_cast<std::size_t>(frame_.text ? line : line / 2);
  std::fill_n(frame_.rgb.begin() + static_cast<std::ptrdiff_t>(row * bytes), bytes, 0);
  if (!frame_.index.empty())
    std::fill_n(frame_.index.begin() + static_cast<std::ptrdiff_t>(frame_.offset(0, int(row))),
                frame_.width, 0);
}

void VgaScanout::renderGraphicsRow(int row) {
  // The record and the planes through locals: the pixel stores may alias any member, and a
  // reference held here need not be loaded again after each.
  const VgaState& state = state_;
  const VgaMemory& planes = planes_;
  if (!state.screenEnabled()) return blankLine(row * 2);
  if (!frame_.index.empty()) indexGraphicsRow(row);
  std::uint8_t* out = frame_.rgb.data() + static_cast<std::size_t>(row) * 320 * 3;
  // Each address gives planes 0-3 left to right.
  auto pixels = [&](std::uint32_t cell, int count) {
    for (int i = 0; i < count; ++i, cell >>= 8, out += 3) {
      const std::uint8_t* rgb = state.dacRgb.data() + (cell & state.pelMask) * 3u;
      out[0] = rgb[0];
      out[1] = rgb[1];
      out[2] = rgb[2];
    }
  };
  std::uint32_t address = rowAddress_;
  int x = 0;
  // Panning drops the first pixels of the row.
  if (int skip = state.panningPixels(); skip > 0) {
    pixels(planes.cell(address++) >> (8 * skip), 4 - skip);
    x = 4 - skip;
  }
  // Whole addresses: four pixels in two stores, their bytes in memory order.
  if constexpr (std::endian::native == std::endian::little) {
    const std::uint32_t mask = state.pelMask * 0x01010101u;
    for (; x + 4 <= 320; x += 4, out += 12) {
      std::uint32_t cell = planes.cell(address++) & mask;
      std::uint32_t p0 = state.dacWords[cell & 0xFF], p1 = state.dacWords[(cell >> 8) & 0xFF];
      std::uint32_t p2 = state.dacWords[(cell >> 16) & 0xFF], p3 = state.dacWords[cell >> 24];
      const std::uint64_t low = p0 | std::uint64_t{p1} << 24 | std::uint64_t{p2} << 48;
      const std::uint32_t high = p2 >> 16 | p3 << 8;
      std::memcpy(out, &low, sizeof low);
      std::memcpy(out + sizeof low, &high, sizeof high);
    }
  }
  for (; x < 320; x += 4) pixels(planes.cell(address++), std::min(4, 320 - x));
}

// The same pixels as renderGraphicsRow, as the indices the DAC looks up; only when asked for.
void VgaScanout::indexGraphicsRow(int row) {
  std::uint8_t* out = frame_.index.data() + frame_.offset(0, row);
  int skip = state_.panningPixels();
  for (int x = 0; x < 320; ++x) {
    int p = x + skip;
    std::uint32_t cell = planes_.cell(rowAddress_ + static_cast<std::uint32_t>(p / 4));
    out[x] = static_cast<std::uint8_t>((cell >> (8 * (p % 4))) & state_.pelMask);
  }
}

void VgaScanout::renderTextLine(int line) {
  const VgaState& state = state_;
  if (!state.screenEnabled()) return blankLine(line);
  std::uint8_t* out = frame_.rgb.data() + static_cast<std::size_t>(line) * 640 * 3;
  auto glyphRow = static_cast<unsigned>(line % 16);
  const std::uint8_t* screen = textScreen_;
  // With blinking on, attribute bit 7 blinks instead of brightening the background; the
  // blink phase is not shown.
  std::uint8_t backgroundBits = (state.attr[vga_reg::kAttrModeControl] & 0x08) ? 0x07 : 0x0F;
  auto shown = [&state](int colour) {
    return state.dacRgb.data() + (state.attr[colour] & 0x3F & state.pelMask) * 3u;
  };
  for (int column = 0; column < 80; ++column) {
    std::uint32_t at = (rowAddress_ + 2u * static_cast<std::uint32_t>(column)) & 0x7FFF;
    std::uint8_t code = screen[at];
    std::uint8_t attribute = screen[at + 1];
    std::uint8_t bits = rom_fonts::kFont8x16[code * 16u + glyphRow];
    const std::uint8_t* fg = shown(attribute & 0x0F);
    const std::uint8_t* bg = shown((attribute >> 4) & backgroundBits);
    std::uint8_t* o = out + column * 8 * 3;
    for (int px = 0; px < 8; ++px, o += 3) {
      const std::uint8_t* c = (bits & (0x80 >> px)) ? fg : bg;
      o[0] = c[0];
      o[1] = c[1];
      o[2] = c[2];
    }
  }
}

}  // namespace pc
