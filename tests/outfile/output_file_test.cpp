// Where an output file's bytes go, and that nothing half-written is ever left behind.
#include "outfile/output_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::FolderEntries;
using testsupport::ReadText;

// stat follows symbolic links, so for a link this describes the target.
struct stat Stat(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// Sets the umask for one test and puts the old one back.
class Umask {
 public:
  // umask returns the mask it replaces, so one call both sets and saves. The mask belongs to the
  // whole process, and the destructor restores it even when an ASSERT leaves the test early.
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

// An outfile::Error passes to the caller, and the file is then destroyed without a commit.
void Write(const std::string& name, const std::string& text) {
  outfile::OutputFile out(name);
  out.write(text);
  out.commit();
}

TEST(OutputFile, NewNamesAndRegularFilesGetATemporaryFileRenamedIntoPlace) {
  testsupport::TempDir dir("outfile");
  // A new file asked for with 0666 ends up as 0666 & ~027 = 0640.
  Umask mask(027);
  const std::string fresh = dir.File("fresh.bin");
  const std::string old = dir.Write("old.bin", "the old contents, longer than the new");
  ::chmod(old.c_str(), 0600);
  // A rename puts another inode under the name, while writing over the file would keep this one.
  ino_t oldInode = Stat(old).st_ino;
  // The fresh name goes first: the folder then holds old.bin and the temporary file, two entries.
  // In the second round fresh.bin is there too, which makes three.
  for (const std::string& name : {fresh, old}) {
    outfile::OutputFile out(name);
    EXPECT_FALSE(out.inPlace());
    EXPECT_TRUE(out.seekable());
    out.write(std::string("new"));
    // Beside what is there: the temporary file.
    EXPECT_EQ(FolderEntries(dir.path()).size(), name == fresh ? 2u : 3u);
    out.commit();
    EXPECT_EQ(ReadText(name), "new");
    EXPECT_EQ(Stat(name).st_mode & 07777, name == fresh ? 0640u : 0600u)
        << name << ": a new file's permissions from the umask, a replaced one's kept";
  }
  EXPECT_NE(Stat(old).st_ino, oldInode) << "replaced, not written over";
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"fresh.bin", "old.bin"}));
}

// A file replaced keeps its mode, as editors keep it, whatever the umask says, through a link
// too; while it is written, the temporary file is no more open than the old file was.
TEST(OutputFile, AReplacedFileKeepsItsMode) {
  testsupport::TempDir dir("outfile");
  Umask mask(027);
  fs::create_symlink("old.bin", dir.path() / "link.bin");
  // Some of these, such as 0666, have bits that the umask of 027 would take away, so the mode must
  // be set explicitly and not left to file creation.
  for (mode_t mode : {0600u, 0644u, 0755u, 0444u, 0604u, 0666u, 04750u, 02770u}) {
    for (const char* name : {"old.bin", "link.bin"}) {
      // The mode shows in decimal here: 0600 reads as 384.
      SCOPED_TRACE(std::to_string(mode) + " " + name);
      const std::string old = dir.Write("old.bin", "old");
      ASSERT_EQ(::chmod(old.c_str(), mode), 0);
      outfile::OutputFile out(dir.File(name));
      out.write(std::string("new"));
      for (const std::string& entry : FolderEntries(dir.path())) {
        // The temporary file is known by its leading dot; old.bin and link.bin are passed over.
        if (entry[0] != '.') continue;
        // What remains are the bits the old file did not have. For mode 0600, a temporary file of
        // 0640 would leave 0040 and fail.
        EXPECT_EQ(Stat(dir.File(entry)).st_mode & ~mode & 07777, 0u) << "the temporary " << entry;
      }
      out.commit();
      EXPECT_EQ(ReadText(old), "new");
      EXPECT_EQ(Stat(old).st_mode & 07777, mode);
      EXPECT_TRUE(fs::is_symlink(dir.path() / "link.bin"));
      EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"link.bin", "old.bin"}));
    }
  }
}

// The owner and group stay where the writer may keep them (the superuser always may). Where the
// group cannot be kept, it gets no more than others get, and a set-group-ID bit goes with it.
TEST(OutputFile, AReplacedFileKeepsItsOwnerAndGroupWherePossible) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the superuser, to give files to other users";
  testsupport::TempDir dir("outfile");
  const uid_t user = 4242;
  // The child below runs as this user with usersGroup as its only group, so it cannot give a file
  // to the other group. The folder is opened to everyone because the child has to create and
  // rename files in it.
  const gid_t group = 4343, usersGroup = 4242;
  ::chmod(dir.path().c_str(), 0777);
  const std::string kept = dir.Write("kept.bin", "old");
  ASSERT_EQ(::chown(kept.c_str(), user, group), 0);
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  Write(kept, "new");
  EXPECT_EQ(Stat(kept).st_uid, user);
  EXPECT_EQ(Stat(kept).st_gid, group);
  EXPECT_EQ(Stat(kept).st_mode & 07777, 0640u);

  // Written by the owner, who is not in the file's group.
  const std::string shared = dir.Write("shared.bin", "old");
  ASSERT_EQ(::chown(shared.c_str(), user, group), 0);
  // The mode is set after the owner, because chown may clear the set-group-ID bit.
  ASSERT_EQ(::chmod(shared.c_str(), 02664), 0);
  // A child gives up the superuser's rights, since the test process could not get them back.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The order matters: once setuid has made this an ordinary user, it may no longer change its
    // groups. Exit code 2 means that this step failed, 1 that the write did.
    if (::setgroups(0, nullptr) != 0 || ::setgid(usersGroup) != 0 || ::setuid(user) != 0)
      ::_exit(2);
    // No exception may leave the child, and it ends with _exit, so that it never runs on into the
    // rest of the test program.
    try {
      Write(shared, "new");
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadText(shared), "new");
  EXPECT_EQ(Stat(shared).st_uid, user);
  EXPECT_EQ(Stat(shared).st_gid, usersGroup);
  // From 02664 the set-group-ID bit goes, and the group's 6 drops to the 4 that others have.
  EXPECT_EQ(Stat(shared).st_mode & 07777, 0644u) << "the group gets what others get";
}

TEST(OutputFile, ALinkToARegularFileHasItsTargetReplacedAndStaysALink) {
  testsupport::TempDir dir("outfile");
  fs::create_directory(dir.path() / "real");
  const std::string target = dir.Write("real/target.bin", "old");
  // The target is relative to the link's own folder, not to the working directory.
  fs::create_symlink("real/target.bin", dir.path() / "link.bin");
  Write(dir.File("link.bin"), "through the link");
  EXPECT_TRUE(fs::is_symlink(dir.path() / "link.bin"));
  EXPECT_EQ(fs::read_symlink(dir.path() / "link.bin"), "real/target.bin");
  EXPECT_EQ(ReadText(target), "through the link");
  EXPECT_EQ(FolderEntries(dir.path() / "real"), (std::vector<std::string>{"target.bin"}));
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"link.bin", "real"}));
}

TEST(OutputFile, DevicesFifosAndLinksToThemAreWrittenInPlace) {
  testsupport::TempDir dir("outfile");
  const std::string device = dir.File("null");
  const std::string fifo = dir.File("fifo");
  const std::string linkToFifo = dir.File("fifo.link");
  // Device 1,3 is the null device on Linux. A node of the test's own is used, so a replacement by
  // rename would only harm this folder, and the S_ISCHR check would show it.
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "cannot make a device node here (needs CAP_MKNOD)";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  fs::create_symlink("fifo", linkToFifo);

  Write(device, "into the null device");
  EXPECT_TRUE(S_ISCHR(Stat(device).st_mode)) << "still the device";

  for (const std::string& name : {fifo, linkToFifo}) {
    std::string received;
    // The reader must be running before the file is opened, as opening a FIFO for writing normally
    // waits for a reader. It reads through the FIFO's own name in both rounds; only the writer
    // goes through the link.
    std::thread reader([&] { received = ReadText(fifo); });
    {
      outfile::OutputFile out(name);
      EXPECT_TRUE(out.inPlace());
      EXPECT_FALSE(out.seekable());
      // This is more than a Linux pipe holds by default (65536 bytes), so the write depends on the
      // reader draining it meanwhile.
      out.write(std::string(100000, 'x'));
      out.commit();
    }
    // The reader sees the end of the data only when the writing end is closed, so the join comes
    // after the scope that holds the output file.
    reader.join();
    EXPECT_EQ(received, std::string(100000, 'x')) << name;
  }
  EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));
  EXPECT_TRUE(fs::is_symlink(linkToFifo));
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"fifo", "fifo.link", "null"}));
}

TEST(OutputFile, DashIsStandardOutput) {
  testsupport::TempDir dir("outfile");
  const std::string captured = dir.File("stdout.txt");
  // Text still buffered from the test runner would otherwise end up in the captured file.
  std::fflush(stdout);
  // Keeps the real standard output open under another descriptor, to be put back afterwards.
  int saved = ::dup(STDOUT_FILENO);
  int fd = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDOUT_FILENO);
  ::close(fd);
  {
    // The scope ends the output file's life while descriptor 1 still leads to the captured file.
    outfile::OutputFile out("-");
    EXPECT_TRUE(out.inPlace());
    out.write(std::string("to standard output"));
    out.commit();
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_EQ(ReadText(captured), "to standard output");
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"stdout.txt"}));
}

TEST(OutputFile, PlacesThatCannotBeWrittenAreRefusedByName) {
  testsupport::TempDir dir("outfile");
  fs::create_symlink("nowhere", dir.path() / "dangling");
  fs::create_directory(dir.path() / "folder");
  struct Case {
    std::string name;
    std::string reason;
  };
  const Case cases[] = {
      {dir.File("dangling"), "a symbolic link to nothing; not followed"},
      {dir.File("folder"), "is a folder"},
      {dir.File("missing/x.bin"), "No such file or directory"},
      {"", "the file name is empty"},
  };
  for (const Case& c : cases) {
    try {
      // The constructor itself has to refuse the name, before anything is written.
      outfile::OutputFile out(c.name);
      ADD_FAILURE() << c.name << " was opened";
    } catch (const outfile::Error& e) {
      EXPECT_EQ(e.name(), c.name);
      EXPECT_EQ(e.reason(), c.reason) << c.name;
      // For the empty name this gives ": the file name is empty".
      EXPECT_EQ(std::string(e.what()), c.name + ": " + c.reason);
    }
  }
  // A plain open with O_CREAT would have created the link's target.
  EXPECT_FALSE(fs::exists(dir.path() / "nowhere")) << "the dangling link was not followed";
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"dangling", "folder"}));
}

TEST(OutputFile, NothingIsLeftWithoutACommitOrAfterAFailedOne) {
  testsupport::TempDir dir("outfile");
  const std::string name = dir.File("out.bin");
  {
    // Here the destructor alone has to remove the temporary file.
    outfile::OutputFile out(name);
    out.write(std::string("half"));
  }
  {
    outfile::OutputFile out(name);
    out.write(std::string("half"));
    out.discard();
    // After a discard there is nothing left to put in place, so commit must throw and not report
    // success.
    EXPECT_THROW(out.commit(), outfile::Error);
  }
  EXPECT_TRUE(FolderEntries(dir.path()).empty());

  // A full device fails on the way or at the end; the error names the file.
  const std::string full = dir.File("full");
  // Device 1,7 on Linux can be opened, but writes to it fail for lack of space.
  if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
    GTEST_SKIP() << "cannot make a device node here (needs CAP_MKNOD)";
  // This stands outside the try block because opening is expected to succeed.
  outfile::OutputFile out(full);
  try {
    out.write(std::string(100000, 'x'));
    out.commit();
    ADD_FAILURE() << "a full device took everything";
  } catch (const outfile::Error& e) {
    EXPECT_EQ(e.name(), full);
    EXPECT_NE(e.reason().find("No space left on device"), std::string::npos) << e.what();
  }
}

TEST(OutputFile, TwoWritersOfOneNameGetTwoTemporaryFiles) {
  testsupport::TempDir dir("outfile");
  const std::string name = dir.File("same.bin");
  outfile::OutputFile first(name);
  outfile::OutputFile second(name);
  // Listed while both files are open, before either commit renames its own away.
  std::vector<std::string> temps = FolderEntries(dir.path());
  ASSERT_EQ(temps.size(), 2u);
  // rfind with position 0 matches only at the start, so this checks the prefix; what follows it
  // keeps the two names apart.
  for (const std::string& t : temps) EXPECT_EQ(t.rfind(".same.bin.", 0), 0u) << t;
  first.write(std::string("first"));
  second.write(std::string("second"));
  first.commit();
  // The later commit replaces the file the first one put in place, so "second" is what remains.
  second.commit();
  EXPECT_EQ(ReadText(name), "second");
  EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"same.bin"}));
}

// A program that has no handler of its own is ended by the signal as usual, and its temporary
// files go with it.
TEST(OutputFile, SignalsRemoveTemporaryFiles) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    // Made before the fork, so that the parent can look at what the child left behind.
    testsupport::TempDir dir("outfile");
    // Each signal gets its own child, since the signal is meant to end the process.
    pid_t pid = ::fork();
    if (pid == 0) {
      outfile::OutputFile a(dir.File("a.bin"));
      // The second file, with nothing written to it, shows that more than one temporary file is
      // removed.
      outfile::OutputFile b(dir.File("b.bin"));
      a.write(std::string("unfinished"));
      // Should raise return, the child exits normally and the WIFSIGNALED check fails.
      std::raise(sig);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The parent must see death by this very signal; a clean-up that ended in a normal exit would
    // not pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << ": " << status;
    EXPECT_TRUE(FolderEntries(dir.path()).empty()) << "signal " << sig;
  }
}

}  // namespace
