#include "host/load_failure_hint.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "pc/bios/dos.h"
#include "runtime/files.h"

namespace host {

namespace {

namespace fs = std::filesystem;

// The runtime's error for a heap that cannot supply a block.
constexpr int kHeapExhausted = 203;

// The host file a name stands for outside the DOS folder: through ".." or a link out of the
// folder, else as a host path (absolute, or from the current folder).
std::optional<fs::path> HostFileOutside(const std::string& dosDirectory, const std::string& name) {
  // Shared by the calls below; after a failed canonical() it is set, and the next candidate is
  // tried.
  std::error_code ec;
  for (const fs::path& candidate : {fs::path(dosDirectory) / name, fs::path(name)}) {
    if (!fs::is_regular_file(candidate, ec)) continue;
    fs::path plain = candidate.lexically_normal();
    // The folder to give is where the file really is, not where a link to it lies.
    if (fs::is_symlink(plain, ec)) plain = fs::canonical(plain, ec);
    if (!ec) return plain;
  }
  return std::nullopt;
}

}  // namespace

std::string ShellWord(const std::string& word) {
  std::string shown = word;
  std::replace_if(
      shown.begin(), shown.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, '?');
  // An empty word is not plain: it must appear as '' or the shell would drop it.
  bool plain = !shown.empty() && std::all_of(shown.begin(), shown.end(), [](unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("_-+./:=,@%").find(static_cast<char>(c)) != std::string_view::npos;
  });
  if (plain) return shown;
  std::string quoted = "'";
  // A quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'.
  for (char c : shown) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string LoadFailureHint(const std::string& prefix, const LoadFailure& failure, int status,
                            const pc::Dos& dos, const std::string& dosDirectory,
                            const std::string& name) {
  const bool runtimeError = status == rt::io_error::kReadPastEnd || status == kHeapExhausted;
  if (status != failure.status && !runtimeError) return "";
  std::uint16_t error = 0;
  if (std::optional<fs::path> inside = dos.resolve(name, &error)) {
    std::error_code ec;
    fs::path root = fs::canonical(dos.directory(), ec);
    if (ec) return "";
    fs::path path = (fs::path(dosDirectory) / inside->lexically_relative(root)).lexically_normal();
    std::string said;
    if (status == failure.status && failure.contents) {
      said = failure.contents(*inside, path.string(), name);
    } else if (status != failure.status && failure.runtimeError) {
      said = failure.runtimeError(status, *inside, path.string(), name);
    }
    return said.empty() ? "" : fmt::format("{}: {}", prefix, said);
  }
  // A run-time error comes after the file was opened: only a file inside the folder gets one.
  if (status != failure.status) return "";
  const std::string where =
      fmt::format("DOS names resolve inside --dir FOLDER (here {})", ShellWord(dosDirectory));
  if (std::optional<fs::path> outside = HostFileOutside(dosDirectory, name)) {
    fs::path folder = outside->parent_path();
    return fmt::format("{}: {}; to load the host file {}, give --dir {} {}", prefix, where,
                       ShellWord(outside->string()),
                       ShellWord(folder.empty() ? "." : folder.string()),
                       ShellWord(outside->filename().string()));
  }
  if (!name.empty() && name[0] == '/') {
    return fmt::format(
        "{}: {}, so {} is not a host path; give the file's folder as --dir and "
        "its name alone",
        prefix, where, ShellWord(name));
  }
  return "";
}

}  // namespace host
