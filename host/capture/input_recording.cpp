#include "host/capture/input_recording.h"

namespace host {

void InputRecording::commit(const InputLog& log, const std::string& programName,
                            pc::Nanos endedAt) {
  out_.write(ScriptText(log.events(), programName, endedAt));
  out_.commit();
}

}  // namespace host
