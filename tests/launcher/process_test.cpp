/*
 * Runs small system programs as child processes and checks their input, output, exit codes and
 * start errors. Pipes let a test decide when a child ends, by closing its input, and collect what
 * it prints.
 */
#include "launcher/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.hpp"

namespace quell {
namespace {

namespace fs = std::filesystem;

// An end at -1 is closed or was never opened, so closing twice is harmless.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    // Close-on-exec keeps stray copies out of the child. If cat held a write end of its own input,
    // it would never see the end of it.
    if (::pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
      ::fcntl(read, F_SETFD, FD_CLOEXEC);
      ::fcntl(write, F_SETFD, FD_CLOEXEC);
    }
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  void close_read() {
    if (read >= 0) ::close(std::exchange(read, -1));
  }
  void close_write() {
    if (write >= 0) ::close(std::exchange(write, -1));
  }
  // Reads until no write end is open, so the caller must close its own first or this blocks
  // forever.
  std::string drain() {
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = ::read(read, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }
};

TEST(ChildProcess, PollsWithoutBlockingUntilTheChildEnds) {
  Pipe input;
  auto child = spawn({"cat", {}, {}, {}}, {input.read, NULL_DEVICE, NULL_DEVICE});
  ASSERT_TRUE(child) << child.error();
  input.close_read();
  EXPECT_EQ(child->try_wait(), std::nullopt);  // blocked on its input
  input.close_write();
  EXPECT_EQ(child->wait(), 0);
  // The system hands out an exit status once, so the child object must remember it after wait().
  EXPECT_EQ(child->try_wait(), 0);
}

TEST(ChildProcess, SignalEndsAre128PlusTheSignal) {
  Pipe input;
  auto child = spawn({"cat", {}, {}, {}}, {input.read, NULL_DEVICE, NULL_DEVICE});
  ASSERT_TRUE(child);
  ::kill(child->id(), SIGKILL);
  EXPECT_EQ(child->wait(), 128 + SIGKILL);
}

TEST(Spawn, FolderEnvironmentAndOutput) {
  test::TempDir dir;
  test::write_file(dir / "bin" / "show", "#!/bin/sh\necho \"$A $B $(pwd -P)\"\n");
  fs::permissions(dir / "bin" / "show", fs::perms(0755));
  fs::create_directories(dir / "work");
  Pipe output;
  // A relative program path still names the same file from the child's folder.
  const fs::path old = fs::current_path();
  fs::current_path(dir.path());
  // B is given twice and the last value wins.
  auto child = spawn({"bin/show", {}, dir / "work", {{"A", "1"}, {"B", "x"}, {"B", "2"}}},
                     {NULL_DEVICE, output.write, INHERIT});
  // Restored before the assertion, which would leave the test early and strand later tests in this
  // folder.
  fs::current_path(old);
  ASSERT_TRUE(child) << child.error();
  output.close_write();
  // pwd -P prints the path with links resolved, hence canonical().
  EXPECT_EQ(output.drain(), "1 2 " + fs::canonical(dir / "work").string() + "\n");
  EXPECT_EQ(child->wait(), 0);
}

TEST(Spawn, FailuresAreTheSystemsText) {
  EXPECT_EQ(spawn({"/nonexistent/program", {}, {}, {}}).error(), "No such file or directory");
  // The program exists here; the missing working folder alone makes the start fail.
  EXPECT_EQ(spawn({"true", {}, "/nonexistent/folder", {}}).error(), "No such file or directory");
  EXPECT_EQ(run_quietly({"sh", {"-c", "echo noise; exit 4"}, {}, {}}), 4);
}

}  // namespace
}  // namespace quell
