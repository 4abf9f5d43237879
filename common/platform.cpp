// Thin layer over POSIX: sleeping, file status, directory listing and the
// console reader thread.
#include "platform.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>

#include "log.h"

void platform_sleep_ms(unsigned long msec)
{
  struct timespec req;
  req.tv_sec = static_cast<time_t>(msec / 1000);
  req.tv_nsec = static_cast<long>((msec % 1000) * 1000000L);

  struct timespec rem;
  while (nanosleep(&req, &rem) != 0 && errno == EINTR) {
    req = rem;
  }
}

enum platform_file_kind platform_file_kind(const char *name)
{
  struct stat st;

  if (name == nullptr || stat(name, &st) != 0) {
    return PF_MISSING;
  }
  if (S_ISREG(st.st_mode)) {
    return PF_REGULAR;
  }
  if (S_ISDIR(st.st_mode)) {
    return PF_DIRECTORY;
  }
  return PF_OTHER;
}

bool platform_file_exists(const char *name)
{
  struct stat st;
  return name != nullptr && stat(name, &st) == 0;
}

bool platform_list_dir(const char *dirname, std::vector<std::string> *names)
{
  DIR *dir = opendir(dirname);
  if (dir == nullptr) {
    return false;
  }
  errno = 0;
  struct dirent *entry;
  while ((entry = readdir(dir)) != nullptr) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) {
      continue;
    }
    names->push_back(entry->d_name);
  }
  int err = errno;
  closedir(dir);
  errno = err;
  return true;
}

/* Console reader.
 *
 * One detached thread at a time reads one line of standard input into mybuf
 * and then sets reader_done.  Only the main thread starts readers and looks
 * at reader_active; it reads mybuf only after it has seen reader_done (the
 * acquire pairs with the reader's release), so the buffer needs no lock.
 * A reader still blocked in its read when the program ends is simply left
 * behind: it is never joined. */
namespace {

constexpr int CONSOLE_BUF_SIZE = 100;

char mybuf[CONSOLE_BUF_SIZE];
bool reader_active = false; // main thread only
std::atomic<bool> reader_done{false};

void thread_proc()
{
  if (fgets(mybuf, CONSOLE_BUF_SIZE, stdin) != nullptr) {
    char *nl = strchr(mybuf, '\n');
    if (nl != nullptr) {
      *nl = '\0';
    }
  } else {
    mybuf[0] = '\0';
  }
  reader_done.store(true, std::memory_order_release);
}

} // namespace

void my_init_console()
{
  if (reader_active) {
    return;
  }
  mybuf[0] = '\0';
  reader_done.store(false, std::memory_order_relaxed);
  try {
    std::thread(thread_proc).detach();
    reader_active = true;
  } catch (const std::system_error &e) {
    freelog(LOG_ERROR, "Could not start the console reader: %s", e.what());
  }
}

const char *my_read_console()
{
  if (!reader_active || !reader_done.load(std::memory_order_acquire)) {
    return nullptr;
  }
  reader_active = false;
  return mybuf;
}
