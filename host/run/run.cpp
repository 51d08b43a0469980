/*
 * Builds one pc::Machine from the options, attaches the outputs and the input to it, runs the
 * program on it and turns the way it ended into an exit status. The calls come in a fixed order:
 * the constructor, carryVideo() for a replay, prepare(), then execute(). execute() either
 * completes the outputs and reports, filling a RunEnd that ExitStatus() judges, or returns early
 * with the time to rewind to. In that second case takeVideo() hands the video on to the next Run.
 */
#include "host/run/run.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "host/frontends/front_end.h"
#include "host/run/console_output.h"
#include "host/run/load_failure_hint.h"
#include "host/run/machine_counts.h"
#include "host/run/run_stop.h"
#include "host/run/stop_signals.h"
#include "pc/video/vga_timing.h"

namespace host {

namespace {

// Ticks of the BIOS clock (65536 timer input clocks each) at a time of day.
std::uint32_t TicksAt(std::uint32_t seconds) {
  // The product needs 64 bits: at the PC timer's roughly 1.193 MHz, one hour (3600 s) already
  // comes to about 4.295 billion, the limit of 32 bits. The division drops the unfinished tick.
  return static_cast<std::uint32_t>(std::uint64_t{seconds} * pc::Pit::kInputHz / 65536);
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "a signal";
  }
}

}  // namespace

pc::MachineConfig MachineConfigFor(const HostOptions& options) {
  pc::MachineConfig config;
  config.dosDirectory = options.dosDirectory;
  // Without a clock option the machine starts at tick 0, which is midnight.
  config.startTicks = TicksAt(options.clockSeconds.value_or(0));
  config.mouse = !options.noMouse;
  config.sound = options.sound;
  return config;
}

Run::Run(const rt::ProgramInfo& program, const ProgramGuide& guide, const HostOptions& options,
         pc::Nanos consoleFrom)
    : program_(program),
      guide_(guide),
      options_(options),
      machine_(std::make_unique<pc::Machine>(MachineConfigFor(options))) {
  // --verbose: each distinct access the emulation does not implement, when it first happens.
  if (options_.verbose) {
    machine_->unimplemented().setSink([name = program_.name, machine = machine_.get(),
                                       consoleFrom](const pc::UnimplementedAccesses::Access& a) {
      // The test is on virtual time, so a replay from 0 stays quiet until it reaches consoleFrom;
      // an access at exactly that time is printed.
      if (machine->now() >= consoleFrom)
        std::fprintf(stderr, "%s: unimplemented: %s\n", name.c_str(), a.text().c_str());
    });
  }
  // A rewound run's replay says again only what comes after its moment.
  silentMusic_ = std::make_unique<SilentMusicWarning>(
      *machine_, program_.name, [machine = machine_.get(), consoleFrom](const std::string& line) {
        if (machine->now() >= consoleFrom) std::fprintf(stderr, "%s\n", line.c_str());
      });
  machine_->audio().setOutputRate(options_.audioRate);
  // A recording on standard output keeps it to itself; the program's text goes to stderr.
  ConnectConsole(*machine_, WritesStandardOutput(options_) ? stderr : stdout, stderr, consoleFrom);
}

// Members are destroyed in reverse order of declaration, so the registrations, players and
// recordings go before machine_, which they use.
Run::~Run() = default;

// Each failing return comes before script_, live_ and timeLimit_ are made, so execute(), which
// uses timeLimit_ unchecked, must not follow a false result.
bool Run::prepare() {
  if (!options_.recordAudio.empty()) {
    // Headless, nobody waits for the sound in real time: threads of the mixer's and the
    // recorder's own would win wall time at the cost of processor time (hand-overs, wake-ups,
    // the data crossing caches), the same output either way.
    if (options_.headless) machine_->audio().setWorkerThreads(0);
    try {
      audio_ = std::make_unique<AudioRecorder>(options_.recordAudio, options_.audioRate,
                                               !options_.headless);
    } catch (const RecordError& e) {
      std::fprintf(stderr, "%s: --record-audio: %s\n", name().c_str(), e.what());
      return false;
    }
    // The recorder is attached before the mixer starts, so that it misses nothing from the start
    // time on.
    audioSink_ = machine_->audio().addSink(audio_.get());
    machine_->audio().start(machine_->now());
  }
  frames_ = std::make_unique<FrameSinks>(machine_->vga());
  screenshots_ = std::make_unique<Screenshots>(*machine_, *frames_, options_.screenshots, name());
  if (!options_.recordVideo.empty()) {
    // A carried writer is kept: it already holds the frames up to videoFrom_, which a newly made
    // one would lack.
    if (!video_) {
      try {
        video_ = std::make_unique<Y4mWriter>(options_.recordVideo);
      } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s: %s\n", name().c_str(), e.what());
        return false;
      }
    }
    videoFrames_ = frames_->add(
        [this](const pc::Frame& frame) {
          // A frame completed exactly at videoFrom_ is in the carried video already, so only later
          // ones are added. With videoFrom_ at 5 s, the frame finished at 5 s is dropped and the
          // next one written.
          if (!videoFrom_ || frame.completedAt > *videoFrom_) video_->addFrame(frame);
        },
        !videoFrom_);
    if (videoFrom_) {
      // Pictures start with a whole frame: a few before the first one wanted.
      constexpr pc::Nanos kLead = 3 * pc::vga_timing::TimeOfDot(pc::vga_timing::kDotsPerFrame);
      // Until this event the replay's video asks for no pictures. A moment less than three frames
      // into the run would give a negative time, hence the clamp to 0.
      videoWanted_ =
          machine_->scheduleUnseen(std::max<pc::Nanos>(0, *videoFrom_ - kLead),
                                   [this](pc::Nanos) { frames_->setWanted(videoFrames_, true); });
    }
  }
  if (options_.portTrace) {
    try {
      portTrace_ = std::make_unique<PortTrace>(*machine_, *options_.portTrace);
    } catch (const outfile::Error& e) {
      std::fprintf(stderr, "%s: --trace-ports: %s\n", name().c_str(), e.what());
      return false;
    }
  }
  if (!options_.stateDumps.empty())
    stateDumps_ = std::make_unique<StateDumps>(*machine_, options_.stateDumps, name());
  if (!options_.recordInput.empty()) {
    try {
      inputRecording_ = std::make_unique<InputRecording>(options_.recordInput);
    } catch (const outfile::Error& e) {
      std::fprintf(stderr, "%s: --record-input: %s\n", name().c_str(), e.what());
      return false;
    }
  }
  keepInput_ = inputRecording_ || !options_.headless;
  // The script's player and the live input share one log, so that it holds both kinds of input;
  // with null neither has a log to write to.
  InputLog* log = keepInput_ ? &inputLog_ : nullptr;
  script_ = std::make_unique<ScriptPlayer>(*machine_, options_.input, log);
  live_ = std::make_unique<LiveInput>(*machine_, log);
  if (!options_.checks.empty())
    checks_ = std::make_unique<ScriptChecks>(*machine_, *frames_, options_.checks, name());
  timeLimit_ = std::make_unique<TimeLimit>(*machine_, options_.maxTime);
  return true;
}

// prepare() looks at both values: video_ keeps it from making a new writer, and videoFrom_ selects
// the frame filter and the late start of pictures.
void Run::carryVideo(std::unique_ptr<Y4mWriter> video, pc::Nanos from) {
  video_ = std::move(video);
  videoFrom_ = from;
}

std::unique_ptr<Y4mWriter> Run::takeVideo() {
  // Released before the move, because the frame callback uses video_, which is null afterwards.
  // videoWanted_ goes first, as its callback uses videoFrames_.
  videoWanted_.release();
  videoFrames_.release();
  return std::move(video_);
}

RunOutcome Run::execute(FrontEnd& frontEnd) {
  auto wallStart = std::chrono::steady_clock::now();
  RunEnd end;
  {
    // From here until every output is complete, a signal stops the run in order.
    StopSignals stopSignals;
    // The record of a thrown stop is shared by the whole process, so a replay must clear what the
    // run before it left, or its own stop would never be thrown.
    RunStop runStop;
    {
      // The turns live only as long as the program does: they are gone before the outputs are
      // completed and the front end is finished.
      FrontEndTurns turns(*machine_, frontEnd);
      rt::SessionOptions session;
      session.programName = program_.name;
      session.params = options_.programArgs;
      end.program = rt::Execute(*machine_, program_, session);
    }
    // The program's buffered text must go out before the messages that follow on standard error.
    std::fflush(stdout);
    // A signal outranks a rewind: once one has arrived the request is not even taken, and the run
    // ends in the usual way with its outputs completed.
    if (StopSignals::received() == 0) {
      if (std::optional<RewindRequest> rewind = frontEnd.takeRewindRequest())
        return {0, rewind->to, rewind->paused};
    }
    completeOutputs(end);
    // Closes the window and gives the terminal back before anything more is printed.
    frontEnd.finish();
    if (video_) {
      try {
        // A failure here is only marked in `end`, so the reports below still appear and
        // ExitStatus() takes it into account.
        video_->finish();
      } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "%s: %s\n", name().c_str(), e.what());
        end.outputFailed = true;
      }
    }
    // Read after the outputs are complete but while stopSignals still exists, so a signal that
    // came during that work counts too.
    end.signal = StopSignals::received();
    // thrown() is 128 + the number for a signal, such as 130 for SIGINT (2), so equality with
    // kOutputFailedStatus singles out the gone reader.
    end.readerGone = RunStop::thrown() == kOutputFailedStatus;
  }
  end.timeLimit = timeLimit_->reached();
  end.checkFailed = checks_ && checks_->failed();
  reportEnd(end);
  if (options_.verbose)
    std::fprintf(stderr, "%s: machine: %s\n", name().c_str(), MachineCounts(*machine_).c_str());
  sayUnimplementedCounts();
  int status = ExitStatus(end);
  if (options_.verbose) {
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double virt = static_cast<double>(machine_->now()) / pc::kNanosPerSecond;
    // The factor is virtual time over wall time: 60 s of the machine's time in 2 s of real time
    // prints 30x. A wall time of zero prints 0x instead of dividing by it.
    std::fprintf(stderr, "%s: %.3f s virtual in %.3f s wall (%.0fx), exit status %d\n",
                 name().c_str(), virt, wall, wall > 0 ? virt / wall : 0.0, status);
  }
  return {status, std::nullopt, false};
}

bool Run::writesInPlace() const {
  auto inPlace = [](const std::string& path) {
    if (path.empty()) return false;
    if (path == outfile::OutputFile::kStandardOutput) return true;
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    // status() follows symbolic links, so a link to a device counts as the device. A path that
    // does not exist yet, or whose status cannot be read, counts as not in place.
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  };
  return inPlace(options_.recordAudio) || inPlace(options_.recordVideo) ||
         (options_.portTrace && inPlace(options_.portTrace->path)) ||
         std::any_of(options_.screenshots.begin(), options_.screenshots.end(),
                     [&](const ScreenshotRequest& r) { return inPlace(r.path); });
}

// Errors of the recordings are caught one by one, so a failed one is marked in `end` and the
// others are still completed.
void Run::completeOutputs(RunEnd& end) {
  // The mixer is finished up to the machine's present time before the recorder commits, so that
  // the last sound is in the file.
  if (machine_->audio().started()) machine_->audio().finish(machine_->now());
  if (audio_) {
    try {
      audio_->commit();
    } catch (const RecordError& e) {
      std::fprintf(stderr, "%s: --record-audio: %s\n", name().c_str(), e.what());
      end.outputFailed = true;
    }
  }
  screenshots_->atExit();
  end.outputFailed = end.outputFailed || screenshots_->failed();
  if (checks_) checks_->atExit();
  if (stateDumps_) {
    stateDumps_->atExit();
    end.outputFailed = end.outputFailed || stateDumps_->failed();
  }
  if (inputRecording_) {
    try {
      inputRecording_->commit(inputLog_, name(), machine_->now());
    } catch (const outfile::Error& e) {
      std::fprintf(stderr, "%s: --record-input: %s\n", name().c_str(), e.what());
      end.outputFailed = true;
    }
  }
  if (portTrace_) {
    try {
      portTrace_->finish();
    } catch (const outfile::Error& e) {
      std::fprintf(stderr, "%s: --trace-ports: %s\n", name().c_str(), e.what());
      end.outputFailed = true;
    }
  }
}

// After the program's own words: the load-failure hint, and why the run stopped if it did not
// end by itself.
void Run::reportEnd(const RunEnd& end) {
  // A run cut short by a signal, the time limit or a gone reader gets no hint, since its status
  // then says nothing about loading. The test for arguments also guards front(), which is
  // undefined on an empty list.
  if (guide_.loadFailure && end.signal == 0 && !end.timeLimit && !end.readerGone &&
      end.program != 0 && !options_.programArgs.empty()) {
    std::string hint = LoadFailureHint(name(), *guide_.loadFailure, end.program, machine_->dos(),
                                       options_.dosDirectory, options_.programArgs.front());
    if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
  }
  // When a signal and the time limit both apply, only the signal is named. A gone reader gets no
  // line here.
  if (end.signal != 0) {
    std::fprintf(stderr, "%s: stopped by signal %d (%s)\n", name().c_str(), end.signal,
                 SignalName(end.signal));
  } else if (end.timeLimit) {
    std::fprintf(stderr, "%s: stopped at the time limit of %g s of virtual time\n", name().c_str(),
                 static_cast<double>(*options_.maxTime) / pc::kNanosPerSecond);
  }
}

// --verbose: how many unimplemented accesses the run made, per kind, or that it made none.
void Run::sayUnimplementedCounts() const {
  if (!options_.verbose) return;
  const pc::UnimplementedAccesses& record = machine_->unimplemented();
  std::string counts;
  for (std::size_t k = 0; k < pc::kUnimplementedKinds; ++k) {
    // The cast relies on the kinds being numbered from 0 without gaps up to kUnimplementedKinds.
    // Kinds with a count of 0 are left out, and if that leaves nothing the line says "none".
    auto kind = static_cast<pc::UnimplementedKind>(k);
    if (record.count(kind) == 0) continue;
    if (!counts.empty()) counts += ", ";
    counts += std::string(pc::UnimplementedAccesses::KindName(kind)) + " " +
              std::to_string(record.count(kind));
  }
  std::fprintf(stderr, "%s: unimplemented accesses: %s\n", name().c_str(),
               counts.empty() ? "none" : counts.c_str());
}

}  // namespace host
