/*
 * auth: the server's store of user names and password hashes.
 *
 * Only salted, deliberately slow hashes (crypto_pwhash_str) are kept, one
 * line "name<TAB>hash" per user in a file of the server (by default
 * "zyrserver.users" in the working directory, created with owner-only
 * permissions).  Passwords themselves are never stored or logged.  Names
 * are compared without regard to case.
 */
#ifndef ZYR_AUTH_H
#define ZYR_AUTH_H

#define AUTH_DEFAULT_STORE_FILE "zyrserver.users"

/* Chooses the store file; the next look-up reads it again. */
void auth_set_store_file(const char *filename);

bool auth_user_exists(const char *username);
/* True when the user is known and the password matches. */
bool auth_check_password(const char *username, const char *password);
/* Adds a new user with the hash of the password and writes the store.
 * False when the user exists already or the store cannot be written. */
bool auth_add_user(const char *username, const char *password);

/* Overwrites a password buffer so that it leaves no copy behind. */
void auth_wipe(void *buf, unsigned long len);

#endif /* ZYR_AUTH_H */
