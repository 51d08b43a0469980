// What the install put in the prefix: library files that cannot clash with others in a shared
// prefix such as /usr/local, each carrying the debug information a debugger needs to show the
// toolkit's source lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path kLibDir = fs::path(INSTALL_PREFIX) / "lib";

TEST(InstalledPackage, EveryLibraryFileCarriesThePrefix) {
  const std::vector<std::string> names = testsupport::FolderEntries(kLibDir);
  ASSERT_FALSE(names.empty()) << kLibDir;
  int archives = 0;
  for (const std::string& name : names) {
    if (!name.ends_with(".a")) continue;
    ++archives;
    EXPECT_TRUE(name.starts_with("libmodex_")) << name;
  }
  EXPECT_GT(archives, 0);
  for (const char* library : {"graphics", "graphics_lock", "music", "timer", "mouse", "host",
                              "runtime", "pc", "dcl", "outfile"})
    EXPECT_TRUE(fs::exists(kLibDir / ("libmodex_" + std::string(library) + ".a"))) << library;
}

TEST(InstalledPackage, LibrariesCarryLineTables) {
  for (const char* library : {"libmodex_graphics.a", "libmodex_music.a", "libmodex_mouse.a"}) {
    const auto run =
        testsupport::RunProgram("/usr/bin/readelf", {"-S", "-W", (kLibDir / library).string()});
    ASSERT_EQ(run.status, 0) << library << ": " << run.err;
    EXPECT_NE(run.out.find(".debug_info"), std::string::npos) << library;
    EXPECT_NE(run.out.find(".debug_line"), std::string::npos) << library;
  }
}

TEST(InstalledPackage, DocumentationAndExamplesAreThere) {
  const fs::path doc = fs::path(INSTALL_PREFIX) / "share/doc/modex_toolkit";
  for (const char* file :
       {"README.md", "reference.md", "reference/index.html", "reference/mouse_8h.html",
        "examples/CMakeLists.txt", "examples/bounce.cpp", "examples/sprites.cpp",
        "examples/images/ball.png", "examples/tune.mod"})
    EXPECT_TRUE(fs::is_regular_file(doc / file)) << file;
  // The first page of the reference carries the memory map and the clock rates.
  const std::string reference = testsupport::ReadText((doc / "reference.md").string());
  for (const char* topic : {"A000:FFD5h", "4-pixel columns", "MixRate / 1024 + 1", "0040:006Ch"})
    EXPECT_NE(reference.find(topic), std::string::npos) << topic;
}

}  // namespace
