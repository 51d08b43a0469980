// A recording is a function of what the program does in virtual time, not of when the host
// happens to collect the sound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "host/capture/audio_recorder.h"
#include "host/frontends/headless.h"
#include "pc/machine.h"
#include "support/audio_analysis.h"
#include "support/gus_ports.h"
#include "support/sound_file.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Bit 7 of port 22Ch reads as set while the DSP is busy, and a byte sent then could be lost, so
// the wait comes before the write.
void Dsp(pc::Machine& m, std::uint8_t v) {
  while (m.in(0x22C) & 0x80) {
  }
  m.out(0x22C, v);
}

// Both cards playing, with changes of rate, volume and pitch along the way.
std::string Record(const fs::path& file, pc::Nanos hookInterval) {
  pc::Machine m;
  host::AudioRecorder recorder(file.string());
  pc::Registration recorderConnection = m.audio().addSink(&recorder);
  m.audio().start(m.now());
  pc::Registration hook =
      m.setHostHook(hookInterval, [&m](pc::Nanos now) { m.audio().renderUpTo(now); });

  // DMA card: a 2048-byte auto-init buffer holding a sawtooth.
  for (int i = 0; i < 2048; ++i) *m.memory().at(0x30000 + i) = static_cast<std::uint8_t>(i * 5);
  m.out(0x226, 1);
  m.advance(5 * pc::kNanosPerMicro);
  m.out(0x226, 0);
  while (!(m.in(0x22E) & 0x80)) {
  }
  m.in(0x22A);
  const std::pair<std::uint16_t, std::uint8_t> dma[] = {{0x0A, 0x05}, {0x0C, 0},    {0x02, 0},
                                                        {0x02, 0},    {0x83, 3},    {0x03, 0xFF},
                                                        {0x03, 0x07}, {0x0B, 0x59}, {0x0A, 0x01}};
  for (auto [port, value] : dma) m.out(port, value);
  for (int b : {0xD1, 0x40, 0xD3, 0x14, 0xFF, 0xFF}) Dsp(m, static_cast<std::uint8_t>(b));

  // Wavetable card: a looped sine on voice 0, 20 voices.
  testsupport::GusPorts g{m};
  g.byteReg(0x4C, 1);
  g.byteReg(0x0E, 0xD3);
  for (int i = 0; i < 64; ++i) {
    g.poke(static_cast<std::uint32_t>(i),
           static_cast<std::uint8_t>(std::lround(90 * std::sin(i * std::numbers::pi / 32))));
  }
  g.voice(0);
  g.wordReg(0x02, 0);
  g.wordReg(0x03, 0);
  g.wordReg(0x04, 0);
  g.wordReg(0x05, 64 << 9);
  g.wordReg(0x01, 2000);
  g.wordReg(0x09, 0x4000);
  g.byteReg(0x06, 0x3F);
  g.byteReg(0x07, 0x40);
  g.byteReg(0x08, 0xE0);
  g.byteReg(0x00, 0x08);
  g.byteReg(0x4C, 3);
  m.out(0x240, 1);
  g.byteReg(0x0D, 0x00);

  m.advance(120 * pc::kNanosPerMilli);
  Dsp(m, 0x40);
  Dsp(m, 0xB0);  // another rate mid-transfer
  g.voice(0);
  g.wordReg(0x01, 3000);
  m.advance(80 * pc::kNanosPerMilli);
  Dsp(m, 0xD3);
  m.advance(30 * pc::kNanosPerMilli);

  m.audio().finish(m.now());
  recorder.commit();
  return testsupport::ReadText(file.string());
}

TEST(Recording, IdenticalRunsGiveIdenticalBytesWhateverTheHostRhythm) {
  fs::path dir = fs::temp_directory_path() / ("determinism_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string a = Record(dir / "a.wav", pc::kNanosPerMilli);
  std::string c = Record(dir / "c.wav", pc::kNanosPerMilli);
  testsupport::SoundFile sound = testsupport::ReadSoundFile(dir / "a.wav");
  // Other moments: an odd rhythm, the headless runs' (a turn a player's tick) and one longer
  // than the wavetable card's chunk and several of the converter's blocks.
  const pc::Nanos rhythms[] = {3'300'007, host::HeadlessFrontEnd::kTurnInterval,
                               47 * pc::kNanosPerMilli + 13};
  std::vector<std::string> others;
  for (pc::Nanos interval : rhythms) others.push_back(Record(dir / "b.wav", interval));
  fs::remove_all(dir);
  ASSERT_TRUE(sound.opened);

  EXPECT_GT(a.size(), 40000u);
  EXPECT_EQ(a, c) << "same run, same bytes";
  for (std::size_t i = 0; i < others.size(); ++i)
    EXPECT_EQ(a, others[i]) << "collecting the sound every " << rhythms[i] << " ns changes nothing";
  EXPECT_GT(audiotest::Peak(sound.samples), 3000 / 32768.0f) << "both cards are heard";
}

}  // namespace
