// Deterministic generated inputs for the dcl tests and benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dcl_corpus {

// Uniformly random bytes (incompressible).
std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed);
// English-like text: words from a small vocabulary, spaces, punctuation and newlines.
std::vector<std::uint8_t> Text(std::size_t size, std::uint32_t seed);
// A 320x200 256-colour picture (gradients, filled shapes, dithering, a little noise) stored
// as four planes one after another, as unchained VGA mode keeps it: 64000 bytes.
std::vector<std::uint8_t> PlanarImage(std::uint32_t seed);
// A module-like file: a 1084-byte MOD header (title, 31 sample records, order list, "M.K."),
// 16 patterns of 64 rows x 4 channels of 4-byte cells, and 8-bit sample data (looped tones,
// noise bursts, decays). About 100 KiB.
std::vector<std::uint8_t> ModuleLike(std::uint32_t seed);
// Mixed structure of the given size: runs, repeats at assorted distances, text and noise.
std::vector<std::uint8_t> Structured(std::size_t size, std::uint32_t seed);

}  // namespace dcl_corpus
