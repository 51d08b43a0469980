#pragma once
// The parts of a program's run that every front end's Main shares: the machine its options ask
// for, the sound recording, the outputs completed after the program, and the lines that say why
// a run ended and, with --verbose, what it asked of the PC that the emulation does not model.
#include <memory>
#include <string>

#include "host/capture/audio_recorder.h"
#include "host/run/exit_status.h"
#include "host/run/options.h"
#include "host/program_guide.h"
#include "host/capture/screenshots.h"
#include "pc/machine.h"
#include "runtime/program.h"

namespace host {

pc::MachineConfig MachineConfigFor(const HostOptions& options);

// `--record-audio`: the recorder, fed by the mixer (started) until `sink` goes; none without
// the option. False, said on standard error, when the file cannot be made.
bool StartAudioRecording(pc::Machine& machine, const HostOptions& options,
                         const std::string& programName, std::unique_ptr<AudioRecorder>& recorder,
                         pc::Registration& sink);

// Runs the program, then completes the sound, its recording and the `exit:` screenshots; a
// failed output is reported on standard error and marked in `end`.
void RunAndCompleteOutputs(pc::Machine& machine, const rt::ProgramInfo& program,
                           const HostOptions& options, AudioRecorder* recorder,
                           Screenshots& screenshots, RunEnd& end);

// --verbose: each distinct access the emulation does not implement, said on standard error when
// it first happens ("NAME: unimplemented: DSP command 0xE3").
void SayUnimplementedAsTheyHappen(pc::Machine& machine, const rt::ProgramInfo& program,
                                  const HostOptions& options);
// --verbose: how many unimplemented accesses the run made, per kind, or that it made none.
void SayUnimplementedCounts(const pc::Machine& machine, const rt::ProgramInfo& program,
                            const HostOptions& options);

// After the program's own words: the load-failure hint, and why the run stopped if it did not
// end by itself.
void ReportRunEnd(pc::Machine& machine, const rt::ProgramInfo& program, const ProgramGuide& guide,
                  const HostOptions& options, const RunEnd& end);

}  // namespace host
