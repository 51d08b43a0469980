// The entry point of every program in the page: the same host options and machine as the native
// host::Main (main.cpp), with the page as the front end. Signals, the terminal and the window
// do not exist here; a headless run (--headless) runs to its end without giving the page a turn.
#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "host/audio_recorder.h"
#include "host/console_output.h"
#include "host/exit_status.h"
#include "host/frame_sinks.h"
#include "host/headless.h"
#include "host/load_failure_hint.h"
#include "host/main.h"
#include "host/options.h"
#include "host/screenshots.h"
#include "host/web_front_end.h"
#include "pc/machine.h"

namespace host {

namespace {

// Ticks of the BIOS clock (65536 timer input clocks each) at a time of day.
std::uint32_t TicksAt(std::uint32_t seconds) {
  return static_cast<std::uint32_t>(std::uint64_t{seconds} * pc::Pit::kInputHz / 65536);
}

}  // namespace

int Main(int argc, const char* const* argv, const rt::ProgramInfo& program,
         const ProgramGuide& guide) {
  HostOptions options;
  ParseOutcome parsed = ParseHostOptions(argc, argv, program, guide, options);
  if (!parsed.run) return parsed.status;
  // The resampler's SSE engine, which the native build runs, over WebAssembly SIMD: the same
  // arithmetic, so the same samples (scripts/build_soxr_web.sh).
  ::setenv("SOXR_USE_SIMD32", "1", 1);

  pc::MachineConfig config;
  config.dosDirectory = options.dosDirectory;
  config.startTicks = TicksAt(options.clockSeconds.value_or(0));
  config.mouse = !options.noMouse;
  config.sound = options.sound;
  pc::Machine machine(config);
  machine.audio().setOutputRate(options.audioRate);
  ConnectConsole(machine, stdout);

  std::unique_ptr<AudioRecorder> recorder;
  pc::Registration recorderSink;
  if (!options.recordAudio.empty()) {
    try {
      recorder = std::make_unique<AudioRecorder>(options.recordAudio, options.audioRate);
    } catch (const RecordError& e) {
      std::fprintf(stderr, "%s: --record-audio: %s\n", program.name.c_str(), e.what());
      return kBadOptionsStatus;
    }
    recorderSink = machine.audio().addSink(recorder.get());
    machine.audio().start(machine.now());
  }

  FrameSinks frames(machine.vga());
  Screenshots screenshots(machine, frames, options.screenshots, program.name);
  HeadlessFrontEnd script(machine, options, options.headless);
  std::unique_ptr<WebFrontEnd> page;
  if (!options.headless) {
    page = std::make_unique<WebFrontEnd>(machine, options, program.name, frames);
    if (!options.fast && !machine.audio().started()) machine.audio().start(machine.now());
  }

  RunEnd end;
  rt::SessionOptions session;
  session.programName = program.name;
  session.params = options.programArgs;
  end.program = rt::Execute(machine, program, session);
  std::fflush(stdout);
  if (machine.audio().started()) machine.audio().finish(machine.now());
  if (recorder) {
    try {
      recorder->commit();
    } catch (const RecordError& e) {
      std::fprintf(stderr, "%s: --record-audio: %s\n", program.name.c_str(), e.what());
      end.outputFailed = true;
    }
  }
  screenshots.atExit();
  end.outputFailed = end.outputFailed || screenshots.failed();
  page.reset();

  end.timeLimit = script.timeLimitReached();
  if (guide.loadFailure && !end.timeLimit && end.program == guide.loadFailure->status &&
      !options.programArgs.empty()) {
    std::string hint = LoadFailureHint(program.name, *guide.loadFailure, machine.dos(),
                                       options.dosDirectory, options.programArgs.front());
    if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
  }
  if (end.timeLimit) {
    std::fprintf(stderr, "%s: stopped at the time limit of %g s of virtual time\n",
                 program.name.c_str(), static_cast<double>(*options.maxTime) / pc::kNanosPerSecond);
  }
  return ExitStatus(end);
}

}  // namespace host
