#pragma once
// SDL is loaded when first used, not at start (see sdl_on_demand.cpp).
#include <string>

namespace host {

// Loads SDL if it is not yet; false with the reason when it cannot be.
bool LoadSdl(std::string& error);

}  // namespace host
