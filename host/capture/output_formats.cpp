/*
 * Checks that an output path ends in an extension the caller accepts, and words the complaint if
 * it does not.
 */
#include "host/capture/output_formats.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <vector>

namespace host {

namespace {

bool IsStream(const std::string& path) {
  if (path == "-") return true;
  struct stat st {};
  // A path that does not exist yet fails stat, so it counts as an ordinary file and its extension
  // is checked.
  return ::stat(path.c_str(), &st) == 0 &&
         (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || S_ISFIFO(st.st_mode));
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string WrongExtension(const std::string& path, std::initializer_list<std::string_view> ok) {
  if (IsStream(path)) return {};
  // The extension keeps its dot, so X.WAV gives .wav, and the accepted names must be lower case
  // with a dot.
  const std::string extension = Lower(std::filesystem::path(path).extension().string());
  if (std::find(ok.begin(), ok.end(), extension) != ok.end()) return {};
  std::vector<std::string_view> names(ok);
  return fmt::format("'{}' does not end in {}, the {} written", path, fmt::join(names, " or "),
                     names.size() == 1 ? "format" : "formats");
}

}  // namespace host
