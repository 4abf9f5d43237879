/*
 * A run of the real zyrclient --autoconnect, with its own HOME and working
 * directory, its output in HOME/client.log; stopped with SIGTERM when it
 * goes out of scope.  ZYR_SOURCE_DIR and ZYR_CLIENT_BINARY come from the
 * test's build.
 */
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class ClientProcess {
public:
  /* An empty tileset leaves the client's own choice. */
  ClientProcess(const std::string &home, int port, const std::string &user,
                const std::string &tileset = "")
      : home_(home)
  {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(home.c_str()) != 0) {
        _exit(127);
      }

      const int fd = open((home + "/client.log").c_str(),
                          O_WRONLY | O_CREAT | O_APPEND, 0600);

      if (fd >= 0) {
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        close(fd);
      }
      setenv("HOME", home.c_str(), 1);
      setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);
      const std::string port_text = std::to_string(port);

      if (tileset.empty()) {
        execl(ZYR_CLIENT_BINARY, ZYR_CLIENT_BINARY, "--autoconnect", "-s",
              "127.0.0.1", "-p", port_text.c_str(), "-n", user.c_str(),
              static_cast<char *>(nullptr));
      } else {
        execl(ZYR_CLIENT_BINARY, ZYR_CLIENT_BINARY, "--autoconnect", "-s",
              "127.0.0.1", "-p", port_text.c_str(), "-n", user.c_str(), "-t",
              tileset.c_str(), static_cast<char *>(nullptr));
      }
      _exit(127);
    }
  }
  ~ClientProcess() { stop(); }
  ClientProcess(const ClientProcess &) = delete;
  ClientProcess &operator=(const ClientProcess &) = delete;

  /* Whether it still runs; once it has ended, how() says how. */
  bool running()
  {
    if (pid_ <= 0) {
      return false;
    }

    int status = 0;

    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      how_ = WIFSIGNALED(status)
                 ? "killed by signal " + std::to_string(WTERMSIG(status))
                 : "exited with status " + std::to_string(WEXITSTATUS(status));
      return false;
    }
    return true;
  }
  void stop()
  {
    if (running()) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  const std::string &how() const { return how_; }
  std::string log() const
  {
    std::ifstream in(home_ + "/client.log");
    std::stringstream s;

    s << in.rdbuf();
    return s.str();
  }
  /* The last 4000 bytes of the log. */
  std::string log_tail() const
  {
    const std::string all = log();

    return all.size() > 4000 ? all.substr(all.size() - 4000) : all;
  }

private:
  std::string home_;
  pid_t pid_ = -1;
  std::string how_;
};
