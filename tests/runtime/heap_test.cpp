/*
 * Tests the heap on two levels. The first test drives rt::Heap directly over a plain buffer and
 * follows the free sizes as blocks are taken, freed and joined. The others run a small program
 * through RunBody, since a failed GetMem or FreeMem ends the program and is seen as an exit code
 * and a console message.
 */
#include "runtime/heap.h"

#include <gtest/gtest.h>

#include "pc/machine.h"
#include "runtime/console.h"
#include "runtime/program.h"
#include "runtime/system.h"

namespace {

TEST(Heap, LargestFreeBlockThroughAllocationsAndFrees) {
  std::vector<std::uint8_t> mem(0x10000);
  // The heap covers offsets 0x1000 up to 0x2000 of the buffer, 4096 bytes.
  rt::Heap heap(mem.data(), 0x1000, 0x1000 + 4096);
  EXPECT_EQ(heap.largestFree(), 4096u);
  auto* a = heap.tryAllocate(1000);  // 1000 is a multiple of 8
  auto* b = heap.tryAllocate(1);     // takes 8
  auto* c = heap.tryAllocate(2000);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(b - a, 1000);
  // The three blocks take 1000 + 8 + 2000 = 3008 bytes, which leaves a tail of 1088.
  EXPECT_EQ(heap.largestFree(), 4096u - 3008u);
  ASSERT_TRUE(heap.release(a, 1000));
  EXPECT_EQ(heap.largestFree(), 1088u) << "the tail is larger than the hole";
  EXPECT_EQ(heap.totalFree(), 1088u + 1000u);
  ASSERT_TRUE(heap.release(c, 2000));
  // Block c's 2000 bytes and the tail of 1088 make 3088; the hole left by a stays apart because b
  // lies between them.
  EXPECT_EQ(heap.largestFree(), 4096u - 1008u) << "the freed block joins the tail";
  ASSERT_TRUE(heap.release(b, 1));
  EXPECT_EQ(heap.largestFree(), 4096u) << "everything joins into one block again";
  EXPECT_FALSE(heap.release(b, 1)) << "a block cannot be freed twice";
  auto* d = heap.tryAllocate(16);
  EXPECT_FALSE(heap.release(d, 24)) << "the size must match";
  // The 16 bytes of d are still taken, so the full 4096 no longer fit.
  EXPECT_EQ(heap.tryAllocate(4096), nullptr);
}

// The body is a plain function pointer, so a lambda passed here cannot capture; it has to make its
// checks inside itself.
int RunBody(void (*body)(), std::string* out = nullptr, rt::SessionOptions options = {}) {
  pc::Machine m;
  std::string text;
  m.setConsoleSink([&](int, std::string_view t) { text.append(t); });
  rt::ProgramInfo p{.name = "T", .units = {rt::ConsoleInit}, .body = body};
  int code = rt::Execute(m, p, options);
  if (out) *out = text;
  return code;
}

TEST(Heap, ExhaustionEndsTheProgramWithError203) {
  std::string out;
  rt::SessionOptions small;
  small.heapStart = 0x10000;
  small.heapEnd = 0x10000 + 1024;
  int code = RunBody(
      [] {
        EXPECT_EQ(rt::MaxAvail(), 1024u);
        rt::GetMem(1000);
        // The first request leaves 24 of the 1024 bytes, too few for 100.
        rt::GetMem(100);
        ADD_FAILURE() << "GetMem returned from a request it cannot meet";
      },
      &out, small);
  EXPECT_EQ(code, 203);
  EXPECT_NE(out.find("Runtime error 203 at "), std::string::npos) << out;
}

TEST(Heap, FreeingWhatWasNotAllocatedIsError204) {
  std::string out;
  int code = RunBody(
      [] {
        std::uint8_t* p = rt::GetMem(64);
        // This range lies inside the block and ends where it ends, yet it is refused: only the
        // start and size of an allocation can be freed.
        rt::FreeMem(p + 8, 56);
      },
      &out);
  EXPECT_EQ(code, 204);
  EXPECT_NE(out.find("Runtime error 204 at "), std::string::npos) << out;
}

}  // namespace
