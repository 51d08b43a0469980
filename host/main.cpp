#include "host/main.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "host/audio_recorder.h"
#include "host/console_output.h"
#include "host/frame_sinks.h"
#include "host/front_end_choice.h"
#include "host/headless.h"
#include "host/interactive_front_end.h"
#include "host/options.h"
#include "host/screenshots.h"
#include "host/video_recorder.h"
#include "pc/machine.h"

namespace host {

namespace {

constexpr int kScreenshotFailedStatus = 3;

// Ticks of the BIOS clock (65536 timer input clocks each) at a time of day.
std::uint32_t TicksAt(std::uint32_t seconds) {
  return static_cast<std::uint32_t>(std::uint64_t{seconds} * pc::Pit::kInputHz / 65536);
}

}  // namespace

int Main(int argc, const char* const* argv, const rt::ProgramInfo& program) {
  HostOptions options;
  ParseOutcome parsed = ParseHostOptions(argc, argv, program, options);
  if (!parsed.run) return parsed.status;

  pc::MachineConfig config;
  config.dosDirectory = options.dosDirectory;
  config.startTicks = TicksAt(options.clockSeconds.value_or(0));
  config.mouse = !options.noMouse;
  config.sound = options.sound;
  pc::Machine machine(config);
  machine.audio().setOutputRate(options.audioRate);
  ConnectConsole(machine);

  std::unique_ptr<AudioRecorder> recorder;
  pc::Registration recorderSink;
  if (!options.recordAudio.empty()) {
    try {
      recorder = std::make_unique<AudioRecorder>(options.recordAudio, options.audioRate);
    } catch (const RecordError& e) {
      std::fprintf(stderr, "%s: --record-audio: %s\n", program.name.c_str(), e.what());
      return 2;
    }
    recorderSink = machine.audio().addSink(recorder.get());
    machine.audio().start(machine.now());
  }

  FrameSinks frames(machine.vga());
  Screenshots screenshots(machine, frames, options.screenshots, program.name);
  std::unique_ptr<VideoRecorder> video;
  pc::Registration videoFrames;
  if (!options.recordVideo.empty()) {
    try {
      video = std::make_unique<VideoRecorder>(options.recordVideo);
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "%s: %s\n", program.name.c_str(), e.what());
      return 2;
    }
    videoFrames = frames.add([&video](const pc::Frame& frame) { video->addFrame(frame); });
  }

  FrontEndChoice choice = ChooseFrontEnd(options, ::isatty(STDIN_FILENO) != 0);
  HeadlessFrontEnd frontEnd(machine, options, choice.headless);
  std::unique_ptr<InteractiveFrontEnd> interactive;
  if (!choice.headless) {
    interactive = std::make_unique<InteractiveFrontEnd>(machine, options, program.name,
                                                        choice.terminalKeys, frames);
  }
  if (interactive && interactive->audio() && !machine.audio().started())
    machine.audio().start(machine.now());
  auto wallStart = std::chrono::steady_clock::now();

  rt::SessionOptions session;
  session.programName = program.name;
  session.params = options.programArgs;
  int status = rt::Execute(machine, program, session);
  std::fflush(stdout);
  if (machine.audio().started()) machine.audio().finish(machine.now());
  if (recorder) {
    try {
      recorder->commit();
    } catch (const RecordError& e) {
      std::fprintf(stderr, "%s: --record-audio: %s\n", program.name.c_str(), e.what());
      if (status == 0) status = 1;
    }
  }
  screenshots.atExit();
  if (screenshots.failed() && status == 0) status = kScreenshotFailedStatus;
  // Closes the window and gives the terminal back before anything more is printed.
  interactive.reset();
  if (video) {
    try {
      video->finish();
    } catch (const std::runtime_error& e) {
      std::fprintf(stderr, "%s: %s\n", program.name.c_str(), e.what());
      if (status == 0) status = 1;
    }
  }

  if (frontEnd.timeLimitReached()) {
    std::fprintf(stderr, "%s: stopped at the time limit of %g s of virtual time\n",
                 program.name.c_str(), *options.maxTime);
    status = HeadlessFrontEnd::kTimeLimitStatus;
  }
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
