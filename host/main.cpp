#include "host/main.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "host/audio_recorder.h"
#include "host/console_output.h"
#include "host/crash_report.h"
#include "host/exit_status.h"
#include "host/frame_sinks.h"
#include "host/front_end_choice.h"
#include "host/headless.h"
#include "host/interactive_front_end.h"
#include "host/options.h"
#include "host/program_run.h"
#include "host/screenshots.h"
#include "host/silent_music.h"
#include "host/stop_signals.h"
#include "host/video_recorder.h"
#include "pc/machine.h"

namespace host {

int Main(int argc, const char* const* argv, const rt::ProgramInfo& program,
         const ProgramGuide& guide) {
  ReportCrashes(program.name);
  HostOptions options;
  ParseOutcome parsed = ParseHostOptions(argc, argv, program, guide, options);
  if (!parsed.run) return parsed.status;
  FrontEndChoice choice = ChooseFrontEnd(options, ::isatty(STDIN_FILENO) != 0);
  if (std::string error = CheckRequiredWindow(choice, program.name); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  pc::Machine machine(MachineConfigFor(options));
  SayUnimplementedAsTheyHappen(machine, program, options);
  SilentMusicWarning silentMusic(machine, program.name);
  machine.audio().setOutputRate(options.audioRate);
  // A recording on standard output keeps it to itself; the program's text goes to stderr.
  ConnectConsole(machine, WritesStandardOutput(options) ? stderr : stdout);

  std::unique_ptr<AudioRecorder> recorder;
  pc::Registration recorderSink;
  if (!StartAudioRecording(machine, options, program.name, recorder, recorderSink))
    return kBadOptionsStatus;

  FrameSinks frames(machine.vga());
  Screenshots screenshots(machine, frames, options.screenshots, program.name);
  std::unique_ptr<VideoRecorder> video;
  pc::Registration videoFrames;
  if (!options.recordVideo.empty()) {
    try {
      video = std::make_unique<VideoRecorder>(options.recordVideo);
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "%s: %s\n", program.name.c_str(), e.what());
      return kBadOptionsStatus;
    }
    videoFrames = frames.add([&video](const pc::Frame& frame) { video->addFrame(frame); });
  }

  HeadlessFrontEnd frontEnd(machine, options, choice.headless);
  std::unique_ptr<InteractiveFrontEnd> interactive;
  if (!choice.headless) {
    interactive = std::make_unique<InteractiveFrontEnd>(machine, options, program.name,
                                                        choice.terminalKeys, frames);
  }
  // The terminal's handlers give it back on a crash; the report comes first, then they run.
  ReportCrashes(program.name);
  if (interactive && interactive->audio() && !machine.audio().started())
    machine.audio().start(machine.now());
  if (choice.headless && options.input.empty() && !options.maxTime) {
    std::fprintf(stderr,
                 "%s: warning: headless with no --keys, --script or --max-time: the run ends "
                 "only when the program ends by itself (Ctrl+C stops it)\n",
                 program.name.c_str());
  }
  auto wallStart = std::chrono::steady_clock::now();

  RunEnd end;
  {
    // From here until every output is complete, a signal stops the run in order.
    StopSignals stopSignals;
    RunAndCompleteOutputs(machine, program, options, recorder.get(), screenshots, end);
    // Closes the window and gives the terminal back before anything more is printed.
    interactive.reset();
    if (video) {
      try {
        video->finish();
      } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s: %s\n", program.name.c_str(), e.what());
        end.outputFailed = true;
      }
    }
    end.signal = StopSignals::received();
  }

  end.timeLimit = frontEnd.timeLimitReached();
  ReportRunEnd(machine, program, guide, options, end);
  SayUnimplementedCounts(machine, program, options);
  int status = ExitStatus(end);
  if (options.verbose) {
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double virt = static_cast<double>(machine.now()) / pc::kNanosPerSecond;
    std::fprintf(stderr, "%s: %.3f s virtual in %.3f s wall (%.0fx), exit status %d\n",
                 program.name.c_str(), virt, wall, wall > 0 ? virt / wall : 0.0, status);
  }
  return status;
}

}  // namespace host
