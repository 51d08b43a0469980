// TUNEPLAY: plays one compressed module through the wavetable or the DMA sound card until a key
// is pressed. Here it meets the host: its --help examples, and a hint after a file that did not
// load.
#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "host/main.h"
#include "host/run/load_failure_hint.h"
#include "music/module_format.h"
#include "programs/tuneplay_program.h"

namespace {

namespace fs = std::filesystem;

// A MOD file as modpack takes it, given where TUNEPLAY wants a compressed one.
std::string PlainModHint(const fs::path& file, const std::string& path,
                         const std::string& dosName) {
  std::array<std::uint8_t, modformat::kHeaderBytes> header{};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return "";
  if (modformat::ChannelsOfTag(
          std::span(header).subspan<modformat::kTagAt, modformat::kTagBytes>()) == 0)
    return "";
  std::string packed = fs::path(path).replace_extension(".cmod").string();
  return fmt::format(
      "{} is a plain MOD, not a compressed module; pack it with modpack first: modpack -k {} "
      "(writes {}), then play {}",
      host::ShellWord(path), host::ShellWord(path), host::ShellWord(packed),
      host::ShellWord(fs::path(dosName).replace_extension(".cmod").string()));
}

host::ProgramGuide Guide() {
  return {
      .dir = "../assets",
      .arguments = "demo.cmod",
      .keys = "30:space",
      .keysSaid = "a key at 30 s stops the music",
      .pictureAt = "",
      .sound = true,
      .loadFailure = host::LoadFailure{.status = kTuneplayLoadFailed, .contents = PlainModHint},
  };
}

}  // namespace

int main(int argc, char** argv) {
  return host::Main(argc, argv, TuneplayProgram(), Guide());
}
