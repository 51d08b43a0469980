/*
 * Answers int 10h for the emulated machine, with service() choosing the function from AH. Mode,
 * column count and cursor position live in the BIOS data area rather than in fields, so a program
 * that writes there changes what later calls see. A mode set programs the adapter, clears the
 * picture if asked, then updates that area and homes the cursor. Teletype output reads the cursor,
 * draws through putCell(), scrolls if the row ran off the bottom, and ends in setCursor(), which
 * keeps the data area and the CRTC in step.
 */
#include "pc/video/video_bios.h"

#include "pc/video/rom_fonts.h"
#include "pc/video/vga.h"

namespace pc {

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr std::uint32_t kRowsMinusOne = 0x484;  // BIOS data area
constexpr std::uint32_t kCharHeight = 0x485;
constexpr std::uint8_t kBlankAttribute = 0x07;
// The last function of a VGA BIOS. Past it (AX=CB00h among them) a VGA's ROM returns with
// nothing changed, exactly as this one does: no call there is missing from the model.
constexpr std::uint8_t kLastVgaFunction = 0x1C;

}  // namespace

VideoBios::VideoBios(Cpu& cpu, Memory& memory, Vga& vga, UnimplementedAccesses& unimplemented)
    : cpu_(cpu), unimplemented_(unimplemented), memory_(memory), vga_(vga) {
  reset();
}

void VideoBios::reset() {
  // The handler holds `this`, so the object must stay at its address for as long as the vector can
  // be called.
  cpu_.setVector(0x10, [this](Registers& regs) { service(regs); });
  setMode(kTextMode);
  modeSets_ = {};
}

std::uint8_t VideoBios::mode() const {
  return memory_.read8(bda::kVideoMode);
}

void VideoBios::service(Registers& regs) {
  switch (regs.ah()) {
    case 0x00:
      // Bit 7 of AL is a flag, not part of the number: AL=93h counts as mode 13h and sets it with
      // `clear` = false. A mode that setMode() ignores is still counted and still costs its time.
      ++modeSets_[regs.al() & 0x7F];
      setMode(regs.al() & 0x7F, (regs.al() & 0x80) == 0);
      cpu_.advance(kModeSetCost);
      break;
    case 0x02:
      setCursor(regs.dh(), regs.dl());
      break;
    case 0x03: {
      // Column in the low byte, row in the high byte, just as DX wants them: row 5, column 10
      // reads as 050Ah.
      std::uint16_t pos = memory_.read16(bda::kCursorPos);
      regs.dx = pos;
      regs.cx = 0x0607;
      break;
    }
    case 0x0E:
      teletype(regs.al());
      break;
    case 0x0F:
      regs.setAl(mode());
      regs.setAh(memory_.read8(bda::kScreenColumns));
      regs.setBh(0);
      break;
    case 0x11:
      if (regs.al() == 0x30) {
        fontInformation(regs);
      } else {
        unimplemented(regs, true);
      }
      break;
    case 0x1A:
      if (regs.al() == 0x00) {
        regs.setAl(0x1A);
        regs.bx = 0x0008;  // colour VGA, no second display
      } else {
        unimplemented(regs, true);
      }
      break;
    default:
      if (regs.ah() <= kLastVgaFunction) unimplemented(regs, false);
      break;
  }
}

void VideoBios::unimplemented(const Registers& regs, bool withSubfunction) {
  unimplemented_.record(UnimplementedKind::kVideoBiosFunction,
                        withSubfunction ? "AX=" + UnimplementedAccesses::Hex(regs.ax, 4)
                                        : "AH=" + UnimplementedAccesses::Hex(regs.ah()));
}

// Returns the font's address in ES:BP, its bytes per character in CX and the last row number in
// DL. An unknown BH is recorded and leaves all of these as they were.
void VideoBios::fontInformation(Registers& regs) {
  std::uint16_t offset = 0;
  std::uint16_t height = 0;
  switch (regs.bh()) {
    case 0x00:  // what int 1Fh points at: the upper half of the 8x8 font
    case 0x04:
      offset = rom_fonts::kOffset8x8 + 128 * 8;
      height = 8;
      break;
    case 0x01:  // what int 43h points at: the font of the current mode
      offset = mode() == kGraphicsMode ? rom_fonts::kOffset8x8 : rom_fonts::kOffset8x16;
      height = mode() == kGraphicsMode ? 8 : 16;
      break;
    case 0x02:
      offset = rom_fonts::kOffset8x14;
      height = 14;
      break;
    case 0x03:
      offset = rom_fonts::kOffset8x8;
      height = 8;
      break;
    case 0x06:
      offset = rom_fonts::kOffset8x16;
      height = 16;
      break;
    default:
      unimplemented_.record(UnimplementedKind::kVideoBiosFunction,
                            "AX=" + UnimplementedAccesses::Hex(regs.ax, 4) +
                                " BH=" + UnimplementedAccesses::Hex(regs.bh()));
      return;
  }
  regs.es = rom_fonts::kSegment;
  regs.bp = offset;
  regs.cx = height;
  regs.setDl(memory_.read8(kRowsMinusOne));
}

void VideoBios::setMode(std::uint8_t mode, bool clear) {
  if (mode == kGraphicsMode) {
    programMode13h();
    // 320 by 200 makes 64000 pixels, and each of the four planes holds a quarter of them, 16000
    // bytes.
    if (clear) vga_.planes().clear(0, 64000 / 4);
    memory_.write16(bda::kScreenColumns, 40);
    memory_.write8(kCharHeight, 8);
  } else if (mode == kTextMode) {
    programMode3();
    if (clear) {
      vga_.catchUp();
      // 16 KB is 8192 cells, well past the 2000 on screen, so text beyond the first screen is
      // blanked too.
      for (std::uint32_t i = 0; i < 0x4000; i += 2) {
        memory_.write8(Vga::kTextBase + i, ' ');
        memory_.write8(Vga::kTextBase + i + 1, kBlankAttribute);
      }
    }
    memory_.write16(bda::kScreenColumns, kColumns);
    memory_.write8(kCharHeight, 16);
  } else {
    // Leaves before the data area is touched, so mode() and the cursor still describe the mode
    // that is running.
    return;
  }
  memory_.write8(bda::kVideoMode, mode);
  memory_.write8(kRowsMinusOne, kRows - 1);
  memory_.write16(bda::kCrtcBase, 0x3D4);
  setCursor(0, 0);
}

void VideoBios::programMode13h() {
  using namespace vga_reg;
  vga_.writeMiscOutput(0x63);
  // 01h holds the sequencer in reset while its clocking and memory layout change; the 03h below
  // lets it run again.
  vga_.writeSequencer(kSeqReset, 0x01);
  vga_.writeSequencer(0x01, 0x01);
  vga_.writeSequencer(kSeqMapMask, 0x0F);
  vga_.writeSequencer(0x03, 0x00);
  vga_.writeSequencer(kSeqMemoryMode, 0x0E);  // chain-4 on
  vga_.writeSequencer(kSeqReset, 0x03);
  static constexpr std::uint8_t kGc[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x05, 0x0F, 0xFF};
  for (std::uint8_t i = 0; i < 9; ++i) vga_.writeGraphics(i, kGc[i]);
  vga_.writeCrtc(kCrtcStartHigh, 0);
  vga_.writeCrtc(kCrtcStartLow, 0);
  vga_.writeCrtc(kCrtcOffset, 0x28);
  vga_.writeCrtc(kCrtcUnderline, 0x40);
  vga_.writeCrtc(kCrtcModeControl, 0xA3);
  // Each entry maps to itself, so pixel values pass through this palette unchanged.
  for (std::uint8_t i = 0; i < 16; ++i) vga_.writeAttribute(i, i);
  vga_.writeAttribute(kAttrModeControl, 0x41);
  vga_.writeAttribute(kAttrOverscan, 0x00);
  vga_.writeAttribute(kAttrPlaneEnable, 0x0F);
  vga_.writeAttribute(kAttrPanning, 0x00);
  vga_.writeAttribute(kAttrColourSelect, 0x00);
  // Bit 5 of the index gives the palette back to the display. A VGA shows no picture while it is
  // clear, so this comes after the attribute writes.
  vga_.writeAttributeIndex(0x20);
  vga_.setPelMask(0xFF);
  vga_.loadDac(Default256ColourPalette());
}

void VideoBios::programMode3() {
  using namespace vga_reg;
  vga_.writeMiscOutput(0x67);
  vga_.writeSequencer(kSeqReset, 0x01);
  vga_.writeSequencer(0x01, 0x00);
  // Planes 0 and 1 hold the characters and attributes; CPU writes cannot reach the other two.
  vga_.writeSequencer(kSeqMapMask, 0x03);
  vga_.writeSequencer(0x03, 0x00);
  vga_.writeSequencer(kSeqMemoryMode, 0x02);
  vga_.writeSequencer(kSeqReset, 0x03);
  static constexpr std::uint8_t kGc[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
  for (std::uint8_t i = 0; i < 9; ++i) vga_.writeGraphics(i, kGc[i]);
  vga_.writeCrtc(0x0A, 0x0D);  // cursor start and end lines
  vga_.writeCrtc(0x0B, 0x0E);
  vga_.writeCrtc(kCrtcStartHigh, 0);
  vga_.writeCrtc(kCrtcStartLow, 0);
  vga_.writeCrtc(kCrtcOffset, 0x28);
  vga_.writeCrtc(kCrtcUnderline, 0x1F);
  vga_.writeCrtc(kCrtcModeControl, 0xA3);
  for (std::uint8_t i = 0; i < 16; ++i) vga_.writeAttribute(i, kTextAttributePalette[i]);
  vga_.writeAttribute(kAttrModeControl, 0x0C);
  vga_.writeAttribute(kAttrOverscan, 0x00);
  vga_.writeAttribute(kAttrPlaneEnable, 0x0F);
  vga_.writeAttribute(kAttrPanning, 0x00);
  vga_.writeAttribute(kAttrColourSelect, 0x00);
  vga_.writeAttributeIndex(0x20);
  vga_.setPelMask(0xFF);
  vga_.loadDac(DefaultTextPalette());
}

// Takes any position without clamping. Row 10, column 20 is cell 820, or 0334h, which goes to the
// CRTC as 03h and 34h.
void VideoBios::setCursor(int row, int column) {
  memory_.write8(bda::kCursorPos, static_cast<std::uint8_t>(column));
  memory_.write8(bda::kCursorPos + 1, static_cast<std::uint8_t>(row));
  auto location = static_cast<std::uint16_t>(row * kColumns + column);
  vga_.writeCrtc(vga_reg::kCrtcCursorHigh, static_cast<std::uint8_t>(location >> 8));
  vga_.writeCrtc(vga_reg::kCrtcCursorLow, static_cast<std::uint8_t>(location));
}

void VideoBios::putCell(int row, int column, std::uint8_t ch, std::uint8_t attribute) {
  if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return;
  vga_.catchUp();
  // Two bytes a cell, character first: row 24, column 79 is cell 1999, at offsets 3998 and 3999.
  std::uint32_t at = Vga::kTextBase + static_cast<std::uint32_t>(row * kColumns + column) * 2;
  memory_.write8(at, ch);
  memory_.write8(at + 1, attribute);
}

void VideoBios::scrollUp() {
  vga_.catchUp();
  std::uint8_t* screen = memory_.at(Vga::kTextBase);
  constexpr std::size_t kRowBytes = kColumns * 2;
  // Source and destination overlap; a forward copy is right because the destination lies lower.
  // Rows 1 to 24 move, 3840 bytes.
  std::copy(screen + kRowBytes, screen + kRowBytes * kRows, screen);
  for (std::size_t i = 0; i < kRowBytes; i += 2) {
    screen[kRowBytes * (kRows - 1) + i] = ' ';
    screen[kRowBytes * (kRows - 1) + i + 1] = kBlankAttribute;
  }
}

void VideoBios::teletype(std::uint8_t ch) {
  int column = memory_.read8(bda::kCursorPos);
  int row = memory_.read8(bda::kCursorPos + 1);
  bool text = mode() == kTextMode;
  switch (ch) {
    case 0x07:  // bell
      return;
    case 0x08:
      // Only moves the cursor: the character stays, and column 0 does not step back to the row
      // above.
      if (column > 0) --column;
      break;
    case 0x0A:
      ++row;
      break;
    case 0x0D:
      column = 0;
      break;
    default:
      // In the graphics mode the cursor moves but nothing is drawn, so that console output
      // cannot scribble over an unchained picture.
      if (text) {
        std::uint32_t at = Vga::kTextBase + static_cast<std::uint32_t>(row * kColumns + column) * 2;
        // Passes the cell's present attribute back in, so output takes on the colours already on
        // screen.
        putCell(row, column, ch, memory_.read8(at + 1));
      }
      if (++column >= kColumns) {
        column = 0;
        ++row;
      }
      break;
  }
  // Reached by a line feed or by wrapping after column 79. Row 25 becomes 24 again once the text
  // has moved up.
  if (row >= kRows) {
    if (text) scrollUp();
    row = kRows - 1;
  }
  setCursor(row, column);
}

}  // namespace pc
