/*
 * Loads packed modules through LoadModule inside an emulated machine and compares the resulting
 * record with the modfile::Module it was made from. A test edits a module, the fixture serialises,
 * packs and writes it as MOD.CMP, and the loader reads it back. expectContents must come before
 * expectNoLeak, because the latter frees the module. Results are 0 for loaded, 1 for a file that
 * cannot be opened and 2 for refused content; a file too short for its length field raises a halt
 * instead.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "music/module.h"
#include "music/module_stream.h"
#include "pc/machine.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "runtime/session.h"
#include "runtime/system.h"
#include "support/temp_dir.h"
#include "tests/music/module_files.h"
#include "tools/compressed_module.h"

namespace {

using musictest::SmallModule;

class Loader : public ::testing::Test {
 protected:
  Loader() : machine_(pc::MachineConfig{.dosDirectory = dir_.path().string()}), session_(machine_) {
    // Taken once the session is up and before any load, so that only the loader's own blocks count
    // in expectNoLeak.
    heapAtStart_ = rt::MemAvail();
  }

  // Writes `file` as MOD.CMP and loads the module at `offset`.
  std::uint8_t load(const std::vector<std::uint8_t>& file, std::uint32_t offset = 0) {
    dir_.Write("MOD.CMP", file);
    // Cleared first, so a pointer left by an earlier load cannot pass for a result of this one.
    module_ = nullptr;
    return LoadModule("MOD.CMP", offset, module_);
  }
  std::uint8_t load(const modfile::Module& m) {
    return load(cmod::Pack(modfile::Serialize(m), /*quick=*/true));
  }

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
    // The entry after the last written pattern must be empty: the loader may not invent a pattern.
    EXPECT_EQ(module_->Patterns[m.patterns.size()], nullptr);
    for (int i = 0; i < 31; ++i) {
      const auto& data = m.samples[i].data;
      ASSERT_EQ(module_->SampleLength[i], data.size()) << "sample " << i + 1;
      if (data.empty()) {
        // An empty sample gets no memory, so there is nothing to compare and its segment stays 0.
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
    // Free bytes and block count are both checked; either alone could miss a block that stayed
    // behind.
    EXPECT_EQ(session_.heap().blocksInUse(), 0u);
  }

  // Declaration order matters: the machine's configuration uses the directory's path and the
  // session uses the machine. Destruction runs the other way round.
  testsupport::TempDir dir_;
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
  // Tags are compared exactly, so lower-case m.k. fails, and FLT8 is refused although OCTA with
  // the same eight channels is taken.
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
  // With song length 3 the valid positions are 0 to 2, and 3 is the first to be replaced.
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
    // Row 63, channel 3 is the last cell of a pattern, and its contents differ for each pattern,
    // so a short read or swapped patterns would show.
    m.setCell(p, 63, 3,
              {static_cast<std::uint16_t>(100 + p), static_cast<std::uint8_t>(p), 0xC, 0x20});
  }
  m.songLength = 2;
  m.orders[0] = 1;
  m.orders[1] = 0;
  // The song plays only orders 0 and 1, yet entry 100 makes the loader read patterns 0 to 3.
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
  // Two bytes are one word, the shortest sample that still gets memory. The gaps between samples
  // 1, 3 and 31 show that empty ones take nothing from the stream.
  m.samples[2].data.assign(2, 0x55);
  m.samples[30].data.assign(6, 0x66);
  ASSERT_EQ(load(m), 0);
  expectContents(m);
  EXPECT_EQ(module_->SampleLength[0], 1000);
  EXPECT_EQ(module_->RepeatStart[0], 20);
  EXPECT_EQ(module_->RepeatLength[0], 60);
  EXPECT_EQ(module_->FineTune[0], 0x1D);
  // Stored above the playing limit of 63: the loader does not clamp volumes.
  EXPECT_EQ(module_->Volume[0], 70);
  EXPECT_EQ(module_->SampleSeg[1], 0);
  EXPECT_EQ(module_->SampleLength[1], 0);
  for (std::uint32_t addr : module_->GusAddr) EXPECT_EQ(addr, 0u);
  expectNoLeak();
}

TEST_F(Loader, ReadsSpanningBlocksResumeOncePerBlock) {
  // The total of 33132 bytes comes out in 4096-byte blocks. The first holds header, pattern and
  // 964 bytes of the sample; the other 29036 need seven full blocks and a part of an eighth.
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
  // Guards the premise: if the serialised size changed, the case of an exact block end would no
  // longer be tested.
  ASSERT_EQ(modfile::Serialize(m).size(), 8192u);
  ASSERT_EQ(load(m), 0);
  expectContents(m);
  expectNoLeak();
}

TEST_F(Loader, ExtraOutputAfterTheModuleIsDropped) {
  modfile::Module m = SmallModule();
  std::vector<std::uint8_t> bytes = modfile::Serialize(m);
  // The module ends at byte 3108, inside the first block, while the output now runs to 12108, so
  // two further blocks arrive after the loader has all it needs.
  bytes.resize(bytes.size() + 9000, 0xEE);
  ASSERT_EQ(load(cmod::Pack(bytes, /*quick=*/true)), 0);
  expectContents(m);
  expectNoLeak();
}

TEST_F(Loader, ModuleAtAnOffsetLoadsTheSame) {
  modfile::Module m = SmallModule(6, 5000);
  // Filler before and after the packed data shows that the loader starts at the offset and stops
  // by the length field, not at the end of the file.
  std::vector<std::uint8_t> file(777, 0x42);
  std::vector<std::uint8_t> packed = cmod::Pack(modfile::Serialize(m), /*quick=*/true);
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

TEST_F(Loader, CorruptStreamsNeverLeak) {
  std::vector<std::uint8_t> whole =
      cmod::Pack(modfile::Serialize(SmallModule(8, 12000)), /*quick=*/true);
  for (int seed = 1; seed <= 20; ++seed) {
    std::vector<std::uint8_t> file = whole;
    // Starting at 6 + seed spares the four length bytes and the two stream header bytes, so the
    // damage falls on the compressed data. The XOR value is non-zero for each seed from 1 to 20,
    // so every byte touched really changes.
    for (std::size_t i = 6 + seed; i < file.size(); i += 5 + seed)
      file[i] ^= static_cast<std::uint8_t>(seed * 37);
    std::uint8_t result = load(file);
    // 0 is possible too, since damage may alter only the contents.
    EXPECT_TRUE(result == 0 || result == 2) << seed;
    expectNoLeak();
  }
}

// Every kind of bad or borderline module file, with its defined result: 0 with what the record
// then holds, 2 with nothing left allocated, or the runtime's I/O error 100 when the file does
// not even hold the length field.
TEST_F(Loader, BadModuleFilesGiveTheirDefinedResult) {
  using Bytes = std::vector<std::uint8_t>;
  const Bytes mod = modfile::Serialize(SmallModule(4, 1000));  // 1084 + 1024 + 1000 bytes
  const Bytes packed = cmod::Pack(mod, /*quick=*/true);
  auto edited = [&](auto edit) {
    Bytes b = mod;
    edit(b);
    return cmod::Pack(b, /*quick=*/true);
  };
  auto cut = [&](std::size_t n) {
    // Cut before packing, so the stream itself is whole but expands to too few bytes.
    return cmod::Pack(Bytes(mod.begin(), mod.begin() + long(n)), /*quick=*/true);
  };
  auto withL = [&](std::uint32_t l) {
    Bytes b = packed;
    // The first four bytes hold the length of the packed stream, lowest byte first.
    for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(l >> (8 * i));
    return b;
  };
  auto sampleWords = [](Bytes& b, std::size_t field, std::uint16_t words) {
    // The title takes 20 bytes and the sample name 22, so field 0 is sample 1's length, 4 its loop
    // start and 6 its loop length, high byte first. Sample headers are 30 bytes apart, so 60 is
    // the length of sample 3.
    b[20 + 22 + field] = static_cast<std::uint8_t>(words >> 8);
    b[20 + 23 + field] = static_cast<std::uint8_t>(words);
  };
  auto sixtyFourPatterns = [&](std::uint8_t highest) {
    Bytes b = mod;
    b[952 + 127] = highest;
    // Inserts the missing patterns after pattern 0, so the file is complete for 64 as well and
    // only the pattern number can cause the refusal.
    b.insert(b.begin() + 1084 + 1024, std::size_t{highest} * 1024, 0);
    return cmod::Pack(b, /*quick=*/true);
  };
  // The length field does not count its own four bytes.
  const auto packedSize = static_cast<std::uint32_t>(packed.size() - 4);
  // Negative, so a halt code cannot be confused with a result of LoadModule.
  constexpr int kIoError = -100;
  struct Case {
    const char* what;
    Bytes file;
    int result;  // 0, 2, or kIoError
    std::function<void(const ModuleRecord&)> check = nullptr;
  };
  const Case cases[] = {
      {"empty file", {}, kIoError},
      {"file of 3 bytes", {3, 0, 0}, kIoError},
      {"length field only", {0, 0, 0, 0}, 2},
      {"L beyond the end of a whole stream", withL(packedSize + 5000), 0},
      {"L beyond the end of a cut stream",
       [&] {
         Bytes b = withL(packedSize);
         // The length field still promises the ten bytes removed here, and the stream's end mark
         // is gone with them.
         b.resize(b.size() - 10);
         return b;
       }(),
       2},
      {"L short of the stream", withL(packedSize - 3), 2},
      {"bad DCL header",
       [&] {
         Bytes b = packed;
         // The second stream header byte gives the dictionary size, for which the format allows 4
         // to 6.
         b[5] = 7;
         return b;
       }(),
       2},
      {"rejected tag", edited([](Bytes& b) { std::copy_n("FLT8", 4, b.begin() + 1080); }), 2},
      {"song length 128", edited([](Bytes& b) { b[950] = 128; }), 0,
       [](const ModuleRecord& m) { EXPECT_EQ(m.SongLength, 128); }},
      {"song length 129", edited([](Bytes& b) { b[950] = 129; }), 2},
      {"pattern 63 named", sixtyFourPatterns(63), 0,
       [](const ModuleRecord& m) { EXPECT_NE(m.Patterns[63], nullptr); }},
      {"pattern 64 named", sixtyFourPatterns(64), 2},
      {"pattern 255 named", edited([](Bytes& b) { b[952 + 5] = 255; }), 2},
      {"sample of zero words (its data then extra output)",
       edited([&](Bytes& b) { sampleWords(b, 0, 0); }), 0,
       [](const ModuleRecord& m) { EXPECT_EQ(SampleData(m, 0), nullptr); }},
      {"sample of 32767 words",
       [&] {
         Bytes b = mod;
         sampleWords(b, 0, 0x7FFF);
         // Replaces the 1000 sample bytes by 65534, so the data matches the 32767 words in the
         // header.
         b.resize(b.size() - 1000 + 65534, 0x11);
         return cmod::Pack(b, /*quick=*/true);
       }(),
       0, [](const ModuleRecord& m) { EXPECT_EQ(m.SampleLength[0], 65534); }},
      {"sample of 32768 words", edited([&](Bytes& b) { sampleWords(b, 0, 0x8000); }), 2},
      {"sample of 65535 words", edited([&](Bytes& b) { sampleWords(b, 60, 0xFFFF); }), 2},
      {"loop points beyond the sample", edited([&](Bytes& b) {
         sampleWords(b, 4, 600);   // loop start at byte 1200 of 1000
         sampleWords(b, 6, 9000);  // loop length of 18000 bytes
       }),
       0,
       [](const ModuleRecord& m) {
         EXPECT_EQ(m.RepeatStart[0], 1200);  // kept as they stand: the players clamp them
         EXPECT_EQ(m.RepeatLength[0], 18000);
       }},
      {"stream ending inside the header", cut(500), 2},
      {"stream ending right after the header", cut(1084), 2},
      {"stream ending inside a pattern", cut(1084 + 700), 2},
      {"stream ending inside a sample", cut(mod.size() - 1), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Measured for each case, as the halting cases leave memory allocated and lower the starting
    // level for those after them.
    const std::uint32_t heapBefore = rt::MemAvail();
    int result = 0;
    try {
      result = load(c.file);
    } catch (const rt::HaltRequest& halt) {
      result = -halt.code;
      // The halt is caught here instead of ending the program, so its error and file state are
      // reset before the next case loads.
      rt::ClearPendingError();
      rt::ResetFileState();
    }
    ASSERT_EQ(result, c.result);
    if (result == kIoError) {
      // The program ends here with its work areas: they stay allocated, as in any ended program.
      EXPECT_EQ(module_, nullptr);
      // The lower level becomes the new baseline.
      heapAtStart_ = rt::MemAvail();
      continue;
    }
    EXPECT_EQ(module_ != nullptr, result == 0);
    if (module_ && c.check) c.check(*module_);
    FreeModule(module_);
    EXPECT_EQ(rt::MemAvail(), heapBefore);
  }
}

}  // namespace
