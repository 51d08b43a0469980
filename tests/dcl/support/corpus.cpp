/*
 * Builds reproducible test inputs in memory: noise, word text, a planar picture, a tracker-style
 * module and a mixture of patterns. Each generator seeds its own Rng, so calls share no state and
 * depend only on their arguments. The order of draws is part of the result: one draw added,
 * dropped or moved changes the bytes that follow it. Text and Structured append whole pieces until
 * they reach the size and then trim, while the picture and the module have layouts fixed by their
 * formats.
 */
#include "corpus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace dcl_corpus {
namespace {

// Small fixed PRNG (xorshift32) so that every platform makes the same bytes.
class Rng {
 public:
  // Xorshift maps zero to zero for good, so a zero seed is swapped for a nonzero constant.
  explicit Rng(std::uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
  std::uint32_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  std::uint32_t below(std::uint32_t n) {
    // Scales a draw to 0..n-1 by taking the high half of a 64-bit product: a draw of 0x80000000
    // with n = 100 gives 50. Without the widening the product would lose those high bits.
    return static_cast<std::uint32_t>((std::uint64_t{next()} * n) >> 32);
  }

 private:
  std::uint32_t s_;
};

constexpr std::array<std::string_view, 48> kWords = {
    "the",    "of",     "and",     "to",     "a",      "in",     "is",     "it",
    "you",    "that",   "he",      "was",    "for",    "on",     "are",    "with",
    "as",     "his",    "they",    "be",     "at",     "one",    "have",   "this",
    "from",   "or",     "had",     "by",     "word",   "but",    "what",   "some",
    "screen", "sprite", "palette", "module", "sample", "player", "memory", "plane",
    "timer",  "mouse",  "sound",   "card",   "music",  "pixel",  "buffer", "retrace"};

}  // namespace

std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed) {
  Rng rng(seed);
  std::vector<std::uint8_t> out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(rng.next() >> 24);
  return out;
}

std::vector<std::uint8_t> Text(std::size_t size, std::uint32_t seed) {
  Rng rng(seed);
  std::vector<std::uint8_t> out;
  // The last pass starts at size - 1 at most and adds up to 10 bytes (7 letters, a punctuation
  // mark, CR and LF), so the buffer never reallocates.
  out.reserve(size + 16);
  std::size_t line = 0;
  bool capital = true;
  while (out.size() < size) {
    std::string_view w = kWords[rng.below(kWords.size())];
    for (std::size_t i = 0; i < w.size(); ++i) {
      char c = w[i];
      // Relies on every entry of kWords starting with a lowercase ASCII letter.
      if (i == 0 && capital) c = static_cast<char>(c - 'a' + 'A');
      out.push_back(static_cast<std::uint8_t>(c));
    }
    capital = false;
    line += w.size() + 1;
    // One draw decides the punctuation: 0 to 7 a full stop, 8 to 13 a comma, the other 86 values
    // nothing.
    const std::uint32_t r = rng.below(100);
    if (r < 8) {
      out.push_back('.');
      capital = true;
    } else if (r < 14) {
      out.push_back(',');
    }
    if (line > 64) {
      out.push_back('\r');
      out.push_back('\n');
      line = 0;
    } else {
      out.push_back(' ');
    }
  }
  // The cut may fall inside a word or between CR and LF.
  out.resize(size);
  return out;
}

std::vector<std::uint8_t> PlanarImage(std::uint32_t seed) {
  constexpr int kW = 320, kH = 200;
  Rng rng(seed);
  std::vector<std::uint8_t> linear(kW * kH);
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      // Sky gradient above, ground with ordered dithering below.
      std::uint8_t c;
      if (y < 120) {
        // Bands of 8 rows, colours 32 to 46.
        c = static_cast<std::uint8_t>(32 + y / 8);
      } else {
        static constexpr int kBayer[4][4] = {
            {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
        // Colours 64 to 79 in bands of 5 rows; the 7 of 16 matrix cells above 8 get the next
        // colour, so neighbouring bands mix.
        c = static_cast<std::uint8_t>(64 + ((y - 120) / 5) + (kBayer[y & 3][x & 3] > 8 ? 1 : 0));
      }
      linear[y * kW + x] = c;
    }
  }
  // Filled rectangles and circles.
  for (int s = 0; s < 24; ++s) {
    const int cx = static_cast<int>(rng.below(kW)), cy = static_cast<int>(rng.below(kH));
    const int r = 6 + static_cast<int>(rng.below(30));
    // 96 to 223, clear of the background colours, and the +1 added below cannot overflow a byte.
    const std::uint8_t col = static_cast<std::uint8_t>(96 + rng.below(128));
    const bool circle = (rng.next() & 1) != 0;
    // Shapes may hang over the border, so the loops are clamped to the picture; without that, x
    // past 319 would write into the next row.
    for (int y = std::max(0, cy - r); y < std::min(kH, cy + r); ++y) {
      for (int x = std::max(0, cx - r); x < std::min(kW, cx + r); ++x) {
        if (!circle || (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) {
          linear[y * kW + x] = static_cast<std::uint8_t>(col + ((x + y) % 7 == 0 ? 1 : 0));
        }
      }
    }
  }
  // A little noise, as from a scanned or hand-drawn picture.
  for (int i = 0; i < 1500; ++i)
    linear[rng.below(kW * kH)] = static_cast<std::uint8_t>(rng.next() >> 24);
  // Unchained layout: plane p holds the pixels with x % 4 == p.
  std::vector<std::uint8_t> planar;
  planar.reserve(linear.size());
  for (int p = 0; p < 4; ++p) {
    for (int y = 0; y < kH; ++y) {
      // Each plane takes 80 bytes per row, 16000 in all: pixel (5, 2) is in plane 1 at 16000 + 2 *
      // 80 + 1 = 16161.
      for (int x = p; x < kW; x += 4) planar.push_back(linear[y * kW + x]);
    }
  }
  return planar;
}

std::vector<std::uint8_t> ModuleLike(std::uint32_t seed) {
  Rng rng(seed);
  // 20 title bytes, 31 records of 30, song length and one more byte, 128 orders and the 4-byte
  // tag: 20 + 930 + 2 + 128 + 4 = 1084. Zero filling leaves the unused records empty.
  std::vector<std::uint8_t> out(1084, 0);
  std::memcpy(out.data(), "dcl test module", 15);
  constexpr int kSamples = 8;
  std::array<std::uint16_t, kSamples> sampleWords{};
  for (int s = 0; s < 31; ++s) {
    std::uint8_t* rec = out.data() + 20 + 30 * s;
    if (s < kSamples) {
      std::snprintf(reinterpret_cast<char*>(rec), 22, "sample %d", s + 1);
      // Length in 16-bit words, stored high byte first; it is kept because the sample data written
      // at the end must have exactly twice this many bytes.
      sampleWords[s] = static_cast<std::uint16_t>(1000 + rng.below(4000));
      rec[22] = static_cast<std::uint8_t>(sampleWords[s] >> 8);
      rec[23] = static_cast<std::uint8_t>(sampleWords[s]);
      rec[25] = 64;  // volume
      rec[29] = 1;   // loop length 1 word = no loop
    }
  }
  constexpr int kPatterns = 16;
  out[950] = 32;  // song length
  out[951] = 127;
  // The orders run 0, 2, 5, 7, 10, 12, 15, 1 and so on. Pattern 15 has to occur, since MOD readers
  // take the pattern count from the highest entry.
  for (int i = 0; i < 128; ++i)
    out[952 + i] = static_cast<std::uint8_t>(i < 32 ? (i * 5 / 2) % kPatterns : 0);
  std::memcpy(out.data() + 1080, "M.K.", 4);
  static constexpr std::uint16_t kPeriods[] = {856, 762, 678, 640, 570, 508,
                                               453, 428, 381, 339, 320, 285};
  for (int p = 0; p < kPatterns; ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 4; ++ch) {
        std::uint8_t cell[4] = {0, 0, 0, 0};
        // The draw happens only on rows that pass the first test: every 2nd row for channel 0,
        // every 5th for channel 3.
        const bool note = (row % (ch + 2) == 0) && rng.below(4) != 0;
        if (note) {
          const unsigned sample = 1 + (ch * 2 + rng.below(2)) % kSamples;
          const std::uint16_t period = kPeriods[(row / 4 + ch * 3 + p) % 12];
          // The 12-bit period shares its first byte with the sample number's high nibble: sample 3
          // at period 856 (0x358) gives 03 58 30.
          cell[0] = static_cast<std::uint8_t>((sample & 0xF0) | (period >> 8));
          cell[1] = static_cast<std::uint8_t>(period);
          cell[2] = static_cast<std::uint8_t>((sample & 0x0F) << 4);
        }
        if (rng.below(8) == 0) {
          // OR keeps the sample number's low nibble, already in the upper half of this byte.
          cell[2] = static_cast<std::uint8_t>(cell[2] | 0x0C);  // set volume
          cell[3] = static_cast<std::uint8_t>(rng.below(65));
        }
        out.insert(out.end(), cell, cell + 4);
      }
    }
  }
  // Sample data follows the patterns with no gaps, in record order, as the format locates it by
  // adding up lengths.
  for (int s = 0; s < kSamples; ++s) {
    const std::size_t len = std::size_t{sampleWords[s]} * 2;
    const double freq = 0.02 + 0.03 * s;
    for (std::size_t i = 0; i < len; ++i) {
      // Decays from 1 to about 0.05 over the sample, whatever its length.
      const double env = std::exp(-3.0 * static_cast<double>(i) / static_cast<double>(len));
      double v = std::sin(freq * static_cast<double>(i) * 6.283185307179586);
      if (s % 3 == 2) v = (v > 0 ? 0.7 : -0.7) + 0.3 * v;                              // square-ish
      if (s == kSamples - 1) v = (static_cast<double>(rng.below(256)) - 128) / 128.0;  // noise
      // With v within -1 to 1, the factor 100 fits a signed byte; negative values are stored as
      // two's complement, so -1 becomes 255.
      out.push_back(
          static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(100.0 * env * v))));
    }
  }
  return out;
}

std::vector<std::uint8_t> Structured(std::size_t size, std::uint32_t seed) {
  Rng rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(size + 600);
  while (out.size() < size) {
    switch (rng.below(5)) {
      case 0: {  // run
        const std::size_t n = 1 + rng.below(700);
        out.insert(out.end(), n, static_cast<std::uint8_t>(rng.next()));
        break;
      }
      case 1: {  // repeat from some distance (up to 5000, beyond the largest window too)
        // Nothing to repeat yet: this leaves the switch, and the loop draws another kind.
        if (out.empty()) break;
        const std::size_t dist =
            1 + rng.below(static_cast<std::uint32_t>(std::min<std::size_t>(out.size(), 5000)));
        // The inner draw picks short repeats of 2 to 21 bytes or long ones of 2 to 601.
        const std::size_t n = 2 + rng.below(rng.below(2) ? 20 : 600);
        const std::size_t from = out.size() - dist;
        // Copying byte by byte lets a repeat read what it has just written: distance 3 after ABC
        // with n = 7 appends ABCABCA. A range insert from the same vector would not be valid.
        for (std::size_t i = 0; i < n; ++i) out.push_back(out[from + i]);
        break;
      }
      case 2: {  // text
        const auto t = Text(1 + rng.below(300), rng.next());
        out.insert(out.end(), t.begin(), t.end());
        break;
      }
      case 3: {  // noise
        const std::size_t n = 1 + rng.below(200);
        for (std::size_t i = 0; i < n; ++i)
          out.push_back(static_cast<std::uint8_t>(rng.next() >> 24));
        break;
      }
      default: {  // slowly varying samples
        const std::size_t n = 1 + rng.below(500);
        std::uint8_t v = static_cast<std::uint8_t>(rng.next());
        for (std::size_t i = 0; i < n; ++i) {
          // Steps by -2 to 2 and wraps modulo 256, so 0 can step to 254.
          v = static_cast<std::uint8_t>(v + rng.below(5) - 2);
          out.push_back(v);
        }
        break;
      }
    }
  }
  out.resize(size);
  return out;
}

}  // namespace dcl_corpus
