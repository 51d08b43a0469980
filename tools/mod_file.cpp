/*
 * Converts between a Module held as plain data and the bytes of a MOD file. Serialize fills a
 * zeroed header, then appends the patterns and the sample data; Parse walks the same layout in the
 * same order, because each part starts where the one before it ends. Parse lets CheckHeader judge
 * the header before it reads any field, and reports a refusal as a ParseError. Lengths are bytes
 * in Module but 16-bit word counts in the file, so they are halved on the way out and doubled on
 * the way in.
 */
#include "tools/mod_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "tools/printable.h"

namespace modfile {

namespace {

using namespace modformat;

// Longer text is cut at `width`; shorter text relies on the field being zero already, and text
// that fills the field gets no terminator.
void PutText(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text,
             std::size_t width) {
  std::memcpy(out.data() + at, text.data(), std::min(text.size(), width));
}
// A name may fill its field without a NUL, so the field is copied whole and then cut at its first
// NUL, if any.
std::string GetText(std::span<const std::uint8_t> in, std::size_t at, std::size_t width) {
  std::string s(reinterpret_cast<const char*>(in.data() + at), width);
  s.resize(std::strlen(s.c_str()));
  return s;
}
// High byte first: 1000 bytes are 500 words (0x01F4), stored as 01 F4. `bytes` must stay below
// 131072 for the count to fit.
void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t bytes) {
  std::uint32_t words = bytes / 2;
  out[at] = static_cast<std::uint8_t>(words >> 8);
  out[at + 1] = static_cast<std::uint8_t>(words);
}

std::string AcceptedTags() {
  std::string list;
  for (std::size_t i = 0; i < kTags.size(); ++i)
    list += fmt::format("{}{}", i == 0 ? "" : i + 1 < kTags.size() ? ", " : " or ", kTags[i].text);
  return list;
}

// Why the loader would refuse the module behind `header`, in words.
std::string Refusal(const HeaderCheck& c, std::span<const std::uint8_t, kHeaderBytes> header) {
  switch (c.problem) {
    case Problem::kNone:
      break;
    case Problem::kUnknownTag:
      return fmt::format("not a 4, 6 or 8 channel module (tag at byte {} is \"{}\"; {} expected)",
                         kTagAt, Printable(header.subspan<kTagAt, kTagBytes>()), AcceptedTags());
    case Problem::kSongTooLong:
      return fmt::format("song length {} is above {}", c.songLength, kMaxSongLength);
    case Problem::kPatternTooHigh:
      return fmt::format("the order list names pattern {} (at most {} allowed)", c.highestPattern,
                         kMaxPatterns - 1);
    case Problem::kSampleTooLong:
      return fmt::format("sample {} has {} bytes (at most {} allowed)", c.sample, 2 * c.sampleWords,
                         kLargestSampleBytes);
  }
  return {};
}

}  // namespace

int Module::addPattern() {
  patterns.emplace_back(static_cast<std::size_t>(channels) * kPatternBytesPerChannel, 0);
  return static_cast<int>(patterns.size()) - 1;
}

// The sample number is split around the period: sample 17, period 428 (0x1AC), effect 12 and
// parameter 64 become 11 AC 1C 40 in hex. An unknown pattern throws through at(); row and channel
// are not checked and must lie inside the pattern.
void Module::setCell(int pattern, int row, int channel, const Cell& c) {
  std::uint8_t* p = patterns.at(pattern).data() + (row * channels + channel) * 4;
  p[0] = static_cast<std::uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F));
  p[1] = static_cast<std::uint8_t>(c.period);
  p[2] = static_cast<std::uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F));
  p[3] = c.param;
}

Cell Module::cell(int pattern, int row, int channel) const {
  const std::uint8_t* p = patterns.at(pattern).data() + (row * channels + channel) * 4;
  return Cell{static_cast<std::uint16_t>(((p[0] & 0x0F) << 8) | p[1]),
              static_cast<std::uint8_t>((p[0] & 0xF0) | (p[2] >> 4)),
              static_cast<std::uint8_t>(p[2] & 0x0F), p[3]};
}

std::vector<std::uint8_t> Serialize(const Module& m) {
  std::vector<std::uint8_t> out(kHeaderBytes, 0);
  PutText(out, 0, m.title, kTitleBytes);
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    const Sample& s = m.samples[i];
    std::size_t at = kSampleHeaderAt + i * kSampleHeaderBytes;
    PutText(out, at, s.name, kSampleNameBytes);
    PutWord(out, at + kSampleLengthAt, static_cast<std::uint32_t>(s.data.size()));
    out[at + kFinetuneAt] = s.finetune;
    out[at + kVolumeAt] = s.volume;
    PutWord(out, at + kLoopStartAt, s.loopStart);
    PutWord(out, at + kLoopLengthAt, s.loopLength);
  }
  out[kSongLengthAt] = m.songLength;
  out[kRestartAt] = m.restart;
  std::copy(m.orders.begin(), m.orders.end(), out.begin() + kOrdersAt);
  PutText(out, kTagAt, m.tag, kTagBytes);
  for (const auto& pattern : m.patterns) out.insert(out.end(), pattern.begin(), pattern.end());
  for (const Sample& s : m.samples) {
    // An odd last byte is dropped, as PutWord's halving dropped it from the header; otherwise each
    // later sample would be read one byte off.
    out.insert(out.end(), s.data.begin(), s.data.begin() + (s.data.size() & ~std::size_t{1}));
  }
  return out;
}

Parsed Parse(std::span<const std::uint8_t> in) {
  if (in.size() < kHeaderBytes) {
    throw ParseError(fmt::format("too short for a module header ({} bytes, a header has {})",
                                 in.size(), kHeaderBytes));
  }
  const auto header = in.first<kHeaderBytes>();
  const HeaderCheck check = CheckHeader(header);
  if (check.problem != Problem::kNone) throw ParseError(Refusal(check, header));
  Parsed result;
  Module& m = result.module;
  m.tag = GetText(in, kTagAt, kTagBytes);
  m.channels = check.channels;
  m.title = GetText(in, 0, kTitleBytes);
  m.songLength = in[kSongLengthAt];
  m.restart = in[kRestartAt];
  std::copy_n(in.begin() + kOrdersAt, kOrderCount, m.orders.begin());
  const int highest = check.highestPattern;
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    Sample& s = m.samples[i];
    s.name = GetText(in, kSampleHeaderAt + i * kSampleHeaderBytes, kSampleNameBytes);
    // resize fills with zeros, so what the file turns out not to hold stays silence.
    s.data.resize(2 * std::size_t{SampleWords(header, i, kSampleLengthAt)});
    s.finetune = SampleByte(header, i, kFinetuneAt);
    s.volume = SampleByte(header, i, kVolumeAt);
    s.loopStart = 2 * std::uint32_t{SampleWords(header, i, kLoopStartAt)};
    s.loopLength = 2 * std::uint32_t{SampleWords(header, i, kLoopLengthAt)};
  }
  std::size_t pos = kHeaderBytes;
  std::size_t patternBytes = static_cast<std::size_t>(m.channels) * kPatternBytesPerChannel;
  for (int p = 0; p <= highest; ++p) {
    if (pos + patternBytes > in.size()) {
      throw ParseError(fmt::format("the file ends inside pattern {} of {}", p, highest + 1));
    }
    m.patterns.emplace_back(in.begin() + pos, in.begin() + pos + patternBytes);
    pos += patternBytes;
  }
  for (Sample& s : m.samples) {
    // A sample declared with 100 bytes of which 60 remain gives have 60 and adds 40 to missing.
    // Once pos is past the end, the test keeps in.size() - pos from wrapping round.
    std::size_t have = pos < in.size() ? std::min(in.size() - pos, s.data.size()) : 0;
    if (have) std::copy_n(in.begin() + pos, have, s.data.begin());
    result.missing += s.data.size() - have;
    // Moves by the declared length, so moduleBytes is the full module's size even beyond the
    // file's end.
    pos += s.data.size();
  }
  result.moduleBytes = pos;
  return result;
}

}  // namespace modfile
