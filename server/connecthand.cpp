/*
 * connecthand: login, connections and their players.
 */
#include "connecthand.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "auth.h"
#include "authlimit.h"
#include "capability.h"
#include "capstr.h"
#include "console.h"
#include "diplhand.h"
#include "diptreaty.h"
#include "game.h"
#include "gamehand.h"
#include "gamesetup.h"
#include "log.h"
#include "meta.h"
#include "notify.h"
#include "player.h"
#include "plrhand.h"
#include "ruleset.h"
#include "sernet.h"
#include "shared.h"
#include "srv_main.h"
#include "stdinhand.h"
#include "support.h"

/* This server's version, as login refusals quote it. */
#define SERVER_MAJOR_VERSION 1
#define SERVER_MINOR_VERSION 14
#define SERVER_PATCH_VERSION 99
#define SERVER_VERSION_LABEL "-devel"

namespace {

/* The user name a connection asked for while it proves it (the
 * connection keeps its provisional name until then, so that nothing can
 * be addressed to a name that has not been proven). */
using name_buffer = char[MAX_LEN_NAME];

name_buffer pending_username[MAX_NUM_CONNECTIONS];

/* The array itself, so that copies into it are bounded by its size. */
name_buffer &pending_name(struct connection *pconn)
{
  return pending_username[connection_slot(pconn)];
}

/* A password that waits until the throttle lets it be checked (a
 * connection has at most one: further ones are ignored while it waits),
 * and the order in which they came. */
struct held_password {
  bool held = false;
  unsigned long serial = 0;
  name_buffer password = {};
};

held_password held_passwords[MAX_NUM_CONNECTIONS];
unsigned long next_held_serial = 1;

held_password &held_of(struct connection *pconn)
{
  return held_passwords[connection_slot(pconn)];
}

void drop_held_password(struct connection *pconn)
{
  held_password &h = held_of(pconn);

  auth_wipe(h.password, sizeof(h.password));
  h.held = false;
}

/* The length of the invisible formatting character the text begins with
 * (a direction embedding, override or isolate, a zero-width character or
 * the byte order mark), 0 for any other.  They make names that look like
 * others; all of them are three bytes in UTF-8. */
size_t invisible_format_length(const char *text)
{
  const auto *p = reinterpret_cast<const unsigned char *>(text);

  if (p[0] == 0xe2 && p[1] == 0x80
      && ((p[2] >= 0x8b && p[2] <= 0x8f) || (p[2] >= 0xaa && p[2] <= 0xae))) {
    return 3; /* U+200B-U+200F, U+202A-U+202E */
  }
  if (p[0] == 0xe2 && p[1] == 0x81 && p[2] >= 0xa6 && p[2] <= 0xa9) {
    return 3; /* U+2066-U+2069 */
  }
  if (p[0] == 0xef && p[1] == 0xbb && p[2] == 0xbf) {
    return 3; /* U+FEFF */
  }
  return 0;
}

bool has_invisible_format_char(const char *text)
{
  for (; *text != '\0'; text++) {
    if (invisible_format_length(text) > 0) {
      return true;
    }
  }
  return false;
}

/* A user name as the console and refusals show it: control characters,
 * broken sequences and invisible formatting characters as '?'. */
void clean_username(char (&dest)[MAX_LEN_NAME], const char *name)
{
  char visible[MAX_LEN_NAME];
  size_t n = 0;

  for (const char *p = name; *p != '\0' && n + 1 < sizeof(visible);) {
    const size_t len = invisible_format_length(p);

    if (len > 0) {
      visible[n++] = '?';
      p += len;
    } else {
      visible[n++] = *p++;
    }
  }
  visible[n] = '\0';
  con_sanitize_text(dest, sizeof(dest), visible);
}

bool is_valid_username(const char *name)
{
  if (name[0] == '\0' || my_isdigit(name[0])) {
    return false;
  }
  if (mystrcasecmp(name, "all") == 0 || mystrcasecmp(name, "none") == 0
      || mystrcasecmp(name, "Unassigned") == 0) {
    return false;
  }
  /* Names are UTF-8; only control characters and broken sequences are
   * refused. */
  return is_utf8_printable(name) && !has_invisible_format_char(name);
}

/* The connection that holds this user name, compared without regard to
 * case: a logged-in one, or one that has not logged in and carries it as
 * its provisional name.  A name that is still being proven is held by
 * nobody. */
struct connection *find_name_holder(const char *name)
{
  conn_list_iterate(&game.all_connections, aconn) {
    if (mystrcasecmp(aconn->username, name) == 0) {
      return aconn;
    }
  } conn_list_iterate_end;
  return nullptr;
}

/* The times (seconds) at which accounts were made from each address
 * during the last NEW_ACCOUNT_PERIOD seconds. */
std::unordered_map<std::string, std::deque<time_t>> recent_accounts;

void forget_old_accounts(time_t now)
{
  for (auto it = recent_accounts.begin(); it != recent_accounts.end();) {
    std::deque<time_t> &times = it->second;

    while (!times.empty() && times.front() + NEW_ACCOUNT_PERIOD <= now) {
      times.pop_front();
    }
    it = times.empty() ? recent_accounts.erase(it) : std::next(it);
  }
}

bool may_make_account(const struct connection *pconn)
{
  forget_old_accounts(time(nullptr));

  auto found = recent_accounts.find(pconn->addr);

  return found == recent_accounts.end()
         || found->second.size() < NEW_ACCOUNTS_PER_PERIOD;
}

void note_new_account(const struct connection *pconn)
{
  recent_accounts[pconn->addr].push_back(time(nullptr));
}

const char *const TOO_MANY_ACCOUNTS =
    "Too many new accounts from your address; please try again in a "
    "minute.";

void send_auth_request(struct connection *pconn, enum authentication_type type,
                       const char *message)
{
  struct packet_authentication_request request = {};

  request.type = type;
  sz_strlcpy(request.message, message);
  send_packet_authentication_request(pconn, &request);
}

bool is_good_password(const char *password)
{
  return strlen(password) >= MIN_PASSWORD_LEN && is_utf8_printable(password);
}

/* Every other connection still proving the same name lost the race: the
 * name is held from now on. */
void refuse_other_claims(struct connection *winner, const char *name)
{
  std::vector<struct connection *> losers;

  conn_list_iterate(&game.all_connections, aconn) {
    if (aconn != winner && !aconn->established
        && aconn->server.status != AS_NOT_ESTABLISHED
        && mystrcasecmp(pending_name(aconn), name) == 0) {
      losers.push_back(aconn);
    }
  } conn_list_iterate_end;

  for (struct connection *aconn : losers) {
    char msg[MAX_LEN_MSG];
    char clean_name[MAX_LEN_NAME];

    con_sanitize_text(clean_name, sizeof(clean_name), pending_name(aconn));
    my_snprintf(msg, sizeof(msg), "'%s' already connected.", clean_name);
    reject_new_connection(msg, aconn);
  }
}

/* The name has been proven: the connection takes it and is established. */
void finish_login(struct connection *pconn)
{
  refuse_other_claims(pconn, pending_name(pconn));
  sz_strlcpy(pconn->username, pending_name(pconn));
  pending_name(pconn)[0] = '\0';
  pconn->server.status = AS_ESTABLISHED;
  establish_new_connection(pconn);
}

void package_conn_info(struct connection *pconn,
                       struct packet_conn_info *packet)
{
  packet->id = pconn->id;
  packet->used = pconn->used;
  packet->established = pconn->established;
  packet->player_num = pconn->player ? pconn->player->player_no : -1;
  packet->observer = pconn->observer;
  packet->access_level = pconn->access_level;
  sz_strlcpy(packet->username, pconn->username);
  sz_strlcpy(packet->addr, pconn->addr);
  sz_strlcpy(packet->capability, pconn->capability);
}

void send_conn_info_arg(struct conn_list *src, struct conn_list *dest,
                        bool remove)
{
  conn_list_iterate(src, psrc) {
    struct packet_conn_info packet = {};

    package_conn_info(psrc, &packet);
    if (remove) {
      packet.used = false;
    }
    lsend_packet_conn_info(dest, &packet);
  } conn_list_iterate_end;
}

/* The refusal of a login to the account from the address while either is
 * locked after too many wrong passwords, or none.  The text is the one
 * buffer of this function, good until its next call. */
const char *lock_refusal(const char *account, const char *addr)
{
  static char msg[MAX_LEN_MSG];
  const time_t now = time(nullptr);
  const int address_left = authlimit_address_locked_for(addr, now);
  const int account_left =
      address_left > 0 ? 0 : authlimit_account_locked_for(account, now);

  if (address_left == 0 && account_left == 0) {
    return nullptr;
  }
  const int minutes = (MAX(address_left, account_left) + 59) / 60;

  my_snprintf(msg, sizeof(msg),
              "Too many wrong passwords %s; please try again in %d "
              "minute%s.",
              address_left > 0 ? "from your address" : "for this account",
              minutes, minutes == 1 ? "" : "s");
  return msg;
}

/* Whether another connection's password for the account (or, when the
 * address is given, from that address) is being checked now. */
bool check_running_for(const struct connection *pconn, const char *addr)
{
  conn_list_iterate(&game.all_connections, aconn) {
    if (aconn != pconn && aconn->server.auth_pending && !aconn->established
        && aconn->server.status == AS_REQUESTING_OLD_PASS
        && !held_passwords[connection_slot(aconn)].held
        && (addr ? strcmp(aconn->addr, addr) == 0
                 : mystrcasecmp(pending_username[connection_slot(aconn)],
                                pending_username[connection_slot(pconn)])
                       == 0)) {
      return true;
    }
  } conn_list_iterate_end;
  return false;
}

/* Hands the connection's held password to the hashing worker when the
 * throttle lets it: no lock, the delay after the last wrong password
 * over, no other check of the account running and, for an address that
 * has given wrong passwords, none of that address either.  False when the
 * login was refused (the connection is closed). */
bool start_held_check(struct connection *pconn, time_t now)
{
  held_password &h = held_of(pconn);
  const char *name = pending_name(pconn);

  if (const char *locked = lock_refusal(name, pconn->addr)) {
    drop_held_password(pconn);
    reject_new_connection(locked, pconn);
    return false;
  }

  const bool clean = authlimit_address_is_clean(pconn->addr, now);

  if (now < authlimit_next_check(name, pconn->addr, now)
      || check_running_for(pconn, nullptr)
      || (!clean && check_running_for(pconn, pconn->addr))) {
    return true;
  }
  auth_start_check(pconn->id, name, h.password, clean);
  drop_held_password(pconn);
  return true;
}

} // namespace

/* ---- login -------------------------------------------------------------- */

bool handle_login_request(struct connection *pconn,
                          struct packet_login_request *req)
{
  char msg[MAX_LEN_MSG];
  char username[MAX_LEN_NAME];
  char clean_name[MAX_LEN_NAME];

  /* A connection logs in once: a further request (during the password
   * exchange or after it) changes nothing. */
  if (pconn->established || pconn->server.status != AS_NOT_ESTABLISHED) {
    freelog(LOG_VERBOSE, "Ignored a second login request from %s.",
            conn_description(pconn));
    return true;
  }

  sz_strlcpy(username, req->username);
  remove_leading_trailing_spaces(username);
  clean_username(clean_name, username);

  if (!is_valid_username(username)) {
    my_snprintf(msg, sizeof(msg), "Invalid username '%s'", clean_name);
    reject_new_connection(msg, pconn);
    freelog(LOG_NORMAL, "Rejected connection from %s with invalid name.",
            pconn->addr);
    return false;
  }

  struct connection *holder = find_name_holder(username);

  if (holder) {
    my_snprintf(msg, sizeof(msg), "'%s' already connected.", clean_name);
    reject_new_connection(msg, pconn);
    freelog(LOG_NORMAL,
            "Rejected connection from %s with duplicate login name.",
            holder->addr);
    return false;
  }

  char clean_label[MAX_LEN_NAME];
  char clean_caps[MAX_LEN_CAPSTR];

  con_sanitize_text(clean_label, sizeof(clean_label), req->version_label);
  con_sanitize_text(clean_caps, sizeof(clean_caps), req->capability);

  freelog(LOG_NORMAL, "Connection request from %s from %s", username,
          pconn->addr);
  freelog(LOG_NORMAL, "%s has client version %d.%d.%d%s", pconn->username,
          req->major_version, req->minor_version, req->patch_version,
          clean_label);
  freelog(LOG_VERBOSE, "Client caps: %s", clean_caps);
  freelog(LOG_VERBOSE, "Server caps: %s", our_capability);
  sz_strlcpy(pconn->capability, req->capability);

  const char *missing = nullptr;

  if (!has_capabilities(our_capability, req->capability)) {
    missing = "The client is missing a capability that this server needs.";
  } else if (!has_capabilities(req->capability, our_capability)) {
    missing = "The server is missing a capability that the client needs.";
  }
  if (missing) {
    my_snprintf(msg, sizeof(msg),
                "%s\nServer version: %d.%d.%d%s Client version: %d.%d.%d%s."
                "  Upgrading may help!",
                missing, SERVER_MAJOR_VERSION, SERVER_MINOR_VERSION,
                SERVER_PATCH_VERSION, SERVER_VERSION_LABEL, req->major_version,
                req->minor_version, req->patch_version, clean_label);
    reject_new_connection(msg, pconn);
    freelog(LOG_NORMAL, "%s was rejected: Mismatched capabilities.", username);
    return false;
  }

  /* Every login proves its name, so a client that cannot send a password
   * cannot log in. */
  if (!has_capability("auth", req->capability)) {
    reject_new_connection("This server needs a client that can send a "
                          "password.",
                          pconn);
    freelog(LOG_NORMAL,
            "%s was rejected: the client cannot send a "
            "password.",
            username);
    return false;
  }

  if (const char *locked = lock_refusal(username, pconn->addr)) {
    reject_new_connection(locked, pconn);
    return false;
  }

  sz_strlcpy(pending_name(pconn), username);
  pconn->server.authentication_tries = 0;
  pconn->server.authentication_stop = 0;
  pconn->server.auth_pending = false;

  if (auth_user_exists(username)) {
    /* Every connection that asks for the name gets a prompt of its own:
     * the name is held only once a password has proven it. */
    pconn->server.status = AS_REQUESTING_OLD_PASS;
    my_snprintf(msg, sizeof(msg), "Enter password for %s:", clean_name);
    send_auth_request(pconn, AUTH_LOGIN_FIRST, msg);
  } else if (!may_make_account(pconn)) {
    reject_new_connection(TOO_MANY_ACCOUNTS, pconn);
    freelog(LOG_NORMAL, "%s was rejected: too many new accounts from %s.",
            username, pconn->addr);
    return false;
  } else {
    pconn->server.status = AS_REQUESTING_NEW_PASS;
    my_snprintf(msg, sizeof(msg),
                "First time login. Choose a password for %s (%d to %d "
                "characters).",
                clean_name, MIN_PASSWORD_LEN, MAX_LEN_NAME - 1);
    send_auth_request(pconn, AUTH_NEWUSER_FIRST, msg);
  }
  return true;
}

bool handle_authentication_reply(struct connection *pconn,
                                 struct packet_authentication_reply *packet)
{
  bool result = true;

  /* The reply's frame has left the input buffer, but its bytes are still
   * there behind the data the buffer holds now. */
  if (pconn->buffer) {
    struct socket_packet_buffer *in = pconn->buffer;

    /* Before the data (frames taken from the front) and after it. */
    auth_wipe(in->base, static_cast<unsigned long>(in->data - in->base));
    auth_wipe(in->data + in->ndata,
              static_cast<unsigned long>(in->nsize - in->ndata));
  }

  if (pconn->established) {
    auth_wipe(packet->password, sizeof(packet->password));
    return true;
  }

  if (pconn->server.auth_pending) {
    freelog(LOG_VERBOSE,
            "Ignored a password while the last one is checked "
            "from %s.",
            conn_description(pconn));
    auth_wipe(packet->password, sizeof(packet->password));
    return true;
  }

  switch (pconn->server.status) {
  case AS_REQUESTING_NEW_PASS:
    if (!is_good_password(packet->password)) {
      char msg[MAX_LEN_MSG];

      my_snprintf(msg, sizeof(msg),
                  "Invalid password: use %d to %d characters without "
                  "control characters. Try again.",
                  MIN_PASSWORD_LEN, MAX_LEN_NAME - 1);
      send_auth_request(pconn, AUTH_NEWUSER_RETRY, msg);
    } else if (auth_user_exists(pending_name(pconn))) {
      /* The store got this name from elsewhere meanwhile: prove it. */
      pconn->server.status = AS_REQUESTING_OLD_PASS;
      send_auth_request(pconn, AUTH_LOGIN_FIRST, "Enter your password:");
    } else if (!may_make_account(pconn)) {
      /* Other connections from the address made their accounts first. */
      reject_new_connection(TOO_MANY_ACCOUNTS, pconn);
      result = false;
    } else {
      /* Hashed on the worker; apply_auth_result stores the account. */
      pconn->server.auth_pending = true;
      auth_start_new(pconn->id, packet->password,
                     authlimit_address_is_clean(pconn->addr, time(nullptr)));
    }
    break;

  case AS_REQUESTING_OLD_PASS: {
    /* Checked on the worker once the throttle lets it; apply_auth_result
     * goes on. */
    held_password &h = held_of(pconn);

    pconn->server.auth_pending = true;
    sz_strlcpy(h.password, packet->password);
    h.held = true;
    h.serial = next_held_serial++;
    result = start_held_check(pconn, time(nullptr));
    break;
  }

  default:
    /* Not asked for, or during the wait after a wrong password. */
    freelog(LOG_VERBOSE, "Ignored a password nobody asked for from %s.",
            conn_description(pconn));
    break;
  }

  auth_wipe(packet->password, sizeof(packet->password));
  return result;
}

/* The result of a password job, on the loop thread: the connection may
 * have gone meanwhile (its id is then no longer in use). */
static void apply_auth_result(const struct auth_result &r)
{
  struct connection *pconn = nullptr;

  conn_list_iterate(&game.all_connections, aconn) {
    if (aconn->id == r.conn_id && aconn->used && aconn->server.auth_pending
        && !aconn->established) {
      pconn = aconn;
    }
  } conn_list_iterate_end;
  if (!pconn) {
    return;
  }
  pconn->server.auth_pending = false;

  if (r.is_new) {
    if (pconn->server.status != AS_REQUESTING_NEW_PASS) {
      return;
    }
    if (auth_user_exists(pending_name(pconn))) {
      /* The store got this name from elsewhere meanwhile: prove it. */
      pconn->server.status = AS_REQUESTING_OLD_PASS;
      send_auth_request(pconn, AUTH_LOGIN_FIRST, "Enter your password:");
    } else if (!may_make_account(pconn)) {
      reject_new_connection(TOO_MANY_ACCOUNTS, pconn);
    } else if (!r.ok) {
      freelog(LOG_ERROR, "Not enough memory to hash a password.");
      reject_new_connection("Your password could not be stored. Please try "
                            "again later.",
                            pconn);
    } else if (!auth_add_user_hash(pending_name(pconn), r.hash.c_str())) {
      reject_new_connection("Your password could not be stored. Please try "
                            "again later.",
                            pconn);
    } else {
      note_new_account(pconn);
      freelog(LOG_NORMAL, "New user %s from %s.", pending_name(pconn),
              pconn->addr);
      finish_login(pconn);
    }
    return;
  }

  if (pconn->server.status != AS_REQUESTING_OLD_PASS) {
    return;
  }
  if (r.ok) {
    authlimit_note_success(pending_name(pconn));
    finish_login(pconn);
    return;
  }
  pconn->server.authentication_tries++;
  freelog(LOG_NORMAL, "Wrong password for %s from %s (%d of %d).",
          pending_name(pconn), pconn->addr, pconn->server.authentication_tries,
          MAX_AUTH_TRIES);
  authlimit_note_failure(pending_name(pconn), pconn->addr, time(nullptr));
  if (const char *locked = lock_refusal(pending_name(pconn), pconn->addr)) {
    reject_new_connection(locked, pconn);
  } else if (pconn->server.authentication_tries >= MAX_AUTH_TRIES) {
    reject_new_connection("Sorry, too many wrong passwords.", pconn);
  } else {
    pconn->server.status = AS_FAILED;
    pconn->server.authentication_stop = time(nullptr) + AUTH_FAILED_WAIT;
  }
}

void apply_auth_results(void)
{
  for (const struct auth_result &r : auth_take_results()) {
    delayed_disconnect++;
    apply_auth_result(r);
    delayed_disconnect--;
  }
}

void process_authentication_status(struct connection *pconn)
{
  if (pconn->used && !pconn->established && pconn->server.status == AS_FAILED
      && time(nullptr) >= pconn->server.authentication_stop) {
    pconn->server.status = AS_REQUESTING_OLD_PASS;
    send_auth_request(pconn, AUTH_LOGIN_RETRY,
                      "Your password was incorrect. Try again.");
  }
}

void start_held_password_checks(void)
{
  const time_t now = time(nullptr);
  std::vector<struct connection *> waiting;

  conn_list_iterate(&game.all_connections, aconn) {
    if (aconn->used && held_of(aconn).held) {
      waiting.push_back(aconn);
    }
  } conn_list_iterate_end;

  /* Addresses with fewer wrong passwords first (an honest one has none),
   * then in the order the passwords came. */
  std::stable_sort(waiting.begin(), waiting.end(),
                   [now](struct connection *a, struct connection *b) {
                     const int fa = authlimit_address_failures(a->addr, now);
                     const int fb = authlimit_address_failures(b->addr, now);

                     return fa != fb ? fa < fb
                                     : held_of(a).serial < held_of(b).serial;
                   });

  const deferred_disconnects deferred;

  for (struct connection *pconn : waiting) {
    if (pconn->used && held_of(pconn).held) {
      (void)start_held_check(pconn, now);
    }
  }
}

void connecthand_forget_login(struct connection *pconn)
{
  pending_name(pconn)[0] = '\0';
  drop_held_password(pconn);
}

bool login_name_in_progress(const char *name)
{
  conn_list_iterate(&game.all_connections, aconn) {
    if (aconn->server.status != AS_NOT_ESTABLISHED && !aconn->established
        && mystrcasecmp(pending_name(aconn), name) == 0) {
      return true;
    }
  } conn_list_iterate_end;
  return false;
}

void reject_new_connection(const char *msg, struct connection *pconn)
{
  struct packet_login_reply packet = {};

  packet.you_can_login = false;
  sz_strlcpy(packet.message, msg);
  sz_strlcpy(packet.capability, our_capability);
  send_packet_login_reply(pconn, &packet);
  freelog(LOG_NORMAL, "Client rejected: %s.", conn_description(pconn));
  flush_connection_send_buffer_all(pconn);
  close_connection(pconn);
}

void establish_new_connection(struct connection *pconn)
{
  struct conn_list *dest = pconn->self;
  struct packet_login_reply packet = {};
  char hostname[512];

  packet.you_can_login = true;
  my_snprintf(packet.message, sizeof(packet.message), "%s Welcome",
              pconn->username);
  sz_strlcpy(packet.capability, our_capability);
  packet.conn_id = pconn->id;
  send_packet_login_reply(pconn, &packet);
  pconn->established = true;

  if (my_gethostname(hostname, sizeof(hostname)) == 0) {
    notify_conn(dest, "Welcome to the %s Server running at %s port %d.",
                quorvan_name_version(), hostname, srvarg.port);
  } else {
    notify_conn(dest, "Welcome to the %s Server at port %d.",
                quorvan_name_version(), srvarg.port);
  }

  freelog(LOG_NORMAL, "%s has connected from %s.", pconn->username,
          pconn->addr);
  /* The connection is not among the established ones yet. */
  notify_conn(&game.est_connections, "Server: %s has connected from %s.",
              pconn->username, pconn->addr);

  struct player *pplayer = find_player_by_user(pconn->username);

  if (pplayer) {
    attach_connection_to_player(pconn, pplayer);
    if (server_state == RUN_GAME_STATE) {
      send_packet_generic_empty(pconn, PACKET_FREEZE_HINT);
      send_rulesets(dest);
      send_all_info(dest);
      send_game_state(dest, CLIENT_GAME_RUNNING_STATE);
      send_player_info(nullptr, nullptr);
      send_diplomatic_meetings(pconn);
      send_packet_generic_empty(pconn, PACKET_THAW_HINT);
      send_packet_generic_empty(pconn, PACKET_START_TURN);
    }
    if (game.auto_ai_toggle && pplayer->ai.control) {
      toggle_ai_player_direct(nullptr, pplayer);
    }
  } else if (server_state == PRE_GAME_STATE && game.is_new_game) {
    if (!attach_connection_to_player(pconn, nullptr)) {
      notify_conn(dest, "Couldn't attach your connection to new player.");
      freelog(LOG_VERBOSE, "%s is not attached to a player", pconn->username);
    } else {
      sz_strlcpy(pconn->player->name, pconn->username);
    }
  }

  if (!pconn->player) {
    notify_conn(dest, "You are logged in as '%s' connected to no player.",
                pconn->username);
  } else if (strcmp(pconn->player->name, "noname") == 0) {
    notify_conn(dest,
                "You are logged in as '%s' connected to an "
                "anonymous player.",
                pconn->username);
  } else {
    notify_conn(dest, "You are logged in as '%s' connected to %s.",
                pconn->username, pconn->player->name);
  }

  if (game.turnblock) {
    players_iterate(cplayer) {
      if (cplayer->is_alive && !cplayer->ai.control && !cplayer->turn_done
          && cplayer != pconn->player) {
        notify_conn(dest,
                    "Turn-blocking game play: waiting on %s to finish "
                    "turn...",
                    cplayer->name);
      }
    } players_iterate_end;
  }

  if (server_state != RUN_GAME_STATE) {
    show_players(pconn);
  }

  send_conn_info(dest, &game.est_connections);
  conn_list_insert_back(&game.est_connections, pconn);
  send_conn_info(&game.est_connections, dest);
  send_server_info_to_metaserver(true, false);
}

/* ---- losing a connection ------------------------------------------------ */

void lost_connection_to_client(struct connection *pconn)
{
  struct player *pplayer = pconn->player;

  freelog(LOG_NORMAL, "Lost connection: %s.", conn_description(pconn));
  conn_list_unlink(&game.est_connections, pconn);

  /* Connections that fail while they are told are only marked; the
   * network loop closes them afterwards. */
  const deferred_disconnects deferred;

  notify_conn(&game.est_connections, "Game: Lost connection: %s.",
              conn_description(pconn));

  if (pplayer) {
    unattach_connection_from_player(pconn);
    send_conn_info_remove(pconn->self, &game.est_connections);
    if (server_state == RUN_GAME_STATE) {
      send_player_info(pplayer, nullptr);
    }
    notify_if_first_access_level_is_available();

    if (!pplayer->is_connected) {
      players_iterate(other) {
        if (find_treaty(pplayer, other)) {
          struct packet_diplomacy_info cancel = {};

          cancel.plrno0 = pplayer->player_no;
          cancel.plrno1 = other->player_no;
          cancel.plrno_from = pplayer->player_no;
          handle_diplomacy_cancel_meeting(pplayer, &cancel);
        }
      } players_iterate_end;
    }

    if (game.is_new_game
        && (server_state == PRE_GAME_STATE
            || server_state == SELECT_RACES_STATE)) {
      if (!pplayer->is_connected && !pplayer->ai.control) {
        server_remove_player(pplayer);
      }
    } else {
      if (game.auto_ai_toggle && !pplayer->ai.control
          && !pplayer->is_connected) {
        toggle_ai_player_direct(nullptr, pplayer);
      }
      check_for_full_turn_done();
    }
  }
}

/* ---- connection lists and players --------------------------------------- */

void send_conn_info(struct conn_list *src, struct conn_list *dest)
{
  send_conn_info_arg(src, dest, false);
}

void send_conn_info_remove(struct conn_list *src, struct conn_list *dest)
{
  send_conn_info_arg(src, dest, true);
}

bool attach_connection_to_player(struct connection *pconn,
                                 struct player *pplayer)
{
  if (!pplayer) {
    if (game.nplayers >= game.max_players
        || game.nplayers >= MAX_NUM_PLAYER_SLOTS) {
      return false;
    }
    pplayer = &game.players[game.nplayers];
    server_player_init(pplayer, false);
    game.nplayers++;
  }

  if (!pconn->observer) {
    sz_strlcpy(pplayer->username, pconn->username);
    pplayer->is_connected = true;
  }

  pconn->player = pplayer;
  conn_list_insert_back(&pplayer->connections, pconn);
  conn_list_insert_back(&game.game_connections, pconn);
  return true;
}

bool unattach_connection_from_player(struct connection *pconn)
{
  struct player *pplayer = pconn->player;

  if (!pplayer) {
    return false;
  }

  conn_list_unlink(&pplayer->connections, pconn);
  conn_list_unlink(&game.game_connections, pconn);

  pplayer->is_connected = false;
  conn_list_iterate(pplayer->connections, aconn) {
    if (!aconn->observer) {
      pplayer->is_connected = true;
      break;
    }
  } conn_list_iterate_end;

  pconn->observer = false;
  pconn->player = nullptr;
  return true;
}
