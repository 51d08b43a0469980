/*
 * Gives the graphics tests direct access to the VGA planes and turns recorded port accesses into
 * values they can compare. PixelOffset follows the screen state of the moment, so the pixel
 * helpers need the mode set first. The trace helpers read the list that StartTrace empties and
 * then fills.
 */
#include "graphics_fixture.h"

#include <fmt/format.h>

namespace gfxtest {

std::uint32_t PixelOffset(int page, int x, int y) {
  return static_cast<std::uint16_t>(page * PageSize() + y * ScrnLogicalByteWidth + x / 4);
}

std::vector<std::string> GraphicsTest::PortWrites() const {
  std::vector<std::string> out;
  for (const auto& a : ports) {
    if (!a.write) continue;
    out.push_back(a.word ? fmt::format("{:03X}={:04X}", a.port, a.value)
                         : fmt::format("{:03X}={:02X}", a.port, a.value));
  }
  return out;
}

// An 8-bit write to 3C5h counts once the trace has shown index 2 being selected; a word such as
// 0F02h carries the index and the mask 0Fh together.
std::vector<int> GraphicsTest::MapMaskWrites() const {
  std::vector<int> out;
  int seqIndex = -1;
  for (const auto& a : ports) {
    if (!a.write) continue;
    if (a.port == 0x3C4) {
      seqIndex = a.value & 0xFF;
      if (a.word && seqIndex == 2) out.push_back(a.value >> 8);
    } else if (a.port == 0x3C5 && seqIndex == 2) {
      out.push_back(a.value);
    }
  }
  return out;
}

std::size_t GraphicsTest::PortReads() const {
  std::size_t n = 0;
  for (const auto& a : ports) n += a.write ? 0 : 1;
  return n;
}

std::uint8_t GraphicsTest::Pixel(int page, int x, int y) {
  return machine.vga().planes().planeByte(x % 4, PixelOffset(page, x, y));
}

void GraphicsTest::SetPixelDirect(int page, int x, int y, std::uint8_t colour) {
  machine.vga().planes().setPlaneByte(x % 4, PixelOffset(page, x, y), colour);
}

// The final OR with 1 makes every byte odd, so none is zero.
void GraphicsTest::FillPlanesWithPattern() {
  auto& planes = machine.vga().planes();
  for (std::uint32_t a = 0; a < 0x10000; ++a)
    for (int p = 0; p < 4; ++p)
      planes.setPlaneByte(p, a, static_cast<std::uint8_t>((a * 7 + (a >> 8) + p * 61 + 1) | 1));
}

}  // namespace gfxtest
