// Running a tool as a child process without a shell (no quoting issues): its standard output,
// exit status, wall time and peak memory. Shared by the tests' oracle runs and the benchmarks,
// so it needs neither GoogleTest nor Qt.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

struct ChildRun {
  int status = -1;    // exit status, -1 when it could not run or did not exit
  double seconds = 0;  // wall time from start to exit
  long peak_kb = 0;   // maximum resident set size
  std::string out;    // standard output
};

// Runs argv; standard error is discarded. The child is spawned rather than forked, which is
// quicker from a large test process. Its peak memory counts from its parent's size.
inline ChildRun RunChild(const std::vector<std::string>& argv) {
  ChildRun r;
  int pipefd[2];
  if (argv.empty() || pipe(pipefd) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  posix_spawn_file_actions_addclose(&actions, pipefd[1]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  if (failed) {
    close(pipefd[0]);
    return r;
  }
  char buf[65536];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.peak_kb = usage.ru_maxrss;
  return r;
}

}  // namespace testsupport
