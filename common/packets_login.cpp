/* Login, connection and generic packets: their layouts, encoders, decoders
 * and validators. */
#include <climits>
#include <cmath>

#include "events.h"
#include "packets_wire.h"
#include "support.h"

using packets_wire::is_player_slot;

// Encoder and decoder both come from this one body, told apart by IO::encoding and IO::decoding,
// so the order and width of the calls are the wire format itself. Moving, resizing or inserting a
// field breaks peers that still use the old order.
WIRE_LAYOUT(login_request)
{
  io.str(p.short_name);
  io.u32(p.major_version);
  io.u32(p.minor_version);
  io.u32(p.patch_version);
  io.str(p.capability);
  if constexpr (IO::decoding) {
    /* Older clients end the request here: the user name is the short name
     * and the version label empty. */
    if (io.remaining() == 0) {
      // The size given is that of the destination array, so a short name longer than username is
      // cut to fit.
      mystrlcpy(p.username, p.short_name, sizeof(p.username));
    } else {
      io.str(p.username);
    }
    if (io.remaining() > 0) {
      io.str(p.version_label);
    }
  } else {
    // Both strings are written without a test, so a request from this encoder takes the longer
    // path when it is decoded.
    io.str(p.username);
    io.str(p.version_label);
  }
}

WIRE_LAYOUT(login_reply)
{
  io.bool32(p.you_can_login);
  io.str(p.message);
  io.str(p.capability);
  if constexpr (IO::encoding) {
    /* The id of the connection the reply goes out on. */
    if (io.has_cap("conn_info")) {
      // The id of the live connection wins; the record's own conn_id is used only when there is no
      // connection to ask.
      int conn_id = io.conn() != nullptr ? io.conn()->id : p.conn_id;
      io.u32(conn_id);
    }
  } else {
    /* The reply arrives before the client stored the server's capability:
     * the string it carries decides. */
    if (has_capability("conn_info", p.capability)) {
      io.u32(p.conn_id);
    }
  }
}

WIRE_LAYOUT(authentication_request)
{
  io.u16(p.type);
  io.str(p.message);
}

WIRE_LAYOUT(authentication_reply)
{
  io.str(p.password);
}

// Nothing is read or written, because the packet type alone is the message. The casts mark the
// parameters as deliberately unused.
WIRE_LAYOUT(generic_empty)
{
  (void)io;
  (void)p;
}

WIRE_LAYOUT(generic_message)
{
  io.u8(p.x); /* -1 travels as 255 */
  if constexpr (IO::encoding) {
    // When x is -1, y is sent as 255 whatever it holds, and decoding turns an x of 255 back into
    // -1 for both. So (-1, 40) arrives as (-1, -1), and 255 cannot be used as a real x.
    io.u8(p.x == -1 ? 255 : p.y);
  } else {
    io.u8(p.y);
  }
  io.u32(p.event);
  io.str(p.message);
  if constexpr (IO::decoding) {
    if (p.x == 255) {
      p.x = -1;
      p.y = -1;
    }
  }
}

WIRE_LAYOUT(generic_integer)
{
  io.u32(p.value);
}

WIRE_LAYOUT(generic_values)
{
  io.u16(p.id);
  if constexpr (IO::decoding) {
    // A shorter packet is accepted: with 4 bytes after the id, value1 is read and value2 keeps
    // what the record held before decoding.
    if (io.remaining() >= 4) {
      io.u32(p.value1);
    }
    if (io.remaining() >= 4) {
      io.u32(p.value2);
    }
  } else {
    io.u32(p.value1);
    io.u32(p.value2);
  }
}

WIRE_LAYOUT(conn_info)
{
  io.u32(p.id);
  // The three flags share one byte, so a flag's number is part of the wire format and must not
  // change.
  io.flag_byte({{0, &p.used}, {1, &p.established}, {2, &p.observer}});
  io.u8(p.player_num);
  io.u8(p.access_level);
  io.str(p.username);
  io.str(p.addr);
  io.str(p.capability);
}

/* Seconds to whole microseconds, truncated; times beyond the 32-bit range
 * (never measured) are held at its ends. */
static int ping_to_micros(double seconds)
{
  double us = std::trunc(seconds * 1000000.0);
  // The test is negated so that NaN, which fails every comparison, also ends here and does not
  // reach the cast, where it would be undefined. The limits are about 2147 seconds either way;
  // 0.25 seconds becomes 250000.
  if (!(us >= INT_MIN)) {
    return INT_MIN;
  }
  if (us > INT_MAX) {
    return INT_MAX;
  }
  return static_cast<int>(us);
}

WIRE_LAYOUT(ping_info)
{
  int n = MIN(MAX(p.connections, 0), MAX_NUM_PLAYERS);
  if constexpr (IO::encoding) {
    io.u8(n);
    for (int i = 0; i < n; i++) {
      io.u8(p.conn_id[i]);
      io.u32(ping_to_micros(p.ping_time[i]));
    }
  } else {
    io.u8(p.connections);
    // The count byte can be as high as 255, so it is held to the array size before the loop writes
    // any entry. No lower bound is needed, since u8 reads no negative number.
    p.connections = MIN(p.connections, MAX_NUM_PLAYERS);
    for (int i = 0; i < p.connections; i++) {
      int us = 0;
      io.u8(p.conn_id[i]);
      io.u32(us);
      p.ping_time[i] = us / 1000000.0;
    }
  }
}

WIRE_LAYOUT(alloc_nation)
{
  io.u32(p.nation_no);
  io.str(p.name);
  io.bool8(p.is_male);
  io.u8(p.city_style);
}

WIRE_LAYOUT(nations_used)
{
  if constexpr (IO::encoding) {
    int n = MIN(MAX(p.num_nations_used, 0), MAX_NUM_PLAYERS);
    for (int i = 0; i < n; i++) {
      // Nation numbers travel in 16 bits; a negative or larger one would arrive as a different
      // nation.
      qv_assert((p.nations_used[i] & 0xffff) == p.nations_used[i]);
      io.u16(p.nations_used[i]);
    }
  } else {
    /* No count: as many as there are, at most one per player. */
    p.num_nations_used = 0;
    // Two bytes make one nation, so 6 remaining bytes give 3 entries. The second condition keeps
    // the index inside the array however long the packet is.
    while (io.remaining() >= 2 && p.num_nations_used < MAX_NUM_PLAYERS) {
      io.u16(p.nations_used[p.num_nations_used]);
      p.num_nations_used++;
    }
  }
}

WIRE_LAYOUT(endgame_report)
{
  int n = p.nscores;
  if constexpr (IO::encoding) {
    n = MIN(MAX(n, 0), MAX_NUM_PLAYERS);
    io.u8(n);
  } else {
    io.u8(p.nscores);
    p.nscores = MIN(p.nscores, MAX_NUM_PLAYERS);
    n = p.nscores;
  }
  // An entry takes 35 bytes with this capability and 32 without it. Both ends must agree on it, or
  // everything from the second entry on is read at the wrong offset.
  bool wide_spaceship = io.has_cap("endgame_rep");
  for (int i = 0; i < n; i++) {
    io.u16(p.id[i]);
    io.u16(p.score[i]);
    io.u32(p.pop[i]);
    io.u16(p.bnp[i]);
    io.u16(p.mfg[i]);
    io.u16(p.cities[i]);
    io.u16(p.techs[i]);
    io.u16(p.mil_service[i]);
    io.u8(p.wonders[i]);
    io.u16(p.research[i]);
    io.u32(p.landarea[i]);
    io.u32(p.settledarea[i]);
    io.u16(p.literacy[i]);
    if (wide_spaceship) {
      io.u32(p.spaceship[i]);
    } else {
      io.u8(p.spaceship[i]);
    }
  }
}

PACKET_FUNCTIONS(login_request, PACKET_LOGIN_REQUEST)
PACKET_FUNCTIONS(login_reply, PACKET_LOGIN_REPLY)
PACKET_FUNCTIONS(authentication_request, PACKET_AUTHENTICATION_REQUEST)
PACKET_FUNCTIONS(authentication_reply, PACKET_AUTHENTICATION_REPLY)
PACKET_FUNCTIONS(conn_info, PACKET_CONN_INFO)
PACKET_FUNCTIONS(ping_info, PACKET_PING_INFO)
PACKET_FUNCTIONS(alloc_nation, PACKET_ALLOC_NATION)
PACKET_FUNCTIONS(nations_used, PACKET_SELECT_NATION)

int send_packet_generic_empty(struct connection *pc, enum packet_type type)
{
  const struct packet_generic_empty empty {};
  return packets_wire::encode_record(pc, type, empty, WIRE_OF(generic_empty));
}

void lsend_packet_generic_empty(struct conn_list *dest, enum packet_type type)
{
  // The type is passed on as the argument that send_packet_generic_empty takes for each
  // connection.
  packets_wire::lsend_all(dest, send_packet_generic_empty, type);
}

// No packet type is fixed here, since one layout can serve several types; the validators for
// generic_integer and generic_values look at the type they are given.
TYPE_FIRST_PACKET_FUNCTIONS(generic_message)
TYPE_FIRST_PACKET_FUNCTIONS(generic_integer)
TYPE_FIRST_PACKET_FUNCTIONS(generic_values)
TYPE_FIRST_PACKET_FUNCTIONS(endgame_report)
PACKET_RECEIVER(generic_empty)

/* ---- validators --------------------------------------------------------- */

const char *validate_packet_authentication_request(enum packet_type,
                                                   const void *packet)
{
  auto *p = static_cast<const struct packet_authentication_request *>(packet);
  // The range test relies on the authentication types being consecutive values from
  // AUTH_LOGIN_FIRST to AUTH_NEWUSER_RETRY.
  if (p->type < AUTH_LOGIN_FIRST || p->type > AUTH_NEWUSER_RETRY) {
    return "type";
  }
  return nullptr;
}

const char *validate_packet_generic_message(enum packet_type,
                                            const void *packet)
{
  auto *p = static_cast<const struct packet_generic_message *>(packet);
  // E_NOEVENT is a valid value, while E_LAST marks the end of the range and is refused.
  if (p->event < E_NOEVENT || p->event >= E_LAST) {
    return "event";
  }
  return nullptr;
}

// What value means depends on the packet type, so it is checked as a player number only for
// PACKET_REMOVE_PLAYER and passes unchecked for the others.
const char *validate_packet_generic_integer(enum packet_type type,
                                            const void *packet)
{
  auto *p = static_cast<const struct packet_generic_integer *>(packet);
  if (type == PACKET_REMOVE_PLAYER && !is_player_slot(p->value)) {
    return "value (player number)";
  }
  return nullptr;
}

const char *validate_packet_generic_values(enum packet_type type,
                                           const void *packet)
{
  auto *p = static_cast<const struct packet_generic_values *>(packet);
  if (type == PACKET_PLAYER_CANCEL_PACT && !is_player_slot(p->id)) {
    return "id (player number)";
  }
  return nullptr;
}

const char *validate_packet_conn_info(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_conn_info *>(packet);
  /* 255: the connection has no player. */
  if (!is_player_slot(p->player_num) && p->player_num != 255) {
    return "player_num";
  }
  if (p->access_level < ALLOW_NONE || p->access_level >= ALLOW_NUM) {
    return "access_level";
  }
  return nullptr;
}

const char *validate_packet_ping_info(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_ping_info *>(packet);
  if (p->connections < 0 || p->connections > MAX_NUM_PLAYERS) {
    return "connections";
  }
  return nullptr;
}

const char *validate_packet_nations_used(enum packet_type, const void *packet)
{
  auto *p = static_cast<const struct packet_nations_used *>(packet);
  if (p->num_nations_used < 0 || p->num_nations_used > MAX_NUM_PLAYERS) {
    return "num_nations_used";
  }
  return nullptr;
}

const char *validate_packet_endgame_report(enum packet_type,
                                           const void *packet)
{
  auto *p = static_cast<const struct packet_endgame_report *>(packet);
  // The count has to be checked before the loop below uses it to index the id array.
  if (p->nscores < 0 || p->nscores > MAX_NUM_PLAYERS) {
    return "nscores";
  }
  for (int i = 0; i < p->nscores; i++) {
    if (!is_player_slot(p->id[i])) {
      return "id (player number)";
    }
  }
  return nullptr;
}
