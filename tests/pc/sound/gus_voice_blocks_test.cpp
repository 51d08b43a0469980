// The voice renderer works on spans between loop points and ramp steps; its output and state
// must be bit for bit those of stepping the voice one frame at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/sound/gus_voice.h"

namespace {

using namespace pc::gusctl;

// One frame at a time, from the voice's public steps: the card's behaviour as defined.
float Sample(const pc::GusVoice& v, const std::vector<std::uint8_t>& m) {
  // Used as a bit mask, so the memory size has to be a power of two. An address past the last byte
  // wraps to the start instead of indexing outside m.
  constexpr std::uint32_t mask = pc::kGusMemorySize - 1;
  // Positions are fixed point with 9 fraction bits: 500 << 9 | 128 is sample 500 plus 128/512, a
  // quarter of the way to 501.
  std::uint32_t address = v.position >> 9;
  float fraction = static_cast<float>(v.position & 511) / 512.0f;
  auto byte = [&](std::uint32_t a) {
    return static_cast<float>(static_cast<std::int8_t>(m[a & mask])) / 128.0f;
  };
  auto word = [&](std::uint32_t a) {
    // In 16-bit mode the two top bits pick a 256 KB bank and stay put, while the low 17 bits count
    // words and are doubled. 1FFFFh becomes byte 3FFFEh, but 20000h becomes 0: bit 17 is dropped,
    // so a voice wraps inside its bank. The "16-bit loop" case runs from 1FF00h to 20300h to cross
    // that point.
    std::uint32_t p = (a & 0xC0000) | ((a & 0x1FFFF) << 1);
    // Low byte first; the cast to 16 bits gives the word its sign.
    auto s = static_cast<std::int16_t>(m[p & mask] | (m[(p + 1) & mask] << 8));
    return static_cast<float>(s) / 32768.0f;
  };
  float a, b;
  if (v.control & k16Bit) {
    a = word(address);
    b = word((address + 1) & mask);
  } else {
    a = byte(address);
    b = byte(address + 1);
  }
  // The results are compared bit for bit, so the form of this expression matters: a * (1 -
  // fraction) + b * fraction is equal on paper but can round differently.
  return a + (b - a) * fraction;
}

// Adds the voice to what left and right already hold and leaves v stepped by left.size() frames.
// right must be at least as long as left.
void RenderFrameByFrame(pc::GusVoice& v, const std::vector<std::uint8_t>& m,
                        std::vector<float>& left, std::vector<float>& right) {
  float panLeft = 0, panRight = 0;
  {
    // The pan law, read back from the renderer: one frame of full-scale sound.
    pc::GusVoice probe;
    probe.pan = v.pan;
    probe.volume = 4095;
    std::vector<std::uint8_t> one(pc::kGusMemorySize, 0);
    // Both neighbours of the interpolation get the same value, so the fraction cannot affect the
    // probe.
    one[0] = one[1] = 0x40;  // 0.5
    float l = 0, r = 0;
    pc::RenderGusVoice(probe, one.data(), std::span(&l, 1), std::span(&r, 1), false);
    // The probe plays 64/128 = 0.5 at full amplitude. Dividing by 0.5, a power of two, is exact,
    // so the gain comes back without a rounding error that would spoil the comparison.
    panLeft = l / 0.5f;
    panRight = r / 0.5f;
  }
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Volume 0 skips only the mixing. The steps below still run, so a silent voice keeps moving.
    if (v.volume != 0) {
      float s = Sample(v, m) * pc::GusAmplitude(v.volume);
      left[i] += s * panLeft;
      right[i] += s * panRight;
    }
    // A frame sounds with the state it began with; position and ramp move afterwards. Stepping
    // first would shift the whole output by one frame.
    pc::StepGusPosition(v);
    pc::StepGusRamp(v);
  }
}

// The table fills these fields by position, so a new one belongs at the end with a default, as
// fraction has.
struct Case {
  const char* name;
  std::uint8_t control;
  std::uint16_t frequency;
  std::uint32_t start, end, position;  // in samples
  std::uint8_t volumeControl, rampRate, rampStart, rampEnd;
  std::uint16_t volume;
  std::uint32_t fraction = 77;  // of the position, in 1/512
};

// Both stop bits together keep a ramp, or a voice, at rest.
constexpr std::uint8_t kOff = kStopped | kStop;

const Case kCases[] = {
    {"forward loop", kLoop, 700, 100, 1100, 100, kOff, 0, 0, 0, 3500},
    {"forward loop, fast", kLoop, 20000, 0, 37, 5, kOff, 0, 0, 0, 3800},
    {"bidirectional loop", kLoop | kBidirectional, 1500, 200, 900, 850, kOff, 0, 0, 0, 3600},
    {"backwards loop", kLoop | kBackwards, 900, 300, 700, 650, kOff, 0, 0, 0, 3600},
    {"backwards bidirectional", kLoop | kBidirectional | kBackwards, 3000, 10, 90, 50, kOff, 0, 0,
     0, 3000},
    {"one shot stops at its end", 0, 1024, 0, 2000, 0, kOff, 0, 0, 0, 4000},
    {"one shot backwards", kBackwards, 1024, 100, 2000, 1500, kOff, 0, 0, 0, 4000},
    {"interrupt at each loop", kLoop | kIrqEnable, 5000, 0, 300, 0, kOff, 0, 0, 0, 3900},
    {"16-bit loop", kLoop | k16Bit, 1100, 0x1FF00, 0x20300, 0x1FF00, kOff, 0, 0, 0, 3700},
    {"frequency zero", kLoop, 0, 0, 100, 50, kOff, 0, 0, 0, 3000},
    {"position beyond the end", kLoop, 800, 0, 100, 400, kOff, 0, 0, 0, 3000},
    {"end before start", kLoop, 800, 500, 100, 300, kOff, 0, 0, 0, 3000},
    {"silent but moving", kLoop, 1800, 0, 500, 0, kOff, 0, 0, 0, 0},
    {"ramp up every frame", kLoop, 700, 0, 1000, 0, 0, 0x05, 0x10, 0xF0, 0x100},
    {"ramp down every 8", kLoop, 700, 0, 1000, 0, kBackwards, 0x43, 0x20, 0xE0, 0xE00},
    {"ramp looping every 64", kLoop, 900, 0, 1000, 0, kLoop | kIrqEnable, 0x8F, 0x40, 0xC0, 0x400},
    {"ramp bidirectional every 512", kLoop, 900, 0, 1000, 0, kLoop | kBidirectional, 0xFF, 0x40,
     0xC0, 0x400},
    {"ramp on a stopped voice", kOff, 900, 0, 1000, 10, 0, 0x41, 0x10, 0xF0, 0x200},
    // Loop points an exact number of steps away: the step that lands on them is the one that
    // loops or stops.
    {"lands on its end", 0, 1024, 0, 1000, 0, kOff, 0, 0, 0, 4000, 0},
    {"lands on its loop end", kLoop, 2048, 0, 1000, 0, kOff, 0, 0, 0, 4000, 0},
    {"lands on its start going back", kLoop | kBidirectional | kBackwards, 2048, 100, 900, 500,
     kOff, 0, 0, 0, 4000, 0},
    {"held level of a stopped voice", kStopped, 900, 0, 1000, 10, kOff, 0, 0, 0, 3000},
    // Over the memory's last byte, whose next byte is the first.
    {"loop over the end of memory", kLoop, 300, 0xFFF80, 0x100000, 0xFFFC0, kOff, 0, 0, 0, 3900},
    {"backwards over the end of memory", kLoop | kBackwards, 700, 0xFFF00, 0x100000, 0xFFFFF, kOff,
     0, 0, 0, 3900},
};

pc::GusVoice Make(const Case& c) {
  pc::GusVoice v;
  v.control = c.control;
  v.frequency = c.frequency;
  v.start = c.start << 9;
  v.end = c.end << 9;
  v.position = c.position << 9 | c.fraction;
  v.volumeControl = c.volumeControl;
  v.rampRate = c.rampRate;
  v.rampStart = c.rampStart;
  v.rampEnd = c.rampEnd;
  v.volume = c.volume;
  // Taken from the frequency to vary the pan without another column: 700 gives 12, 900 gives 4.
  v.pan = static_cast<std::uint8_t>(c.frequency % 16);
  return v;
}

// rampCounter counts too: with equal volumes but different counters, the next ramp step would fall
// on another frame.
bool SameState(const pc::GusVoice& a, const pc::GusVoice& b) {
  return a.control == b.control && a.position == b.position && a.volume == b.volume &&
         a.volumeControl == b.volumeControl && a.rampCounter == b.rampCounter;
}

// memcmp is stricter than ==, since it tells -0.0 from 0.0. The size test comes first, so it never
// reads past the shorter vector.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The card's memory full of bytes from a simple generator.
std::vector<std::uint8_t> NoiseMemory(std::uint32_t seed) {
  std::vector<std::uint8_t> memory(pc::kGusMemorySize);
  for (auto& b : memory) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return memory;
}

TEST(GusVoiceBlocks, SpansGiveTheSameBitsAndStateAsSingleFrames) {
  std::vector<std::uint8_t> memory = NoiseMemory(12345);
  constexpr std::size_t kFrames = 5000;
  for (const Case& c : kCases) {
    // Chunks as the card asks for them, and a few ragged ones.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{1024}, kFrames}) {
      pc::GusVoice reference = Make(c), voice = Make(c);
      // Something already in the mix, as the voices before this one leave it.
      std::vector<float> refLeft(kFrames, 0.125f), refRight(kFrames, -0.25f);
      std::vector<float> left = refLeft, right = refRight;
      RenderFrameByFrame(reference, memory, refLeft, refRight);
      for (std::size_t at = 0; at < kFrames; at += chunk) {
        std::size_t n = std::min(chunk, kFrames - at);
        pc::RenderGusVoice(voice, memory.data(), std::span(left).subspan(at, n),
                           std::span(right).subspan(at, n), true);
      }
      std::string where = std::string(c.name) + ", chunks of " + std::to_string(chunk);
      EXPECT_TRUE(SameBits(left, refLeft)) << where;
      EXPECT_TRUE(SameBits(right, refRight)) << where;
      EXPECT_TRUE(SameState(voice, reference)) << where;
    }
  }
}

// The card renders its voices together: voices that stand still (each adds the same to every
// frame) are gathered between the moving ones. The sums must still be those of rendering one
// voice after another, in voice order.
TEST(GusVoiceBlocks, VoicesTogetherGiveTheBitsOfOneAfterAnother) {
  std::vector<std::uint8_t> memory = NoiseMemory(777);
  // Stopped voices with a level (held), silent ones and moving ones, in runs of every length
  // the gathering handles (1 to 6 held in a row, before, between and after moving ones).
  // z: held on silence (it adds a zero; at pan 0, on the right side a negative zero).
  const char* layouts[] = {"hhhhhhmhm", "mhhhhhh", "hmhhmhhhmhhhhm", "hhhhh", "m",  "shmsh",
                           "",          "zzzmzz",  "zhzmhzzhm",      "zzzz",  "zmz"};
  constexpr std::uint32_t kSilence = 0x80000;  // samples of zero here
  std::fill_n(memory.begin() + kSilence, 64, std::uint8_t{0});
  for (bool advance : {true, false}) {
    for (const char* layout : layouts) {
      std::vector<pc::GusVoice> voices;
      for (const char* p = layout; *p; ++p) {
        const Case& c = kCases[(voices.size() * 5 + 3) % std::size(kCases)];
        pc::GusVoice v = Make(c);
        if (*p == 'h' || *p == 's' || *p == 'z') v.control = kOff, v.volumeControl = kOff;
        if (*p == 'm') v.control &= static_cast<std::uint8_t>(~kOff);
        if (*p == 's') v.volume = 0;
        if (*p != 's' && v.volume == 0) v.volume = 2000;
        v.pan = static_cast<std::uint8_t>(voices.size() * 3 % 16);
        v.position += static_cast<std::uint32_t>(voices.size()) << 12;
        if (*p == 'z') {
          v.position = (kSilence + 8) << 9;
          v.control &= static_cast<std::uint8_t>(~k16Bit);
          if (voices.size() % 2) v.pan = 0;
        }
        voices.push_back(v);
      }
      constexpr std::size_t kFrames = 1500;
      std::vector<pc::GusVoice> reference = voices;
      // Whatever the frames held, the sum starts from zero.
      std::vector<float> refLeft(kFrames, 0.0f), refRight(kFrames, 0.0f);
      std::vector<float> left(kFrames, -0.0f), right(kFrames, 0.75f);
      for (pc::GusVoice& v : reference)
        pc::RenderGusVoice(v, memory.data(), refLeft, refRight, advance);
      pc::RenderGusVoices(voices, memory.data(), left, right, advance);
      std::string where = std::string("layout \"") + layout + (advance ? "\"" : "\", in reset");
      EXPECT_TRUE(SameBits(left, refLeft)) << where;
      EXPECT_TRUE(SameBits(right, refRight)) << where;
      for (std::size_t i = 0; i < voices.size(); ++i)
        EXPECT_TRUE(SameState(voices[i], reference[i])) << where << ", voice " << i;
    }
  }
}

}  // namespace
