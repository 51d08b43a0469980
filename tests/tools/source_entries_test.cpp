// scripts/source_entries.sh, which gives setup.sh the deb-src entry for the resampler's source
// package: derived from the machine's own package sources (here stand-ins for apt-cache and
// apt-get on PATH, and source files in a temporary folder), so it names the mirror the machine
// uses and the key of its entry, whatever the format of the file that entry is in.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace {

// A stand-in command that prints `output` whatever it is asked.
void FakeCommand(const testsupport::TempDir& dir, const std::string& name,
                 const std::string& output) {
  // The quotes around END keep the shell from expanding anything in `output`. The text must be
  // empty or end with a newline, because the closing END has to stand alone on its line.
  const std::string path = dir.Write("bin/" + name, "#!/bin/sh\ncat <<'END'\n" + output + "END\n");
  ::chmod(path.c_str(), 0755);
}

TEST(SourceEntries, FollowTheBinaryEntriesThatCarryThePackage) {
  testsupport::TempDir dir("source_entries_test");
  // Two stanzas count here, although a paragraph of comments stands between them: the targets
  // below call the second one ":2". Its key is written inline, on continuation lines that start
  // with a space, with " ." for an empty line, and must come out unchanged.
  const std::string deb822 = dir.Write("debian.sources",
                                       "# the machine's own mirror\n"
                                       "Types: deb\n"
                                       "URIs: http://mirror.example/other\n"
                                       "Suites: bookworm\n"
                                       "Components: main\n"
                                       "Signed-By: /usr/share/keyrings/other.gpg\n"
                                       "\n"
                                       "# comment paragraph only\n"
                                       "\n"
                                       "Types: deb\n"
                                       "# a comment inside the stanza\n"
                                       "URIs: http://mirror.example/debian\n"
                                       "Suites: bookworm bookworm-updates\n"
                                       "Components: main contrib\n"
                                       "Signed-By:\n"
                                       " -----BEGIN PGP PUBLIC KEY BLOCK-----\n"
                                       " .\n"
                                       " mQINBGPL\n"
                                       " -----END PGP PUBLIC KEY BLOCK-----\n"
                                       "Architectures: amd64\n");
  // One entry has no options and so yields no Signed-By field; the other has its key behind arch=
  // in the same brackets.
  const std::string oneLine = dir.Write(
      "sources.list",
      "# one-line entries\n"
      "deb http://unsigned.example/debian bookworm main\n"
      "deb [arch=amd64 signed-by=/usr/share/keyrings/local.gpg] http://local.example/debian "
      "bookworm main\n");
  struct Case {
    std::string carriers;  // apt-cache madison's third column, one a line
    // The whole expected output, each stanza closed by an empty line. Only the suite and component
    // that carry the package appear: the first case gives contrib alone, though its stanza also
    // lists main and bookworm-updates. In the second case local comes before mirror, the reverse
    // of the order in both `carriers` and `targets`.
    std::string entries;
  } cases[] = {
      {"http://mirror.example/debian bookworm/contrib amd64 Packages\n",
       "Types: deb-src\nURIs: http://mirror.example/debian/\nSuites: bookworm\nComponents: "
       "contrib\nSigned-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBGPL\n -----END "
       "PGP PUBLIC KEY BLOCK-----\n\n"},
      {"http://mirror.example/other bookworm/main amd64 Packages\n"
       "http://local.example/debian bookworm/main amd64 Packages\n",
       "Types: deb-src\nURIs: http://local.example/debian/\nSuites: bookworm\nComponents: "
       "main\nSigned-By: /usr/share/keyrings/local.gpg\n\n"
       "Types: deb-src\nURIs: http://mirror.example/other/\nSuites: bookworm\nComponents: "
       "main\nSigned-By: /usr/share/keyrings/other.gpg\n\n"},
      {"http://unsigned.example/debian bookworm/main amd64 Packages\n",
       "Types: deb-src\nURIs: http://unsigned.example/debian/\nSuites: bookworm\nComponents: "
       "main\n\n"},
      {"", ""},
  };
  const std::string targets =
      "http://mirror.example/other bookworm/main amd64 Packages|http://mirror.example/other/|"
      "bookworm|main|" +
      deb822 +
      ":1\n"
      "http://mirror.example/debian bookworm/main amd64 Packages|http://mirror.example/debian/|"
      "bookworm|main|" +
      deb822 +
      ":2\n"
      "http://mirror.example/debian bookworm/contrib amd64 Packages|"
      "http://mirror.example/debian/|bookworm|contrib|" +
      deb822 +
      ":2\n"
      "http://unsigned.example/debian bookworm/main amd64 Packages|"
      "http://unsigned.example/debian/|bookworm|main|" +
      oneLine +
      ":2\n"
      "http://local.example/debian bookworm/main amd64 Packages|http://local.example/debian/|"
      "bookworm|main|" +
      oneLine + ":3\n";
  // FakeCommand writes into this folder, so it is made before the first call.
  std::filesystem::create_directory(dir.path() / "bin");
  FakeCommand(dir, "apt-get", targets);
  const std::string path = dir.File("bin") + ":" + ::getenv("PATH");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carriers);
    std::string madison;
    // Turns each carrier into one madison row. The scan moves on by finding the newline, so every
    // line in `carriers` has to end with one; an empty string gives no rows at all.
    for (std::size_t at = 0; at < c.carriers.size();) {
      const std::size_t end = c.carriers.find('\n', at);
      madison += " libsoxr-dev |    0.1.3-4 | " + c.carriers.substr(at, end - at) + "\n";
      at = end + 1;
    }
    FakeCommand(dir, "apt-cache", madison);
    // env changes PATH for the script alone and leaves the test's own as it was.
    auto r = testsupport::RunProgram("/usr/bin/env",
                                     {"PATH=" + path, SOURCE_ENTRIES_SCRIPT, "libsoxr-dev"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.entries);
    // Holds for the empty case too: a package that no entry carries gives status 0 and no message.
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
