#pragma once
// What a file holds, told by its signature, so that a file of the wrong kind is named as what it
// is ("an XM module, not a MOD") rather than as a module with a bad field.
#include <cstdint>
#include <span>
#include <string_view>

namespace modfile {

enum class FileKind {
  kMod,               // an accepted tag at byte 1080
  kCompressedModule,  // a length field that fits the file, then a DCL header
  kXm,
  kS3m,
  kIt,
  kUnknown,
};

FileKind Identify(std::span<const std::uint8_t> file);

// "a MOD file", "a compressed module", "an XM module", ...; empty for kUnknown.
std::string_view KindName(FileKind kind);

}  // namespace modfile
