#pragma once
// Command-line parsing shared by the data tools: help on standard output (status 0), a usage
// error as one line "TOOL: what is wrong" on standard error (status 2), as the programs do.
#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <optional>

namespace toolcli {

constexpr int kUsageError = 2;

// Returns the status to exit with at once, or nothing when the tool should go on.
inline std::optional<int> Parse(CLI::App& app, const char* tool, int argc, char** argv) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return 0;
  } catch (const CLI::ParseError& e) {
    fmt::print(stderr, "{}: {} (see {} --help)\n", tool, e.what(), tool);
    return kUsageError;
  }
  return std::nullopt;
}

}  // namespace toolcli
