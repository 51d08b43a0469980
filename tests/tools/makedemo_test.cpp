// makedemo's two outputs: both written when they are two files, refused when they are one.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tools/compressed_module.h"
#include "tools/mod_file.h"

namespace {

namespace fs = std::filesystem;

TEST(Makedemo, WritesTheCompressedModuleAndTheModFile) {
  testsupport::TempDir dir("makedemo_test");
  // Both names are relative and land in the temporary folder, which is the child's working
  // directory.
  auto r = testsupport::RunProgram(MAKEDEMO_PATH, {"demo.cmod", "--mod", "demo.mod"},
                                   dir.path().string());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::uint8_t> mod = testsupport::ReadBytes(dir.File("demo.mod"));
  EXPECT_NO_THROW(modfile::Parse(mod));
  // Unpacking the compressed output must give the MOD file byte for byte, so both outputs carry
  // the same module.
  EXPECT_EQ(cmod::Unpack(testsupport::ReadBytes(dir.File("demo.cmod"))), mod);
}

// The same file by any name: one output would replace the other. Nothing is written, whatever
// was there stays.
TEST(Makedemo, OneFileForBothOutputsIsRefused) {
  struct Case {
    const char* what;
    std::string output, mod;
  };
  // Comparing the names as text would catch only the first and last cases. The others need the
  // path or links resolved, the hard link needs the identity of the file itself, and "new" does
  // not exist yet, so there is no file to compare.
  const Case cases[] = {
      {"the same name", "x", "x"},
      {"./ before it", "x", "./x"},
      {"through a folder and ..", "sub/../x", "x"},
      {"a link to it", "link", "x"},
      {"a hard link of it", "x", "hard"},
      {"a link to a name not yet taken", "new", "tonew"},
      {"standard output twice", "-", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir("makedemo_test");
    fs::create_directory(dir.path() / "sub");
    dir.Write("x", "old");
    fs::create_symlink("x", dir.path() / "link");
    fs::create_hard_link(dir.path() / "x", dir.path() / "hard");
    // Left dangling on purpose: opening it for writing would create "new".
    fs::create_symlink("new", dir.path() / "tonew");
    auto r =
        testsupport::RunProgram(MAKEDEMO_PATH, {c.output, "--mod", c.mod}, dir.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "makedemo: " + c.output + ": the same file as --mod " + c.mod +
                         "; nothing written\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(testsupport::ReadText(dir.File("x")), "old");
    // The list is sorted and holds just what the setup made, so a created "new", a file called "-"
    // or a leftover temporary would show.
    EXPECT_EQ(testsupport::FolderEntries(dir.path()),
              (std::vector<std::string>{"hard", "link", "sub", "tonew", "x"}));
  }
}

}  // namespace
