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

// Where `name` leads once written: links followed, also one that leads to nothing yet.
std::filesystem::path WhereItLeads(const std::string& name, std::error_code& error) {
  namespace fs = std::filesystem;
  fs::path p = fs::absolute(name, error);
  for (int links = 0; !error && links < 40; ++links) {
    std::error_code missing;  // a name not taken is no error here
    if (!fs::is_symlink(fs::symlink_status(p, missing))) break;
    fs::path target = fs::read_symlink(p, error);
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  return error ? p : fs::weakly_canonical(p, error);
}

}  // namespace

bool WritesInto(const std::string& name, const struct stat& file) {
  struct stat st {};
  return S_ISREG(file.st_mode) && StatusOf(name, st) && S_ISREG(st.st_mode) && SameInode(st, file);
}

bool SamePlace(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa {};
  struct stat sb {};
  const bool aExists = StatusOf(a, sa), bExists = StatusOf(b, sb);
  if (aExists && bExists) return SameInode(sa, sb);
  if (aExists || bExists || a == OutputFile::kStandardOutput || b == OutputFile::kStandardOutput)
    return false;
  std::error_code ea, eb;
  const std::filesystem::path pa = WhereItLeads(a, ea), pb = WhereItLeads(b, eb);
  return !ea && !eb && pa == pb;
}

}  // namespace outfile
