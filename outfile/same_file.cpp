#include "outfile/same_file.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "outfile/output_file.h"

namespace outfile {

namespace {

// The status of what `name` leads to, as OutputFile would write it.
bool StatusOf(const std::string& name, struct stat& st) {
  if (name == OutputFile::kStandardOutput) return ::fstat(STDOUT_FILENO, &st) == 0;
  return ::stat(name.c_str(), &st) == 0;
}

bool SameInode(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool WritesInto(const std::string& name, const struct stat& file) {
  struct stat st {};
  return S_ISREG(file.st_mode) && StatusOf(name, st) && S_ISREG(st.st_mode) && SameInode(st, file);
}

bool SamePlace(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa {
  }, sb{};
  const bool aExists = StatusOf(a, sa), bExists = StatusOf(b, sb);
  if (aExists && bExists) return SameInode(sa, sb);
  if (aExists || bExists || a == OutputFile::kStandardOutput || b == OutputFile::kStandardOutput)
    return false;
  std::error_code ea, eb;
  namespace fs = std::filesystem;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ea), ea);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, eb), eb);
  return !ea && !eb && pa == pb;
}

}  // namespace outfile
