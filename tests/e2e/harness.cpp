/*
 * End-to-end harness: server processes and protocol clients.
 */
#include "harness.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "capstr.h"
#include "connection.h"
#include "game.h"
#include "netintf.h"
#include "support.h"

#ifndef ZYR_SERVER_BINARY
#error "ZYR_SERVER_BINARY must name the zyrserver program"
#endif

namespace e2e {

namespace {

/* The connection layer's close callback of this process: a client whose
 * socket failed is only marked; its owner closes the socket. */
void harness_close_callback(struct connection *pc)
{
  // Only the flag changes here: flush() and the decoding loop in pump() test it and stop, while
  // the descriptor and buffers stay valid until ~Client() releases them.
  pc->used = false;
}

void init_client_side(void)
{
  // The settings below belong to the whole process, so the first Client makes them and later ones
  // find them done.
  static bool done = false;

  if (!done) {
    /* The shared code runs as the game's client does. */
    is_server = false;
    // Writing to a peer that has gone then fails with an error instead of ending the test process.
    signal(SIGPIPE, SIG_IGN);
    init_our_capability();
    close_socket_set_callback(harness_close_callback);
    done = true;
  }
}

std::string make_temp_dir(void)
{
  // A writable array, because mkdtemp() replaces the X's in place. Failure gives an empty string,
  // which the callers test for.
  char tmpl[] = "/tmp/zyr-e2e-XXXXXX";

  if (!mkdtemp(tmpl)) {
    return "";
  }
  return tmpl;
}

void sleep_ms(int ms)
{
  // nanosleep() wants the nanoseconds below one billion, so whole seconds are split off: 1500 ms
  // becomes 1 s and 500000000 ns.
  struct timespec ts = {ms / 1000, (ms % 1000) * 1000000L};

  nanosleep(&ts, nullptr);
}

// The pointers lead into the strings of args, so args must outlive the result and stay unchanged
// while it is used.
std::vector<char *> make_argv(const std::vector<std::string> &args)
{
  std::vector<char *> argv;

  for (const std::string &a : args) {
    argv.push_back(const_cast<char *>(a.c_str()));
  }
  // execv() finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  return argv;
}

/* In a forked child: dies with the test process, then runs the server. */
[[noreturn]] void exec_server(const std::vector<std::string> &args)
{
  // The setting survives execv(), so the server goes even when the test crashes and no destructor
  // runs. Linux ties it to the thread that forked: the server does not outlive that thread.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::vector<char *> argv = make_argv(args);

  execv(argv[0], argv.data());
  // Reached only when execv() failed. _exit() skips the exit handlers and the stdio buffers copied
  // from the test process, which would otherwise run or be written twice.
  _exit(127);
}

} // namespace

long long now_ms()
{
  // Deadlines are this value plus a timeout, so it comes from a clock that setting the system time
  // does not move. Only differences between two values mean anything.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int udp_socket(std::uint32_t addr, int port)
{
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  struct sockaddr_in sin = {};
  const int one = 1;

  if (fd < 0) {
    return -1;
  }
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sin.sin_family = AF_INET;
  // The address is already in network byte order and is stored as it is; the port comes in host
  // order and is converted.
  sin.sin_addr.s_addr = addr;
  sin.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<struct sockaddr *>(&sin), sizeof(sin)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int udp_port_of(int fd)
{
  struct sockaddr_in sin = {};
  socklen_t len = sizeof(sin);

  // When the socket was bound to port 0 the kernel chose the number, and this is how to learn it.
  // A failure gives 0.
  if (getsockname(fd, reinterpret_cast<struct sockaddr *>(&sin), &len) != 0) {
    return 0;
  }
  return ntohs(sin.sin_port);
}

std::optional<std::vector<unsigned char>> receive_datagram(int fd,
                                                           int timeout_ms)
{
  struct pollfd pfd = {fd, POLLIN, 0};

  if (poll(&pfd, 1, timeout_ms) <= 0) {
    return std::nullopt;
  }

  // Larger than any UDP payload over IPv4 (65507 bytes), so recv() cuts nothing off. An empty
  // datagram gives an empty vector, which differs from the nullopt of a timeout or error.
  std::vector<unsigned char> buf(65536);
  const ssize_t n = recv(fd, buf.data(), buf.size(), 0);

  if (n < 0) {
    return std::nullopt;
  }
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string full_length_name(const std::string &stem)
{
  // The tail alone has 37 characters, so the resize below only ever cuts. With the 31 characters
  // of a login name, "alice" becomes "alice_" and the letters a to y.
  std::string name = stem + "_abcdefghijklmnopqrstuvwxyz0123456789";

  name.resize(MAX_LEN_NAME - 1);
  return name;
}

std::string server_binary()
{
  return ZYR_SERVER_BINARY;
}

int free_loopback_port()
{
  int s = socket(AF_INET, SOCK_STREAM, 0);

  if (s < 0) {
    return 0;
  }

  struct sockaddr_in addr = {};

  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, which getsockname() then reports. The socket is
  // closed before returning so that the server can bind the port; nothing reserves it in between,
  // hence the retries in Server::start().
  addr.sin_port = 0;

  int port = 0;
  socklen_t len = sizeof(addr);

  if (bind(s, reinterpret_cast<struct sockaddr *>(&addr), sizeof(addr)) == 0
      && getsockname(s, reinterpret_cast<struct sockaddr *>(&addr), &len)
             == 0) {
    port = ntohs(addr.sin_port);
  }
  close(s);
  return port;
}

CommandResult run_server_command(const std::vector<std::string> &args,
                                 int timeout_ms)
{
  CommandResult result;
  std::vector<std::string> full = {server_binary()};

  full.insert(full.end(), args.begin(), args.end());

  int out_pipe[2], err_pipe[2];

  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    return result;
  }

  // Made before the fork, so that the child can enter the directory and the parent can remove it.
  const std::string dir = make_temp_dir();
  pid_t pid = fork();

  if (pid == 0) {
    // A server that reads its console here gets end of file at once instead of taking the test's
    // own input.
    int devnull = open("/dev/null", O_RDONLY);

    dup2(devnull, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
      _exit(126);
    }
    exec_server(full);
  }
  // While the parent held these write ends, the reads below would never see end of file, even
  // after the child had exited.
  close(out_pipe[1]);
  close(err_pipe[1]);

  const long long deadline = now_ms() + timeout_ms;
  // Both pipes are watched together: reading one to its end first could leave the child blocked on
  // the other once that pipe was full.
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;

  while (open_fds > 0) {
    long long left = deadline - now_ms();

    if (left <= 0) {
      break;
    }
    if (poll(fds, 2, static_cast<int>(left)) <= 0) {
      // A timeout or an interrupted poll() goes back to the deadline check, which decides whether
      // to end the loop.
      continue;
    }
    for (int i = 0; i < 2; i++) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        continue;
      }

      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof(buf));

      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        // poll() ignores entries with a negative descriptor, so the finished stream drops out
        // while the other is still read.
        fds[i].fd = -1;
        open_fds--;
      }
    }
  }

  int status = 0;

  // A stream still open here means that the time ran out. The kill comes before waitpid(), which
  // would otherwise wait for the child without limit.
  if (open_fds > 0) {
    kill(pid, SIGKILL);
  }
  waitpid(pid, &status, 0);
  for (struct pollfd &p : fds) {
    if (p.fd >= 0) {
      close(p.fd);
    }
  }
  // The exit status counts only when both streams ended in time and the child exited by itself;
  // otherwise the initial -1 stays.
  if (open_fds == 0 && WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  }
  if (!dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  return result;
}

/* ---- Server ------------------------------------------------------------- */

Server::Server(std::vector<std::string> extra_args, int timeout_ms)
{
  // The directory comes first because start() puts the output file in it and the child changes
  // into it.
  workdir_ = make_temp_dir();
  started_ = !workdir_.empty() && start(extra_args, timeout_ms);
}

bool write_settings(const std::string &script,
                    const std::vector<std::string> &lines)
{
  std::ofstream out(script);

  for (const std::string &line : lines) {
    out << line << "\n";
  }
  // Closing writes out what is still buffered, so the test after it also catches a late write
  // error, besides a file that could not be opened.
  out.close();
  return !out.fail();
}

std::unique_ptr<Server>
server_with_settings(const std::string &script,
                     const std::vector<std::string> &lines,
                     const std::vector<std::string> &extra_args)
{
  // The script should be an absolute path: the server runs in its own temporary directory, where a
  // relative one would name another file than the one written here.
  std::vector<std::string> args = {"-r", script};

  write_settings(script, lines);
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  return std::make_unique<Server>(args);
}

Server::~Server()
{
  // The server must have ended before its directory is removed, or it could still be writing
  // there.
  stop();
  if (!workdir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(workdir_, ec);
  }
}

bool Server::start(const std::vector<std::string> &extra_args, int timeout_ms)
{
  const long long deadline = now_ms() + timeout_ms;

  /* The port may be taken between the probe and the server's bind; the
   * server then ends at once and another port is tried. */
  for (int attempt = 0; attempt < 5 && now_ms() < deadline; attempt++) {
    port_ = free_loopback_port();

    std::vector<std::string> args = {server_binary(), "-p",
                                     std::to_string(port_), "-b", "127.0.0.1"};

    args.insert(args.end(), extra_args.begin(), extra_args.end());

    int in_pipe[2];

    if (pipe(in_pipe) != 0) {
      return false;
    }

    const std::string out_name = workdir_ + "/server.out";
    // O_TRUNC empties the file for each attempt, so the start-up text looked for below cannot come
    // from an earlier one.
    int out_fd = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    if (out_fd < 0) {
      close(in_pipe[0]);
      close(in_pipe[1]);
      return false;
    }

    pid_ = fork();
    if (pid_ == 0) {
      dup2(in_pipe[0], 0);
      dup2(out_fd, 1);
      dup2(out_fd, 2);
      // The child must not keep the write end of its own console, or closing it in the parent
      // would not give the server end of file.
      close(in_pipe[1]);
      if (chdir(workdir_.c_str()) != 0) {
        _exit(126);
      }
      exec_server(args);
    }
    close(in_pipe[0]);
    close(out_fd);
    console_fd_ = in_pipe[1];
    // stop() left this set after a failed attempt; running() would otherwise report the new child
    // as ended.
    reaped_ = false;

    /* The line the network loop writes on its first pass: the server
     * listens by then. */
    while (now_ms() < deadline) {
      if (output().find("For introductory help") != std::string::npos) {
        return true;
      }
      if (!running()) {
        break;
      }
      sleep_ms(5);
    }
    // Reaps the child and closes its console before the next attempt overwrites pid_ and
    // console_fd_.
    stop();
  }
  return false;
}

bool Server::running()
{
  // Once reaped, the process number may be given to another process, so it is not asked about
  // again; exit_status_ keeps the result.
  if (pid_ <= 0 || reaped_) {
    return false;
  }

  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);

  if (r == 0) {
    return true;
  }
  reaped_ = true;
  exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

void Server::console(const std::string &line)
{
  if (console_fd_ < 0) {
    return;
  }

  const std::string text = line + "\n";
  size_t done = 0;

  while (done < text.size()) {
    // A pipe may take only part of the text, so the loop goes on from the first unwritten byte. An
    // error drops the rest without a report.
    ssize_t n = write(console_fd_, text.data() + done, text.size() - done);

    if (n <= 0) {
      return;
    }
    done += static_cast<size_t>(n);
  }
}

std::string Server::output() const
{
  std::ifstream in(workdir_ + "/server.out", std::ios::binary);
  std::stringstream ss;

  ss << in.rdbuf();
  return ss.str();
}

bool Server::wait_for_output(const std::string &text, int timeout_ms,
                             size_t from) const
{
  const long long deadline = now_ms() + timeout_ms;

  while (true) {
    const std::string out = output();

    // Callers pass the output size from before a command as the start, so that older text does not
    // match. The check precedes the deadline test, so a zero timeout still looks once.
    if (out.size() > from && out.find(text, from) != std::string::npos) {
      return true;
    }
    if (now_ms() >= deadline) {
      return false;
    }
    sleep_ms(5);
  }
}

double Server::cpu_seconds() const
{
  std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  /* The fields after the command name, which ends with the last ')'. */
  size_t close_paren = stat.rfind(')');

  if (close_paren == std::string::npos) {
    return 0.0;
  }

  // Skips the ')' and the blank after it, so the first field read is field 3. Searching for the
  // last ')' matters because the command name may itself hold blanks and brackets.
  std::istringstream fields(stat.substr(close_paren + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;

  /* state is field 3; utime and stime are fields 14 and 15. */
  for (int i = 3; i <= 15 && fields >> field; i++) {
    if (i == 14) {
      utime = std::stoull(field);
    } else if (i == 15) {
      stime = std::stoull(field);
    }
  }
  // Both times are in clock ticks: at 100 ticks a second, 200 user and 50 system ticks give 2.5
  // seconds.
  return static_cast<double>(utime + stime)
         / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int Server::stop()
{
  // The server's console input ends first, then it gets SIGTERM and five seconds, then SIGKILL. A
  // second call finds nothing left to do and returns the stored status.
  if (console_fd_ >= 0) {
    close(console_fd_);
    console_fd_ = -1;
  }
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGTERM);

    const long long deadline = now_ms() + 5000;

    while (running() && now_ms() < deadline) {
      sleep_ms(5);
    }
    // Asked once more because the server may have ended just as the time ran out; its real exit
    // status is then kept.
    if (running()) {
      kill(pid_, SIGKILL);
      int status = 0;

      waitpid(pid_, &status, 0);
      reaped_ = true;
      exit_status_ = -1;
    }
  }
  return exit_status_;
}

/* ---- Packet ------------------------------------------------------------- */

std::string Packet::text() const
{
  // as() casts without a check, so each type must be read as the record it was decoded into. Types
  // not listed give an empty text.
  switch (type) {
  case PACKET_SERVER_SHUTDOWN:
  case PACKET_TURN_DONE:
  case PACKET_SHOW_MESSAGE:
  case PACKET_CHAT_MSG:
  case PACKET_PAGE_MSG:
    return as<packet_generic_message>().message;
  case PACKET_LOGIN_REPLY:
    return as<packet_login_reply>().message;
  case PACKET_AUTHENTICATION_REQUEST:
    return as<packet_authentication_request>().message;
  default:
    return "";
  }
}

/* ---- Client ------------------------------------------------------------- */

Client::Client()
{
  init_client_side();
}

Client::~Client()
{
  // Null when connect() never succeeded. The buffers are freed before the connection that points
  // to them.
  if (conn_) {
    if (conn_->sock >= 0) {
      close(conn_->sock);
    }
    free_socket_packet_buffer(conn_->buffer);
    free_socket_packet_buffer(conn_->send_buffer);
    delete conn_;
  }
}

bool Client::connect(int port, int timeout_ms)
{
  const long long deadline = now_ms() + timeout_ms;

  while (true) {
    // Each try takes a new socket, since one whose connect() failed cannot portably be used again.
    // At least one try is made, even with a zero timeout.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in addr = {};

    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));

    if (s >= 0 && !from_address.empty()) {
      struct sockaddr_in from = {};

      from.sin_family = AF_INET;
      // A bad or unusable source address ends the call at once instead of being retried until the
      // deadline.
      if (inet_pton(AF_INET, from_address.c_str(), &from.sin_addr) != 1
          || bind(s, reinterpret_cast<struct sockaddr *>(&from), sizeof(from))
                 != 0) {
        close(s);
        return false;
      }
    }
    if (s >= 0
        && ::connect(s, reinterpret_cast<struct sockaddr *>(&addr),
                     sizeof(addr))
               == 0) {
      // Made non-blocking only now, so that the connect() above gives its final result directly.
      my_nonblock(s);
      // Any earlier connection would be overwritten, so a Client is connected successfully once at
      // most.
      conn_ = new connection{};
      conn_->sock = s;
      conn_->used = true;
      conn_->buffer = new_socket_packet_buffer();
      conn_->send_buffer = new_socket_packet_buffer();
      conn_->first_packet = true;
      /* The server runs the same protocol as we do. */
      sz_strlcpy(conn_->capability, our_capability);
      sz_strlcpy(conn_->addr, "server");
      return true;
    }
    if (s >= 0) {
      close(s);
    }
    if (now_ms() >= deadline) {
      return false;
    }
    sleep_ms(5);
  }
}

bool Client::connected() const
{
  return conn_ && conn_->used && !closed_;
}

void Client::send_login_request(const std::string &username,
                                const std::string &capability,
                                const std::string &version_label)
{
  struct packet_login_request req = {};

  sz_strlcpy(req.short_name, "zyrclient");
  req.major_version = 1;
  req.minor_version = 14;
  req.patch_version = 99;
  sz_strlcpy(req.capability, capability.c_str());
  sz_strlcpy(req.username, username.c_str());
  sz_strlcpy(req.version_label, version_label.c_str());
  send_packet_login_request(conn_, &req);
}

void Client::send_login_request(const std::string &username)
{
  send_login_request(username, our_capability, "-devel");
}

void Client::send_password(const std::string &password)
{
  struct packet_authentication_reply reply = {};

  sz_strlcpy(reply.password, password.c_str());
  send_packet_authentication_reply(conn_, &reply);
}

void Client::send_chat(const std::string &text)
{
  struct packet_generic_message msg = {};

  sz_strlcpy(msg.message, text.c_str());
  msg.x = -1;
  msg.y = -1;
  msg.event = -1;
  send_packet_generic_message(conn_, PACKET_CHAT_MSG, &msg);
}

void Client::send_raw(const std::vector<unsigned char> &bytes)
{
  // The bytes bypass the packet encoders: the caller supplies whole frames with their headers, and
  // may make them invalid on purpose.
  send_connection_data(conn_, bytes.data(), static_cast<int>(bytes.size()));
}

void Client::flush()
{
  if (conn_ && conn_->used) {
    flush_connection_send_buffer_all(conn_);
  }
}

bool Client::pump(int timeout_ms)
{
  if (!conn_) {
    return false;
  }
  // Requests still buffered must go out before waiting, or the client would wait for answers to
  // something the server never received.
  flush();
  if (closed_) {
    return false;
  }

  struct pollfd p = {conn_->sock, POLLIN, 0};

  // A negative timeout would make poll() wait forever, hence the MAX. Running out of time returns
  // true, since the connection is still open.
  if (poll(&p, 1, MAX(timeout_ms, 0)) <= 0) {
    return true;
  }

  // New bytes are appended after those of an unfinished packet, so only the part from here on is
  // recorded and nothing is recorded twice.
  const int had = conn_->buffer->ndata;

  if (read_socket_data(conn_->sock, conn_->buffer) < 0) {
    // No return here: complete packets already in the buffer are still decoded below. This call
    // returns true, and only the next one reports the close.
    closed_ = true;
  } else if (recording && conn_->buffer->ndata > had) {
    recording->insert(recording->end(), conn_->buffer->data + had,
                      conn_->buffer->data + conn_->buffer->ndata);
  }

  // One read may bring several packets or only part of one, so decoding goes on until no further
  // packet can be taken from the buffer.
  while (conn_->used) {
    enum packet_type type;
    bool result = false;
    void *packet = get_packet_from_connection(conn_, &type, &result);

    if (!result) {
      break;
    }
    if (!packet) {
      continue;
    }
    // The record is held as void, so the deleter remembers the type that free_packet() needs.
    // Copies of a Packet share the record, and the last one frees it.
    queue_.push_back(
        Packet{type, std::shared_ptr<void>(packet, [type](void *rec) {
                 free_packet(type, rec);
               })});
    // The ping stays in the queue as well, so tests can wait for it although it is answered here.
    if (type == PACKET_CONN_PING && auto_pong && !closed_) {
      send_packet_generic_empty(conn_, PACKET_CONN_PONG);
    }
  }
  return true;
}

std::optional<Packet> Client::next(int timeout_ms)
{
  const long long deadline = now_ms() + timeout_ms;

  while (true) {
    if (!queue_.empty()) {
      Packet p = queue_.front();

      queue_.pop_front();
      return p;
    }
    /* One read even when no time is left, so that a zero timeout still
     * takes what has arrived. */
    const long long left = MAX(deadline - now_ms(), 0LL);
    const bool open = pump(static_cast<int>(left));

    // The queue is looked at before the connection state, so packets that arrived together with
    // the close are still delivered.
    if (!queue_.empty()) {
      continue;
    }
    if (!open || left == 0) {
      return std::nullopt;
    }
  }
}

std::optional<Packet> Client::wait_for(enum packet_type type, int timeout_ms)
{
  const long long deadline = now_ms() + timeout_ms;

  while (true) {
    // The remaining time is worked out anew for each packet, so a stream of other packets does not
    // prolong the wait.
    std::optional<Packet> p =
        next(static_cast<int>(MAX(deadline - now_ms(), 0LL)));

    if (!p) {
      return std::nullopt;
    }
    if (p->type == type) {
      return p;
    }
  }
}

std::optional<std::string>
Client::wait_for_chat(const std::function<bool(const std::string &)> &test,
                      int timeout_ms)
{
  const long long deadline = now_ms() + timeout_ms;

  while (true) {
    std::optional<Packet> p = wait_for(
        PACKET_CHAT_MSG, static_cast<int>(MAX(deadline - now_ms(), 0LL)));

    if (!p) {
      return std::nullopt;
    }
    if (test(p->text())) {
      return p->text();
    }
  }
}

std::optional<std::string> Client::wait_for_chat_text(const std::string &text,
                                                      int timeout_ms)
{
  // The whole text must match, including the sender's "<name> " in front of a public line.
  return wait_for_chat([&](const std::string &t) { return t == text; },
                       timeout_ms);
}

std::vector<Packet> Client::collect(int timeout_ms)
{
  std::vector<Packet> got;
  const long long deadline = now_ms() + timeout_ms;

  while (true) {
    const long long left = deadline - now_ms();
    std::optional<Packet> p = next(static_cast<int>(MAX(left, 0LL)));

    if (!p) {
      return got;
    }
    got.push_back(*p);
  }
}

bool Client::wait_closed(int timeout_ms)
{
  const long long deadline = now_ms() + timeout_ms;

  while (!closed_) {
    const long long left = deadline - now_ms();

    if (left <= 0) {
      return false;
    }
    // Packets read while waiting are queued, not dropped, so next() can still return them
    // afterwards.
    pump(static_cast<int>(left));
  }
  return true;
}

LoginResult Client::login(const std::string &username,
                          const std::string &password, int timeout_ms)
{
  LoginResult result;
  const long long deadline = now_ms() + timeout_ms;

  send_login_request(username);
  while (true) {
    // Packets other than the two kinds handled below are dropped. Without a reply in time, or
    // after a close, replied stays false.
    std::optional<Packet> p =
        next(static_cast<int>(MAX(deadline - now_ms(), 0LL)));

    if (!p) {
      return result;
    }
    if (p->type == PACKET_AUTHENTICATION_REQUEST) {
      // The same password answers every request, so a server that asks again after a wrong one
      // raises the count, and the type and message kept are those of the last request.
      result.auth_requests++;
      result.last_auth_type = p->as<packet_authentication_request>().type;
      result.auth_message = p->text();
      send_password(password);
    } else if (p->type == PACKET_LOGIN_REPLY) {
      result.replied = true;
      result.accepted = p->as<packet_login_reply>().you_can_login;
      result.message = p->text();
      return result;
    }
  }
}

} // namespace e2e
