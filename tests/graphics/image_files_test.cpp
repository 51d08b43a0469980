/*
 * Exercises the palette and bitmap loaders on files written to a temporary directory that stands
 * in for the DOS current directory. Records are built in memory as a short header plus imploded
 * pixels, put on disk by the fixture, and read back by a loader running inside a runtime session.
 * Outcomes are judged by the return code, by what reached the caller's variables and by the free
 * heap before and after. File state and the pending I/O error belong to the runtime and outlast a
 * call, so they are reset between independent loads that may disturb them.
 */
#include "graphics/image_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "dcl/implode.h"
#include "graphics/screen_state.h"
#include "pc/machine.h"
#include "runtime/files.h"
#include "runtime/heap.h"
#include "runtime/session.h"
#include "runtime/system.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes Pattern(std::size_t n, unsigned seed) {
  Bytes out(n);
  // The remainder is taken before the division, so values stay in 0 to 250, and the divisor steps
  // through 1, 2, 3 every 50 bytes. With seed 13, byte 60 is (780 + 8) % 251 = 35, halved to 17.
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<std::uint8_t>((i * seed + i / 7) % 251 / ((i / 50) % 3 + 1));
  return out;
}

// The length is passed apart from the data so that a test can make the header lie about it. It is
// stored low byte first in 16 bits: 300 becomes 2C 01.
Bytes Record(int byteWidth, int height, const Bytes& packed, std::size_t claimedLength) {
  Bytes r(4 + packed.size());
  r[0] = static_cast<std::uint8_t>(byteWidth);
  r[1] = static_cast<std::uint8_t>(height);
  r[2] = static_cast<std::uint8_t>(claimedLength);
  r[3] = static_cast<std::uint8_t>(claimedLength >> 8);
  std::copy(packed.begin(), packed.end(), r.begin() + 4);
  return r;
}

// A DOS current directory of its own, a machine and a session with a heap of the given size.
class ImageFilesTest : public ::testing::Test {
 protected:
  // The process id and test name keep tests running at the same time out of each other's
  // directories. The initialisers depend on the member order: the machine needs the directory, the
  // session needs the machine.
  explicit ImageFilesTest(std::uint32_t heapBytes = 0x80000)
      : dir_(fs::temp_directory_path() /
             ("imgtest-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        machine_(MakeConfig(dir_)),
        session_(machine_, rt::SessionOptions{.programName = "IMGTEST",
                                              .params = {},
                                              .heapStart = 0x10000,
                                              .heapEnd = 0x10000 + heapBytes}) {
    ResetScreenState();
    rt::ResetFileState();
  }
  ~ImageFilesTest() override {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  void WriteFile(const std::string& name, const Bytes& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before a
    // loader opens the file.
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // The bitmap record at 0 and a palette record at 5476, as BLITTO.DAT has them.
  void WriteDataFile(const Bytes& record, const Bytes& palette) {
    // The record must fit in the 5476 bytes before the palette, which is copied second and would
    // overwrite a longer record's tail. The gap is filled with EE rather than zeros.
    Bytes file(5476 + palette.size(), 0xEE);
    std::copy(record.begin(), record.end(), file.begin());
    std::copy(palette.begin(), palette.end(), file.begin() + 5476);
    WriteFile("BLITTO.DAT", file);
  }

 private:
  static pc::MachineConfig MakeConfig(const fs::path& dir) {
    fs::create_directories(dir);
    return pc::MachineConfig{.dosDirectory = dir.string()};
  }
  fs::path dir_;
  pc::Machine machine_;
  rt::Session session_;
};

TEST_F(ImageFilesTest, LoadsPaletteAndBitmapRecordsAtTheirOffsets) {
  const Bytes pixels = Pattern(4 * 30 * 100, 13);
  const Bytes packed = dcl::Implode(pixels);
  const Bytes palette = Pattern(768, 5);
  WriteDataFile(Record(30, 100, packed, packed.size()), palette);

  std::uint32_t before = rt::MemAvail();
  std::uint8_t* pal = nullptr;
  ASSERT_EQ(LoadPalette("BLITTO.DAT", 5476, pal), kLoadOk);
  ASSERT_NE(pal, nullptr);
  EXPECT_EQ(Bytes(pal, pal + 768), palette);

  Bitmap bm{0, 0, nullptr};
  ASSERT_EQ(LoadBitmap("BLITTO.DAT", 0, bm), kLoadOk);
  EXPECT_EQ(bm.ByteWidth, 30);
  EXPECT_EQ(bm.Height, 100);
  ASSERT_NE(bm.Pixels, nullptr);
  EXPECT_EQ(Bytes(bm.Pixels, bm.Pixels + pixels.size()), pixels);
  // The two blocks stay with the caller; the decompressor's work area is gone again.
  EXPECT_EQ(before - rt::MemAvail(), rt::Heap::Rounded(768) + rt::Heap::Rounded(12000));
}

TEST_F(ImageFilesTest, MissingFileGivesTwoAndLeavesEverythingAlone) {
  std::uint8_t* pal = nullptr;
  // Non-zero dimensions make any write to the header fields visible.
  Bitmap bm{7, 8, nullptr};
  std::uint32_t before = rt::MemAvail();
  EXPECT_EQ(LoadPalette("NOSUCH.DAT", 0, pal), kLoadNoFile);
  EXPECT_EQ(LoadBitmap("NOSUCH.DAT", 0, bm), kLoadNoFile);
  EXPECT_EQ(pal, nullptr);
  EXPECT_EQ(bm.ByteWidth, 7);
  EXPECT_EQ(bm.Height, 8);
  EXPECT_EQ(rt::MemAvail(), before);
  EXPECT_EQ(rt::IOResult(), 0);  // the held-back error does not linger
}

TEST_F(ImageFilesTest, OffsetBeyondTheEndOfTheFileGivesTwo) {
  WriteFile("SHORT.DAT", Bytes(700, 1));
  std::uint32_t before = rt::MemAvail();
  std::uint8_t* pal = nullptr;
  Bitmap bm{7, 8, nullptr};
  // 701 is the first offset past the end of the 700 bytes; the last one is the largest a 32-bit
  // offset can hold.
  for (std::uint32_t offset : {701u, 5476u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(LoadPalette("SHORT.DAT", offset, pal), kLoadNoFile);
    EXPECT_EQ(LoadBitmap("SHORT.DAT", offset, bm), kLoadNoFile);
  }
  EXPECT_EQ(pal, nullptr);
  EXPECT_EQ(bm.ByteWidth, 7);
  EXPECT_EQ(rt::MemAvail(), before);
  EXPECT_EQ(rt::IOResult(), 0);
}

TEST_F(ImageFilesTest, RecordOfLengthZeroGivesTheDecompressorNoInput) {
  // The bytes after the header are a valid stream, but the record says there are none.
  const Bytes packed = dcl::Implode(Pattern(16, 3));
  WriteDataFile(Record(1, 4, packed, 0), Bytes(768, 1));
  std::uint32_t before = rt::MemAvail();
  Bitmap bm{0, 0, nullptr};
  EXPECT_EQ(LoadBitmap("BLITTO.DAT", 0, bm), kLoadBadData);
  // The header fields are already stored when decompression fails; only the pixel block is given
  // back.
  EXPECT_EQ(bm.ByteWidth, 1);
  EXPECT_EQ(bm.Pixels, nullptr);
  EXPECT_EQ(rt::MemAvail(), before);
}

TEST_F(ImageFilesTest, InputStopsAtTheRecordLengthAndDamagedDataIsRefused) {
  const Bytes pixels = Pattern(4 * 10 * 10, 7);
  Bytes packed = dcl::Implode(pixels);
  struct Case {
    const char* what;
    Bytes data;
    // 0 stands for the true size of the data.
    std::size_t length;
  };
  Bytes badHeader = packed;
  badHeader[1] = 9;  // no such dictionary size
  // In the first case the missing three bytes are still in the file, so only respect for the
  // record length makes the load fail. The last stream expands to 399 bytes for a block of 400.
  const Case cases[] = {
      {"length short of the stream", packed, packed.size() - 3},
      {"bad header", badHeader, badHeader.size()},
      {"stream shorter than the bitmap", dcl::Implode(Bytes(pixels.begin(), pixels.end() - 1)), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteDataFile(Record(10, 10, c.data, c.length ? c.length : c.data.size()), Bytes(768, 2));
    std::uint32_t before = rt::MemAvail();
    Bitmap bm{0, 0, nullptr};
    EXPECT_EQ(LoadBitmap("BLITTO.DAT", 0, bm), kLoadBadData);
    EXPECT_EQ(bm.Pixels, nullptr);
    EXPECT_EQ(rt::MemAvail(), before);
  }
}

TEST_F(ImageFilesTest, LongerStreamIsCutAtTheEndOfThePixelBlock) {
  const Bytes expanded = Pattern(200, 11);
  const Bytes packed = dcl::Implode(expanded);
  WriteDataFile(Record(2, 3, packed, packed.size()), Bytes(768, 3));  // room for 24 bytes
  // A hole of exactly 24 bytes at the start of the heap, with a guard block right behind it.
  std::uint8_t* hole = rt::GetMem(24);
  std::uint8_t* guard = rt::GetMem(64);
  ASSERT_EQ(guard, hole + 24);
  std::fill(guard, guard + 64, 0x5A);
  // Freed only after the guard is in place, so the hole cannot merge with the free space beyond. A
  // 25th pixel byte would land in the guard.
  rt::FreeMem(hole, 24);

  Bitmap bm{0, 0, nullptr};
  ASSERT_EQ(LoadBitmap("BLITTO.DAT", 0, bm), kLoadOk);
  EXPECT_EQ(bm.Pixels, hole);
  EXPECT_EQ(Bytes(bm.Pixels, bm.Pixels + 24), Bytes(expanded.begin(), expanded.begin() + 24));
  EXPECT_EQ(Bytes(guard, guard + 64), Bytes(64, 0x5A));
}

TEST_F(ImageFilesTest, RecordsThatEndEarlyEndTheProgramWithIOError100) {
  WriteFile("SHORT.DAT", Bytes(700, 1));
  struct Case {
    const char* what;
    std::function<void()> load;
  };
  std::uint8_t* pal = nullptr;
  Bitmap bm{0, 0, nullptr};
  // The palette needs 768 bytes and finds 700; the header needs 4 and finds 2. Both offsets lie
  // inside the file, so the read fails, not the seek.
  const Case cases[] = {
      {"palette", [&] { LoadPalette("SHORT.DAT", 0, pal); }},
      {"bitmap header", [&] { LoadBitmap("SHORT.DAT", 698, bm); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The halt leaves its error code pending, and the abandoned load may leave a file open;
    // neither may reach the next case.
    rt::ClearPendingError();
    rt::ResetFileState();
    EXPECT_THROW(c.load(), rt::HaltRequest);
    EXPECT_EQ(rt::PendingErrorCode(), 100);
  }
}

class SmallHeapTest : public ImageFilesTest {
 protected:
  // Small enough for a single filler block to use up nearly all of it.
  SmallHeapTest() : ImageFilesTest(2048) {}
};

TEST_F(SmallHeapTest, TooLittleHeapGivesOneAndAllocatesNothing) {
  const Bytes packed = dcl::Implode(Pattern(4 * 4 * 4, 9));
  WriteDataFile(Record(4, 4, packed, packed.size()), Bytes(768, 4));
  // Leaves about 760 bytes, just under the 768 of a palette.
  const std::uint32_t fillerSize = rt::MaxAvail() - 760;
  std::uint8_t* filler = rt::GetMem(fillerSize);
  ASSERT_LT(rt::MaxAvail(), 768u);
  std::uint32_t before = rt::MemAvail();

  std::uint8_t* pal = nullptr;
  // The heap is tested before the file: a missing file still gives 1.
  EXPECT_EQ(LoadPalette("NOSUCH.DAT", 0, pal), kLoadNoMemory);
  EXPECT_EQ(LoadPalette("BLITTO.DAT", 5476, pal), kLoadNoMemory);
  EXPECT_EQ(pal, nullptr);

  // The bitmap loader opens the file first, then needs the pixels and the work area.
  std::uint8_t sentinel = 0;
  Bitmap bm{0, 0, &sentinel};
  EXPECT_EQ(LoadBitmap("NOSUCH.DAT", 0, bm), kLoadNoFile);
  // The 64 bytes of pixels alone would fit in what is left, so it is the work area that makes this
  // fail. The dimensions are set by then, but the caller's pointer is not touched.
  EXPECT_EQ(LoadBitmap("BLITTO.DAT", 0, bm), kLoadNoMemory);
  EXPECT_EQ(bm.ByteWidth, 4);
  EXPECT_EQ(bm.Height, 4);
  EXPECT_EQ(bm.Pixels, &sentinel);
  EXPECT_EQ(rt::MemAvail(), before);
  rt::FreeMem(filler, fillerSize);
}

}  // namespace
