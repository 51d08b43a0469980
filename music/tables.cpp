/*
 * Builds two period lookup tables and picks pan positions by channel count; FrequencyTable holds
 * zeros until BuildFrequencyTable has run.
 */
#include "music/tables.h"

namespace {

// Period 430 lies between 453 and 428, so the search stops at note 11; period 0 runs on to note
// 35.
constexpr std::array<std::uint8_t, 857> MakeNoteIndexTable() {
  constexpr std::array<std::uint16_t, 36> row0{
      856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
      302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  std::array<std::uint8_t, 857> table{};
  for (int p = 0; p <= 856; ++p) {
    int k = 0;
    while (k < 35 && row0[k + 1] >= p) ++k;
    table[p] = static_cast<std::uint8_t>(k);
  }
  return table;
}

constexpr std::array<std::uint8_t, 8> kPan4{6, 9, 9, 6, 0, 0, 0, 0};
constexpr std::array<std::uint8_t, 8> kPan6{6, 6, 9, 9, 9, 6, 0, 0};
constexpr std::array<std::uint8_t, 8> kPan8{6, 6, 9, 9, 9, 9, 6, 6};

}  // namespace

const std::array<std::uint8_t, 857> NoteIndexTable = MakeNoteIndexTable();
std::array<std::uint16_t, 908> FrequencyTable{};

void BuildFrequencyTable() {
  for (std::uint32_t p = 0; p < FrequencyTable.size(); ++p) {
    if (p < 108) {
      FrequencyTable[p] = 0;
      continue;
    }
    // Period 428 gives 8363, then 836300 / 3030 = 276 with remainder 20, so nothing is rounded up.
    std::uint32_t q = (3579364 / p) & 0xFFFF;
    std::uint32_t scaled = q * 100;
    FrequencyTable[p] = static_cast<std::uint16_t>(scaled / 3030 + (scaled % 3030 >= 1515 ? 1 : 0));
  }
}

// Entries past a layout's channels are 0, so index only below the channel count.
const std::array<std::uint8_t, 8>& PanTable(int channels) {
  return channels <= 4 ? kPan4 : channels <= 6 ? kPan6 : kPan8;
}
