/*
 * Turns a command line into HostOptions, or into an exit status when help, the page entry or an
 * error ends the matter. ParseHostOptions declares the options with CLI11, many of them into local
 * strings, lets the parser stop at the first word it does not know, and takes what remains as the
 * program's own arguments. It then converts and checks the texts, and compares options with each
 * other once their values are known. The first problem found ends it with one line on standard
 * error, so `out` may be partly filled and is fit for a run only when the outcome's `run` is true.
 */
#include "host/run/options.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "host/capture/frame_digest.h"
#include "host/capture/output_formats.h"
#include "host/run/sound_option.h"
#include "host/run/virtual_seconds.h"

namespace host {

namespace {

// The page offers its runs' PNG and WAV files for download, never a folder or a trace.
#ifdef __EMSCRIPTEN__
constexpr const char* kNotInPage = " (not in the page)";
#else
constexpr const char* kNotInPage = "";
#endif

// The help's one usage line, in place of the option parser's own.
class UsageFormatter : public CLI::Formatter {
 public:
  explicit UsageFormatter(std::string usage) : usage_(std::move(usage)) {}
  // The text replaces the whole usage section, so it has to bring its own line end.
  std::string make_usage(const CLI::App*, std::string) const override { return usage_; }

 private:
  std::string usage_;
};

// A whole number from `low` to `high`, nothing else around it.
std::optional<int> ParseWholeNumber(const std::string& text, int low, int high) {
  // Nine digits at most keep std::stoi from overflowing: 999999999 still fits a 32-bit int. Since
  // digits alone pass, a sign, a space or a unit is refused, while leading zeros are fine: "016"
  // is 16.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int value = std::stoi(text);
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Counts the outputs named "-". Screenshots count one by one, so --record-audio - with two
// screenshots to "-" gives 3.
int StandardOutputWriters(const HostOptions& options) {
  auto isDash = [](const std::string& name) { return name == "-"; };
  return static_cast<int>(isDash(options.recordAudio)) + isDash(options.recordVideo) +
         isDash(options.recordInput) +
         static_cast<int>(options.portTrace && isDash(options.portTrace->path)) +
         static_cast<int>(std::count_if(options.screenshots.begin(), options.screenshots.end(),
                                        [&](const auto& r) { return isDash(r.path); }));
}

// The first of `words` that names a host option (alone or as --name=value).
std::optional<std::string> HostOptionAmong(const CLI::App& app,
                                           const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    // A bare "--" is no option name, and short forms such as -h are not looked for.
    if (word.rfind("--", 0) != 0 || word == "--") continue;
    // Without a '=' find gives npos and the whole word is the name; "--scale=2" is cut to
    // "--scale" and looked up as "scale".
    std::string name = word.substr(0, word.find('='));
    for (const CLI::Option* option : app.get_options()) {
      if (option->check_lname(name.substr(2))) return name;
    }
  }
  return std::nullopt;
}

}  // namespace

bool WritesStandardOutput(const HostOptions& options) {
  return StandardOutputWriters(options) > 0;
}

std::optional<std::uint32_t> ParseClock(std::string_view text) {
  unsigned h = 0, m = 0, s = 0;
  char extra = 0;
  // sscanf needs a terminating zero, which a string_view does not promise.
  std::string copy(text);
  // The final %c catches trailing text: "12:30:45x" converts four fields and is refused, as is
  // "12:30" with two. Single digits pass, so "1:2:3" is 3723 s.
  if (std::sscanf(copy.c_str(), "%2u:%2u:%2u%c", &h, &m, &s, &extra) != 3) return std::nullopt;
  // The latest time accepted is 23:59:59, which is 86399 s; 24:00:00 is refused.
  if (h > 23 || m > 59 || s > 59) return std::nullopt;
  return h * 3600 + m * 60 + s;
}

// Returns run = true only after all checks have passed. Help and the page entry end with status 0,
// problems with 2.
ParseOutcome ParseHostOptions(int argc, const char* const* argv, const rt::ProgramInfo& program,
                              const ProgramGuide& guide, HostOptions& out) {
  CLI::App app{program.summary, CommandName(program)};
  app.set_help_flag("--help,-h", "Print this help and exit");
  app.formatter(std::make_shared<UsageFormatter>(
      program.usage.empty() ? fmt::format("Usage: {} [HOST OPTIONS]\n", CommandName(program))
                            : fmt::format("Usage: {} [HOST OPTIONS] [--] {}\n",
                                          CommandName(program), program.usage)));
  app.footer(HelpExamples(program, guide));
  // For the web build, which makes the page's list of programs from the programs themselves;
  // not in --help.
  bool pageEntry = false;
  app.add_flag("--page-entry", pageEntry)->group("");

  // These options are taken as text and converted after parsing, so that a bad value is reported
  // in the wording used here and not the parser's.
  std::string keys, script, clock, sound, maxTime, startAt, dosDirectory, scale, audioRate;
  std::vector<std::string> screenshots, stateDumps;
  std::string portTrace;
  app.add_flag("--headless", out.headless, "Run without a window");
  app.add_option("--keys", keys,
                 "Keys at virtual times: T:KEY,T:KEY,... (T in seconds); T:KEY/SECONDS holds one")
      ->type_name("LIST");
  app.add_option("--script", script,
                 "Input script file: one key or mouse event, or check, per line")
      ->type_name("FILE");
  app.add_option("--max-time", maxTime,
                 "End the run after this many seconds of virtual time (exit status 124)")
      ->type_name("S");
  app.add_option("--start-at", startAt,
                 "Run headless, as fast as the host can, up to T seconds of virtual time, then "
                 "open the window there and go on (the script's later events still apply)")
      ->type_name("T");
  app.add_flag("--paused", out.paused,
               "Open the window paused (at --start-at's time, or at the first frame)");
  app.add_option("--dir", dosDirectory, "Host folder that is the DOS current directory")
      ->type_name("FOLDER");
  app.add_option("--clock", clock, "DOS time of day at start (default 00:00:00)")
      ->type_name("HH:MM:SS");
  app.add_flag("--realtime", out.realtime, "Keep virtual time in step with the wall clock");
  app.add_flag("--fast", out.fast,
               "Run as fast as the host can, in a window too (the default without a window)");
  app.add_flag("--verbose", out.verbose,
               "Report on standard error what the emulated PC does not implement that the "
               "program touched; at the end, mode sets, DAC entries written, DMA transfers, "
               "timer and sound card work, timing, and in a window the frames shown, late "
               "and dropped and the sound's underruns");
  // An option bound to a vector would otherwise go on taking the words after its value. One value
  // per occurrence leaves the next word to the program, and TakeAll gathers the repeats, in order.
  app.add_option("--screenshot", screenshots,
                 "Save the frame on screen at TIME (seconds of virtual time) as a PNG; "
                 "exit:FILE.png for the last whole frame shown (the last graphics one when the "
                 "program ended in text mode); repeatable")
      ->type_name("TIME:FILE.png")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option(
         "--dump-state", stateDumps,
         std::string("Write the machine's state at TIME (seconds of virtual time) into FOLDER: "
                     "state.txt with every VGA, timer, interrupt, DMA and sound card register, "
                     "the palette, the planes and the pages as PNGs; exit:FOLDER at the end of the "
                     "run; repeatable") +
             kNotInPage)
      ->type_name("TIME:FOLDER")
      ->expected(1)
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--trace-ports", portTrace,
                 std::string("Write every access to PORTS (hex, ranges and lists: 3c0-3cf,3da) "
                             "into FILE, one line each: virtual time, in/out, port, value") +
                     kNotInPage)
      ->type_name("PORTS:FILE");
  app.add_flag("--no-mouse", out.noMouse, "No mouse: the mouse driver reports none");
  app.add_option("--scale", scale,
                 "Window size: each VGA pixel as NxN host pixels, 1 to 16 (default: largest "
                 "that fits)")
      ->type_name("N");
  app.add_flag("--aspect", out.aspect, "Show the picture at 4:3 in the window (taller pixels)");
  app.add_option("--record-video", out.recordVideo,
                 "Record every frame shown to FILE (Y4M video, 640x400 at 70.086 frames/s)")
      ->type_name("FILE");
  app.add_option("--sound", sound,
                 "Sound cards: gus=PORT,sb=PORT:IRQ (hex ports; default gus=240,sb=220:7), "
                 "one of them, or none")
      ->type_name("LIST");
  app.add_option("--record-audio", out.recordAudio,
                 "Record the sound into FILE: stereo WAV, FLAC if FILE ends in .flac")
      ->type_name("FILE");
  app.add_option("--record-input", out.recordInput,
                 "Record every key, mouse move and button that reaches the program, with its "
                 "virtual time, into FILE (.txt), an input script that --script replays exactly")
      ->type_name("FILE");
  app.add_option("--audio-rate", audioRate,
                 "Sound output and recording rate in Hz, 8000 to 192000 (default 48000)")
      ->type_name("HZ");
  // Makes the parser stop at the first word it does not recognize and leave it, with all that
  // follows, in remaining(). Without this a program's own arguments would be parse errors.
  app.prefix_command();
  // Options with one value: repeats are counted after parsing, to be named in our own words.
  std::vector<CLI::Option*> singleValued;
  // Flags take no value, so their maximum is 0 and they are passed over: repeating one is let
  // through. The two repeatable options also take one value at a time, hence their exclusion by
  // name.
  for (CLI::Option* option : app.get_options()) {
    if (option->get_expected_max() == 1 && option->get_name() != "--screenshot" &&
        option->get_name() != "--dump-state") {
      // TakeLast lets a repeated option get through the parser, so that the count check further
      // down can report it.
      option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
      singleValued.push_back(option);
    }
  }

  // Status 2 is the value of kBadOptionsStatus in exit_status.h; the two have to stay equal.
  auto fail = [&](const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program.name.c_str(), message.c_str());
    return ParseOutcome{false, 2};
  };

  // Both CallForHelp and ArgumentMismatch derive from ParseError, so their handlers must come
  // before the general one, or asking for help would be reported as an error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return {false, 0};
  } catch (const CLI::ArgumentMismatch& e) {
    // The parser names the option first ("--keys: ..."); a value is all an option can lack.
    std::string what = e.what();
    // Keeps what stands before the first colon: a message starting "--keys: " becomes "--keys:
    // needs a value".
    return fail(fmt::format("{}: needs a value", what.substr(0, what.find(':'))));
  } catch (const CLI::ParseError& e) {
    return fail(e.what());
  }
  // Answered before the checks below, so the entry is printed whatever the other options' values
  // are.
  if (pageEntry) {
    std::puts(PageEntry(program, guide).c_str());
    return {false, 0};
  }
  for (const CLI::Option* option : singleValued) {
    // With "--scale 2 --scale 3" the parser has kept 3, but the count is 2 and the command line is
    // refused.
    if (option->count() > 1)
      return fail(
          fmt::format("{}: given {} times; give it once", option->get_name(), option->count()));
  }

  std::vector<std::string> rest = app.remaining();
  // Just the leading "--" is dropped; a later one belongs to the program. Words after it skip the
  // unknown-option test, so "-- -x" hands -x to the program while a plain "-x" is an error.
  if (!rest.empty() && rest.front() == "--") {
    rest.erase(rest.begin());
  } else if (!rest.empty() && rest.front().size() > 1 && rest.front()[0] == '-') {
    return fail(
        fmt::format("unknown option '{}' (use -- before the program's own options)", rest.front()));
  }
  // The first word that is not a host option ends them: all that follows is the program's.
  if (program.usage.empty() && !rest.empty()) {
    return fail(fmt::format("unexpected '{}': {} takes no arguments of its own (see --help)",
                            rest.front(), CommandName(program)));
  }
  // A note and not an error, since the program may have an option of the same name; the word is
  // passed on either way.
  if (std::optional<std::string> option = HostOptionAmong(app, rest)) {
    std::fprintf(stderr,
                 "%s: note: '%s' after the program's arguments is passed to the program; host "
                 "options go before them\n",
                 program.name.c_str(), option->c_str());
  }
  out.programArgs = std::move(rest);

  // Asking for the count rather than testing for empty text sends an explicitly empty value to the
  // parser too, instead of treating it as not given.
  if (app.count("--max-time")) {
    out.maxTime = ParseVirtualSeconds(maxTime);
    if (!out.maxTime) return fail(fmt::format("--max-time: {}", NotVirtualSeconds(maxTime)));
    if (*out.maxTime == 0) return fail("--max-time: the limit must be more than 0 s");
  }
  if (app.count("--start-at")) {
    out.startAt = ParseVirtualSeconds(startAt);
    if (!out.startAt) return fail(fmt::format("--start-at: {}", NotVirtualSeconds(startAt)));
  }
#ifdef __EMSCRIPTEN__
  // The page has neither the window's hotkeys nor a catch-up before it shows the run.
  if (out.startAt || out.paused)
    return fail(fmt::format("{}: not in the page", out.startAt ? "--start-at" : "--paused"));
#endif
  // When both options were given, the message names --start-at.
  if (out.headless && (out.startAt || out.paused))
    return fail(fmt::format("{}: a headless run has no window to show",
                            out.startAt ? "--start-at" : "--paused"));
  if (app.count("--dir")) {
    std::error_code ec;
    // The error_code overload does not throw: a folder that is missing or cannot be examined gives
    // false, and so the same message.
    if (!std::filesystem::is_directory(dosDirectory, ec))
      return fail(fmt::format("--dir: no folder '{}'", dosDirectory));
    out.dosDirectory = dosDirectory;
  }
  if (app.count("--scale")) {
    // The lower bound matters: in HostOptions a scale of 0 stands for the largest that fits.
    std::optional<int> n = ParseWholeNumber(scale, 1, 16);
    if (!n) return fail(fmt::format("--scale: '{}' is not a whole number from 1 to 16", scale));
    out.scale = *n;
  }
  if (app.count("--audio-rate")) {
    std::optional<int> rate = ParseWholeNumber(audioRate, 8000, 192000);
    if (!rate)
      return fail(fmt::format("--audio-rate: '{}' is not a whole number of Hz from 8000 to 192000",
                              audioRate));
    out.audioRate = *rate;
  }
  if (out.fast && out.realtime) return fail("--fast and --realtime exclude each other");
  if (!clock.empty()) {
    out.clockSeconds = ParseClock(clock);
    if (!out.clockSeconds) return fail(fmt::format("--clock: '{}' is not a time HH:MM:SS", clock));
  }
  for (const std::string& text : screenshots) {
    try {
      ScreenshotRequest request = ParseScreenshot(text);
      // Name and folder are checked here, before the run, so that a mistyped path does not cost a
      // whole run.
      if (std::string wrong = WrongExtension(request.path, {".png"}); !wrong.empty())
        return fail(fmt::format("--screenshot: {}", wrong));
      std::filesystem::path folder = std::filesystem::path(request.path).parent_path();
      std::error_code ec;
      // A bare name such as "shot.png" has an empty parent path, meaning the current folder, and
      // skips the test.
      if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
        return fail(fmt::format("--screenshot: cannot write '{}': no folder '{}'", request.path,
                                folder.string()));
      }
      out.screenshots.push_back(std::move(request));
    } catch (const ScreenshotError& e) {
      return fail(fmt::format("--screenshot: {}", e.what()));
    }
  }
  for (const std::string& text : stateDumps) {
    try {
      out.stateDumps.push_back(ParseStateDump(text));
    } catch (const StateDumpError& e) {
      return fail(fmt::format("--dump-state: {}", e.what()));
    }
  }
  if (app.count("--trace-ports")) {
    try {
      out.portTrace = ParsePortTrace(portTrace);
    } catch (const PortTraceError& e) {
      return fail(fmt::format("--trace-ports: {}", e.what()));
    }
  }
  // Without the option, `out.sound` keeps the defaults of pc::SoundConfig.
  if (app.count("--sound")) {
    try {
      out.sound = ParseSoundOption(sound);
    } catch (const std::invalid_argument& e) {
      return fail(fmt::format("--sound: {}", e.what()));
    }
  }
  // An empty name means "no recording" in HostOptions, so an explicitly empty one would otherwise
  // be dropped without a word.
  if (app.count("--record-audio") && out.recordAudio.empty())
    return fail("--record-audio: the file name is empty");
  if (!out.recordAudio.empty()) {
    if (std::string wrong = WrongExtension(out.recordAudio, {".wav", ".flac"}); !wrong.empty())
      return fail(fmt::format("--record-audio: {}", wrong));
  }
  if (!out.recordVideo.empty()) {
    if (std::string wrong = WrongExtension(out.recordVideo, {".y4m"}); !wrong.empty())
      return fail(fmt::format("--record-video: {}", wrong));
  }
  if (app.count("--record-input") && out.recordInput.empty())
    return fail("--record-input: the file name is empty");
  if (!out.recordInput.empty()) {
    if (std::string wrong = WrongExtension(out.recordInput, {".txt"}); !wrong.empty())
      return fail(fmt::format("--record-input: {}", wrong));
  }
  // Comes after the recordings, screenshots and port trace are all known, since any of them may
  // name "-" and two of them would mix their bytes in one stream.
  if (StandardOutputWriters(out) > 1)
    return fail("only one recording or screenshot can go to standard output ('-')");
  try {
    if (!keys.empty()) {
      // Key events go in ahead of the script's; the stable sort below relies on this order for
      // equal times.
      auto ev = ParseKeyList(keys);
      out.input.insert(out.input.end(), ev.begin(), ev.end());
    }
    if (!script.empty()) {
      // Returns the input events and puts the file's checks into `out.checks`, which are tested
      // below.
      auto ev = ReadScriptFile(script, out.checks);
      out.input.insert(out.input.end(), ev.begin(), ev.end());
    }
  } catch (const ScriptError& e) {
    return fail(e.what());
  }
  for (const ScriptCheck& c : out.checks) {
    // Hashing an empty frame is a probe: no result means that the build cannot compute digests,
    // and the check is refused now, by its place in the script, rather than when its time comes.
    if (c.kind == ScriptCheck::Kind::Frame && !FrameSha256(pc::Frame{}))
      return fail(fmt::format("{}: this build has no SHA-256 for frame checks", c.where));
  }
  // Events from the two sources are merged by time. A plain sort could swap events of the same
  // time, such as a press and a release; the stable one keeps their order, with --keys before
  // --script: a key at 1 s from each leaves the --keys one first.
  std::stable_sort(out.input.begin(), out.input.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.time < b.time; });
  // The default outcome: go on with the run, status 0.
  return {};
}

}  // namespace host
