// Command-line options, the data search path and data files, the user's
// home directory and name, and the multicast group.
#include "datafile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "astring.h"
#include "log.h"
#include "mem.h"
#include "platform.h"
#include "shared.h"
#include "support.h"

// The usual places, then the data directory of this build or installation
// (both set by CMake), so that the programs find their data from anywhere:
// ZYR_DATA_DIR is the data/ directory of the source tree, ZYR_INSTALLED_DATA_DIR
// the data directory an installation puts them in, and ZYR_BUILD_DIR the
// build directory.  A program whose executable lies inside the build
// directory is run where it was built and takes the tree's data; any other
// (an installed copy, or one copied elsewhere) takes the installed data.
#if !defined(ZYR_DATA_DIR) || !defined(ZYR_INSTALLED_DATA_DIR)                \
    || !defined(ZYR_BUILD_DIR)
#error "ZYR_DATA_DIR, ZYR_INSTALLED_DATA_DIR and ZYR_BUILD_DIR must be set"
#endif
// Searched from left to right, so a file in the current directory hides one of the same name
// further along. The last entry is spelled out again in default_data_path and the two must stay
// equal, or the duplicate test there stops working.
#define USUAL_DATA_PATH ".;data;~/.quorvan;/usr/local/share/quorvan"
#define PATH_SEPARATOR ";"
#define DEFAULT_MULTICAST_GROUP "225.0.0.1"

namespace {

// The data path, computed on first use; dirs is followed by a null entry.
bool dirs_computed = false;
const char **dirs = nullptr;
// Counts the directories in dirs without the closing null entry.
int num = 0;

// The last full name returned by datafilename.
struct astring realfile = ASTRING_INIT;

// Kept apart from home_dir because null is a valid outcome of the search: the flag makes a failed
// lookup stick instead of being repeated and logged on each call.
bool home_dir_computed = false;
char *home_dir = nullptr;

// Null here and in multicast_group means "not looked up yet"; neither lookup can yield null, so no
// separate flag is needed.
char *username = nullptr;
char *multicast_group = nullptr;

// Whether the running executable lies inside the build directory (both
// names with their links resolved).
bool runs_in_build_tree()
{
  char exe[4096];
  // readlink writes no terminating zero, so one byte of the buffer is held back for it.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);

  if (n <= 0) {
    return false;
  }
  exe[n] = '\0';
  // With a null buffer realpath allocates the result, hence the plain free below. It returns null
  // when the directory does not exist, and the unresolved name is then compared instead.
  char *resolved = realpath(ZYR_BUILD_DIR, nullptr);
  const std::string build = std::string(resolved ? resolved : ZYR_BUILD_DIR);

  free(resolved);
  // The slash is part of the comparison so that a sibling directory does not match: with build
  // "/a/build", the program "/a/build2/prog" differs at the ninth character.
  return std::string(exe).compare(0, build.size() + 1, build + "/") == 0;
}

// The usual places followed by the data directory of this build or
// installation, unless that is one of them already.
std::string default_data_path()
{
  const char *last =
      runs_in_build_tree() ? ZYR_DATA_DIR : ZYR_INSTALLED_DATA_DIR;
  std::string path = USUAL_DATA_PATH;

  if (strcmp(last, "/usr/local/share/quorvan") != 0) {
    path += PATH_SEPARATOR;
    path += last;
  }
  return path;
}

// Splits the path at each separator, cleans and expands every piece, and stores the survivors in
// dirs in their original order. Repeated directories are kept.
void compute_data_dirs()
{
  const char *path = getenv("QUORVAN_PATH");
  // Must live as long as path, which may point into its text.
  const std::string fallback = default_data_path();

  if (path == nullptr) {
    path = fallback.c_str();
  } else if (path[0] == '\0') {
    freelog(LOG_ERROR,
            "QUORVAN_PATH is set but empty; using default path instead.");
    path = fallback.c_str();
  }

  std::vector<char *> list;
  std::string all(path);
  size_t pos = 0;
  // The last piece ends at all.size(), which puts pos one past it and ends the loop. For "a;b" pos
  // runs 0, 2, 4. A trailing separator gives one more, empty piece, which is dropped below.
  while (pos <= all.size()) {
    size_t end = all.find(PATH_SEPARATOR[0], pos);
    if (end == std::string::npos) {
      end = all.size();
    }
    std::string piece_str = all.substr(pos, end - pos);
    pos = end + 1;

    char *tok = mystrdup(piece_str.c_str());
    remove_leading_trailing_spaces(tok);
    // The root directory keeps its slash; without it the piece would become empty and be dropped.
    if (strcmp(tok, "/") != 0) {
      remove_trailing_char(tok, '/');
    }

    if (tok[0] == '~') {
      if (strlen(tok) > 1 && tok[1] != '/') {
        freelog(LOG_ERROR,
                "For \"%s\" in data path cannot expand '~' except as '~/'; "
                "ignoring",
                tok);
        qv_free(tok);
        continue;
      }
      const char *home = user_home_dir();
      if (home == nullptr) {
        freelog(LOG_VERBOSE, "No HOME, skipping data path component %s", tok);
        qv_free(tok);
        continue;
      }
      // Counting the "~" that is not copied leaves one byte to spare: "/home/u" and "~/x" give 7 +
      // 3 = 10, while the result "/home/u/x" has 9 characters.
      size_t len = strlen(home) + strlen(tok); // "~" gives way to home
      char *expanded = static_cast<char *>(qv_malloc(len + 1));
      my_snprintf(expanded, len + 1, "%s%s", home, tok + 1);
      qv_free(tok);
      tok = expanded;
    }

    if (tok[0] == '\0') {
      qv_free(tok);
      continue;
    }
    freelog(LOG_VERBOSE, "Data path component (%d): %s",
            static_cast<int>(list.size()), tok);
    // The list takes over tok, which stays allocated until datafile_free.
    list.push_back(tok);
  }

  num = static_cast<int>(list.size());
  dirs =
      static_cast<const char **>(qv_malloc((list.size() + 1) * sizeof(*dirs)));
  for (size_t i = 0; i < list.size(); i++) {
    dirs[i] = list[i];
  }
  dirs[list.size()] = nullptr;
  dirs_computed = true;
}

// Names from files or connections stay inside the data directories.
bool is_safe_relative_name(const char *filename)
{
  // An empty name would make the lookup test the directory itself.
  if (filename[0] == '\0' || filename[0] == '/') {
    return false;
  }
  const char *p = filename;
  while (*p != '\0') {
    const char *slash = strchr(p, '/');
    size_t len =
        (slash != nullptr) ? static_cast<size_t>(slash - p) : strlen(p);
    // Only a whole component of two dots is refused: "a/../b" fails, while "a..b" passes.
    if (len == 2 && p[0] == '.' && p[1] == '.') {
      return false;
    }
    if (slash == nullptr) {
      break;
    }
    p = slash + 1;
  }
  return true;
}

void realfile_set(const char *dir, const char *filename)
{
  // One byte for the slash and one for the terminating zero: "data" and "x.txt" need 4 + 1 + 5 + 1
  // = 11.
  size_t len = strlen(dir) + 1 + strlen(filename) + 1;
  astr_minsize(&realfile, len);
  my_snprintf(realfile.str, len, "%s/%s", dir, filename);
}

} // namespace

char *get_option(const char *option_name, char **argv, int *i, int argc)
{
  size_t len = strlen(option_name);
  char *arg = argv[*i];

  // The third test compares two characters of "-port" with the argument, so "-p" matches but
  // "--port" does not. Options with the same first letter therefore share a short form, and the
  // one the caller tests first gets it.
  if (strcmp(option_name, arg) == 0
      || (strncmp(option_name, arg, len) == 0 && arg[len] == '=')
      || strncmp(option_name + 1, arg, 2) == 0) {
    // For a long form this points just behind the name, at "=" or at the end of the argument; for
    // a short form it stays on the "-". Only "=" means the value is in the same argument.
    char *opt = arg + (arg[1] != '-' ? 0 : len);

    if (*opt == '=') {
      opt++;
    } else {
      // Moving the caller's index past the value keeps its loop from reading the value as another
      // option.
      if (*i < argc - 1) {
        (*i)++;
        opt = argv[*i];
      } else {
        fprintf(stderr, "Missing argument for \"%s\".\n", option_name);
        exit(EXIT_FAILURE);
      }
    }
    // Catches "--port=" as well as an empty argument following the option.
    if (opt[0] == '\0') {
      fprintf(stderr, "Empty argument for \"%s\".\n", option_name);
      exit(EXIT_FAILURE);
    }
    return opt;
  }
  return nullptr;
}

// Accepts the same spellings as get_option except "--name=value", and consumes nothing.
bool is_option(const char *option_name, char *option)
{
  return strcmp(option_name, option) == 0
         || strncmp(option_name + 1, option, 2) == 0;
}

// The array and its texts still belong to this module and last until datafile_free. The count may
// be left out, since a null entry ends the array.
const char **get_data_dirs(int *num_dirs)
{
  if (!dirs_computed) {
    compute_data_dirs();
  }
  if (num_dirs != nullptr) {
    *num_dirs = num;
  }
  return dirs;
}

const char *datafilename(const char *filename, enum datafile_origin origin)
{
  int num_dirs;
  const char **dirlist = get_data_dirs(&num_dirs);

  if (filename == nullptr) {
    // Starts at 1 for the terminating zero and adds a separator after every directory, the last
    // included: "." and "data" need 1 + 2 + 5 = 8 bytes for ".;data;".
    size_t len = 1;
    for (int i = 0; i < num_dirs; i++) {
      len += strlen(dirlist[i]) + 1;
    }
    astr_minsize(&realfile, len);
    realfile.str[0] = '\0';
    for (int i = 0; i < num_dirs; i++) {
      mystrlcat(realfile.str, dirlist[i], len);
      mystrlcat(realfile.str, PATH_SEPARATOR, len);
    }
    return realfile.str;
  }

  if (origin == DF_UNTRUSTED && !is_safe_relative_name(filename)) {
    freelog(LOG_ERROR,
            "Refusing data file name \"%s\": it must be relative "
            "and may not hold \"..\".",
            filename);
    return nullptr;
  }

  for (int i = 0; i < num_dirs; i++) {
    realfile_set(dirlist[i], filename);
    if (platform_file_exists(realfile.str)) {
      return realfile.str;
    }
  }

  freelog(LOG_VERBOSE, "Could not find readable file \"%s\" in data path.",
          filename);
  return nullptr;
}

const char *datafilename_required(const char *filename,
                                  enum datafile_origin origin)
{
  qv_assert(filename != nullptr);

  // A name refused as untrusted also comes back null, and so ends the program just like a missing
  // file.
  const char *dname = datafilename(filename, origin);
  if (dname != nullptr) {
    return dname;
  }
  freelog(
      LOG_ERROR,
      "The data path may be set via the environment variable QUORVAN_PATH.");
  freelog(LOG_ERROR, "Current data path is: \"%s\"",
          datafilename(nullptr, DF_TRUSTED));
  freelog(LOG_FATAL, "The \"%s\" file is required ... aborting!", filename);
  exit(EXIT_FAILURE);
}

char **datafilelist(const char *suffix)
{
  qv_assert(suffix != nullptr);
  qv_assert(strchr(suffix, '/') == nullptr);

  size_t sfx_len = strlen(suffix);
  int num_dirs;
  const char **dirlist = get_data_dirs(&num_dirs);
  std::vector<std::string> found;

  for (int i = 0; i < num_dirs; i++) {
    std::vector<std::string> names;

    if (!platform_list_dir(dirlist[i], &names)) {
      // Saved at once, because the logging calls below may change errno.
      int err = errno;
      if (err == ENOENT || err == ENOTDIR) {
        freelog(LOG_VERBOSE, "Skipping non-existing data directory %s.",
                dirlist[i]);
      } else {
        freelog(LOG_ERROR, "Could not read data directory %s: %s.", dirlist[i],
                mystrerror(err));
      }
      continue;
    }
    for (const std::string &name : names) {
      // Strictly longer, so a file named just like the suffix is left out rather than listed as an
      // empty name. With ".txt", "a.txt" is listed as "a".
      if (name.size() > sfx_len
          && name.compare(name.size() - sfx_len, sfx_len, suffix) == 0) {
        found.push_back(name.substr(0, name.size() - sfx_len));
      }
    }
  }

  // Byte order, equal neighbours dropped.
  std::sort(found.begin(), found.end(),
            [](const std::string &a, const std::string &b) {
              return strcmp(a.c_str(), b.c_str()) < 0;
            });
  // std::unique only drops equal neighbours, so it relies on the sort above. Duplicates arise when
  // several directories hold a file of the same name.
  found.erase(std::unique(found.begin(), found.end()), found.end());

  // One extra slot for the closing null; when nothing matches, the caller still gets an array,
  // holding only that null.
  char **result =
      static_cast<char **>(qv_malloc((found.size() + 1) * sizeof(*result)));
  for (size_t i = 0; i < found.size(); i++) {
    result[i] = mystrdup(found[i].c_str());
  }
  result[found.size()] = nullptr;
  return result;
}

// Stops at the first null entry, so the array must still have its terminator. A null list is
// accepted.
void free_datafilelist(char **list)
{
  if (list == nullptr) {
    return;
  }
  for (char **p = list; *p != nullptr; p++) {
    qv_free(*p);
  }
  qv_free(list);
}

const char *user_home_dir()
{
  if (!home_dir_computed) {
    const char *env = getenv("HOME");

    home_dir_computed = true;
    if (env != nullptr) {
      home_dir = mystrdup(env);
      freelog(LOG_VERBOSE, "HOME is %s", home_dir);
    } else {
      // Without HOME the current directory stands in. getcwd fails if the name does not fit the
      // buffer, and the result is then null, which callers must handle.
      char buf[260];
      if (getcwd(buf, sizeof(buf)) != nullptr) {
        home_dir = mystrdup(buf);
      } else {
        home_dir = nullptr;
        freelog(LOG_ERROR, "Could not find home directory (HOME is not set)");
      }
    }
  }
  return home_dir;
}

const char *user_username()
{
  if (username == nullptr) {
    const char *env = getenv("USER");

    if (env != nullptr) {
      username = mystrdup(env);
      freelog(LOG_VERBOSE, "USER username is %s", username);
    } else {
      username = mystrdup("name");
      freelog(LOG_VERBOSE, "fake username is %s", username);
    }
  }
  return username;
}

const char *get_multicast_group()
{
  if (multicast_group == nullptr) {
    const char *env = getenv("QUORVAN_MULTICAST_GROUP");
    multicast_group = mystrdup(env != nullptr ? env : DEFAULT_MULTICAST_GROUP);
  }
  return multicast_group;
}

// Pointers handed out earlier by get_data_dirs, user_home_dir, user_username and
// get_multicast_group dangle after this call. Lists from datafilelist are separate copies and
// remain the caller's to free.
void datafile_free()
{
  if (dirs != nullptr) {
    // Needs num as it was computed, so the count is reset only after the loop.
    for (int i = 0; i < num; i++) {
      qv_free(const_cast<char *>(dirs[i]));
    }
    qv_free(dirs);
  }
  dirs = nullptr;
  num = 0;
  dirs_computed = false;
  astr_free(&realfile);
  qv_free(home_dir);
  home_dir = nullptr;
  home_dir_computed = false;
  qv_free(username);
  username = nullptr;
  qv_free(multicast_group);
  multicast_group = nullptr;
}
