/*
 * auth: the password store.
 */
#include "auth.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include "log.h"
#include "support.h"

namespace {

struct user_entry {
  std::string name;
  std::string hash;
};

std::string store_file = AUTH_DEFAULT_STORE_FILE;
std::vector<user_entry> users;
bool loaded = false;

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

/* Reads the store once; a missing file is an empty store. */
void load_store(void)
{
  if (loaded) {
    return;
  }
  loaded = true;
  users.clear();

  FILE *fp = fopen(store_file.c_str(), "r");

  if (!fp) {
    if (errno != ENOENT) {
      freelog(LOG_ERROR, "Cannot read the user file %s: %s",
              store_file.c_str(), mystrerror(errno));
    }
    return;
  }

  char line[1024];
  int lineno = 0;

  while (fgets(line, sizeof(line), fp)) {
    lineno++;
    line[strcspn(line, "\r\n")] = '\0';

    char *tab = strchr(line, '\t');

    if (!tab || tab == line || tab[1] == '\0') {
      if (line[0] != '\0') {
        freelog(LOG_ERROR, "%s:%d: not a user line; ignored.",
                store_file.c_str(), lineno);
      }
      continue;
    }
    *tab = '\0';
    users.push_back({line, tab + 1});
  }
  fclose(fp);
}

const user_entry *find_user(const char *username)
{
  load_store();
  for (const user_entry &u : users) {
    if (mystrcasecmp(u.name.c_str(), username) == 0) {
      return &u;
    }
  }
  return nullptr;
}

/* Writes the whole store to a temporary file beside it and renames that
 * into place, so a failed write never leaves a broken store. */
bool save_store(void)
{
  const std::string tmp = store_file + ".tmp";
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  if (fd < 0) {
    freelog(LOG_ERROR, "Cannot write the user file %s: %s", tmp.c_str(),
            mystrerror(errno));
    return false;
  }

  FILE *fp = fdopen(fd, "w");

  if (!fp) {
    close(fd);
    unlink(tmp.c_str());
    return false;
  }

  bool ok = true;

  for (const user_entry &u : users) {
    if (fprintf(fp, "%s\t%s\n", u.name.c_str(), u.hash.c_str()) < 0) {
      ok = false;
    }
  }
  if (fflush(fp) != 0 || fsync(fileno(fp)) != 0) {
    ok = false;
  }
  if (fclose(fp) != 0) {
    ok = false;
  }
  if (ok && rename(tmp.c_str(), store_file.c_str()) != 0) {
    ok = false;
  }
  if (!ok) {
    freelog(LOG_ERROR, "Cannot write the user file %s: %s",
            store_file.c_str(), mystrerror(errno));
    unlink(tmp.c_str());
  }
  return ok;
}

}  // namespace

void auth_set_store_file(const char *filename)
{
  store_file = filename;
  loaded = false;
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
  return crypto_pwhash_str_verify(u->hash.c_str(), password,
                                  strlen(password)) == 0;
}

bool auth_add_user(const char *username, const char *password)
{
  if (find_user(username)) {
    return false;
  }
  ensure_sodium();

  char hash[crypto_pwhash_STRBYTES];

  if (crypto_pwhash_str(hash, password, strlen(password),
                        crypto_pwhash_OPSLIMIT_INTERACTIVE,
                        crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
    freelog(LOG_ERROR, "Not enough memory to hash a password.");
    return false;
  }
  users.push_back({username, hash});
  if (!save_store()) {
    users.pop_back();
    return false;
  }
  return true;
}

void auth_wipe(void *buf, unsigned long len)
{
  sodium_memzero(buf, len);
}
