// String stores and moves in the A000h window against the same accesses made one at a time:
// the planes, the latches, the clock, what an event sees in the middle of a run and the
// pictures the beam takes while the run goes on must all be the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include "pc/machine.h"

namespace {

struct Side {
  pc::Machine m;
  std::vector<pc::Frame> frames;
  std::vector<std::tuple<pc::Nanos, std::uint64_t, std::uint32_t>> seen;  // what events saw
  std::vector<pc::Registration> events;

  using Setup = std::vector<std::pair<std::uint16_t, std::uint16_t>>;  // port, index + data

  explicit Side(const Setup& setup) {
    pc::Registers r;
    r.ax = 0x0013;
    m.interrupt(0x10, r);
    m.outw(0x3C4, 0x0604);
    for (std::uint32_t a = 0; a < 0x10000; ++a)
      for (int p = 0; p < 4; ++p)
        m.vga().planes().setPlaneByte(p, a, static_cast<std::uint8_t>(a * 7 + p * 61));
    for (auto [port, word] : setup) m.outw(port, word);
    m.vga().setFrameSink([this](const pc::Frame& f) { frames.push_back(f); });
    // Events inside the run look at the memory it is writing; three of them come due just as
    // the last access of a row of the short strings below begins (a row of 39 words, of 77
    // bytes, of 20 bytes moved: 3.9, 7.7 and 4 µs), so that it must wait for them.
    for (pc::Nanos at : {333, 23'000, 23'300, 23'900, 1'000'050, 2'500'000}) {
      at += m.now();
      events.push_back(m.schedule(at, [this](pc::Nanos) {
        seen.emplace_back(m.now(), m.vga().planes().changes(), m.vga().planes().latches());
      }));
    }
  }
};

struct Case {
  const char* name;
  Side::Setup setup;
  std::function<void(pc::Machine&, bool bulk)> op;
};

void Fill(pc::Machine& m, bool bulk, std::uint16_t at, std::uint32_t n, std::uint8_t v) {
  if (n > 16000) {
    // Passes over the displayed page with changing values, so that the stores cross the
    // beam again and again.
    for (std::uint32_t done = 0; done < n; done += 16000)
      Fill(m, bulk, static_cast<std::uint16_t>(at + done), std::min(16000u, n - done),
           static_cast<std::uint8_t>(v + done / 16000));
    return;
  }
  if (bulk) {
    m.videoFill(at, n, v);
  } else {
    for (std::uint32_t i = 0; i < n; ++i) m.videoWrite(static_cast<std::uint16_t>(at + i), v);
  }
}

void Fill16(pc::Machine& m, bool bulk, std::uint16_t at, std::uint32_t n, std::uint16_t v) {
  if (bulk) {
    m.videoFill16(at, n, v);
  } else {
    for (std::uint32_t i = 0; i < n; ++i) m.videoWrite16(static_cast<std::uint16_t>(at + 2 * i), v);
  }
}

void Move(pc::Machine& m, bool bulk, std::uint16_t to, std::uint16_t from, std::uint32_t n) {
  if (n > 8000) {
    for (std::uint32_t done = 0; done < n; done += 8000)
      Move(m, bulk, static_cast<std::uint16_t>(to + done % 16000),
           static_cast<std::uint16_t>(from + done * 3), std::min(8000u, n - done));
    return;
  }
  if (bulk) {
    m.videoMove(to, from, n);
  } else {
    for (std::uint32_t i = 0; i < n; ++i)
      m.videoWrite(static_cast<std::uint16_t>(to + i),
                   m.videoRead(static_cast<std::uint16_t>(from + i)));
  }
}

TEST(VideoStringOps, RunsEqualTheAccessesOneAtATime) {
  const Case cases[] = {
      {"fill, all planes",
       {{0x3C4, 0x0F02}},
       [](pc::Machine& m, bool b) { Fill(m, b, 0, 200000, 9); }},
      {"fill, planes 1 and 3, wrapping at 64 KiB",
       {{0x3C4, 0x0A02}},
       [](pc::Machine& m, bool b) { Fill(m, b, 0xFF00, 70000, 0x5A); }},
      {"fill, bit mask 0Fh",
       {{0x3C4, 0x0F02}, {0x3CE, 0x0F08}},
       [](pc::Machine& m, bool b) { Fill(m, b, 100, 30000, 0xF0); }},
      {"fill, set/reset (not the plain path)",
       {{0x3C4, 0x0F02}, {0x3CE, 0x0C00}, {0x3CE, 0x0F01}},
       [](pc::Machine& m, bool b) { Fill(m, b, 0x1000, 20000, 1); }},
      {"word fill, two bytes",
       {{0x3C4, 0x0F02}},
       [](pc::Machine& m, bool b) { Fill16(m, b, 3, 25000, 0x1234); }},
      {"word fill, one byte twice",
       {{0x3C4, 0x0502}},
       [](pc::Machine& m, bool b) { Fill16(m, b, 0xFFF0, 40000, 0x7777); }},
      {"latch move forward, overlapping",
       {{0x3C4, 0x0F02}, {0x3CE, 0x0008}},
       [](pc::Machine& m, bool b) { Move(m, b, 0x1200, 0x1000, 90000); }},
      {"latch move onto itself shifted down",
       {{0x3C4, 0x0702}, {0x3CE, 0x0008}},
       [](pc::Machine& m, bool b) { Move(m, b, 0x0F00, 0x1000, 30000); }},
      {"latch move across the wrap",
       {{0x3C4, 0x0F02}, {0x3CE, 0x0008}},
       [](pc::Machine& m, bool b) { Move(m, b, 0xFFF0, 0x8000, 20000); }},
      {"move with bit mask FFh (CPU bytes)",
       {{0x3C4, 0x0F02}},
       [](pc::Machine& m, bool b) { Move(m, b, 0x2000, 0x1000, 20000); }},
      // Short strings, row after row as a filled rectangle or a copied block makes them: most
      // fit between two scanned lines, some straddle one or an event.
      {"rows of short word fills",
       {{0x3C4, 0x0F02}},
       [](pc::Machine& m, bool b) {
         for (std::uint32_t row = 0; row < 900; ++row)
           Fill16(m, b, static_cast<std::uint16_t>(row * 80 + 1), 39,
                  static_cast<std::uint16_t>(0x0101 * (row & 0xFF)));
       }},
      {"rows of short byte fills, planes 0 and 2",
       {{0x3C4, 0x0502}},
       [](pc::Machine& m, bool b) {
         for (std::uint32_t row = 0; row < 900; ++row)
           Fill(m, b, static_cast<std::uint16_t>(row * 80 + 3), 77,
                static_cast<std::uint8_t>(row * 3));
       }},
      {"rows of short latch moves",
       {{0x3C4, 0x0F02}, {0x3CE, 0x0008}},
       [](pc::Machine& m, bool b) {
         for (std::uint32_t row = 0; row < 1500; ++row)
           Move(m, b, static_cast<std::uint16_t>(16000 + row * 80 % 16000),
                static_cast<std::uint16_t>(row * 80 % 16000), 20);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Side bulk(c.setup), single(c.setup);
    c.op(bulk.m, true);
    c.op(single.m, false);
    // Then a little more time, so that the frames the run spans are finished.
    bulk.m.advanceTo(bulk.m.now() + 30'000'000);
    single.m.advanceTo(single.m.now() + 30'000'000);
    EXPECT_EQ(bulk.m.now(), single.m.now());
    EXPECT_EQ(bulk.m.vga().planes().latches(), single.m.vga().planes().latches());
    bool same = true;
    for (std::uint32_t a = 0; a < 0x10000 && same; ++a)
      same = bulk.m.vga().planes().cell(a) == single.m.vga().planes().cell(a);
    EXPECT_TRUE(same) << "the planes differ";
    EXPECT_EQ(bulk.seen, single.seen) << "events saw different times or contents";
    ASSERT_EQ(bulk.frames.size(), single.frames.size());
    ASSERT_FALSE(bulk.frames.empty());
    for (std::size_t f = 0; f < bulk.frames.size(); ++f)
      EXPECT_TRUE(bulk.frames[f].rgb == single.frames[f].rgb) << "frame " << f;
  }
}

}  // namespace
