#pragma once
// Runs a machine for a while and collects what its sound cards make, at 48 kHz stereo.
#include <vector>

#include "pc/machine.h"

namespace audiotest {

class CaptureSink : public pc::AudioSink {
 public:
  void writeAudio(std::span<const float> s) override {
    data.insert(data.end(), s.begin(), s.end());
  }
  std::vector<float> data;
};

// Advances the clock by `duration` from now, asking for output every millisecond, and returns
// the interleaved stereo output of that stretch.
inline std::vector<float> Capture(pc::Machine& m, pc::Nanos duration) {
  CaptureSink sink;
  pc::Registration sinkConnection = m.audio().addSink(&sink);
  m.audio().start(m.now());
  pc::Nanos end = m.now() + duration;
  while (m.now() < end) {
    m.advanceTo(std::min(end, m.now() + pc::kNanosPerMilli));
    m.audio().renderUpTo(m.now());
  }
  m.audio().finish(m.now());
  sinkConnection.release();
  return sink.data;
}

}  // namespace audiotest
