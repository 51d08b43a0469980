/*
 * Builds a time-stamped name that is free in the folder when asked; it only looks, and creates
 * nothing.
 */
#include "host/capture/capture_names.h"

#include <fmt/format.h>

namespace host {

std::string CaptureName(std::string_view program, std::string_view extension, std::time_t when,
                        const std::filesystem::path& folder) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string base = fmt::format("{}-{}", program, stamp);
  std::string name = fmt::format("{}.{}", base, extension);
  std::error_code ec;
  // With the plain name taken, n = 2 tries "-2", then "-3"; an error from exists() reads as free
  // and ends the search.
  for (int n = 2; std::filesystem::exists(folder / name, ec); ++n)
    name = fmt::format("{}-{}.{}", base, n, extension);
  return (folder / name).string();
}

}  // namespace host
