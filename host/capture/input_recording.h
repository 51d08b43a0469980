#pragma once
// `--record-input FILE`: the run's input log (input/input_log.h) written as an input script at
// the end of the run, however it ended (by itself, a run-time error, a stop: Ctrl+C, Ctrl+F9,
// the window closed), through an outfile::OutputFile opened before the run.
#include <string>

#include "host/input/input_log.h"
#include "outfile/output_file.h"

namespace host {

class InputRecording {
 public:
  // Opens the file; throws outfile::Error.
  explicit InputRecording(const std::string& path) : out_(path) {}
  // Writes the script and completes the file; throws outfile::Error.
  void commit(const InputLog& log, const std::string& programName);

 private:
  outfile::OutputFile out_;
};

}  // namespace host
