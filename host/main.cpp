#include "host/main.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "host/headless.h"
#include "host/options.h"
#include "host/screenshots.h"
#include "pc/machine.h"

namespace host {

namespace {

constexpr int kScreenshotFailedStatus = 3;

// Ticks of the BIOS clock (65536 timer input clocks each) at a time of day.
std::uint32_t TicksAt(std::uint32_t seconds) {
  return static_cast<std::uint32_t>(std::uint64_t{seconds} * pc::Pit::kInputHz / 65536);
}

}  // namespace

int Main(int argc, const char* const* argv, const rt::ProgramInfo& program) {
  HostOptions options;
  ParseOutcome parsed = ParseHostOptions(argc, argv, program, options);
  if (!parsed.run) return parsed.status;

  pc::MachineConfig config;
  config.dosDirectory = options.dosDirectory;
  config.startTicks = TicksAt(options.clockSeconds.value_or(0));
  pc::Machine machine(config);
  machine.setConsoleSink([](int handle, std::string_view text) {
    std::FILE* out = handle == 2 ? stderr : stdout;
    for (char c : text) {
      if (c != '\r') std::fputc(c, out);
    }
  });

  HeadlessFrontEnd frontEnd(machine, options);
  Screenshots screenshots(machine, options.screenshots, program.name);
  auto wallStart = std::chrono::steady_clock::now();

  rt::SessionOptions session;
  session.programName = program.name;
  session.params = options.programArgs;
  int status = rt::Execute(machine, program, session);
  std::fflush(stdout);
  screenshots.atExit();
  if (screenshots.failed() && status == 0) status = kScreenshotFailedStatus;

  if (frontEnd.timeLimitReached()) {
    std::fprintf(stderr, "%s: stopped at the time limit of %g s of virtual time\n",
                 program.name.c_str(), *options.maxTime);
    status = HeadlessFrontEnd::kTimeLimitStatus;
  }
  if (options.verbose) {
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    double virt = static_cast<double>(machine.now()) / pc::kNanosPerSecond;
    std::fprintf(stderr, "%s: %.3f s virtual in %.3f s wall (%.0fx), exit status %d\n",
                 program.name.c_str(), virt, wall, wall > 0 ? virt / wall : 0.0, status);
  }
  return status;
}

}  // namespace host
