/*
 * Holds a finished module record to its invariants, aborting through Require at the first broken
 * one; it only reads, so the caller still frees the blocks.
 */
#include "fuzz/module_checks.h"

#include <algorithm>

#include "fuzz/dos_sandbox.h"

namespace fuzz {

void CheckModule(const ModuleRecord& m) {
  Require(m.Channels == 4 || m.Channels == 6 || m.Channels == 8, "channel count");
  Require(m.SongLength <= 128, "song length beyond the order list");
  Require(m.RestartPos < m.SongLength || m.RestartPos == 127, "restart position");
  // Entries past SongLength count too. With a highest number of 2, patterns 0 to 2 need blocks and
  // the others must be null.
  const std::uint8_t highest = *std::max_element(m.Orders.begin(), m.Orders.end());
  Require(highest < 64, "pattern number beyond the record");
  for (std::size_t p = 0; p < m.Patterns.size(); ++p)
    Require((m.Patterns[p] != nullptr) == (p <= highest), "pattern blocks up to the highest");
  for (int i = 0; i < 31; ++i) {
    Require(m.GusAddr[i] == 0, "GUS address set by the loader");
    Require(m.SampleLength[i] % 2 == 0, "odd sample length");
    Require((SampleData(m, i) != nullptr) == (m.SampleLength[i] != 0), "sample data");
  }
}

}  // namespace fuzz
