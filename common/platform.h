// Our thin layer over POSIX: sleeping, file status, directory listing and
// the console reader thread.
#pragma once

#include <string>
#include <vector>

// Sleeps for the given milliseconds (resumes after signals).
void platform_sleep_ms(unsigned long msec);

enum platform_file_kind {
  PF_MISSING = 0, // no such file (or not reachable)
  PF_REGULAR = 1,
  PF_DIRECTORY = 2,
  PF_OTHER = 3,
};
enum platform_file_kind platform_file_kind(const char *name);
bool platform_file_exists(const char *name);

// Names (without "." and "..") in a directory.  False with errno set when the
// directory cannot be opened.
bool platform_list_dir(const char *dirname, std::vector<std::string> *names);

// Console reader: my_init_console starts a reader thread for one line of
// standard input unless one runs already; my_read_console returns null while
// it runs, and once it has ended the line read (possibly empty).
void my_init_console();
const char *my_read_console();
