/*
 * Turns the logged events into script text, writes it and commits the file.
 */
#include "host/capture/input_recording.h"

namespace host {

void InputRecording::commit(const InputLog& log, const std::string& programName) {
  out_.write(ScriptText(log.events(), programName));
  out_.commit();
}

}  // namespace host
