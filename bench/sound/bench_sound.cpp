// Cost of one second of sound output, per device and for the mixer.
#include <benchmark/benchmark.h>

#include <cmath>

#include "pc/machine.h"
#include "pc/sound/gus_card.h"
#include "pc/sound/sb_dsp.h"
#include "tests/support/gus_ports.h"

namespace {

// `voices` active and all of them playing looped 1000-byte samples at different pitches.
void StartVoices(pc::Machine& m, int voices) {
  // Addresses 0 to 1000 are filled because the loop end set below is 1000 itself, one past the
  // first 1000 bytes.
  for (std::uint32_t a = 0; a < 1001; ++a)
    m.wavetableCard()->memory()[a] = static_cast<std::uint8_t>(a * 3);
  testsupport::GusPorts g{m};
  g.byteReg(0x4C, 1);
  // The low bits hold the number of voices less one: 14 voices give 0xCD.
  g.byteReg(0x0E, static_cast<std::uint8_t>(0xC0 | (voices - 1)));
  for (int v = 0; v < voices; ++v) {
    g.voice(v);
    g.wordReg(0x02, 0);
    g.wordReg(0x03, 0);
    // The end address is split over two registers: 1000 >> 7 is 7, and the remaining 104, shifted
    // left by 9, is 0xD000.
    g.wordReg(0x04, 1000 >> 7);
    g.wordReg(0x05, (1000 & 0x7F) << 9);
    g.wordReg(0x01, static_cast<std::uint16_t>(700 + 37 * v));
    g.wordReg(0x09, 0xD000);
    g.byteReg(0x0C, static_cast<std::uint8_t>(v & 15));
    // Written last, once the voice's addresses, pitch and volume are in place.
    g.byteReg(0x00, 0x08);
  }
  g.byteReg(0x4C, 3);
}

void BM_WavetableVoices(benchmark::State& state) {
  int voices = static_cast<int>(state.range(0));
  pc::Machine m;
  StartVoices(m, voices);
  pc::GusCard& card = *m.wavetableCard();
  pc::Nanos t = m.now();
  for (auto _ : state) {
    // Only the render target moves on; the machine's own clock stays where it was.
    t += pc::kNanosPerSecond;
    card.renderUpTo(t);
  }
  // The frame rate falls as voices are added: 14 give 44100 a second. Multiplying before dividing
  // rounds just once.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 617400 / voices);
  state.SetLabel("items = frames; one iteration = 1 s of output");
}
BENCHMARK(BM_WavetableVoices)->Arg(4)->Arg(8)->Arg(14)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_DspOutput(benchmark::State& state) {
  pc::Machine m;
  pc::SbDsp& dsp = *m.dmaCard();
  // The reset line is raised and dropped with virtual time passing in between, then the DSP gets
  // time to come up before its first command.
  m.out(0x226, 1);
  m.advance(5000);
  m.out(0x226, 0);
  m.advance(100'000);
  // Time constant 211 gives 1000000 / (256 - 211) = 22222 samples a second, the item count used
  // below.
  for (int b : {0xD1, 0x40, 211, 0x14, 0xFF, 0xFF}) {
    m.out(0x22C, static_cast<std::uint8_t>(b));
    m.advance(5000);
  }
  pc::Nanos t = m.now();
  for (auto _ : state) {
    t += pc::kNanosPerSecond;
    dsp.renderUpTo(t);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 22222);
}
BENCHMARK(BM_DspOutput)->Unit(benchmark::kMillisecond);

class NullSink : public pc::AudioSink {
 public:
  void writeAudio(std::span<const float> s) override { benchmark::DoNotOptimize(s.data()); }
};

// Both cards resampled and mixed to 48 kHz, as a recording or the window does.
void BM_MixerBothCards(benchmark::State& state) {
  pc::Machine m;
  StartVoices(m, 14);
  NullSink sink;
  // Declared after the sink, so the registration is destroyed before the sink it refers to.
  pc::Registration sinkConnection = m.audio().addSink(&sink);
  m.audio().start(m.now());
  pc::Nanos t = m.now();
  for (auto _ : state) {
    // Rendering in 1 ms steps, 48 output frames each, includes the mixer's per-call cost in the
    // result.
    for (int ms = 0; ms < 1000; ++ms) {
      t += pc::kNanosPerMilli;
      m.audio().renderUpTo(t);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 48000);
}
BENCHMARK(BM_MixerBothCards)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
