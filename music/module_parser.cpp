#include <algorithm>
#include <array>
#include <cstring>

#include "music/module.h"
#include "music/module_stream.h"
#include "runtime/cpu.h"
#include "runtime/heap.h"

ModuleRecord LoadingModule{};
std::uint8_t ModuleParsed = 0;

namespace {

constexpr std::size_t kHeaderBytes = 1084;
constexpr std::size_t kSampleHeaderAt = 20;
constexpr std::size_t kSampleHeaderBytes = 30;
constexpr std::size_t kSongLengthAt = 950;
constexpr std::size_t kRestartAt = 951;
constexpr std::size_t kOrdersAt = 952;
constexpr std::size_t kTagAt = 1080;
constexpr std::uint16_t kLargestSampleWords = 0x7FFF;  // 2 × words must fit 16 bits

struct Tag {
  char text[5];
  std::uint8_t channels;
};
constexpr std::array<Tag, 5> kTags{
    {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"OCTA", 8}}};

std::array<std::uint8_t, kHeaderBytes> HeaderBuffer;

std::uint8_t ChannelsOfTag(const std::uint8_t* tag) {
  for (const Tag& t : kTags) {
    if (std::memcmp(tag, t.text, 4) == 0) return t.channels;
  }
  return 0;
}

std::uint16_t Word(std::size_t at) {
  return static_cast<std::uint16_t>((HeaderBuffer[at] << 8) | HeaderBuffer[at + 1]);
}
// Word counts become byte counts by a shift in 16 bits.
std::uint16_t WordsToBytes(std::size_t at) {
  return static_cast<std::uint16_t>(Word(at) << 1);
}

// What the record cannot hold is refused before anything is allocated.
bool FitsTheRecord(std::uint8_t highestPattern) {
  if (LoadingModule.SongLength > 128 || highestPattern >= LoadingModule.Patterns.size()) {
    return false;
  }
  for (std::size_t i = 0; i < 31; ++i) {
    if (Word(kSampleHeaderAt + i * kSampleHeaderBytes + 22) > kLargestSampleWords) return false;
  }
  return true;
}

}  // namespace

module_stream::ParseTask ParseModule() {
  LoadingModule = ModuleRecord{};
  co_await StreamRead(HeaderBuffer.data(), kHeaderBytes);
  ModuleRecord& m = LoadingModule;
  m.Channels = ChannelsOfTag(&HeaderBuffer[kTagAt]);
  if (m.Channels == 0) co_return;
  m.SongLength = HeaderBuffer[kSongLengthAt];
  std::uint8_t restart = HeaderBuffer[kRestartAt];
  m.RestartPos = restart < m.SongLength ? restart : 127;
  std::copy_n(&HeaderBuffer[kOrdersAt], m.Orders.size(), m.Orders.begin());
  std::uint8_t highest = *std::max_element(m.Orders.begin(), m.Orders.end());
  if (!FitsTheRecord(highest)) co_return;

  auto patternBytes = static_cast<std::uint16_t>(m.Channels * 256);
  for (int p = 0; p <= highest; ++p) {
    m.Patterns[p] = rt::GetMem(patternBytes);
    co_await StreamRead(m.Patterns[p], patternBytes);
  }
  for (std::size_t i = 0; i < 31; ++i) {
    std::size_t at = kSampleHeaderAt + i * kSampleHeaderBytes;
    m.SampleLength[i] = WordsToBytes(at + 22);
    m.Volume[i] = HeaderBuffer[at + 25];
    m.RepeatStart[i] = WordsToBytes(at + 26);
    m.FineTune[i] = HeaderBuffer[at + 24];
    m.RepeatLength[i] = WordsToBytes(at + 28);
    if (m.SampleLength[i] > 0) {
      std::uint8_t* data = rt::GetMem(m.SampleLength[i]);
      rt::SegOff where = rt::SegOfs(data);
      m.SampleOfs[i] = where.offset;
      m.SampleSeg[i] = where.segment;
      co_await StreamRead(data, m.SampleLength[i]);
    }
  }
  ModuleParsed = 1;
}
