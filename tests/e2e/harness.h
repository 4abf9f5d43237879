/*
 * End-to-end harness: starts the real zyrserver on a free loopback port in
 * a fresh working directory, and plays clients against it over TCP with
 * our own packet code.  Every wait has a timeout; nothing sleeps for a
 * fixed time.
 *
 * Tests of any group may link zyr_e2e_harness.  It needs no test framework
 * (the load benchmark uses it too).
 */
#pragma once

#include <sys/types.h>

#include <cstdint>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "packets.h"

namespace e2e {

/* The zyrserver program this build made. */
std::string server_binary();

/* A user name of the full length a login takes (31 characters): the stem,
 * then '_' and filler letters. */
std::string full_length_name(const std::string &stem);

/* A port on 127.0.0.1 that nothing listened on a moment ago. */
int free_loopback_port();

/* A run of zyrserver to its end (for options that make it exit). */
struct CommandResult {
  int exit_status = -1; /* -1: killed or did not end in time */
  std::string out;      /* standard output */
  std::string err;      /* standard error */
};
CommandResult run_server_command(const std::vector<std::string> &args,
                                 int timeout_ms = 10000);

/* A zyrserver listening on 127.0.0.1 on a free port, with its working
 * directory (where it keeps its files) a new temporary directory, its
 * console input a pipe the test writes to, and its console output and log
 * collected in a file.  Killed and cleaned up when destroyed. */
class Server {
public:
  /* extra_args come after the port and bind options. */
  explicit Server(std::vector<std::string> extra_args = {},
                  int timeout_ms = 20000);
  ~Server();
  Server(const Server &) = delete;
  Server &operator=(const Server &) = delete;

  /* Whether it came up and listens. */
  bool started() const { return started_; }
  int port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string &workdir() const { return workdir_; }

  /* Still running (not exited or crashed). */
  bool running();
  /* One line to its console. */
  void console(const std::string &line);
  /* Its console output so far. */
  std::string output() const;
  /* Waits until the output holds the text (from byte `from` on). */
  bool wait_for_output(const std::string &text, int timeout_ms = 10000,
                       size_t from = 0) const;
  /* CPU seconds (user and system) it has used so far. */
  double cpu_seconds() const;
  /* Stops it (terminate, then kill) and returns its exit status, or -1
   * when a signal ended it. */
  int stop();

private:
  bool start(const std::vector<std::string> &extra_args, int timeout_ms);

  std::string workdir_;
  int port_ = 0;
  pid_t pid_ = -1;
  int console_fd_ = -1;
  bool started_ = false;
  int exit_status_ = -1;
  bool reaped_ = false;
};

/* A start-up script for the server's -r option: the lines (settings such
 * as "set aifill 3", or any other command) one a line, in order.  False
 * when the file could not be written. */
bool write_settings(const std::string &script,
                    const std::vector<std::string> &lines);

/* A game's server from a settings list: the lines written into the script
 * file (as write_settings does), then a Server started with "-r script"
 * and the extra arguments after it.  Never null; see started(). */
std::unique_ptr<Server>
server_with_settings(const std::string &script,
                     const std::vector<std::string> &lines,
                     const std::vector<std::string> &extra_args = {});

/* One packet received from the server; the record is freed with it. */
struct Packet {
  enum packet_type type = PACKET_LAST;
  std::shared_ptr<void> data;

  template <typename T> const T &as() const
  {
    return *static_cast<const T *>(data.get());
  }
  /* The text of a chat, notification or other generic message. */
  std::string text() const;
};

/* How a login ended. */
struct LoginResult {
  bool replied = false; /* a login reply came */
  bool accepted = false;
  std::string message; /* the reply's text */
  int auth_requests = 0;
  enum authentication_type last_auth_type = AUTH_LOGIN_FIRST;
  std::string auth_message;
};

/* One client connection, speaking the protocol with the shared packet
 * code as the game's client does. */
class Client {
public:
  Client();
  ~Client();
  Client(const Client &) = delete;
  Client &operator=(const Client &) = delete;

  bool connect(int port, int timeout_ms = 5000);
  bool connected() const;
  struct connection *conn() { return conn_; }

  /* Answer the server's pings at once (on by default).  The answer is a
   * request of its own, bracketed by the server like any other. */
  bool auto_pong = true;
  /* The loopback address (127.x.y.z) the client connects from, as another
   * host would; empty: the system's choice (127.0.0.1). */
  std::string from_address;
  /* When set, every byte the server sends is appended here as it came
   * (for replaying a game to another client). */
  std::vector<unsigned char> *recording = nullptr;

  void send_login_request(const std::string &username,
                          const std::string &capability,
                          const std::string &version_label = "");
  void send_login_request(const std::string &username);
  void send_password(const std::string &password);
  void send_chat(const std::string &text);
  void send_raw(const std::vector<unsigned char> &bytes);
  /* Writes what is still buffered for the server. */
  void flush();

  /* The whole login: request, password exchange, reply. */
  LoginResult login(const std::string &username, const std::string &password,
                    int timeout_ms = 15000);

  /* The next packet, in arrival order. */
  std::optional<Packet> next(int timeout_ms = 5000);
  /* The next packet of the type; packets before it are dropped. */
  std::optional<Packet> wait_for(enum packet_type type, int timeout_ms = 5000);
  /* The next chat message whose text satisfies the test; everything
   * before it is dropped. */
  std::optional<std::string>
  wait_for_chat(const std::function<bool(const std::string &)> &test,
                int timeout_ms = 5000);
  std::optional<std::string> wait_for_chat_text(const std::string &text,
                                                int timeout_ms = 5000);
  /* Every packet that arrives within the time (none is waited for past
   * it). */
  std::vector<Packet> collect(int timeout_ms);
  /* True once the server has closed the connection (everything it sent
   * before is still read and queued). */
  bool wait_closed(int timeout_ms = 5000);

private:
  /* Reads what has arrived (waiting at most timeout_ms for it) and
   * queues the decoded packets; false when nothing could be read because
   * the connection is closed. */
  bool pump(int timeout_ms);

  struct connection *conn_ = nullptr;
  std::deque<Packet> queue_;
  bool closed_ = false;
};

/* Milliseconds on a monotonic clock. */
long long now_ms();

/* Datagrams, for the tests of the server's announcements: a UDP socket
 * bound to the IPv4 address (network byte order) and port (0: a free one;
 * the address may be reused), or -1; the port it is bound to; the next
 * datagram that arrives on it within the time. */
int udp_socket(std::uint32_t addr, int port);
int udp_port_of(int fd);
std::optional<std::vector<unsigned char>> receive_datagram(int fd,
                                                           int timeout_ms);

} // namespace e2e
