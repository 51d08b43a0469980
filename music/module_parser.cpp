/*
 * Builds LoadingModule from the expanded stream: the header is read whole and checked, then
 * patterns and sample data follow in stream order, each read into its own heap block. ParseModule
 * is a coroutine, so a StreamRead may suspend it until Feed brings more bytes.
 */
#include <algorithm>
#include <array>
#include <cstring>

#include "music/module.h"
#include "music/module_format.h"
#include "music/module_stream.h"
#include "runtime/cpu.h"
#include "runtime/heap.h"

ModuleRecord LoadingModule{};
std::uint8_t ModuleParsed = 0;

namespace {

using namespace modformat;

std::array<std::uint8_t, kHeaderBytes> HeaderBuffer;

// Word counts become byte counts by a shift in 16 bits.
std::uint16_t WordsToBytes(std::size_t sample, std::size_t at) {
  // The cast drops the top bit: a loop start of 8001h words becomes 2 bytes. Sample lengths cannot
  // lose it, since CheckHeader refuses those above 7FFFh.
  return static_cast<std::uint16_t>(SampleWords(HeaderBuffer, sample, at) << 1);
}

}  // namespace

module_stream::ParseTask ParseModule() {
  // Clears pointers left from an earlier load, which FreeModuleBlocks would otherwise free again
  // when this parse stops early.
  LoadingModule = ModuleRecord{};
  co_await StreamRead(HeaderBuffer.data(), kHeaderBytes);
  // What the record cannot hold is refused before anything is allocated.
  const HeaderCheck check = CheckHeader(HeaderBuffer);
  if (check.problem != Problem::kNone) co_return;
  ModuleRecord& m = LoadingModule;
  m.Channels = static_cast<std::uint8_t>(check.channels);
  m.SongLength = HeaderBuffer[kSongLengthAt];
  std::uint8_t restart = HeaderBuffer[kRestartAt];
  m.RestartPos = restart < m.SongLength ? restart : 127;
  std::copy_n(&HeaderBuffer[kOrdersAt], m.Orders.size(), m.Orders.begin());
  const int highest = check.highestPattern;

  auto patternBytes = static_cast<std::uint16_t>(m.Channels * kPatternBytesPerChannel);
  for (int p = 0; p <= highest; ++p) {
    // Stored before the read, so a stream that ends inside this pattern still leaves the block
    // where FreeModuleBlocks finds it.
    m.Patterns[p] = rt::GetMem(patternBytes);
    co_await StreamRead(m.Patterns[p], patternBytes);
  }
  for (std::size_t i = 0; i < kSampleCount; ++i) {
    m.SampleLength[i] = WordsToBytes(i, kSampleLengthAt);
    m.Volume[i] = SampleByte(HeaderBuffer, i, kVolumeAt);
    m.RepeatStart[i] = WordsToBytes(i, kLoopStartAt);
    m.FineTune[i] = SampleByte(HeaderBuffer, i, kFinetuneAt);
    m.RepeatLength[i] = WordsToBytes(i, kLoopLengthAt);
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
