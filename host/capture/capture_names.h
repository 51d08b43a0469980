#pragma once
// Names for what the window's hotkeys save: PROGRAM-YYYYMMDD-HHMMSS.EXT in the current folder,
// local time, with -2, -3, ... added when that name is taken (several in one second).
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace host {

std::string CaptureName(std::string_view program, std::string_view extension, std::time_t when,
                        const std::filesystem::path& folder = {});

}  // namespace host
