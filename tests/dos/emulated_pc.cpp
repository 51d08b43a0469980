/*
 * Asks one run of the emulated PC for a screenshot at each frame time, then reads the files back
 * in frame order; a picture can also be cut to its upper rows.
 */
#include "dos/emulated_pc.h"

#include <fmt/format.h>

#include "support/run_on_emulated_pc.h"

namespace dostest {

namespace {
constexpr double kFrameSeconds = 1.0 / 70.086;
}

OurFrames RunWithFrames(const std::string& program, std::vector<std::string> args,
                        const std::string& dir, double from, double to,
                        testsupport::RunResult* result) {
  OurFrames frames;
  for (int i = 0;; ++i) {
    double t = from + i * kFrameSeconds;
    if (t > to) break;
    frames.times.push_back(t);
    // Inserted in front, so the options precede whatever `args` holds, a "--" included; the index
    // in the file name pairs picture and time.
    args.insert(args.begin(), {"--screenshot", fmt::format("{:.4f}:{}/frame{:04}.png", t, dir, i)});
  }
  *result = testsupport::RunOnEmulatedPc(program, args);
  for (std::size_t i = 0; i < frames.times.size(); ++i)
    frames.pictures.push_back(progtest::ReadPng(fmt::format("{}/frame{:04}.png", dir, i)));
  return frames;
}

progtest::PngImage TopRows(const progtest::PngImage& picture, int fromRow) {
  progtest::PngImage top = picture;
  if (top.height > fromRow) {
    top.height = fromRow;
    top.rgb.resize(static_cast<std::size_t>(fromRow) * static_cast<std::size_t>(top.width) * 3);
  }
  return top;
}

}  // namespace dostest
