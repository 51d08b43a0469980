// Reading the peer vectors in TOOLKIT_TESTDATA_DIR/dcl.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dcl_test {

inline std::string TestDataDir() {
  return DCL_TESTDATA_DIR;
}

struct ManifestRow {
  std::string file, original;
  unsigned literalMode = 0, dictSize = 0;
  std::size_t originalSize = 0, compressedSize = 0;
};

inline void PrintTo(const ManifestRow& r, std::ostream* os) {
  *os << r.file;
}

// Rows of MANIFEST.tsv (header line skipped); empty when the file is missing.
inline std::vector<ManifestRow> ReadManifest() {
  std::vector<ManifestRow> rows;
  std::ifstream f(TestDataDir() + "/MANIFEST.tsv");
  std::string line;
  std::getline(f, line);
  while (std::getline(f, line)) {
    if (line.empty()) continue;
    std::istringstream s(line);
    ManifestRow r;
    s >> r.file >> r.original >> r.literalMode >> r.dictSize >> r.originalSize >> r.compressedSize;
    if (s) rows.push_back(r);
  }
  return rows;
}

}  // namespace dcl_test
