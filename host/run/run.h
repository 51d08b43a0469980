#pragma once
// One program's run on the host, under whichever front end shows it (frontends/front_end.h):
// the machine its options ask for and its console, the scripted input and the time limit, the
// consumers of its frames, the screenshots and the recordings; after the program, the outputs
// completed, the lines that say why the run ended and, with --verbose, what it asked of the PC
// that the emulation does not model; and the exit status, by the one rule of exit_status.h.
#include <memory>
#include <optional>
#include <string>

#include "host/capture/audio_recorder.h"
#include "host/capture/frame_sinks.h"
#include "host/capture/input_recording.h"
#include "host/capture/port_trace.h"
#include "host/capture/screenshots.h"
#include "host/capture/state_dump.h"
#include "host/capture/y4m_writer.h"
#include "host/input/input_log.h"
#include "host/input/live_input.h"
#include "host/input/script_player.h"
#include "host/program_guide.h"
#include "host/run/exit_status.h"
#include "host/run/options.h"
#include "host/run/script_checks.h"
#include "host/run/silent_music.h"
#include "host/run/time_limit.h"
#include "pc/machine.h"
#include "runtime/program.h"

namespace host {

class FrontEnd;
struct RewindRequest;

struct RunOutcome {
  int status = 0;
  // The front end stopped the run to rewind it: a fresh run is to be replayed to here.
  std::optional<pc::Nanos> rewindTo;
  bool rewindPaused = false;
};

class Run {
 public:
  // `consoleFrom`: the program's console output, --verbose's lines of what is not implemented
  // and the silent music warning before that virtual time are left out (a rewound run replays
  // what was already said).
  Run(const rt::ProgramInfo& program, const ProgramGuide& guide, const HostOptions& options,
      pc::Nanos consoleFrom = 0);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // A rewind: the video the run before it recorded, already cut to the frames finished by
  // `from` (Y4mWriter::keepUpTo), goes on with this run's frames after `from`; before prepare().
  void carryVideo(std::unique_ptr<Y4mWriter> video, pc::Nanos from);
  // The run's video, to be carried into a rewound run; none when it records none.
  std::unique_ptr<Y4mWriter> takeVideo();

  // The recordings, the screenshots' frames, the scripted input, its checks and the time limit,
  // in that
  // order (events of the same time keep it). False, said on standard error, when a recording
  // cannot be made.
  bool prepare();
  // Runs the program under `frontEnd`, then completes the sound, the recordings and the
  // `exit:` screenshots, finishes and closes the front end, and says how the run ended: the
  // exit status. A run stopped to be rewound completes nothing: its outputs are dropped, for
  // the replayed run to make them again, and the front end stays open for that run.
  RunOutcome execute(FrontEnd& frontEnd);
  // Whether an output is written in place (standard output, a FIFO, a device): what went out
  // cannot be taken back, so such a run cannot be rewound.
  bool writesInPlace() const;

  pc::Machine& machine() { return *machine_; }
  FrameSinks& frames() { return *frames_; }
  const HostOptions& options() const { return options_; }
  const std::string& name() const { return program_.name; }
  // What the front ends hand the host's input to (after prepare()).
  LiveInput& liveInput() { return *live_; }
  // The input that has reached the machine so far, scripted and live: kept with
  // --record-input and whenever a person may be giving input (not headless).
  InputLog& inputLog() { return inputLog_; }
  bool keepsInput() const { return keepInput_; }

 private:
  void completeOutputs(RunEnd& end);
  void reportEnd(const RunEnd& end);
  void sayUnimplementedCounts() const;

  const rt::ProgramInfo& program_;
  const ProgramGuide& guide_;
  const HostOptions& options_;
  // On the heap: its 1 MiB of memory does not fit the page's 1 MiB stack.
  std::unique_ptr<pc::Machine> machine_;
  std::unique_ptr<SilentMusicWarning> silentMusic_;
  std::unique_ptr<AudioRecorder> audio_;
  pc::Registration audioSink_;  // after audio_: undone before it goes
  std::unique_ptr<FrameSinks> frames_;
  std::unique_ptr<Screenshots> screenshots_;
  std::unique_ptr<StateDumps> stateDumps_;
  std::unique_ptr<PortTrace> portTrace_;
  std::unique_ptr<Y4mWriter> video_;
  std::optional<pc::Nanos> videoFrom_;  // carried: the frames up to then are in it already
  pc::Registration videoFrames_;
  pc::Registration videoWanted_;
  InputLog inputLog_;
  bool keepInput_ = false;
  std::unique_ptr<InputRecording> inputRecording_;
  std::unique_ptr<ScriptPlayer> script_;
  std::unique_ptr<LiveInput> live_;  // right after the script's player: see live_input.h
  std::unique_ptr<ScriptChecks> checks_;
  std::unique_ptr<TimeLimit> timeLimit_;
};

// The machine that the options ask for.
pc::MachineConfig MachineConfigFor(const HostOptions& options);

}  // namespace host
