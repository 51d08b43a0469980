/*
 * Builds the texts that describe a program to its users: a JSON object for a page and the examples
 * and reference part of the command-line help. Both start from the same ProgramInfo and
 * ProgramGuide and share CommandName, so the command is spelled alike in each. Empty guide fields
 * select other wording or leave examples out.
 */
#include "host/program_guide.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "host/frontends/hotkeys.h"
#include "host/run/load_failure_hint.h"

namespace host {

std::string CommandName(const rt::ProgramInfo& program) {
  std::string name = program.name;
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char above 0x7F can have.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name;
}

namespace {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      out += fmt::format("\\u{:04x}", byte);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string PageEntry(const rt::ProgramInfo& program, const ProgramGuide& guide) {
  std::string args;
  std::size_t at = 0;
  // Splits at spaces, and runs of them count as one: "demo.dat  -x" gives "demo.dat" from 0 to 8,
  // then "-x" from 10 to 12. Quotes have no special meaning, so an argument cannot contain a
  // space.
  while ((at = guide.arguments.find_first_not_of(' ', at)) != std::string::npos) {
    // For the last word find returns npos, which min cuts to the length of the text.
    const std::size_t end = std::min(guide.arguments.find(' ', at), guide.arguments.size());
    args += (args.empty() ? "" : ", ") + JsonString(guide.arguments.substr(at, end - at));
    at = end;
  }
  // Doubled braces are fmt's escape for literal ones; the values arrive already quoted by
  // JsonString, while args needs the brackets around it.
  return fmt::format(R"({{"name": {}, "args": [{}], "what": {}, "keys": {}}})",
                     JsonString(CommandName(program)), args, JsonString(guide.shows),
                     JsonString(guide.keysTaken));
}

// Resolves the folder against the executable's own location, not the current folder: a program in
// /opt/demo/bin with "../data" gives /opt/demo/data. An empty result means the link could not be
// read or no such directory exists. The path comes back already quoted for a shell, so callers
// paste it in as it stands and must not use it to open files.
std::string FolderBesideProgram(const std::string& relative) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  const std::filesystem::path folder =
      std::filesystem::weakly_canonical(self.parent_path() / relative, error);
  if (error || !std::filesystem::is_directory(folder, error)) return "";
  return ShellWord(folder.string());
}

std::string HelpExamples(const rt::ProgramInfo& program, const ProgramGuide& guide) {
  const std::string command = CommandName(program);
  // Without the data folder (a program moved away from the build) the files are looked for in
  // the current folder, the default.
  const std::string folder = guide.dir.empty() ? "" : FolderBesideProgram(guide.dir);
  const std::string dir = folder.empty() ? "" : " --dir " + folder;
  const std::string args = guide.arguments.empty() ? "" : " " + guide.arguments;
  // A program without scripted keys gets a time limit instead, so that the headless examples still
  // come to an end.
  const std::string ending = guide.keys.empty() ? " --max-time 10" : " --keys " + guide.keys;
  const std::string endingSaid =
      guide.keys.empty() ? "the run stopped after 10 s of virtual time" : guide.keysSaid;
  const bool pictures = !guide.pictureAt.empty();
  // One example: the command line, then what it does.
  std::string text = "\nExamples:\n";
  auto example = [&](const std::string& options, const std::string& said,
                     const std::string& after = "") {
    // Options go before the program's own arguments, and `after` follows both, which puts the pipe
    // into ffmpeg at the end of the command.
    text += fmt::format("  {}{}{}{}\n      {}\n", command, options, args, after, said);
  };
  example(dir, std::string(pictures ? "in a window" : "in the terminal") +
                   (guide.sound ? ", with sound" : ""));
  example(" --headless" + dir + ending, "without a window: " + endingSaid);
  example(" --script run.txt --max-time 60" + dir,
          "the input events of run.txt, the run stopped after 60 s of virtual time at most");
  // pictureAt is pasted in as text, both in the option and in the explanation, so it has to be
  // written as the option expects it.
  if (pictures) {
    example(fmt::format(" --headless{}{} --screenshot {}:mid.png --screenshot exit:end.png", dir,
                        ending, guide.pictureAt),
            fmt::format("the frame on screen at {} s and the last one shown, as PNG files",
                        guide.pictureAt));
    example(" --headless" + dir + ending + " --record-video -",
            "every frame as a video on standard output, into another program",
            " | ffmpeg -i - out.mp4");
  }
  if (guide.sound) {
    example(" --headless" + dir + ending + " --record-audio out.flac",
            "the sound of that run (48 kHz stereo; WAV unless the name ends in .flac)");
    example(" --headless" + dir + ending + " --audio-rate 44100 --record-audio out.wav",
            "the same at 44.1 kHz");
    // The example picks the card the program can use: one with dmaCard set is shown the sb form,
    // others the gus form.
    if (guide.dmaCard)
      example(" --sound sb=220:5" + dir,
              "only a DMA card, at port 220h on interrupt line 5 (default: gus=240,sb=220:7)");
    else
      example(" --sound gus=260" + dir,
              "only a wavetable card, at port 260h (default: gus=240,sb=220:7)");
  }
  // Apart from the hotkeys this is fixed text, so a change to key names, the time range or exit
  // statuses has to be made here by hand too. HotkeyHelp() must end its own last line, because the
  // literal after it begins without a newline.
  text +=
      "\nScript lines (TIME in seconds of virtual time; # starts a comment):\n"
      "  1.5 key esc        1.5 esc       3 type hello\n"
      "  2 mouse move 160 100    2 mouse mickeys 8 -4    2.1 mouse press left\n"
      "Key names: a letter, a digit or one printable character, space, enter, esc, plus,\n"
      "minus, tab, backspace, f1..f10, up, down, left, right, home, end, pgup, pgdn, ins, del.\n"
      "In the window (the program never sees these keys):\n" +
      HotkeyHelp() +
      "Times are seconds of virtual time, 0 to 86400, decimals allowed. FILE '-' is standard\n"
      "output (the program's text then goes to standard error); a device or FIFO is written\n"
      "in place. SIGINT, SIGTERM, SIGHUP: the run stops in order, recordings are completed;\n"
      "a second one ends it at once.\n"
      "Exit status: 128 + the signal when one stopped the run (130 also when the user ends\n"
      "it); else the program's own when not 0; else 3 when a recording or screenshot was not\n"
      "written (also a screenshot timed after the end of the run); else 124 when --max-time\n"
      "ended the run; 2 for bad options.\n";
  return text;
}

}  // namespace host
