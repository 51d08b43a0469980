// The keyboard controller and the BIOS's int 09h handler on the machine: bytes at port 60h one
// at a time through IRQ 1, handlers that chain or take the bytes themselves, and the key buffer
// entries that make and break codes give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pc/bios/bios_key_handler.h"
#include "pc/machine.h"
#include "support/bios_keys.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

using testsupport::TakeBiosKeys;

void Send(pc::Machine& m, const Bytes& bytes) {
  m.keyboardController().send(bytes);
  m.advance(pc::kPortAccessCost);  // an interrupt point
}

TEST(KeyboardController, BiosHandlerTakesEachByteAtOnce) {
  pc::Machine m;
  Send(m, {0x1E, 0x9E, 0x30, 0xB0});
  EXPECT_FALSE(m.keyboardController().outputFull());
  EXPECT_EQ(m.keyboardController().queued(), 0u);
  EXPECT_EQ(m.in(0x64) & pc::KeyboardController::kOutputFull, 0);
  EXPECT_EQ(m.in(0x60), 0xB0) << "port 60h keeps the last code";
  EXPECT_EQ(TakeBiosKeys(m), (std::vector<pc::KeyStroke>{{0x1E, 'a'}, {0x30, 'b'}}));
  EXPECT_EQ(m.pic().inService(), 0) << "the BIOS ends each interrupt";
}

// A program's handler that reads 60h and chains to the BIOS's, as DOS games do: it sees every
// make and break in order, and the BIOS buffer still fills.
TEST(KeyboardController, ChainingHandlerSeesMakeAndBreakInOrder) {
  pc::Machine m;
  pc::InterruptHandler bios = m.vector(0x09);
  Bytes seen;
  m.setVector(0x09, [&](pc::Registers& regs) {
    EXPECT_TRUE(m.in(0x64) & pc::KeyboardController::kOutputFull);
    seen.push_back(m.in(0x60));
    bios(regs);
  });
  Send(m, {0xE0, 0x48, 0xE0, 0xC8, 0x39, 0xB9});
  EXPECT_EQ(seen, (Bytes{0xE0, 0x48, 0xE0, 0xC8, 0x39, 0xB9}));
  EXPECT_EQ(TakeBiosKeys(m), (std::vector<pc::KeyStroke>{{0x48, 0}, {0x39, ' '}}));
}

// A byte that arrives while a handler is between its own read of 60h and the BIOS's it chains
// to waits: both reads give the byte the interrupt was for.
TEST(KeyboardController, AByteArrivingInTheHandlerWaitsForTheNext) {
  pc::Machine m;
  pc::InterruptHandler bios = m.vector(0x09);
  Bytes seen;
  bool sent = false;
  m.setVector(0x09, [&](pc::Registers& regs) {
    seen.push_back(m.in(0x60));
    if (!sent) {
      sent = true;
      m.keyboardController().send(Bytes{0x30, 0xB0});
    }
    bios(regs);
  });
  Send(m, {0x1E, 0x9E});
  EXPECT_EQ(seen, (Bytes{0x1E, 0x9E, 0x30, 0xB0}));
  EXPECT_EQ(TakeBiosKeys(m), (std::vector<pc::KeyStroke>{{0x1E, 'a'}, {0x30, 'b'}}));
}

// A handler that takes the bytes itself: with the acknowledge on 61h the next byte comes at
// once; without it (read and end of interrupt only) a byte's time later.
TEST(KeyboardController, NextByteAfterAcknowledgeOrAByteTime) {
  for (bool acknowledge : {true, false}) {
    SCOPED_TRACE(acknowledge ? "acknowledged" : "read only");
    pc::Machine m;
    std::vector<std::pair<std::uint8_t, pc::Nanos>> seen;
    m.setVector(0x09, [&](pc::Registers&) {
      seen.emplace_back(m.in(0x60), m.now());
      if (acknowledge) {
        std::uint8_t b = m.in(0x61);
        m.out(0x61, b | 0x80);
        m.out(0x61, b);
      }
      m.out(0x20, 0x20);
    });
    const pc::Nanos start = m.now();
    Send(m, {0x1E, 0x9E});
    m.advanceTo(start + 5 * pc::kNanosPerMilli);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, 0x1E);
    EXPECT_EQ(seen[1].first, 0x9E);
    pc::Nanos gap = seen[1].second - seen[0].second;
    if (acknowledge) {
      EXPECT_LT(gap, 10 * pc::kNanosPerMicro);
    } else {
      EXPECT_GE(gap, pc::KeyboardController::kByteGap);
      EXPECT_LT(gap, pc::KeyboardController::kByteGap + 10 * pc::kNanosPerMicro);
    }
    EXPECT_TRUE(TakeBiosKeys(m).empty()) << "the BIOS's handler was not called";
  }
}

TEST(KeyboardController, QueueDropsWhatDoesNotFit) {
  pc::Machine m;
  m.cli();
  Bytes many(pc::KeyboardController::kCapacity + 2, 0x1E);
  EXPECT_FALSE(m.keyboardController().send(many));
  EXPECT_EQ(m.keyboardController().queued(), pc::KeyboardController::kCapacity - 1);
  EXPECT_TRUE(m.keyboardController().outputFull());
  m.sti();
  EXPECT_EQ(TakeBiosKeys(m).size(), pc::BiosKeyboard::kCapacity);
}

TEST(BiosKeyHandler, MakeAndBreakCodesGiveTheBufferEntries) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<pc::KeyStroke> keys;
  } cases[] = {
      {"letter", {0x1E, 0x9E}, {{0x1E, 'a'}}},
      {"held letter repeats", {0x1E, 0x1E, 0x1E, 0x9E}, {{0x1E, 'a'}, {0x1E, 'a'}, {0x1E, 'a'}}},
      {"left shift", {0x2A, 0x1E, 0x9E, 0xAA, 0x1E}, {{0x1E, 'A'}, {0x1E, 'a'}}},
      {"right shift symbol", {0x36, 0x02, 0xB6, 0x02}, {{0x02, '!'}, {0x02, '1'}}},
      {"caps lock", {0x3A, 0xBA, 0x1E, 0x2A, 0x1E}, {{0x1E, 'A'}, {0x1E, 'a'}}},
      {"held caps lock toggles once", {0x3A, 0x3A, 0xBA, 0x1E}, {{0x1E, 'A'}}},
      {"ctrl letter", {0x1D, 0x2E, 0x9D, 0x2E}, {{0x2E, 0x03}, {0x2E, 'c'}}},
      {"alt letter", {0x38, 0x2E}, {{0x2E, 0}}},
      {"function keys", {0x3B, 0x2A, 0x3B}, {{0x3B, 0}, {0x54, 0}}},
      {"grey arrow", {0xE0, 0x48, 0xE0, 0xC8}, {{0x48, 0}}},
      {"grey arrow with fake shift",
       {0xE0, 0x2A, 0xE0, 0x4B, 0xE0, 0xCB, 0xE0, 0xAA, 0x1E},
       {{0x4B, 0}, {0x1E, 'a'}}},
      {"keypad without num lock", {0x48, 0xC8, 0x4C}, {{0x48, 0}}},
      {"keypad with num lock", {0x45, 0xC5, 0x48, 0x4C}, {{0x48, '8'}, {0x4C, '5'}}},
      {"keypad shifted", {0x2A, 0x47}, {{0x47, '7'}}},
      {"keypad enter and slash",
       {0xE0, 0x1C, 0xE0, 0x35, 0x35},
       {{0x1C, '\r'}, {0x35, '/'}, {0x35, '/'}}},
      {"right ctrl", {0xE0, 0x1D, 0x1E, 0xE0, 0x9D, 0x1E}, {{0x1E, 0x01}, {0x1E, 'a'}}},
      {"back tab", {0x2A, 0x0F, 0xAA, 0x0F}, {{0x0F, 0}, {0x0F, '\t'}}},
      {"break alone", {0x9E, 0xC8}, {}},
      {"esc enter space", {0x01, 0x1C, 0x39}, {{0x01, 0x1B}, {0x1C, '\r'}, {0x39, ' '}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Machine m;
    Send(m, c.bytes);
    EXPECT_EQ(TakeBiosKeys(m), c.keys);
  }
}

// Int 16h AH=02h: the shift flags byte at 0040:0017h that the handler keeps as a BIOS does.
std::uint8_t ShiftFlags(pc::Machine& m) {
  pc::Registers r;
  r.ax = 0x02FF;
  m.interrupt(0x16, r);
  EXPECT_EQ(r.al(), m.memory().read8(pc::bda::kShiftFlags)) << "int 16h AH=02h";
  return r.al();
}

TEST(BiosKeyHandler, ShiftFlagsFollowTheKeys) {
  using H = pc::BiosKeyHandler;
  struct Case {
    const char* name;
    Bytes bytes;
    std::uint8_t flags;
  } cases[] = {
      {"nothing", {}, 0},
      {"left shift held", {0x2A, 0x2A, 0x2A}, H::kLeftShift},
      {"right shift held", {0x36}, H::kRightShift},
      {"both shifts, left let go", {0x2A, 0x36, 0xAA}, H::kRightShift},
      {"shift let go", {0x2A, 0x1E, 0xAA}, 0},
      {"ctrl and alt", {0x1D, 0x38}, H::kCtrl | H::kAlt},
      {"right ctrl let go, left held", {0x1D, 0xE0, 0x1D, 0xE0, 0x9D}, H::kCtrl},
      {"left alt let go, right held", {0xE0, 0x38, 0x38, 0xB8}, H::kAlt},
      {"both ctrls let go", {0x1D, 0xE0, 0x1D, 0x9D, 0xE0, 0x9D}, 0},
      {"grey keys' fake shift", {0xE0, 0x2A, 0xE0, 0x48}, 0},
      {"locks toggle",
       {0x3A, 0xBA, 0x45, 0xC5, 0x46, 0xC6},
       H::kCapsLock | H::kNumLock | H::kScrollLock},
      {"caps lock twice", {0x3A, 0xBA, 0x3A, 0xBA}, 0},
      {"held caps lock toggles once", {0x3A, 0x3A, 0x3A, 0xBA}, H::kCapsLock},
      {"grey insert", {0xE0, 0x52, 0xE0, 0xD2}, H::kInsert},
      {"held insert toggles once", {0xE0, 0x52, 0xE0, 0x52, 0xE0, 0xD2}, H::kInsert},
      {"keypad insert", {0x52, 0xD2}, H::kInsert},
      {"keypad 0 with num lock", {0x45, 0xC5, 0x52, 0xD2}, H::kNumLock},
      {"keypad insert with num lock and shift",
       {0x45, 0xC5, 0x2A, 0x52, 0xD2},
       H::kNumLock | H::kLeftShift | H::kInsert},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::Machine m;
    Send(m, c.bytes);
    EXPECT_EQ(ShiftFlags(m), c.flags);
  }
  pc::Machine m;
  Send(m, {0x2A, 0x1D, 0x45, 0xE0, 0x52});
  m.reset();
  EXPECT_EQ(ShiftFlags(m), 0) << "power-on";
}

// A held Shift as a program sees it through the BIOS, while its keys still come shifted.
TEST(BiosKeyHandler, HeldShiftShowsInTheShiftFlagsCall) {
  pc::Machine m;
  Send(m, {0x2A});
  EXPECT_EQ(ShiftFlags(m), pc::BiosKeyHandler::kLeftShift);
  Send(m, {0x1E, 0x9E});
  EXPECT_EQ(ShiftFlags(m), pc::BiosKeyHandler::kLeftShift);
  EXPECT_EQ(TakeBiosKeys(m), (std::vector<pc::KeyStroke>{{0x1E, 'A'}}));
  Send(m, {0xAA});
  EXPECT_EQ(ShiftFlags(m), 0);
}

}  // namespace
