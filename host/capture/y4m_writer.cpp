/*
 * Turns RGB frames into a planar 4:2:0 video stream of fixed size. The constructor writes the
 * stream header, and addFrame() scales, converts and appends one picture at a time, noting when it
 * was completed. Those times let keepUpTo() cut the file back to a frame boundary. The first error
 * stops further output, and finish() either commits the file or throws that error.
 */
#include "host/capture/y4m_writer.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "host/capture/broken_pipe.h"

namespace host {

namespace {

// BT.601, studio range, in integers so recordings repeat bit for bit.
std::uint8_t Luma(int r, int g, int b) {
  // Black gives 16 and white 235: 220 * 255 + 128 = 56228, shifted down to 219, plus 16.
  return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
std::uint8_t ChromaBlue(int r, int g, int b) {
  // The weights sum to zero, so any grey gives exactly 128.
  return static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
std::uint8_t ChromaRed(int r, int g, int b) {
  return static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

}  // namespace

Y4mWriter::Y4mWriter(std::string path) : path_(std::move(path)) {
  BrokenPipeAsError pipeWrites;
  try {
    out_ = std::make_unique<outfile::OutputFile>(path_);
    // The VGA's frame rate exactly: 25.175 MHz dot clock, 800 × 449 dots a frame.
    std::string header =
        fmt::format("YUV4MPEG2 W{} H{} F25175000:359200 Ip A5:6 C420jpeg\n", kWidth, kHeight);
    out_->write(header);
    headerBytes_ = header.size();
  } catch (const outfile::Error& e) {
    out_.reset();
    throw std::runtime_error(
        fmt::format("--record-video: cannot create '{}': {}", path_, e.reason()));
  }
  planes_.resize(kWidth * kHeight * 3 / 2);
}

Y4mWriter::~Y4mWriter() {
  // Closing flushes what is still buffered.
  BrokenPipeAsError pipeWrites;
  // Reset here, not by the member's own destruction, which would come after pipeWrites is gone.
  out_.reset();
}

void Y4mWriter::fail(const std::string& what) {
  if (error_.empty()) error_ = what;
}

void Y4mWriter::addFrame(const pc::Frame& frame) {
  if (!out_ || !error_.empty() || frame.width <= 0 || frame.height <= 0) return;
  std::uint8_t* y = planes_.data();
  std::uint8_t* u = y + kWidth * kHeight;
  std::uint8_t* v = u + kWidth * kHeight / 4;
  auto source = [&](int x, int row) {
    // Nearest pixel: at width 320, columns 0 and 1 both read 0, and 639 reads 319.
    return frame.pixel(x * frame.width / kWidth, row * frame.height / kHeight);
  };
  for (int row = 0; row < kHeight; row += 2) {
    for (int x = 0; x < kWidth; x += 2) {
      int sr = 0, sg = 0, sb = 0;
      for (int dy = 0; dy < 2; ++dy) {
        for (int dx = 0; dx < 2; ++dx) {
          const std::uint8_t* p = source(x + dx, row + dy);
          y[(row + dy) * kWidth + x + dx] = Luma(p[0], p[1], p[2]);
          sr += p[0];
          sg += p[1];
          sb += p[2];
        }
      }
      int c = (row / 2) * (kWidth / 2) + x / 2;
      // One chroma sample per 2x2 block, from the rounded mean; four equal pixels give back their
      // exact colour.
      u[c] = ChromaBlue((sr + 2) / 4, (sg + 2) / 4, (sb + 2) / 4);
      v[c] = ChromaRed((sr + 2) / 4, (sg + 2) / 4, (sb + 2) / 4);
    }
  }
  try {
    BrokenPipeAsError pipeWrites;
    out_->write("FRAME\n");
    out_->write(planes_);
  } catch (const outfile::Error& e) {
    fail(e.reason());
    return;
  }
  // Counted only once both writes succeed, so frames_ and finishedAt_ stay in step.
  ++frames_;
  finishedAt_.push_back(frame.completedAt);
}

bool Y4mWriter::keepUpTo(pc::Nanos time) {
  if (!out_ || !error_.empty() || out_->inPlace()) return false;
  // Needs completion times in ascending order. With times 10, 20, 30, a cut at 20 keeps 2 frames.
  auto kept = static_cast<std::uint64_t>(
      std::upper_bound(finishedAt_.begin(), finishedAt_.end(), time) - finishedAt_.begin());
  constexpr std::uint64_t kFrameBytes = 6 + kWidth * kHeight * 3 / 2;  // "FRAME\n", the planes
  auto size = static_cast<off_t>(headerBytes_ + kept * kFrameBytes);
  // Flush before cutting, or buffered frames would land after the cut; then seek, or the next
  // frame would leave a gap.
  if (std::fflush(out_->stream()) != 0 || ::ftruncate(out_->fd(), size) != 0 ||
      std::fseek(out_->stream(), 0, SEEK_END) != 0) {
    fail(std::strerror(errno));
    return false;
  }
  frames_ = kept;
  finishedAt_.resize(static_cast<std::size_t>(kept));
  return true;
}

void Y4mWriter::finish() {
  if (!out_) return;
  BrokenPipeAsError pipeWrites;
  if (error_.empty()) {
    try {
      out_->commit();
    } catch (const outfile::Error& e) {
      fail(e.reason());
    }
  }
  out_.reset();
  if (!error_.empty())
    throw std::runtime_error(fmt::format("--record-video: cannot write '{}': {}", path_, error_));
}

}  // namespace host
