#pragma once
// `--record-video`: every frame the VGA composes, as a Y4M stream (4:2:0, 640x400, the VGA's
// 70.086 frames a second, 5:6 pixels so players show 4:3). 320x200 pictures are doubled
// exactly, so each VGA pixel keeps its own colour. Written through an outfile::OutputFile: a
// file appears under its name only when the recording is complete; "-", a FIFO or a device get
// the frames as they come, each one whole.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outfile/output_file.h"
#include "pc/video/frame.h"

namespace host {

class Y4mWriter {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 400;

  // Throws std::runtime_error naming the file when it cannot be created.
  explicit Y4mWriter(std::string path);
  // Without finish(), the partial recording is removed.
  ~Y4mWriter();
  Y4mWriter(const Y4mWriter&) = delete;
  Y4mWriter& operator=(const Y4mWriter&) = delete;

  void addFrame(const pc::Frame& frame);
  // Keeps the frames finished by `time` and drops those after (a rewind went back to `time`,
  // and the run from there is recorded anew). Only a file that is not written in place can be
  // cut; false when it is, or when the cut failed (the recording has failed then).
  bool keepUpTo(pc::Nanos time);
  // Completes the file; throws std::runtime_error naming it when anything failed.
  void finish();
  std::uint64_t frames() const { return frames_; }

 private:
  void fail(const std::string& what);

  std::string path_;
  std::unique_ptr<outfile::OutputFile> out_;
  std::string error_;
  std::uint64_t frames_ = 0;
  std::uint64_t headerBytes_ = 0;
  std::vector<pc::Nanos> finishedAt_;  // each frame's, for keepUpTo
  std::vector<std::uint8_t> planes_;
};

}  // namespace host
