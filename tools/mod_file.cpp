#include "tools/mod_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace modfile {

namespace {

constexpr std::array<std::pair<const char*, int>, 5> kTags{
    {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}}};
constexpr std::size_t kSampleHeaderAt = 20;
constexpr std::size_t kSampleHeaderBytes = 30;
constexpr std::size_t kSongLengthAt = 950;
constexpr std::size_t kRestartAt = 951;
constexpr std::size_t kOrdersAt = 952;
constexpr std::size_t kTagAt = 1080;

void PutText(std::vector<std::uint8_t>& out, std::size_t at, const std::string& text,
             std::size_t width) {
  std::memcpy(out.data() + at, text.data(), std::min(text.size(), width));
}
std::string GetText(std::span<const std::uint8_t> in, std::size_t at, std::size_t width) {
  std::string s(reinterpret_cast<const char*>(in.data() + at), width);
  s.resize(std::strlen(s.c_str()));
  return s;
}
void PutWord(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t bytes) {
  std::uint32_t words = bytes / 2;
  out[at] = static_cast<std::uint8_t>(words >> 8);
  out[at + 1] = static_cast<std::uint8_t>(words);
}
std::uint32_t GetBytes(std::span<const std::uint8_t> in, std::size_t at) {
  return ((std::uint32_t{in[at]} << 8) | in[at + 1]) * 2;
}

int HighestPattern(const std::array<std::uint8_t, 128>& orders) {
  return *std::max_element(orders.begin(), orders.end());
}

}  // namespace

int Module::addPattern() {
  patterns.emplace_back(static_cast<std::size_t>(channels) * 256, 0);
  return static_cast<int>(patterns.size()) - 1;
}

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

int ChannelsOfTag(std::span<const std::uint8_t> tag) {
  if (tag.size() != 4) return 0;
  for (const auto& [name, channels] : kTags) {
    if (std::memcmp(tag.data(), name, 4) == 0) return channels;
  }
  return 0;
}

std::vector<std::uint8_t> Serialize(const Module& m) {
  std::vector<std::uint8_t> out(kHeaderBytes, 0);
  PutText(out, 0, m.title, 20);
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    const Sample& s = m.samples[i];
    std::size_t at = kSampleHeaderAt + i * kSampleHeaderBytes;
    PutText(out, at, s.name, 22);
    PutWord(out, at + 22, static_cast<std::uint32_t>(s.data.size()));
    out[at + 24] = s.finetune;
    out[at + 25] = s.volume;
    PutWord(out, at + 26, s.loopStart);
    PutWord(out, at + 28, s.loopLength);
  }
  out[kSongLengthAt] = m.songLength;
  out[kRestartAt] = m.restart;
  std::copy(m.orders.begin(), m.orders.end(), out.begin() + kOrdersAt);
  PutText(out, kTagAt, m.tag, 4);
  for (const auto& pattern : m.patterns) out.insert(out.end(), pattern.begin(), pattern.end());
  for (const Sample& s : m.samples) {
    out.insert(out.end(), s.data.begin(), s.data.begin() + (s.data.size() & ~std::size_t{1}));
  }
  return out;
}

Parsed Parse(std::span<const std::uint8_t> in) {
  if (in.size() < kHeaderBytes) {
    throw ParseError(fmt::format("too short for a module header ({} bytes, a header has {})",
                                 in.size(), kHeaderBytes));
  }
  Parsed result;
  Module& m = result.module;
  m.tag = GetText(in, kTagAt, 4);
  m.channels = ChannelsOfTag(in.subspan(kTagAt, 4));
  if (m.channels == 0) {
    throw ParseError(fmt::format(
        "not a 4, 6 or 8 channel module (tag at byte 1080 is \"{}\"; M.K., FLT4, 6CHN, 8CHN "
        "or OCTA expected)",
        std::string(reinterpret_cast<const char*>(in.data() + kTagAt), 4)));
  }
  m.title = GetText(in, 0, 20);
  m.songLength = in[kSongLengthAt];
  m.restart = in[kRestartAt];
  if (m.songLength == 0 || m.songLength > 128) {
    throw ParseError(fmt::format("song length {} is outside 1-128", m.songLength));
  }
  std::copy_n(in.begin() + kOrdersAt, 128, m.orders.begin());
  int highest = HighestPattern(m.orders);
  if (highest >= kMaxPatterns) {
    throw ParseError(fmt::format("the order list names pattern {} (at most 63 allowed)", highest));
  }
  for (std::size_t i = 0; i < m.samples.size(); ++i) {
    Sample& s = m.samples[i];
    std::size_t at = kSampleHeaderAt + i * kSampleHeaderBytes;
    s.name = GetText(in, at, 22);
    std::uint32_t length = GetBytes(in, at + 22);
    if (length > kMaxSampleBytes) {
      throw ParseError(fmt::format("sample {} has {} bytes (at most {} allowed)", i + 1, length,
                                   kMaxSampleBytes));
    }
    s.data.resize(length);
    s.finetune = in[at + 24];
    s.volume = in[at + 25];
    s.loopStart = GetBytes(in, at + 26);
    s.loopLength = GetBytes(in, at + 28);
  }
  std::size_t pos = kHeaderBytes;
  std::size_t patternBytes = static_cast<std::size_t>(m.channels) * 256;
  for (int p = 0; p <= highest; ++p) {
    if (pos + patternBytes > in.size()) {
      throw ParseError(fmt::format("the file ends inside pattern {} of {}", p, highest + 1));
    }
    m.patterns.emplace_back(in.begin() + pos, in.begin() + pos + patternBytes);
    pos += patternBytes;
  }
  for (Sample& s : m.samples) {
    std::size_t have = pos < in.size() ? std::min(in.size() - pos, s.data.size()) : 0;
    if (have) std::copy_n(in.begin() + pos, have, s.data.begin());
    result.missing += s.data.size() - have;
    pos += s.data.size();
  }
  result.moduleBytes = pos;
  return result;
}

}  // namespace modfile
