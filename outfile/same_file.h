#pragma once
// Whether an output would land on a file that is still needed: the input being read, or another
// output of the same run. Names are resolved the way OutputFile resolves them: symbolic links
// followed, "-" standing for standard output.
#include <sys/stat.h>

#include <string>

namespace outfile {

// Whether writing `name` would write into the regular file `file` (the status of an input):
// the same device and inode once links are followed.
bool WritesInto(const std::string& name, const struct stat& file);

// Whether `a` and `b` name the same place to write: the same name, the same existing file
// (device and inode, links followed), or, where nothing exists yet, the same path once the
// folders' links and "." and ".." are resolved.
bool SamePlace(const std::string& a, const std::string& b);

}  // namespace outfile
