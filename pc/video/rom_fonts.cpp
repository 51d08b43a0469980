#include "pc/video/rom_fonts.h"

#include <algorithm>

namespace pc::rom_fonts {

void Install(Memory& memory) {
  // Option ROM header: 55h AAh, then the size in 512-byte blocks.
  memory.write8(Linear(kSegment, 0), 0x55);
  memory.write8(Linear(kSegment, 1), 0xAA);
  memory.write8(Linear(kSegment, 2), static_cast<std::uint8_t>((kRomEnd + 511) / 512));
  std::copy(kFont8x8.begin(), kFont8x8.end(), memory.at(kSegment, kOffset8x8));
  std::copy(kFont8x14.begin(), kFont8x14.end(), memory.at(kSegment, kOffset8x14));
  std::copy(kFont8x16.begin(), kFont8x16.end(), memory.at(kSegment, kOffset8x16));
}

}  // namespace pc::rom_fonts
