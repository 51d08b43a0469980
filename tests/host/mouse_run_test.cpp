// The mouse end to end, headless: scripted input reaches a program's event handler, and
// --no-mouse makes the driver report none.
#include <gtest/gtest.h>

#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

const std::string kProgram = GFXPROG_PATH;

TEST(MouseRun, ScriptedClickReachesTheEventHandler) {
  testsupport::TempDir dir("mouse_run");
  const std::string script = dir.Write(
      "script.txt", "0.5 mouse move 100 50\n0.6 mouse press right\n0.7 mouse press left\n");
  auto r = testsupport::RunProgram(kProgram, {"--headless", "--script", script});
  EXPECT_EQ(r.status, 7) << r.err;
}

TEST(MouseRun, NoMouseOptionMeansNoMouse) {
  auto r = testsupport::RunProgram(kProgram, {"--headless", "--no-mouse", "--keys", "0.5:q"});
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_EQ(r.out, "no mouse\n");
  auto clicked = testsupport::RunProgram(kProgram, {"--headless", "--keys", "0.5:q"});
  EXPECT_EQ(clicked.out, "") << "with a mouse the program says nothing";
}

}  // namespace
