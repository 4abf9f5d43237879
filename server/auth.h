/*
 * auth: the server's store of user names and password hashes.
 *
 * Only salted, deliberately slow hashes (crypto_pwhash_str) are kept, one
 * line "name<TAB>hash" per user in a file of the server (by default
 * "zyrserver.users" in the working directory, created with owner-only
 * permissions).  Passwords themselves are never stored or logged.  Names
 * are compared without regard to case and looked up in a hash table.
 *
 * A new user is appended to the file as one whole line and synced to disk
 * before the login goes on; the lines already there are never rewritten,
 * and a last line that a crash cut short is ignored when the file is read.
 */
#pragma once

#include <string>
#include <vector>

#define AUTH_DEFAULT_STORE_FILE "zyrserver.users"

/* Chooses the store file; the next look-up reads it again. */
void auth_set_store_file(const char *filename);
const char *auth_store_file(void);
/* Whether the name is the store file (the same file, or the store's name
 * while it does not exist yet): file names from clients may not be. */
bool auth_is_store_file(const char *filename);

bool auth_user_exists(const char *username);
/* True when the user is known and the password matches. */
bool auth_check_password(const char *username, const char *password);
/* Adds a new user with the hash of the password to the store.  False when
 * the user exists already or the store cannot be written. */
bool auth_add_user(const char *username, const char *password);

/* Overwrites a password buffer so that it leaves no copy behind. */
void auth_wipe(void *buf, unsigned long len);

/* Password hashing off the game loop.  A job hashes a new password, or
 * checks one against the stored hash of the name, on a worker thread; the
 * loop thread picks the results up (auth_take_results) once the wake-up
 * descriptor is readable and applies them itself.  The job keeps its own
 * copy of the password and wipes it when done.  conn_id names the
 * connection the result is for. */
struct auth_result {
  int conn_id;
  bool is_new; /* a new password was hashed (hash holds it) */
  bool ok;     /* checked: the password matched; new: hashing worked */
  std::string hash;
};

/* Urgent jobs (those of addresses that have given no wrong password
 * lately) are hashed before all others, so that a flood of guesses does
 * not keep an honest login waiting. */
void auth_start_check(int conn_id, const char *username, const char *password,
                      bool urgent = false);
void auth_start_new(int conn_id, const char *password, bool urgent = false);
/* Readable while results wait; -1 before the first job. */
int auth_wakeup_fd(void);
std::vector<struct auth_result> auth_take_results(void);
/* Stores a name with the hash a new-password job made; false when the
 * name exists already or the store cannot be written. */
bool auth_add_user_hash(const char *username, const char *hash);
