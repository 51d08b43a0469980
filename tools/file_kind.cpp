/*
 * Names a file's format by its content: Identify runs its tests in a fixed order and returns the
 * first match, which KindName turns into words for messages.
 */
#include "tools/file_kind.h"

#include <algorithm>

#include "music/module_format.h"
#include "tools/compressed_module.h"

namespace modfile {

namespace {

// A file too short to hold the whole signature is simply no match.
bool HasAt(std::span<const std::uint8_t> file, std::size_t at, std::string_view signature) {
  return file.size() >= at + signature.size() &&
         std::equal(signature.begin(), signature.end(), file.begin() + long(at),
                    [](char a, std::uint8_t b) { return std::uint8_t(a) == b; });
}

}  // namespace

FileKind Identify(std::span<const std::uint8_t> file) {
  using namespace modformat;
  // The tag is tested first, so a MOD whose title starts with "Extended Module: " still counts as
  // a MOD; the size test must precede subspan.
  if (file.size() >= kHeaderBytes && ChannelsOfTag(file.subspan<kTagAt, kTagBytes>()) != 0)
    return FileKind::kMod;
  if (HasAt(file, 0, "Extended Module: ")) return FileKind::kXm;
  if (HasAt(file, 44, "SCRM")) return FileKind::kS3m;
  if (HasAt(file, 0, "IMPM")) return FileKind::kIt;
  if (cmod::LooksCompressed(file)) return FileKind::kCompressedModule;
  return FileKind::kUnknown;
}

std::string_view KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kMod:
      return "a MOD file";
    case FileKind::kCompressedModule:
      return "a compressed module";
    case FileKind::kXm:
      return "an XM module";
    case FileKind::kS3m:
      return "an S3M module";
    case FileKind::kIt:
      return "an IT module";
    case FileKind::kUnknown:
      break;
  }
  return {};
}

}  // namespace modfile
