// Runs a program to completion and collects what it printed.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quell::test {

struct ProcessResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

struct ProcessOptions {
  // Variables to set (a value) or remove (nullopt) on top of this process's
  // environment.
  std::map<std::string, std::optional<std::string>> env;
  std::string working_dir;
  int timeout_seconds = 60;
  // What the program reads on its standard input, through a pipe that is
  // closed after it; none: standard input is the null device.
  std::optional<std::string> input;
};

ProcessResult run_process(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Opens a pipe whose two ends are closed on exec; false on failure.
bool cloexec_pipe(int (&fds)[2]);

// The path of this test program, to start it again as a child.
std::string own_executable();

// Runs the launcher binary under test with the given arguments.
ProcessResult run_launcher(const std::vector<std::string>& args,
                           const ProcessOptions& options = {});

}  // namespace quell::test
