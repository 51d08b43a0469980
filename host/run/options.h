#pragma once
// The host options every program accepts before its own arguments (`--` ends them).
#include <optional>
#include <string>
#include <vector>

#include "host/capture/port_trace.h"
#include "host/capture/screenshots.h"
#include "host/capture/state_dump.h"
#include "host/input/input_script.h"
#include "host/program_guide.h"
#include "pc/sound_config.h"
#include "runtime/program.h"

namespace host {

struct HostOptions {
  bool headless = false;
  std::vector<ScriptEvent> input;    // from --keys and --script, in time order
  std::vector<ScriptCheck> checks;   // the --script file's checks, in its order
  std::optional<pc::Nanos> maxTime;  // --max-time, virtual time
  // --start-at: run headless as fast as possible up to this virtual time, then show the run.
  std::optional<pc::Nanos> startAt;
  bool paused = false;  // --paused: the window opens paused
  std::string dosDirectory = ".";
  std::optional<std::uint32_t> clockSeconds;  // --clock, seconds since midnight
  bool realtime = false;
  bool fast = false;  // --fast: no wall-clock pacing and no audio device, even in a window
  bool verbose = false;
  std::vector<ScreenshotRequest> screenshots;  // --screenshot TIME:FILE.png, in given order
  std::vector<StateDumpRequest> stateDumps;    // --dump-state TIME:FOLDER, in given order
  std::optional<PortTraceRequest> portTrace;   // --trace-ports PORTS:FILE
  bool noMouse = false;
  int scale = 0;            // window scale; 0: the largest that fits the screen
  bool aspect = false;      // stretch the window's picture to 4:3
  std::string recordVideo;  // Y4M file of every frame, empty: none
  pc::SoundConfig sound;    // --sound
  std::string recordAudio;  // --record-audio FILE (empty: none)
  int audioRate = 48000;    // --audio-rate: frames per second of the sound output
  std::string recordInput;  // --record-input FILE: the input as a script (empty: none)
  std::vector<std::string> programArgs;
};

struct ParseOutcome {
  bool run = true;  // false: exit at once with `status` (help printed, or an error)
  int status = 0;
};

// Prints help (with the guide's examples) or one line naming the problem itself.
ParseOutcome ParseHostOptions(int argc, const char* const* argv, const rt::ProgramInfo& program,
                              const ProgramGuide& guide, HostOptions& out);

// A recording or a screenshot goes to standard output ("-"); at most one may.
bool WritesStandardOutput(const HostOptions& options);

// "HH:MM:SS" to seconds since midnight.
std::optional<std::uint32_t> ParseClock(std::string_view text);

}  // namespace host
