/*
 * Writes frames as a YUV4MPEG2 stream to a temporary file, which takes the final name only when
 * finish succeeds. The constructor makes the file and its header; addFrame scales a frame to
 * kWidth by kHeight, converts it to one luma and two quarter-size chroma planes and appends them.
 * The first error is kept in error_, stops further frames and is thrown by finish.
 */
#include "host/video_recorder.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace host {

namespace {

// BT.601, studio range, in integers so recordings repeat bit for bit.
std::uint8_t Luma(int r, int g, int b) {
  // The weights add up to 220, so white gives 219 + 16 = 235 and black gives 16.
  return static_cast<std::uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
std::uint8_t ChromaBlue(int r, int g, int b) {
  // The weights cancel out for greys, which give 128; pure blue gives 112 + 128 = 240.
  return static_cast<std::uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
std::uint8_t ChromaRed(int r, int g, int b) {
  return static_cast<std::uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

}  // namespace

VideoRecorder::VideoRecorder(std::string path) : path_(std::move(path)) {
  // Beside the final path, so the rename stays within one directory.
  std::string pattern = path_ + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0)
    throw std::runtime_error(
        fmt::format("--record-video: cannot create '{}': {}", path_, std::strerror(errno)));
  tempPath_ = name.data();
  // mkstemp makes the file private; a recording gets the usual permissions.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  file_ = ::fdopen(fd, "wb");
  // The destructor does not run when the constructor throws, so the file is cleaned up here.
  if (!file_) {
    ::close(fd);
    ::unlink(tempPath_.c_str());
    throw std::runtime_error(fmt::format("--record-video: cannot write '{}'", path_));
  }
  // The VGA's frame rate exactly: 25.175 MHz dot clock, 800 × 449 dots a frame.
  std::fprintf(file_, "YUV4MPEG2 W%d H%d F25175000:359200 Ip A5:6 C420jpeg\n", kWidth, kHeight);
  planes_.resize(kWidth * kHeight * 3 / 2);
}

VideoRecorder::~VideoRecorder() {
  // Still open means finish was not called: the partial recording is dropped.
  if (file_) {
    std::fclose(file_);
    ::unlink(tempPath_.c_str());
  }
}

void VideoRecorder::fail(const std::string& what) {
  if (error_.empty()) error_ = what;
}

void VideoRecorder::addFrame(const pc::Frame& frame) {
  if (!file_ || !error_.empty() || frame.width <= 0 || frame.height <= 0) return;
  std::uint8_t* y = planes_.data();
  std::uint8_t* u = y + kWidth * kHeight;
  std::uint8_t* v = u + kWidth * kHeight / 4;
  auto source = [&](int x, int row) {
    // Takes the nearest source pixel: a frame half as wide as kWidth has each pixel doubled.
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
      // Each chroma sample covers a 2 by 2 block; adding 2 rounds the mean to nearest, so a sum of
      // 7 gives 2.
      u[c] = ChromaBlue((sr + 2) / 4, (sg + 2) / 4, (sb + 2) / 4);
      v[c] = ChromaRed((sr + 2) / 4, (sg + 2) / 4, (sb + 2) / 4);
    }
  }
  if (std::fputs("FRAME\n", file_) < 0 ||
      std::fwrite(planes_.data(), 1, planes_.size(), file_) != planes_.size()) {
    fail(std::strerror(errno));
    return;
  }
  ++frames_;
}

void VideoRecorder::finish() {
  if (!file_) return;
  // The data reaches the disk before the rename, so the final name does not stand for a
  // half-written file.
  if (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) fail(std::strerror(errno));
  int closed = std::fclose(file_);
  // Cleared even if closing failed, since the stream is gone and the destructor must not close it
  // again.
  file_ = nullptr;
  if (closed != 0) fail(std::strerror(errno));
  if (error_.empty() && std::rename(tempPath_.c_str(), path_.c_str()) != 0)
    fail(std::strerror(errno));
  if (!error_.empty()) {
    ::unlink(tempPath_.c_str());
    throw std::runtime_error(fmt::format("--record-video: cannot write '{}': {}", path_, error_));
  }
}

}  // namespace host
