/*
 * connection: buffers, non-blocking writes and send buffering.
 */
#include "connection.h"

#include <cerrno>
#include <cstring>

#include <poll.h>

#include "capability.h"
#include "game.h"
#include "log.h"
#include "mem.h"
#include "netintf.h"
#include "player.h"
#include "support.h"

int delayed_disconnect = 0;

namespace {

CLOSE_FUN close_callback = nullptr;

const char *const levelnames[ALLOW_NUM] = {"none", "info", "ctrl", "hack"};

void call_close_callback(struct connection *pc)
{
  if (close_callback) {
    close_callback(pc);
  }
}

/* A failure while writing or queueing: close the connection, or only mark
 * it while a close is in progress elsewhere.  Returns what the caller
 * returns: 0 when only marked, -1 when closed. */
int connection_failed(struct connection *pc)
{
  if (delayed_disconnect > 0) {
    pc->delayed_disconnect = true;
    return 0;
  }
  call_close_callback(pc);
  return -1;
}

enum socket_readiness {
  SOCKET_NOT_READY,
  SOCKET_WRITABLE,
  SOCKET_FAILED
};

/* Zero-timeout check whether the socket takes bytes now.  poll() is used
 * rather than select(): it has no limit on the descriptor's value; an
 * error or hang-up condition counts as the exception case. */
enum socket_readiness socket_writable_now(int sock)
{
  struct pollfd pfd = {sock, POLLOUT, 0};
  int n;

  do {
    n = poll(&pfd, 1, 0);
  } while (n < 0 && errno == EINTR);

  if (n <= 0) {
    return SOCKET_NOT_READY;
  }
  if (pfd.revents & (POLLERR | POLLNVAL)) {
    return SOCKET_FAILED;
  }
  if (pfd.revents & POLLOUT) {
    return SOCKET_WRITABLE;
  }
  /* Hang-up without room to write. */
  return SOCKET_FAILED;
}

/* Writes the send buffer to the socket until no more than limit bytes are
 * left or the socket takes no more right now; never blocks. */
int write_socket_data(struct connection *pc, struct socket_packet_buffer *buf,
                      int limit)
{
  if (pc->delayed_disconnect) {
    if (delayed_disconnect > 0) {
      return 0;
    }
    call_close_callback(pc);
    return -1;
  }

  int start = 0;
  bool failed = false;

  while (buf->ndata - start > limit) {
    enum socket_readiness ready = socket_writable_now(pc->sock);

    if (ready == SOCKET_NOT_READY) {
      break;
    }
    if (ready == SOCKET_FAILED) {
      failed = true;
      break;
    }

    int nblock = MIN(buf->ndata - start, MAX_LEN_PACKET);
    int nput = my_writesocket(pc->sock, buf->data + start, nblock);

    if (nput < 0) {
      if (my_socket_would_block()) {
        /* Not ready after all (a non-blocking socket may say so even
         * when poll found room); the rest waits for the next flush. */
        break;
      }
      failed = true;
      break;
    }
    start += nput;
  }

  if (start > 0) {
    buf->ndata -= start;
    memmove(buf->data, buf->data + start, buf->ndata);
    pc->last_write = time(nullptr);
  }

  if (failed) {
    return connection_failed(pc);
  }
  return 0;
}

bool connection_has_output(const struct connection *pc)
{
  return pc->used && pc->send_buffer && pc->send_buffer->ndata > 0;
}

void notify_writable(struct connection *pc)
{
  if (pc->notify_of_writable_data) {
    pc->notify_of_writable_data(pc, connection_has_output(pc));
  }
}

/* Appends the bytes of one frame to the send buffer, growing it in steps
 * of MAX_LEN_PACKET up to MAX_LEN_BUFFER.  False when the connection was
 * closed because of it. */
bool add_connection_data(struct connection *pc, const unsigned char *data,
                         int len)
{
  /* An unused connection is tested first: once the close callback has
   * let a marked connection go, a later step of the same send must not
   * close it a second time. */
  if (!pc || !pc->used || !pc->send_buffer) {
    return true;
  }
  if (pc->delayed_disconnect) {
    if (delayed_disconnect > 0) {
      return true;
    }
    call_close_callback(pc);
    return false;
  }
  if (len <= 0) {
    return true;
  }

  struct socket_packet_buffer *buf = pc->send_buffer;

  if (buf->nsize - buf->ndata < len) {
    /* Enough steps for this frame (frames are at most one step long, so
     * this is one step). */
    int missing = len - (buf->nsize - buf->ndata);
    int steps =
        (missing + SOCKET_BUFFER_GROW_STEP - 1) / SOCKET_BUFFER_GROW_STEP;
    long new_size = static_cast<long>(buf->nsize)
                    + static_cast<long>(steps) * SOCKET_BUFFER_GROW_STEP;

    if (new_size > MAX_LEN_BUFFER) {
      return connection_failed(pc) == 0;
    }
    /* An output buffer: its data is always at the start. */
    buf->data = static_cast<unsigned char *>(
        qv_realloc(buf->base, static_cast<size_t>(new_size)));
    buf->base = buf->data;
    buf->nsize = static_cast<int>(new_size);
  }
  memcpy(buf->data + buf->ndata, data, static_cast<size_t>(len));
  buf->ndata += len;
  return true;
}

/* Look-ups by user name over the game's connections. */
const char *conn_username_accessor(int i)
{
  return conn_list_get(&game.all_connections, i)->username;
}

} // namespace

void connection_fail(struct connection *pc)
{
  if (pc) {
    connection_failed(pc);
  }
}

void close_socket_set_callback(CLOSE_FUN fun)
{
  close_callback = fun;
}

CLOSE_FUN close_socket_get_callback(void)
{
  return close_callback;
}

struct socket_packet_buffer *new_socket_packet_buffer(void)
{
  auto *buf = static_cast<struct socket_packet_buffer *>(
      qv_malloc(sizeof(struct socket_packet_buffer)));

  buf->ndata = 0;
  buf->do_buffer_sends = 0;
  buf->nsize = SOCKET_BUFFER_INITIAL_SIZE;
  buf->data = static_cast<unsigned char *>(qv_malloc(buf->nsize));
  buf->base = buf->data;
  return buf;
}

void free_socket_packet_buffer(struct socket_packet_buffer *buf)
{
  if (buf) {
    qv_free(buf->base);
    qv_free(buf);
  }
}

void socket_packet_buffer_compact(struct socket_packet_buffer *buf)
{
  if (buf->ndata > 0) {
    memmove(buf->base, buf->data, static_cast<size_t>(buf->ndata));
  }
  buf->nsize += static_cast<int>(buf->data - buf->base);
  buf->data = buf->base;
}

int read_socket_data(int sock, struct socket_packet_buffer *buffer)
{
  if (buffer->ndata >= MAX_LEN_PACKET) {
    /* A whole frame's worth without a complete packet: the peer sent a
     * frame that can never complete. */
    freelog(LOG_DEBUG, "EOF on socket read");
    return -1;
  }

  int n = my_readsocket(sock, buffer->data + buffer->ndata,
                        MAX_LEN_PACKET - buffer->ndata);

  if (n > 0) {
    buffer->ndata += n;
    return n;
  }
  if (n == 0) {
    freelog(LOG_DEBUG, "EOF on socket read");
    return -1;
  }
  if (my_socket_would_block()) {
    return 0;
  }
  return -1;
}

void flush_connection_send_buffer_all(struct connection *pc)
{
  if (pc && connection_has_output(pc)) {
    write_socket_data(pc, pc->send_buffer, 0);
    notify_writable(pc);
  }
}

void flush_connection_send_buffer_packets(struct connection *pc)
{
  if (pc && connection_has_output(pc)
      && pc->send_buffer->ndata >= MAX_LEN_PACKET) {
    write_socket_data(pc, pc->send_buffer, MAX_LEN_PACKET - 1);
    notify_writable(pc);
  }
}

void send_connection_data(struct connection *pc, const unsigned char *data,
                          int len)
{
  if (!pc || !pc->used || !pc->send_buffer) {
    return;
  }

  struct socket_packet_buffer *buf = pc->send_buffer;

  /* The common case of a burst: buffered, and the frame fits without
   * reaching a frame's worth, so neither flush below would write and
   * add_connection_data would only append. */
  if (buf->do_buffer_sends > 0 && !pc->delayed_disconnect && len > 0
      && buf->ndata + len < MAX_LEN_PACKET && buf->nsize - buf->ndata >= len) {
    memcpy(buf->data + buf->ndata, data, static_cast<size_t>(len));
    buf->ndata += len;
    return;
  }
  if (buf->do_buffer_sends > 0) {
    flush_connection_send_buffer_packets(pc);
    if (!add_connection_data(pc, data, len)) {
      freelog(LOG_ERROR, "cut connection %s due to huge send buffer (1)",
              conn_description(pc));
    }
    flush_connection_send_buffer_packets(pc);
  } else {
    flush_connection_send_buffer_all(pc);
    if (!add_connection_data(pc, data, len)) {
      freelog(LOG_ERROR, "cut connection %s due to huge send buffer (2)",
              conn_description(pc));
    }
    flush_connection_send_buffer_all(pc);
  }
}

void connection_do_buffer(struct connection *pc)
{
  if (pc && pc->used && pc->send_buffer) {
    pc->send_buffer->do_buffer_sends++;
  }
}

void connection_do_unbuffer(struct connection *pc)
{
  if (pc && pc->used && pc->send_buffer) {
    pc->send_buffer->do_buffer_sends--;
    if (pc->send_buffer->do_buffer_sends < 0) {
      freelog(LOG_ERROR, "Too many calls to unbuffer %s!", pc->username);
      pc->send_buffer->do_buffer_sends = 0;
    }
    if (pc->send_buffer->do_buffer_sends == 0) {
      flush_connection_send_buffer_all(pc);
    }
  }
}

void conn_list_do_buffer(struct conn_list *dest)
{
  conn_list_iterate(dest, pconn) {
    connection_do_buffer(pconn);
  } conn_list_iterate_end;
}

void conn_list_do_unbuffer(struct conn_list *dest)
{
  conn_list_iterate(dest, pconn) {
    connection_do_unbuffer(pconn);
  } conn_list_iterate_end;
}

int get_next_request_id(int old_request_id)
{
  int result = old_request_id + 1;

  if ((result & 0xffff) == 0) {
    freelog(LOG_NORMAL,
            "INFORMATION: request_id has wrapped around; "
            "setting from %d to 2",
            result);
    result = 2;
  }
  return result;
}

const char *cmdlevel_name(enum cmdlevel_id lvl)
{
  qv_assert(lvl >= 0 && lvl < ALLOW_NUM);
  return levelnames[lvl];
}

enum cmdlevel_id cmdlevel_named(const char *token)
{
  const size_t len = strlen(token);

  for (int i = ALLOW_NONE; i < ALLOW_NUM; i++) {
    if (strncmp(levelnames[i], token, len) == 0) {
      return static_cast<enum cmdlevel_id>(i);
    }
  }
  return ALLOW_UNRECOGNIZED;
}

struct connection *find_conn_by_user(const char *user_name)
{
  conn_list_iterate(&game.all_connections, pconn) {
    if (mystrcasecmp(user_name, pconn->username) == 0) {
      return pconn;
    }
  } conn_list_iterate_end;
  return nullptr;
}

struct connection *find_conn_by_user_prefix(const char *user_name,
                                            enum m_pre_result *result)
{
  int ind = 0;

  *result = match_prefix(conn_username_accessor,
                         conn_list_size(&game.all_connections),
                         MAX_LEN_NAME - 1, mystrncasecmp, user_name, &ind);
  if (*result < M_PRE_AMBIGUOUS) {
    return conn_list_get(&game.all_connections, ind);
  }
  return nullptr;
}

struct connection *find_conn_by_id(int id)
{
  conn_list_iterate(&game.all_connections, pconn) {
    if (pconn->id == id) {
      return pconn;
    }
  } conn_list_iterate_end;
  return nullptr;
}

const char *conn_description(const struct connection *pconn)
{
  static char buffer[MAX_LEN_NAME * 2 + MAX_LEN_ADDR + 128];

  buffer[0] = '\0';
  if (pconn->username[0] != '\0') {
    my_snprintf(buffer, sizeof(buffer), "%s from %s", pconn->username,
                pconn->addr);
  } else {
    sz_strlcpy(buffer, "server");
  }
  if (!pconn->established) {
    sz_strlcat(buffer, " (connection incomplete)");
    return buffer;
  }
  if (pconn->player) {
    char part[MAX_LEN_NAME + 16];

    my_snprintf(part, sizeof(part), " (player %s)", pconn->player->name);
    sz_strlcat(buffer, part);
  }
  if (pconn->observer) {
    sz_strlcat(buffer, " (observer)");
  }
  return buffer;
}

void conn_capability_refresh(struct connection *pc)
{
  auto &cache = pc->cap_cache;

  mystrlcpy(cache.capstr, pc->capability, sizeof(cache.capstr));
  cache.caplen = static_cast<int>(strlen(cache.capstr));
  cache.count = 0;
}

/* The cached answer for the word, found by its text. */
static bool capability_answer_by_text(struct connection *pc, const char *word)
{
  auto &cache = pc->cap_cache;

  for (int i = 0; i < cache.count; i++) {
    if (strcmp(cache.words[i], word) == 0) {
      return cache.answers[i];
    }
  }

  bool answer = has_capability(word, pc->capability);

  if (cache.count < CONN_CAP_CACHE_SIZE && strlen(word) < CONN_CAP_WORD_LEN) {
    mystrlcpy(cache.words[cache.count], word, CONN_CAP_WORD_LEN);
    cache.asked[cache.count] = word;
    cache.answers[cache.count] = answer;
    cache.count++;
  }
  return answer;
}

bool conn_capability_answer_new(struct connection *pc, const char *word)
{
  return capability_answer_by_text(pc, word);
}

bool conn_has_capability(struct connection *pc, const char *word)
{
  conn_capability_check(pc);
  return capability_answer_by_text(pc, word);
}
