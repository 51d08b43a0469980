/*
 * Sets up a machine from the host options, runs a program on it and tells the user how the run
 * ended. The recorder and the verbose messages are attached to the machine before the run;
 * RunAndCompleteOutputs then executes the program and brings sound, recording and screenshots to
 * their end. What happened collects in the caller's RunEnd, which ReportRunEnd reads afterwards to
 * choose its messages.
 */
#include "host/program_run.h"

#include <csignal>
#include <cstdio>
#include <string>

#include "host/load_failure_hint.h"

namespace host {

namespace {

// Ticks of the BIOS clock (65536 timer input clocks each) at a time of day.
std::uint32_t TicksAt(std::uint32_t seconds) {
  // The product needs 64 bits: at the timer's roughly 1.193 MHz, 3600 s already makes about 4.3
  // billion clocks, just past 32 bits. Divided by 65536 that is about 65543 ticks, the fraction
  // dropped.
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
  // Without --clock the DOS day starts at midnight, tick 0.
  config.startTicks = TicksAt(options.clockSeconds.value_or(0));
  config.mouse = !options.noMouse;
  config.sound = options.sound;
  return config;
}

bool StartAudioRecording(pc::Machine& machine, const HostOptions& options,
                         const std::string& programName, std::unique_ptr<AudioRecorder>& recorder,
                         pc::Registration& sink) {
  // Having nothing to record counts as success; false means the recorder could not be made, which
  // has been said by then.
  if (options.recordAudio.empty()) return true;
  try {
    recorder = std::make_unique<AudioRecorder>(options.recordAudio, options.audioRate);
  } catch (const RecordError& e) {
    std::fprintf(stderr, "%s: --record-audio: %s\n", programName.c_str(), e.what());
    return false;
  }
  // The sink is a raw pointer to a recorder the caller owns, so the recorder must stay alive as
  // long as it is registered.
  sink = machine.audio().addSink(recorder.get());
  machine.audio().start(machine.now());
  return true;
}

void RunAndCompleteOutputs(pc::Machine& machine, const rt::ProgramInfo& program,
                           const HostOptions& options, AudioRecorder* recorder,
                           Screenshots& screenshots, RunEnd& end) {
  rt::SessionOptions session;
  session.programName = program.name;
  session.params = options.programArgs;
  end.program = rt::Execute(machine, program, session);
  std::fflush(stdout);
  // The sound is finished before the commit below, so that what plays up to the run's last virtual
  // time can still reach the recorder.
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
  // Either failure is enough: good screenshots do not clear a recording's failure.
  end.outputFailed = end.outputFailed || screenshots.failed();
}

void SayUnimplementedAsTheyHappen(pc::Machine& machine, const rt::ProgramInfo& program,
                                  const HostOptions& options) {
  if (!options.verbose) return;
  machine.unimplemented().setSink(
      [name = program.name](const pc::UnimplementedAccesses::Access& a) {
        std::fprintf(stderr, "%s: unimplemented: %s\n", name.c_str(), a.text().c_str());
      });
}

void SayUnimplementedCounts(const pc::Machine& machine, const rt::ProgramInfo& program,
                            const HostOptions& options) {
  if (!options.verbose) return;
  const pc::UnimplementedAccesses& record = machine.unimplemented();
  std::string counts;
  for (std::size_t k = 0; k < pc::kUnimplementedKinds; ++k) {
    auto kind = static_cast<pc::UnimplementedKind>(k);
    if (record.count(kind) == 0) continue;
    if (!counts.empty()) counts += ", ";
    counts += std::string(pc::UnimplementedAccesses::KindName(kind)) + " " +
              std::to_string(record.count(kind));
  }
  std::fprintf(stderr, "%s: unimplemented accesses: %s\n", program.name.c_str(),
               counts.empty() ? "none" : counts.c_str());
}

void ReportRunEnd(pc::Machine& machine, const rt::ProgramInfo& program, const ProgramGuide& guide,
                  const HostOptions& options, const RunEnd& end) {
  // A hint needs a run that ended by itself with a status other than 0, and a first argument:
  // front() of an empty list is undefined.
  if (guide.loadFailure && end.signal == 0 && !end.timeLimit && end.program != 0 &&
      !options.programArgs.empty()) {
    std::string hint = LoadFailureHint(program.name, *guide.loadFailure, end.program, machine.dos(),
                                       options.dosDirectory, options.programArgs.front());
    if (!hint.empty()) std::fprintf(stderr, "%s\n", hint.c_str());
  }
  if (end.signal != 0) {
    std::fprintf(stderr, "%s: stopped by signal %d (%s)\n", program.name.c_str(), end.signal,
                 SignalName(end.signal));
  } else if (end.timeLimit) {
    std::fprintf(stderr, "%s: stopped at the time limit of %g s of virtual time\n",
                 program.name.c_str(), static_cast<double>(*options.maxTime) / pc::kNanosPerSecond);
  }
}

}  // namespace host
