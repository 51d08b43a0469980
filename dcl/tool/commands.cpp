/*
 * Carries out the tool's two jobs on one path: compressing a file and decompressing or testing
 * one, with "-" for standard input. Both settle the output name and refuse unsuitable cases first,
 * then open the input, check the output against it, and move the data. The output is committed
 * before the input is removed, and the input is removed just when a file was written and nothing
 * asks to keep it. Failures are thrown as ToolError, so an error on the way skips both the commit
 * and the removal.
 */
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
#include "outfile/same_file.h"

namespace dcl::tool {
namespace {

using outfile::OutputFile;

// Standard input stays open for the files after this one.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != stdin) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool IsStdin(const std::string& path) {
  return path == "-";
}
std::string DisplayName(const std::string& path) {
  return IsStdin(path) ? "stdin" : path;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
  // The size test must come first: for a shorter `s` the subtraction would wrap around and
  // compare() would throw.
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Opens a regular file for reading (or stdin), filling `st` with what was opened.
FilePtr OpenInput(const std::string& path, struct stat& st) {
  if (IsStdin(path)) {
    if (::fstat(STDIN_FILENO, &st) != 0) st = {};
    return FilePtr(stdin);
  }
  // The type is checked by name before opening, because opening a FIFO for reading can block until
  // a writer appears. The later fstat makes `st` describe the file actually opened.
  if (::stat(path.c_str(), &st) != 0)
    throw ToolError(fmt::format("{}: {}", path, std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) throw ToolError(fmt::format("{}: not a regular file -- ignored", path));
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (f == nullptr) throw ToolError(fmt::format("{}: {}", path, std::strerror(errno)));
  if (::fstat(::fileno(f.get()), &st) != 0)
    throw ToolError(fmt::format("{}: {}", path, std::strerror(errno)));
  return f;
}

// Up to `limit` bytes of `f`; `*ended` tells whether the input ended there.
std::vector<std::uint8_t> ReadUpTo(std::FILE* f, std::size_t limit, const std::string& name,
                                   bool* ended) {
  std::vector<std::uint8_t> data;
  std::uint8_t buf[1 << 16];
  std::size_t n = 1;
  while (data.size() < limit && n > 0) {
    n = std::fread(buf, 1, std::min(sizeof buf, limit - data.size()), f);
    data.insert(data.end(), buf, buf + n);
  }
  if (std::ferror(f))
    throw ToolError(fmt::format("{}: read error: {}", name, std::strerror(errno)));
  // Below the limit the loop can only have stopped at the end. At exactly the limit one more byte
  // is needed to tell: with a limit of 100, an input of 100 bytes has ended and one of 101 has
  // not. The byte is pushed back for the next read.
  const int next = data.size() < limit ? EOF : std::fgetc(f);
  if (next != EOF) std::ungetc(next, f);
  // Checked again because fgetc returns EOF for an error as well as for the end.
  if (std::ferror(f))
    throw ToolError(fmt::format("{}: read error: {}", name, std::strerror(errno)));
  *ended = next == EOF;
  return data;
}

// Before anything is written: the output may not be the input (by any name or link, also on
// standard output: `dcl -c x >> x` would read its own output), nor an existing file unless
// forced. `outPath` "-" is standard output.
void CheckOutput(const std::string& outPath, const struct stat& input, const Settings& settings) {
  // Comes before the test of `force`, so -f does not lift this refusal.
  if (outfile::WritesInto(outPath, input)) {
    throw ToolError(fmt::format("{}: the output is the input file itself; nothing written",
                                outPath == OutputFile::kStandardOutput ? "stdout" : outPath));
  }
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  struct stat st {};
  if (outPath != OutputFile::kStandardOutput && ::lstat(outPath.c_str(), &st) == 0 &&
      !settings.force) {
    throw ToolError(fmt::format("{} already exists; not overwritten (use -f)", outPath));
  }
}

void RemoveInput(const std::string& path) {
  if (::unlink(path.c_str()) != 0) {
    throw ToolError(fmt::format("{}: cannot remove: {}", path, std::strerror(errno)));
  }
}

void WriteOrThrow(std::FILE* out, const std::uint8_t* data, std::size_t size,
                  const std::string& name) {
  // A short count is an error here. Bytes that fwrite merely buffered can still fail later, which
  // is why standard output is flushed and checked at the end.
  if (size != 0 && std::fwrite(data, 1, size, out) != size) {
    throw ToolError(fmt::format("{}: write error: {}", name, std::strerror(errno)));
  }
}

const char* CodingName(LiteralCoding c) {
  return c == LiteralCoding::kBinary ? "binary" : "ascii";
}

}  // namespace

// Writes to standard output when asked to or when reading standard input, and otherwise to the
// path with the suffix added. In the first case no file is created and the input stays.
void CompressFile(const std::string& path, const Settings& settings) {
  const bool toStdout = settings.toStdout || IsStdin(path);
  if (!toStdout && EndsWith(path, kSuffix)) {
    throw ToolError(fmt::format("{} already has {} suffix -- unchanged", path, kSuffix));
  }
  if (toStdout && !settings.force && ::isatty(STDOUT_FILENO)) {
    throw ToolError("compressed data not written to a terminal (use -f to force)");
  }
  struct stat st {};
  FilePtr in = OpenInput(path, st);
  const std::string name = DisplayName(path);
  const std::string outPath = toStdout ? std::string(OutputFile::kStandardOutput) : path + kSuffix;
  CheckOutput(outPath, st, settings);

  // An input that ends within the first part is compressed whole, every setting tried; a longer
  // one (a stream has no end that can be waited for) as it comes, with the setting that makes
  // the smallest stream of its first part.
  bool ended = false;
  std::vector<std::uint8_t> first = ReadUpTo(in.get(), kWholeInputBytes, name, &ended);
  ImplodeOptions options = settings.implode;
  // Starts from the caller's settings because Implode, which fills it in, is skipped for a long
  // input with both settings given.
  ImplodeInfo info{options.coding.value_or(LiteralCoding::kBinary), options.dictSize};
  std::vector<std::uint8_t> packed;
  // For an input that has ended this is the final result. Otherwise it is a trial on the first
  // part, run just when the coding or the dictionary size is still open.
  if (ended || !options.coding || options.dictSize == 0) packed = Implode(first, options, &info);

  std::unique_ptr<OutputFile> outFile;
  if (!toStdout) outFile = std::make_unique<OutputFile>(outPath);
  std::FILE* out = outFile ? outFile->stream() : stdout;
  const std::string outName = outFile ? outPath : "stdout";
  std::uint64_t inTotal = first.size(), outTotal = packed.size();
  if (ended) {
    WriteOrThrow(out, packed.data(), packed.size(), outName);
  } else {
    packed = {};
    // ImplodeStream throws unless both settings are fixed, so the trial's choice, or the caller's
    // own, is put in.
    options.coding = info.coding;
    options.dictSize = info.dictSize;
    ImplodeStream stream(options, [&](std::span<const std::uint8_t> bytes) {
      WriteOrThrow(out, bytes.data(), bytes.size(), outName);
    });
    // These bytes are already taken from the input, which may be a pipe that cannot be rewound, so
    // they go in ahead of the rest.
    stream.write(first);
    first = {};
    std::vector<std::uint8_t> buf(1 << 16);
    while (const std::size_t n = std::fread(buf.data(), 1, buf.size(), in.get()))
      stream.write(std::span(buf).first(n));
    // fread returns 0 for an error as well as at the end. Without this test a failed read would
    // pass for a complete input, and the original could then be removed.
    if (std::ferror(in.get()))
      throw ToolError(fmt::format("{}: read error: {}", name, std::strerror(errno)));
    // Must precede the totals, since it delivers the last block and the end marker.
    stream.finish();
    inTotal = stream.inBytes();
    outTotal = stream.outBytes();
  }
  in.reset();

  if (outFile) {
    outFile->commit(&st);
    if (!settings.keep) RemoveInput(path);
  } else if (std::fflush(stdout) != 0) {
    throw ToolError(fmt::format("stdout: write error: {}", std::strerror(errno)));
  }
  if (settings.verbose) {
    // 1000 bytes packed into 250 give 75.0; a result that grew from 10 to 12 bytes gives -20.0.
    // Empty input is set to 0 to avoid dividing by it.
    const double saved = inTotal == 0 ? 0.0 : 100.0 * (1.0 - double(outTotal) / double(inTotal));
    fmt::print(
        stderr, "{}: {} -> {} bytes, {:.1f}% saved ({}, dictionary {}){}\n", name, inTotal,
        outTotal, saved, CodingName(info.coding), info.dictSize,
        toStdout ? ""
                 : fmt::format(" -- {} {}", settings.keep ? "created" : "replaced with", outPath));
  }
}

// Returns false when the data decoded well but was followed by trailing garbage; other failures
// throw. In test mode outPath stays empty and `out` null, so the data is decoded and counted but
// no output is checked, created or written, and the input is not removed.
bool DecompressFile(const std::string& path, const Settings& settings) {
  const bool toStdout = settings.toStdout || IsStdin(path);
  // Compressed data is not typed; waiting for it at a terminal would only look like a hang.
  if (IsStdin(path) && !settings.force && ::isatty(STDIN_FILENO)) {
    throw ToolError("compressed data not read from a terminal (use -f to force)");
  }
  std::string outPath;
  if (toStdout && !settings.test) {
    outPath = OutputFile::kStandardOutput;
  } else if (!settings.test) {
    // A name that is nothing but the suffix is refused too, since cutting it off would leave an
    // empty output name.
    if (!EndsWith(path, kSuffix) || path.size() == std::strlen(kSuffix)) {
      throw ToolError(fmt::format("{}: unknown suffix -- ignored", path));
    }
    outPath = path.substr(0, path.size() - std::strlen(kSuffix));
  }
  struct stat st {};
  FilePtr in = OpenInput(path, st);
  const std::string name = DisplayName(path);
  if (!outPath.empty()) CheckOutput(outPath, st, settings);

  std::unique_ptr<OutputFile> outFile;
  std::FILE* out = nullptr;
  std::string outName = "stdout";
  if (settings.test) {
    out = nullptr;
  } else if (toStdout) {
    out = stdout;
  } else {
    outFile = std::make_unique<OutputFile>(outPath);
    out = outFile->stream();
    outName = outPath;
  }

  // The callback returns nothing and so cannot report a failure to the decoder. The first write
  // error is remembered here, and later blocks are counted but not written.
  int writeErrno = 0;
  std::uint64_t total = 0;
  const StreamsResult result =
      ExplodeStreams(in.get(), [&](const std::uint8_t* buf, std::uint16_t count) {
        total += count;
        if (out == nullptr || writeErrno != 0 || count == 0) return;
        // EIO stands in when errno is 0, as a zero writeErrno would read as success.
        if (std::fwrite(buf, 1, count, out) != count) writeErrno = errno ? errno : EIO;
      });
  const std::uint64_t inTotal = result.inBytes;
  in.reset();

  // Tested before the status, so that a failed read is reported as such whatever the decoder made
  // of the data it got.
  if (result.readFailed) throw ToolError(fmt::format("{}: read error", name));
  if (result.status != Status::kOk) {
    throw ToolError(fmt::format("{}: {}", name, StatusMessage(result.status)));
  }
  // Has to come before the commit, or an incomplete output would be committed and the input
  // removed.
  if (writeErrno != 0) {
    throw ToolError(fmt::format("{}: write error: {}", outName, std::strerror(writeErrno)));
  }
  // After trailing garbage the input is kept: it holds bytes the output does not account for.
  const bool keep = settings.keep || result.trailingGarbage;
  if (outFile) {
    outFile->commit(&st);
    if (!keep) RemoveInput(path);
  } else if (out == stdout && std::fflush(stdout) != 0) {
    // Buffered output may fail only at this flush, so success cannot be reported before it.
    throw ToolError(fmt::format("stdout: write error: {}", std::strerror(errno)));
  }
  // Printed without `verbose` too, since the input is kept and the function returns false.
  if (result.trailingGarbage) {
    fmt::print(stderr, "dcl: {}: decompression OK, trailing garbage ignored\n", name);
  }
  if (settings.verbose) {
    fmt::print(stderr, "{}: {} -> {} bytes{}\n", name, inTotal, total,
               settings.test ? " OK"
               : outFile     ? fmt::format(" -- {} {}", keep ? "created" : "replaced with", outPath)
                             : "");
  }
  return !result.trailingGarbage;
}

}  // namespace dcl::tool
