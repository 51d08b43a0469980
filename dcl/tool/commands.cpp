#include "dcl/tool/commands.h"

#include <fmt/core.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "dcl/explode.h"
#include "dcl/tool/streams.h"
#include "dcl/tool/tool_error.h"
#include "outfile/output_file.h"

namespace dcl::tool {
namespace {

using outfile::OutputFile;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool IsStdin(const std::string& path) {
  return path == "-";
}
std::string DisplayName(const std::string& path) {
  return IsStdin(path) ? "stdin" : path;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Opens a regular file for reading (or stdin), filling `st` for a file.
FilePtr OpenInput(const std::string& path, struct stat& st) {
  if (IsStdin(path)) return FilePtr(stdin);
  if (::stat(path.c_str(), &st) != 0)
    throw ToolError(fmt::format("{}: {}", path, std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) throw ToolError(fmt::format("{}: not a regular file -- ignored", path));
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) throw ToolError(fmt::format("{}: {}", path, std::strerror(errno)));
  return FilePtr(f);
}

// Releases stdin without closing it.
void ReleaseInput(FilePtr& f) {
  if (f.get() == stdin) (void)f.release();
}

std::vector<uint8_t> ReadAll(std::FILE* f, const std::string& name) {
  std::vector<uint8_t> data;
  uint8_t buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
  if (std::ferror(f))
    throw ToolError(fmt::format("{}: read error: {}", name, std::strerror(errno)));
  return data;
}

void CheckOutputPath(const std::string& out_path, const Settings& settings) {
  struct stat st {};
  if (::lstat(out_path.c_str(), &st) == 0 && !settings.force) {
    throw ToolError(fmt::format("{} already exists; not overwritten (use -f)", out_path));
  }
}

void RemoveInput(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    throw ToolError(fmt::format("{}: cannot remove: {}", path, std::strerror(errno)));
  }
}

void WriteOrThrow(std::FILE* out, const uint8_t* data, size_t size, const std::string& name) {
  if (size != 0 && std::fwrite(data, 1, size, out) != size) {
    throw ToolError(fmt::format("{}: write error: {}", name, std::strerror(errno)));
  }
}

const char* CodingName(LiteralCoding c) {
  return c == LiteralCoding::kBinary ? "binary" : "ascii";
}

}  // namespace

void CompressFile(const std::string& path, const Settings& settings) {
  const bool to_stdout = settings.to_stdout || IsStdin(path);
  if (!to_stdout && EndsWith(path, kSuffix)) {
    throw ToolError(fmt::format("{} already has {} suffix -- unchanged", path, kSuffix));
  }
  if (to_stdout && !settings.force && ::isatty(STDOUT_FILENO)) {
    throw ToolError("compressed data not written to a terminal (use -f to force)");
  }
  struct stat st {};
  FilePtr in = OpenInput(path, st);
  const std::vector<uint8_t> data = ReadAll(in.get(), DisplayName(path));
  ReleaseInput(in);
  in.reset();

  const std::string out_path = path + kSuffix;
  if (!to_stdout) CheckOutputPath(out_path, settings);
  ImplodeInfo info;
  const std::vector<uint8_t> packed = Implode(data, settings.implode, &info);

  if (to_stdout) {
    WriteOrThrow(stdout, packed.data(), packed.size(), "stdout");
    if (std::fflush(stdout) != 0)
      throw ToolError(fmt::format("stdout: write error: {}", std::strerror(errno)));
  } else {
    OutputFile out(out_path);
    WriteOrThrow(out.stream(), packed.data(), packed.size(), out_path);
    out.commit(&st);
    if (!settings.keep) RemoveInput(path);
  }
  if (settings.verbose) {
    const double saved =
        data.empty() ? 0.0 : 100.0 * (1.0 - double(packed.size()) / double(data.size()));
    fmt::print(
        stderr, "{}: {} -> {} bytes, {:.1f}% saved ({}, dictionary {}){}\n", DisplayName(path),
        data.size(), packed.size(), saved, CodingName(info.coding), info.dict_size,
        to_stdout
            ? ""
            : fmt::format(" -- {} {}", settings.keep ? "created" : "replaced with", out_path));
  }
}

bool DecompressFile(const std::string& path, const Settings& settings) {
  const bool to_stdout = settings.to_stdout || IsStdin(path);
  // Compressed data is not typed; waiting for it at a terminal would only look like a hang.
  if (IsStdin(path) && !settings.force && ::isatty(STDIN_FILENO)) {
    throw ToolError("compressed data not read from a terminal (use -f to force)");
  }
  std::string out_path;
  if (!to_stdout && !settings.test) {
    if (!EndsWith(path, kSuffix) || path.size() == std::strlen(kSuffix)) {
      throw ToolError(fmt::format("{}: unknown suffix -- ignored", path));
    }
    out_path = path.substr(0, path.size() - std::strlen(kSuffix));
  }
  struct stat st {};
  FilePtr in = OpenInput(path, st);
  const std::string name = DisplayName(path);
  if (!out_path.empty()) CheckOutputPath(out_path, settings);

  std::unique_ptr<OutputFile> out_file;
  std::FILE* out = nullptr;
  std::string out_name = "stdout";
  if (settings.test) {
    out = nullptr;
  } else if (to_stdout) {
    out = stdout;
  } else {
    out_file = std::make_unique<OutputFile>(out_path);
    out = out_file->stream();
    out_name = out_path;
  }

  int write_errno = 0;
  uint64_t total = 0;
  const StreamsResult result = ExplodeStreams(in.get(), [&](const uint8_t* buf, uint16_t count) {
    total += count;
    if (out == nullptr || write_errno != 0 || count == 0) return;
    if (std::fwrite(buf, 1, count, out) != count) write_errno = errno ? errno : EIO;
  });
  const uint64_t in_total = result.in_bytes;
  ReleaseInput(in);
  in.reset();

  if (result.read_failed) throw ToolError(fmt::format("{}: read error", name));
  if (result.status != Status::kOk) {
    throw ToolError(fmt::format("{}: {}", name, StatusMessage(result.status)));
  }
  if (write_errno != 0) {
    throw ToolError(fmt::format("{}: write error: {}", out_name, std::strerror(write_errno)));
  }
  // After trailing garbage the input is kept: it holds bytes the output does not account for.
  const bool keep = settings.keep || result.trailing_garbage;
  if (out_file) {
    out_file->commit(&st);
    if (!keep) RemoveInput(path);
  } else if (out == stdout && std::fflush(stdout) != 0) {
    throw ToolError(fmt::format("stdout: write error: {}", std::strerror(errno)));
  }
  if (result.trailing_garbage) {
    fmt::print(stderr, "dcl: {}: decompression OK, trailing garbage ignored\n", name);
  }
  if (settings.verbose) {
    fmt::print(stderr, "{}: {} -> {} bytes{}\n", name, in_total, total,
               settings.test ? " OK"
               : out_file ? fmt::format(" -- {} {}", keep ? "created" : "replaced with", out_path)
                          : "");
  }
  return !result.trailing_garbage;
}

}  // namespace dcl::tool
