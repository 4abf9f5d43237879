/*
 * connection: one end of a game connection, its input and output byte
 * buffers, non-blocking writes with send buffering, the cut of a peer whose
 * output backs up, the request-id counter, access levels and the look-ups
 * of connections.
 */
#pragma once

#include <cstring>
#include <ctime>

#include "conn_list.h"
#include "shared.h" /* enum m_pre_result */
#include "speclist.h"

struct player;
struct timer;
struct connection;

/* Longest frame; every packet is built in a buffer of this size. */
#define MAX_LEN_PACKET 4096
/* Longest capability string, terminator included. */
#define MAX_LEN_CAPSTR 512
/* Most steps of a route in a goto or patrol packet. */
#define MAX_LEN_ROUTE 2000
/* Initial size of a connection buffer, and the step it grows by. */
#define SOCKET_BUFFER_INITIAL_SIZE (10 * MAX_LEN_PACKET)
#define SOCKET_BUFFER_GROW_STEP MAX_LEN_PACKET
/* Output beyond this many bytes cuts a lagging peer. */
#define MAX_LEN_BUFFER (MAX_LEN_PACKET * 128)

#ifndef MAX_LEN_NAME
#define MAX_LEN_NAME 32
#endif
#ifndef MAX_LEN_ADDR
#define MAX_LEN_ADDR 256
#endif

#ifndef ZYR_TIMER_LIST_DECLARED
#define ZYR_TIMER_LIST_DECLARED
SPECLIST_DECLARE(timer, struct timer)
#endif

/* Access levels for operator commands. */
enum cmdlevel_id {
  ALLOW_NONE = 0,        /* "none" */
  ALLOW_INFO = 1,        /* "info" */
  ALLOW_CTRL = 2,        /* "ctrl" */
  ALLOW_HACK = 3,        /* "hack" */
  ALLOW_NUM = 4,         /* the count */
  ALLOW_UNRECOGNIZED = 5 /* a name that matches none */
};

enum auth_status {
  AS_NOT_ESTABLISHED = 0,
  AS_FAILED = 1,
  AS_REQUESTING_NEW_PASS = 2,
  AS_REQUESTING_OLD_PASS = 3,
  AS_ESTABLISHED = 4
};

/* One direction of a connection's byte stream. */
struct socket_packet_buffer {
  int ndata;           /* bytes held, from the start of data */
  int do_buffer_sends; /* buffering nesting level (output buffer only) */
  int nsize;           /* bytes from data to the end of the allocation */
  unsigned char *data;
  /* The allocation.  Taking frames from the front of an input buffer moves
   * data on instead of moving the bytes after them; they move back to the
   * start only when fewer than MAX_LEN_PACKET bytes would be left behind
   * data (a read adds up to MAX_LEN_PACKET - ndata), or when none are held. */
  unsigned char *base;
};

/* Moves the held bytes back to the start of the allocation (the rare
 * step of socket_packet_buffer_consume). */
void socket_packet_buffer_compact(struct socket_packet_buffer *buf);

/* Takes len bytes (at most ndata) from the front of an input buffer
 * (inline: every received frame is taken). */
inline void socket_packet_buffer_consume(struct socket_packet_buffer *buf,
                                         int len)
{
  len = len < buf->ndata ? len : buf->ndata;
  if (len <= 0) {
    return;
  }
  buf->ndata -= len;
  buf->data += len;
  buf->nsize -= len;
  if (buf->ndata == 0 || buf->nsize < MAX_LEN_PACKET) {
    socket_packet_buffer_compact(buf);
  }
}

/* Capability words remembered per connection, and their longest length. */
#define CONN_CAP_CACHE_SIZE 16
#define CONN_CAP_WORD_LEN 32

struct connection {
  int id; /* unique while the server runs */
  int sock;
  bool used;             /* the slot holds a live connection */
  bool established;      /* the login has completed */
  bool first_packet;     /* no packet received yet (only logged) */
  struct player *player; /* attached player, or NULL */
  bool observer;
  struct socket_packet_buffer *buffer;      /* input */
  struct socket_packet_buffer *send_buffer; /* output */
  time_t last_write;      /* last time bytes went to the socket */
  double ping_time;       /* last round trip, seconds */
  struct conn_list *self; /* a list holding just this connection */
  char username[MAX_LEN_NAME];
  char addr[MAX_LEN_ADDR];
  char capability[MAX_LEN_CAPSTR]; /* the peer's protocol capabilities */
  /* Remembered answers of has_capability() for this connection: the
   * packet layouts ask for the same few words for every record, and a
   * scan of the whole capability string per field costs more than the
   * encoding itself.  Valid only while capstr equals capability. */
  struct {
    char capstr[MAX_LEN_CAPSTR];
    int caplen; /* strlen of capstr */
    char words[CONN_CAP_CACHE_SIZE][CONN_CAP_WORD_LEN];
    /* Where each word was asked from: the layouts ask with the same
     * literal every time, so a pointer compare finds it. */
    const char *asked[CONN_CAP_CACHE_SIZE];
    bool answers[CONN_CAP_CACHE_SIZE];
    int count;
  } cap_cache;
  enum cmdlevel_id access_level;
  bool delayed_disconnect; /* failed while closing was not allowed */
  /* Frames from the peer that could not be taken (log_invalid_frame). */
  int invalid_frames;

  /* Called after each flush with whether output is still pending. */
  void (*notify_of_writable_data)(struct connection *pc, bool data_available);

  struct {
    int last_request_id_used;
    int last_processed_request_id_seen;
    int request_id_of_currently_handled_packet;
  } client;

  struct {
    int currently_processed_request_id;
    int last_request_id_seen;
    struct timer_list *ping_timers;
    int authentication_tries;
    time_t authentication_stop;
    enum auth_status status;
    /* A password of this connection is being hashed or checked: replies
     * wait until the result has been applied. */
    bool auth_pending;
    /* Requests refused for the state of the connection or the game; only
     * the first is logged at its own level. */
    int refused_requests;
  } server;

  /* Called for each received packet before it is decoded. */
  void (*incoming_packet_notify)(struct connection *pc, int packet_type,
                                 int size);
  /* Called for each packet before it is sent. */
  void (*outgoing_packet_notify)(struct connection *pc, int packet_type,
                                 int size, int request_id);
};

typedef void (*CLOSE_FUN)(struct connection *pc);
void close_socket_set_callback(CLOSE_FUN fun);
CLOSE_FUN close_socket_get_callback(void);

/* Nesting counter: while above 0 a failing connection is only marked
 * (its delayed_disconnect member) instead of being closed. */
extern int delayed_disconnect;

/* Closes a connection whose socket failed or whose peer broke the
 * protocol: through the close callback, or only marks it
 * (delayed_disconnect member) while the global counter is above 0. */
void connection_fail(struct connection *pc);

/* has_capability(word, pc->capability), answered from the connection's
 * cache when the capability string has not changed since. */
bool conn_has_capability(struct connection *pc, const char *word);
/* The same in two steps, for a coder that asks several times for one
 * frame: conn_capability_check once (it notices a changed capability
 * string), then conn_capability_answer for each word.  The words given to
 * conn_capability_answer are texts that never change (literals): they
 * are found again by their address. */
/* Forgets the remembered answers of a connection whose capability string
 * changed (conn_capability_check calls it). */
void conn_capability_refresh(struct connection *pc);
/* The answer for a word not yet asked by its address. */
bool conn_capability_answer_new(struct connection *pc, const char *word);

/* Inline: every frame with an optional field asks. */
inline void conn_capability_check(struct connection *pc)
{
  auto &cache = pc->cap_cache;

  /* The same string: the same bytes up to and with the cached one's NUL
   * (a memcmp of known length, which is cheaper than strcmp).  A record
   * still zero has an empty cache and matches an empty string. */
  const size_t n = static_cast<size_t>(cache.caplen) + 1;

  if (cache.caplen < 0 || n > sizeof(cache.capstr)
      || memcmp(cache.capstr, pc->capability, n) != 0) {
    conn_capability_refresh(pc);
  }
}
inline bool conn_capability_answer(struct connection *pc, const char *word)
{
  auto &cache = pc->cap_cache;

  for (int i = 0; i < cache.count; i++) {
    if (cache.asked[i] == word) {
      return cache.answers[i];
    }
  }
  return conn_capability_answer_new(pc, word);
}

struct socket_packet_buffer *new_socket_packet_buffer(void);
void free_socket_packet_buffer(struct socket_packet_buffer *buf);

/* Receives at most MAX_LEN_PACKET - ndata bytes after the held ones.
 * Returns the count, 0 when the socket has nothing ready (non-blocking
 * socket, EAGAIN/EINTR), or -1 at end of stream, on error, or when the
 * buffer already holds a whole frame's worth without a complete packet. */
int read_socket_data(int sock, struct socket_packet_buffer *buffer);

void send_connection_data(struct connection *pc, const unsigned char *data,
                          int len);
void flush_connection_send_buffer_all(struct connection *pc);
void flush_connection_send_buffer_packets(struct connection *pc);

void connection_do_buffer(struct connection *pc);
void connection_do_unbuffer(struct connection *pc);
void conn_list_do_buffer(struct conn_list *dest);
void conn_list_do_unbuffer(struct conn_list *dest);

/* For its lifetime a failing connection is only marked, not closed (the
 * delayed_disconnect counter). */
class deferred_disconnects {
public:
  deferred_disconnects() { delayed_disconnect++; }
  ~deferred_disconnects() { delayed_disconnect--; }
  deferred_disconnects(const deferred_disconnects &) = delete;
  deferred_disconnects &operator=(const deferred_disconnects &) = delete;
};

/* For its lifetime the output of a connection (or of every connection of
 * a list) is buffered, then sent: connection_do_buffer and
 * connection_do_unbuffer, or their list forms. */
template <class T, void (*Buffer)(T *), void (*Unbuffer)(T *)>
class output_buffering {
public:
  explicit output_buffering(T *target) : target_(target) { Buffer(target_); }
  ~output_buffering() { Unbuffer(target_); }
  output_buffering(const output_buffering &) = delete;
  output_buffering &operator=(const output_buffering &) = delete;

private:
  T *target_;
};
using buffered_output =
    output_buffering<struct connection, connection_do_buffer,
                     connection_do_unbuffer>;
using buffered_list_output =
    output_buffering<struct conn_list, conn_list_do_buffer,
                     conn_list_do_unbuffer>;

int get_next_request_id(int old_request_id);

const char *cmdlevel_name(enum cmdlevel_id lvl);
enum cmdlevel_id cmdlevel_named(const char *token);

struct connection *find_conn_by_user(const char *user_name);
struct connection *find_conn_by_user_prefix(const char *user_name,
                                            enum m_pre_result *result);
struct connection *find_conn_by_id(int id);

const char *conn_description(const struct connection *pconn);
