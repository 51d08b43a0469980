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
#include "host/main.h"
#include "host/options.h"
#include "host/program_run.h"
#include "host/screenshots.h"
#include "host/silent_music.h"
#include "host/web_front_end.h"
#include "pc/machine.h"

namespace host {

int Main(int argc, const char* const* argv, const rt::ProgramInfo& program,
         const ProgramGuide& guide) {
  HostOptions options;
  ParseOutcome parsed = ParseHostOptions(argc, argv, program, guide, options);
  if (!parsed.run) return parsed.status;
  // The resampler's SSE engine, which the native build runs, over WebAssembly SIMD: the same
  // arithmetic, so the same samples (scripts/build_soxr_web.sh).
  ::setenv("SOXR_USE_SIMD32", "1", 1);

  // On the heap: its 1 MiB of memory does not fit the page's 1 MiB stack.
  auto machineOnHeap = std::make_unique<pc::Machine>(MachineConfigFor(options));
  pc::Machine& machine = *machineOnHeap;
  SayUnimplementedAsTheyHappen(machine, program, options);
  SilentMusicWarning silentMusic(machine, program.name);
  machine.audio().setOutputRate(options.audioRate);
  ConnectConsole(machine, stdout);

  std::unique_ptr<AudioRecorder> recorder;
  pc::Registration recorderSink;
  if (!StartAudioRecording(machine, options, program.name, recorder, recorderSink))
    return kBadOptionsStatus;

  FrameSinks frames(machine.vga());
  Screenshots screenshots(machine, frames, options.screenshots, program.name);
  HeadlessFrontEnd script(machine, options, options.headless);
  std::unique_ptr<WebFrontEnd> page;
  if (!options.headless) {
    page = std::make_unique<WebFrontEnd>(machine, options, program.name, frames);
    if (!options.fast && !machine.audio().started()) machine.audio().start(machine.now());
  }

  RunEnd end;
  RunAndCompleteOutputs(machine, program, options, recorder.get(), screenshots, end);
  page.reset();

  end.timeLimit = script.timeLimitReached();
  ReportRunEnd(machine, program, guide, options, end);
  SayUnimplementedCounts(machine, program, options);
  return ExitStatus(end);
}

}  // namespace host
