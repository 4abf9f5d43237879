/*
 * auth: the password store.
 */
#include "auth.h"

#include <sys/stat.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include "log.h"
#include "shared.h"
#include "support.h"

namespace {

struct user_entry {
  std::string name;
  std::string hash;
};

std::string store_file = AUTH_DEFAULT_STORE_FILE;
/* Keyed by the name folded to lower case, as names compare. */
std::unordered_map<std::string, user_entry> users;
bool loaded = false;
/* The bytes of the file up to the end of its last whole line.  A tail
 * after them (a write cut short) is no account: it is cut off before the
 * next line is appended. */
off_t store_whole_lines = 0;
bool store_has_cut_tail = false;

void ensure_sodium(void)
{
  static bool ready = false;

  if (!ready) {
    if (sodium_init() < 0) {
      die("The password hashing library could not be started.");
    }
    ready = true;
  }
}

std::string fold_name(const char *name)
{
  std::string folded(name);

  for (char &c : folded) {
    c = my_tolower(c);
  }
  return folded;
}

/* Takes one complete line of the store. */
void load_line(char *line, int lineno)
{
  char *tab = strchr(line, '\t');

  if (!tab || tab == line || tab[1] == '\0') {
    if (line[0] != '\0') {
      freelog(LOG_ERROR, "%s:%d: not a user line; ignored.",
              store_file.c_str(), lineno);
    }
    return;
  }
  *tab = '\0';
  /* A name given twice keeps its first line. */
  users.emplace(fold_name(line), user_entry{line, tab + 1});
}

/* Reads the store once; a missing file is an empty store. */
void load_store(void)
{
  if (loaded) {
    return;
  }
  loaded = true;
  users.clear();
  store_whole_lines = 0;
  store_has_cut_tail = false;

  FILE *fp = fopen(store_file.c_str(), "r");

  if (!fp) {
    if (errno != ENOENT) {
      freelog(LOG_ERROR, "Cannot read the user file %s: %s",
              store_file.c_str(), mystrerror(errno));
    }
    return;
  }

  std::string line;
  int lineno = 0;
  int c;

  off_t read_bytes = 0;

  while ((c = fgetc(fp)) != EOF) {
    read_bytes++;
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    store_whole_lines = read_bytes;
    lineno++;
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    load_line(line.data(), lineno);
    line.clear();
  }
  fclose(fp);

  /* Every line is written whole with its newline, so a last line
   * without one was cut short while it was written: it never became an
   * account. */
  if (!line.empty()) {
    freelog(LOG_ERROR, "%s:%d: incomplete last line; ignored.",
            store_file.c_str(), lineno + 1);
    store_has_cut_tail = true;
  }
}

const user_entry *find_user(const char *username)
{
  load_store();

  auto found = users.find(fold_name(username));

  return found != users.end() ? &found->second : nullptr;
}

bool write_all(int fd, const std::string &text)
{
  size_t done = 0;

  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);

    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

/* Makes the name of a newly created store last through a crash. */
void sync_store_directory(void)
{
  const size_t slash = store_file.rfind('/');
  const std::string dir =
      slash == std::string::npos ? "." : store_file.substr(0, slash + 1);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

  if (fd >= 0) {
    (void)fsync(fd);
    close(fd);
  }
}

/* Appends one user line and waits until it is on disk.  A line that a
 * crash cuts short has no newline yet and is ignored when the store is
 * read (and cut off before the next line), so the store never holds half
 * an account; the whole lines before it are never rewritten. */
bool append_user(const user_entry &u)
{
  const bool existed = access(store_file.c_str(), F_OK) == 0;
  int fd = open(store_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                0600);

  if (fd < 0) {
    freelog(LOG_ERROR, "Cannot write the user file %s: %s", store_file.c_str(),
            mystrerror(errno));
    return false;
  }

  const std::string line = u.name + "\t" + u.hash + "\n";
  bool ok = (!store_has_cut_tail || ftruncate(fd, store_whole_lines) == 0)
            && write_all(fd, line) && fsync(fd) == 0;
  const int err = errno;

  if (close(fd) != 0) {
    ok = false;
  }
  if (!ok) {
    freelog(LOG_ERROR, "Cannot write the user file %s: %s", store_file.c_str(),
            mystrerror(err));
    /* Whatever reached the file is a tail without its newline. */
    store_has_cut_tail = true;
    return false;
  }
  store_whole_lines += static_cast<off_t>(line.size());
  store_has_cut_tail = false;
  if (!existed) {
    sync_store_directory();
  }
  return true;
}

} // namespace

void auth_set_store_file(const char *filename)
{
  store_file = filename;
  loaded = false;
}

const char *auth_store_file(void)
{
  return store_file.c_str();
}

bool auth_is_store_file(const char *filename)
{
  struct stat named, store;

  if (stat(filename, &named) == 0 && stat(store_file.c_str(), &store) == 0
      && named.st_dev == store.st_dev && named.st_ino == store.st_ino) {
    return true;
  }
  /* A store not written yet is known by its name; the case is ignored
   * for file systems that ignore it. */
  return mystrcasecmp(filename, store_file.c_str()) == 0;
}

bool auth_user_exists(const char *username)
{
  return find_user(username) != nullptr;
}

bool auth_check_password(const char *username, const char *password)
{
  const user_entry *u = find_user(username);

  if (!u) {
    return false;
  }
  ensure_sodium();
  return crypto_pwhash_str_verify(u->hash.c_str(), password, strlen(password))
         == 0;
}

namespace {

/* The hash of a new password; empty when there was no memory for it. */
std::string hash_new_password(const char *password)
{
  char hash[crypto_pwhash_STRBYTES];

  if (crypto_pwhash_str(hash, password, strlen(password),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE)
      != 0) {
    return "";
  }
  return hash;
}

} // namespace

bool auth_add_user_hash(const char *username, const char *hash)
{
  if (find_user(username)) {
    return false;
  }

  user_entry entry{username, hash};

  if (!append_user(entry)) {
    return false;
  }
  users.emplace(fold_name(username), std::move(entry));
  return true;
}

bool auth_add_user(const char *username, const char *password)
{
  if (find_user(username)) {
    return false;
  }
  ensure_sodium();

  const std::string hash = hash_new_password(password);

  if (hash.empty()) {
    freelog(LOG_ERROR, "Not enough memory to hash a password.");
    return false;
  }
  return auth_add_user_hash(username, hash.c_str());
}

/* ---- the hashing worker ------------------------------------------------- */

namespace {

struct auth_job {
  int conn_id;
  bool is_new;
  std::string stored; /* the hash to check against (empty: no such user) */
  char password[MAX_LEN_NAME];
};

class auth_worker {
public:
  ~auth_worker()
  {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
      thread_.join();
    }
    for (auth_job &job : jobs_) {
      sodium_memzero(job.password, sizeof(job.password));
    }
    for (auth_job &job : urgent_jobs_) {
      sodium_memzero(job.password, sizeof(job.password));
    }
    if (pipe_[0] >= 0) {
      close(pipe_[0]);
      close(pipe_[1]);
    }
  }

  void submit(auth_job job, bool urgent)
  {
    start();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      (urgent ? urgent_jobs_ : jobs_).push_back(std::move(job));
    }
    /* The caller's copy goes at once; the queued one when hashed. */
    sodium_memzero(job.password, sizeof(job.password));
    wake_.notify_one();
  }

  int wakeup_fd() const { return pipe_[0]; }

  std::vector<auth_result> take()
  {
    char drain[64];

    if (pipe_[0] >= 0) {
      while (read(pipe_[0], drain, sizeof(drain)) > 0) {
      }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<auth_result> out;

    out.swap(results_);
    return out;
  }

private:
  void start()
  {
    if (thread_.joinable()) {
      return;
    }
    ensure_sodium();
    if (pipe2(pipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
      die("The password worker's pipe could not be made: %s",
          mystrerror(errno));
    }
    thread_ = std::thread([this] { run(); });
  }

  void run()
  {
    std::unique_lock<std::mutex> lock(mutex_);

    while (true) {
      wake_.wait(lock, [this] {
        return stop_ || !jobs_.empty() || !urgent_jobs_.empty();
      });
      if (stop_) {
        return;
      }
      std::deque<auth_job> &queue =
          urgent_jobs_.empty() ? jobs_ : urgent_jobs_;
      auth_job job = std::move(queue.front());

      /* Moving copies the password: the queued copy goes now. */
      sodium_memzero(queue.front().password, sizeof(queue.front().password));
      queue.pop_front();
      lock.unlock();

      auth_result result{job.conn_id, job.is_new, false, ""};

      if (job.is_new) {
        result.hash = hash_new_password(job.password);
        result.ok = !result.hash.empty();
      } else {
        result.ok =
            !job.stored.empty()
            && crypto_pwhash_str_verify(job.stored.c_str(), job.password,
                                        strlen(job.password))
                   == 0;
      }
      sodium_memzero(job.password, sizeof(job.password));

      lock.lock();
      results_.push_back(std::move(result));
      const char one = 1;

      (void)!write(pipe_[1], &one, 1);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<auth_job> jobs_;
  std::deque<auth_job> urgent_jobs_; /* taken before jobs_ */
  std::vector<auth_result> results_;
  bool stop_ = false;
  int pipe_[2] = {-1, -1};
  std::thread thread_;
};

auth_worker worker;

void submit_job(int conn_id, bool is_new, std::string stored,
                const char *password, bool urgent)
{
  auth_job job{conn_id, is_new, std::move(stored), {}};

  sz_strlcpy(job.password, password);
  worker.submit(std::move(job), urgent);
  sodium_memzero(job.password, sizeof(job.password));
}

} // namespace

void auth_start_check(int conn_id, const char *username, const char *password,
                      bool urgent)
{
  const user_entry *u = find_user(username);

  submit_job(conn_id, false, u ? u->hash : std::string(), password, urgent);
}

void auth_start_new(int conn_id, const char *password, bool urgent)
{
  submit_job(conn_id, true, std::string(), password, urgent);
}

int auth_wakeup_fd(void)
{
  return worker.wakeup_fd();
}

std::vector<struct auth_result> auth_take_results(void)
{
  return worker.take();
}

void auth_wipe(void *buf, unsigned long len)
{
  sodium_memzero(buf, len);
}
