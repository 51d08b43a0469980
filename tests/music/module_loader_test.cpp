#include <gtest/gtest.h>

#include <cstring>

#include "music/module.h"
#include "music/module_stream.h"
#include "pc/machine.h"
#include "runtime/heap.h"
#include "runtime/session.h"
#include "runtime/system.h"
#include "tests/music/module_files.h"

namespace {

using musictest::Compress;
using musictest::SmallModule;

class Loader : public ::testing::Test {
 protected:
  Loader() : machine_(pc::MachineConfig{.dosDirectory = dir_.path().string()}), session_(machine_) {
    heapAtStart_ = rt::MemAvail();
  }

  // Writes `file` as MOD.CMP and loads the module at `offset`.
  std::uint8_t load(const std::vector<std::uint8_t>& file, std::uint32_t offset = 0) {
    dir_.write("MOD.CMP", file);
    module_ = nullptr;
    return LoadModule("MOD.CMP", offset, module_);
  }
  std::uint8_t load(const modfile::Module& m) { return load(Compress(modfile::Serialize(m))); }

  // The module's bytes in emulated memory match what was written.
  void expectContents(const modfile::Module& m) {
    ASSERT_NE(module_, nullptr);
    EXPECT_EQ(module_->Channels, m.channels);
    EXPECT_EQ(module_->SongLength, m.songLength);
    for (std::size_t p = 0; p < m.patterns.size(); ++p) {
      ASSERT_NE(module_->Patterns[p], nullptr) << p;
      EXPECT_EQ(std::memcmp(module_->Patterns[p], m.patterns[p].data(), m.patterns[p].size()), 0)
          << "pattern " << p;
    }
    EXPECT_EQ(module_->Patterns[m.patterns.size()], nullptr);
    for (int i = 0; i < 31; ++i) {
      const auto& data = m.samples[i].data;
      ASSERT_EQ(module_->SampleLength[i], data.size()) << "sample " << i + 1;
      if (data.empty()) {
        EXPECT_EQ(module_->SampleSeg[i], 0);
      } else {
        EXPECT_EQ(std::memcmp(SampleData(*module_, i), data.data(), data.size()), 0) << i + 1;
      }
    }
  }

  // Frees the module and checks that the heap is as it was before the load.
  void expectNoLeak() {
    FreeModule(module_);
    EXPECT_EQ(module_, nullptr);
    EXPECT_EQ(rt::MemAvail(), heapAtStart_);
    EXPECT_EQ(session_.heap().blocksInUse(), 0u);
  }

  musictest::TempDir dir_;
  pc::Machine machine_;
  rt::Session session_;
  ModuleRecord* module_ = nullptr;
  std::uint32_t heapAtStart_ = 0;
};

TEST_F(Loader, AcceptsTheFiveTagsInTheirChannelCounts) {
  struct Case {
    const char* tag;
    int channels;
    std::uint8_t result;
  };
  for (Case c : {Case{"M.K.", 4, 0}, Case{"FLT4", 4, 0}, Case{"6CHN", 6, 0}, Case{"8CHN", 8, 0},
                 Case{"OCTA", 8, 0}, Case{"FLT8", 8, 2}, Case{"M!K!", 4, 2}, Case{"m.k.", 4, 2}}) {
    modfile::Module m = SmallModule(c.channels);
    m.tag = c.tag;
    EXPECT_EQ(load(m), c.result) << c.tag;
    if (c.result == 0) {
      expectContents(m);
      EXPECT_EQ(ModuleParsed, 1);
    } else {
      EXPECT_EQ(module_, nullptr) << "written only on success";
    }
    expectNoLeak();
  }
}

TEST_F(Loader, RestartPositionAtOrAboveSongLengthBecomes127) {
  for (auto [restart, stored] : {std::pair{0, 0}, {2, 2}, {3, 127}, {200, 127}}) {
    modfile::Module m = SmallModule();
    m.songLength = 3;
    m.restart = static_cast<std::uint8_t>(restart);
    ASSERT_EQ(load(m), 0);
    EXPECT_EQ(module_->RestartPos, stored) << restart;
    expectNoLeak();
  }
}

TEST_F(Loader, ReadsPatternsUpToTheHighestOrderEntryBeyondTheSongLength) {
  modfile::Module m = SmallModule();
  for (int p = 1; p <= 3; ++p) {
    m.addPattern();
    m.setCell(p, 63, 3,
              {static_cast<std::uint16_t>(100 + p), static_cast<std::uint8_t>(p), 0xC, 0x20});
  }
  m.songLength = 2;
  m.orders[0] = 1;
  m.orders[1] = 0;
  m.orders[100] = 3;  // pattern 2 is named nowhere but is stored all the same
  ASSERT_EQ(load(m), 0);
  expectContents(m);
  EXPECT_EQ(module_->Orders[100], 3);
  expectNoLeak();
}

TEST_F(Loader, SampleHeadersTurnWordsIntoBytesAndSkipEmptySamples) {
  modfile::Module m = SmallModule();
  m.samples[0].finetune = 0x1D;  // kept as it stands
  m.samples[0].volume = 70;
  m.samples[0].loopStart = 20;
  m.samples[0].loopLength = 60;
  m.samples[2].data.assign(2, 0x55);
  m.samples[30].data.assign(6, 0x66);
  ASSERT_EQ(load(m), 0);
  expectContents(m);
  EXPECT_EQ(module_->SampleLength[0], 1000);
  EXPECT_EQ(module_->RepeatStart[0], 20);
  EXPECT_EQ(module_->RepeatLength[0], 60);
  EXPECT_EQ(module_->FineTune[0], 0x1D);
  EXPECT_EQ(module_->Volume[0], 70);
  EXPECT_EQ(module_->SampleSeg[1], 0);
  EXPECT_EQ(module_->SampleLength[1], 0);
  for (std::uint32_t addr : module_->GusAddr) EXPECT_EQ(addr, 0u);
  expectNoLeak();
}

TEST_F(Loader, ReadsSpanningBlocksResumeOncePerBlock) {
  modfile::Module m = SmallModule(8, 30000);
  ASSERT_EQ(load(m), 0);
  expectContents(m);
  // 1084 + 2048 + 30000 bytes: the sample read waits for 8 more blocks.
  EXPECT_EQ(module_stream::Suspensions(), 8u);
  expectNoLeak();
}

TEST_F(Loader, ExpandedLengthOfWholeBlocksLoadsLikeAnyOther) {
  // 1084 + 1024 + 6084 = 8192: the decompressor's last call brings 0 bytes.
  modfile::Module m = SmallModule(4, 6084);
  ASSERT_EQ(modfile::Serialize(m).size(), 8192u);
  ASSERT_EQ(load(m), 0);
  expectContents(m);
  expectNoLeak();
}

TEST_F(Loader, ExtraOutputAfterTheModuleIsDropped) {
  modfile::Module m = SmallModule();
  std::vector<std::uint8_t> bytes = modfile::Serialize(m);
  bytes.resize(bytes.size() + 9000, 0xEE);
  ASSERT_EQ(load(Compress(bytes)), 0);
  expectContents(m);
  expectNoLeak();
}

TEST_F(Loader, ModuleAtAnOffsetLoadsTheSame) {
  modfile::Module m = SmallModule(6, 5000);
  std::vector<std::uint8_t> file(777, 0x42);
  std::vector<std::uint8_t> packed = Compress(modfile::Serialize(m));
  file.insert(file.end(), packed.begin(), packed.end());
  file.resize(file.size() + 100, 0x13);
  ASSERT_EQ(load(file, 777), 0);
  expectContents(m);
  expectNoLeak();
}

TEST_F(Loader, OpenFailureIsResult1) {
  module_ = nullptr;
  EXPECT_EQ(LoadModule("NOSUCH.CMP", 0, module_), 1);
  EXPECT_EQ(module_, nullptr);
  EXPECT_EQ(rt::MemAvail(), heapAtStart_);
}

TEST_F(Loader, ModulesOutsideTheRecordAreRefused) {
  modfile::Module names64 = SmallModule();
  names64.orders[127] = 64;
  modfile::Module longSample = SmallModule(4, 65536);
  modfile::Module longSong = SmallModule();
  longSong.songLength = 129;
  for (const modfile::Module* m : {&names64, &longSample, &longSong}) {
    std::vector<std::uint8_t> bytes = modfile::Serialize(*m);
    if (m == &names64) bytes.resize(bytes.size() + 64 * 1024, 0);  // the patterns are there
    if (m == &longSample) {                                        // the header says 32768 words
      bytes[20 + 22] = 0x80;
      bytes[20 + 23] = 0x00;
    }
    EXPECT_EQ(load(Compress(bytes)), 2);
    EXPECT_EQ(module_, nullptr);
    EXPECT_EQ(rt::MemAvail(), heapAtStart_);
  }
}

TEST_F(Loader, StreamsThatEndEarlyGiveEverythingBack) {
  modfile::Module m = SmallModule(4, 20000);
  std::uint32_t x = 1;
  for (auto& b : m.samples[0].data)
    b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 24);
  m.addPattern();
  m.orders[1] = 1;
  std::vector<std::uint8_t> bytes = modfile::Serialize(m);
  std::vector<std::uint8_t> whole = Compress(bytes);
  // Expanded stream cut inside the header, a pattern and the sample.
  for (std::size_t cut : {std::size_t{500}, std::size_t{1084 + 1500}, bytes.size() - 1}) {
    std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_EQ(load(Compress(part)), 2) << cut;
    EXPECT_EQ(session_.heap().blocksInUse(), 0u) << cut;
    EXPECT_EQ(rt::MemAvail(), heapAtStart_) << cut;
  }
  // The compressed file cut short; L naming fewer bytes than the stream has, with the rest of
  // the stream right behind it in the file; a bad dictionary size.
  std::vector<std::uint8_t> shortFile(whole.begin(),
                                      whole.begin() + static_cast<long>(whole.size() / 2));
  std::vector<std::uint8_t> shortL = whole;
  shortL[0] = static_cast<std::uint8_t>(shortL[0] - 100);
  shortL[1] = static_cast<std::uint8_t>(shortL[1] - (whole[0] < 100 ? 1 : 0));
  std::vector<std::uint8_t> badHeader = whole;
  badHeader[5] = 7;
  int n = 0;
  for (const auto* file : {&shortFile, &shortL, &badHeader}) {
    EXPECT_EQ(load(*file), 2) << n;
    EXPECT_EQ(session_.heap().blocksInUse(), 0u) << n++;
  }
}

TEST_F(Loader, CorruptStreamsNeverLeak) {
  std::vector<std::uint8_t> whole = Compress(modfile::Serialize(SmallModule(8, 12000)));
  for (int seed = 1; seed <= 20; ++seed) {
    std::vector<std::uint8_t> file = whole;
    for (std::size_t i = 6 + seed; i < file.size(); i += 5 + seed)
      file[i] ^= static_cast<std::uint8_t>(seed * 37);
    std::uint8_t result = load(file);
    EXPECT_TRUE(result == 0 || result == 2) << seed;
    expectNoLeak();
  }
}

TEST_F(Loader, FileShorterThanTheLengthFieldIsAnIoError) {
  try {
    load({1, 2});
    FAIL() << "a short length field ends the program";
  } catch (const rt::HaltRequest& halt) {
    EXPECT_EQ(halt.code, 100);
  }
  rt::ClearPendingError();
}

}  // namespace
