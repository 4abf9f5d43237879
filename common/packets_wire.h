/*
 * packets_wire: the two field walkers behind the packet records (private
 * to the packets_*.cpp files).
 *
 * Each record's layout is one function template
 *
 *     template <class IO, class P> void wire_x(IO &io, P &p)
 *
 * that names the fields in wire order: io.u8(p.owner); io.str(p.name); ...
 * It is instantiated twice: with WireOut (P is const, every call writes the
 * field to the frame) and with WireIn (P is the new record, every call reads
 * the field into it).  Layout hooks are plain code inside the function:
 * io.has_cap("word") tests the capability that switches a field (the
 * receiver's when encoding, the sender's when decoding), io.remaining()
 * guards optional trailing fields, `if constexpr (IO::decoding)` holds what
 * only one side does.
 *
 * Reading follows the cursor's rules: a field that runs past the data
 * leaves its member unchanged, so a member missing from a short packet keeps
 * the record's value-initialised value.  A value read into a member of an
 * enumeration type is stored only when it is one of the enumeration's
 * values (wire_enum_max); any other value marks the decoder `bad`, and the
 * frame is dropped with a log line, because such a value could not even be
 * held by the member.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "capability.h"
#include "dataio.h"
#include "log.h"
#include "mem.h"
#include "packets.h"

namespace packets_wire {

/* Largest value of each enumeration that a record member of that type may
 * receive from the wire. */
template <class E> struct wire_enum_max;
template <> struct wire_enum_max<enum spaceship_state> {
  static constexpr int value = SSHIP_ARRIVED;
};
template <> struct wire_enum_max<enum cmdlevel_id> {
  static constexpr int value = ALLOW_UNRECOGNIZED;
};
template <> struct wire_enum_max<enum diplstate_type> {
  static constexpr int value = DS_LAST - 1;
};
template <> struct wire_enum_max<enum impr_range> {
  static constexpr int value = IR_LAST;
};
template <> struct wire_enum_max<enum effect_type> {
  static constexpr int value = EFT_LAST;
};
template <> struct wire_enum_max<enum effect_range> {
  static constexpr int value = EFR_LAST;
};
template <> struct wire_enum_max<enum tile_terrain_type> {
  static constexpr int value = T_LAST;
};
template <> struct wire_enum_max<enum terrain_river_type> {
  static constexpr int value = R_AS_SPECIAL;
};
template <> struct wire_enum_max<enum special_river_move> {
  static constexpr int value = RMV_FAST_ALWAYS;
};

/* Enumerations with a fixed underlying type hold any int: they are stored
 * as received and checked by the record's validator. */
template <class T>
concept WireInt =
    (std::is_integral_v<T> || std::is_enum_v<T>)&&!std::is_same_v<T, bool>;

/* A bit of a flag byte and the boolean member it carries. */
template <class B> struct FlagBit {
  int bit;
  B *field;
};

/* Bit n of a 64-bit set travels as bit n mod 8 of byte n / 8. */
inline void bv64_to_bytes(uint64_t v, unsigned char out[8])
{
  for (int i = 0; i < 8; i++) {
    out[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xff);
  }
}

inline uint64_t bv64_from_bytes(const unsigned char in[8])
{
  uint64_t v = 0;
  for (int i = 0; i < 8; i++) {
    v |= static_cast<uint64_t>(in[i]) << (8 * i);
  }
  return v;
}

/* The capabilities of one frame's peer: the connection's remembered
 * answers, checked against its capability string at the frame's first
 * question (a frame without optional fields never looks). */
class frame_caps {
public:
  bool has(struct connection *pc, const char *word)
  {
    if (pc == nullptr) {
      return false;
    }
    if (!checked_) {
      conn_capability_check(pc);
      checked_ = true;
    }
    return conn_capability_answer(pc, word);
  }

private:
  bool checked_ = false;
};

/* ---- encoding ----------------------------------------------------------- */

class WireOut {
public:
  static constexpr bool encoding = true;
  static constexpr bool decoding = false;

  WireOut(struct connection *pc, enum packet_type type) : pc_(pc), type_(type)
  {
    packet_frame_begin(&dout_, buffer_, type);
  }
  WireOut(const WireOut &) = delete;
  WireOut &operator=(const WireOut &) = delete;

  /* Writes the length and sends the frame; the request id. */
  int finish() { return packet_frame_send(pc_, &dout_); }

  enum packet_type type() const { return type_; }
  /* The receiver's capability (the layouts name it with a literal). */
  bool has_cap(const char *word) { return caps_.has(pc_, word); }
  const struct connection *conn() const { return pc_; }

  template <WireInt T> void u8(const T &v)
  {
    dio_put_uint8(&dout_, as_int(v));
  }
  template <WireInt T> void u16(const T &v)
  {
    dio_put_uint16(&dout_, as_int(v));
  }
  template <WireInt T> void u32(const T &v)
  {
    dio_put_uint32(&dout_, as_int(v));
  }
  /* Signed values travel in the unsigned fields as two's complement. */
  template <WireInt T> void s8(const T &v) { u8(v); }
  template <WireInt T> void s16(const T &v) { u16(v); }
  void bool8(bool v) { dio_put_bool8(&dout_, v); }
  void bool32(bool v) { dio_put_bool32(&dout_, v); }

  /* A text member; one that lacks its terminator travels cut to size - 1
   * characters. */
  template <size_t N> void str(const char (&s)[N])
  {
    if (memchr(s, '\0', N) != nullptr) {
      dio_put_string(&dout_, s);
    } else {
      char copy[N];
      memcpy(copy, s, N - 1);
      copy[N - 1] = '\0';
      dio_put_string(&dout_, copy);
    }
  }
  /* A text that a member points at (help texts). */
  void str_ptr(const char *s)
  {
    dio_put_string(&dout_, s != nullptr ? s : "");
  }
  /* An empty string in place of a field the receiver does not get. */
  void empty_str() { dio_put_string(&dout_, ""); }

  template <size_t N> void bit_string(const char (&s)[N])
  {
    if (memchr(s, '\0', N) != nullptr) {
      dio_put_bit_string(&dout_, s);
    } else {
      char copy[N];
      memcpy(copy, s, N - 1);
      copy[N - 1] = '\0';
      dio_put_bit_string(&dout_, copy);
    }
  }
  void tech_list(const int (&v)[MAX_NUM_TECH_LIST])
  {
    dio_put_tech_list(&dout_, v);
  }
  void worklist(const struct worklist &wl) { dio_put_worklist(&dout_, &wl); }
  void city_map(const char (&s)[PACKET_CITY_MAP_LEN])
  {
    dio_put_city_map(&dout_, s);
  }
  void memory(const void *p, size_t n) { dio_put_memory(&dout_, p, n); }
  void bv64(uint64_t v)
  {
    unsigned char bytes[8];
    bv64_to_bytes(v, bytes);
    dio_put_memory(&dout_, bytes, sizeof(bytes));
  }
  /* Lists ended by a stop value: uint8 count, then each element.  The
   * caller's list may be missing (sent empty). */
  template <class T> void vec8_u8(T *const &v, int stop)
  {
    vec8(v, stop, false);
  }
  template <class T> void vec8_u16(T *const &v, int stop)
  {
    vec8(v, stop, true);
  }

  /* Flag byte: bit `bit` is set when its member is true. */
  void flag_byte(std::initializer_list<FlagBit<const bool>> bits)
  {
    int v = 0;
    for (const auto &b : bits) {
      if (*b.field) {
        v |= 1 << b.bit;
      }
    }
    u8(v);
  }

  /* What only the decoder does. */
  template <class T, class V> void set(const T &, const V &) {}

private:
  template <class T> static int as_int(const T &v)
  {
    return static_cast<int>(v);
  }

  template <class T> void vec8(const T *v, int stop, bool wide)
  {
    /* The elements travel as ints; at most 255 of them. */
    int tmp[256];
    int n = 0;
    if (v != nullptr) {
      while (n < 255 && static_cast<int>(v[n]) != stop) {
        tmp[n] = static_cast<int>(v[n]);
        n++;
      }
    }
    tmp[n] = stop;
    if (wide) {
      dio_put_uint16_vec8(&dout_, tmp, stop);
    } else {
      dio_put_uint8_vec8(&dout_, tmp, stop);
    }
  }

  struct connection *pc_;
  enum packet_type type_;
  frame_caps caps_;
  struct data_out dout_;
  unsigned char buffer_[MAX_LEN_PACKET];
};

/* ---- decoding ----------------------------------------------------------- */

class WireIn {
public:
  static constexpr bool encoding = false;
  static constexpr bool decoding = true;

  WireIn(struct connection *pc, enum packet_type type, struct data_in *din)
      : pc_(pc), type_(type), din_(din)
  {}
  WireIn(const WireIn &) = delete;
  WireIn &operator=(const WireIn &) = delete;

  enum packet_type type() const { return type_; }
  /* The sender's capability (the layouts name it with a literal). */
  bool has_cap(const char *word) { return caps_.has(pc_, word); }
  const struct connection *conn() const { return pc_; }
  size_t remaining() const { return dio_input_remaining(din_); }
  /* The name of the first member that received a value it cannot hold. */
  const char *bad() const { return bad_; }

  template <WireInt T> void u8(T &v) { get(v, dio_get_uint8); }
  template <WireInt T> void u16(T &v) { get(v, dio_get_uint16); }
  template <WireInt T> void u32(T &v) { get(v, dio_get_uint32); }
  /* A signed byte: values above 127 are negative. */
  template <WireInt T> void s8(T &v)
  {
    int t = static_cast<int>(v) & 0xff;
    dio_get_uint8(din_, &t);
    store(v, t > 127 ? t - 256 : t);
  }
  template <WireInt T> void s16(T &v) { get(v, dio_get_sint16); }
  void bool8(bool &v) { dio_get_bool8(din_, &v); }
  void bool32(bool &v) { dio_get_bool32(din_, &v); }

  template <size_t N> void str(char (&s)[N]) { dio_get_string(din_, s, N); }
  /* An optional trailing text: read only when bytes remain, into a new
   * buffer of exactly the remaining size; absent otherwise. */
  void str_ptr(char *&s)
  {
    size_t n = remaining();
    if (n == 0) {
      return;
    }
    qv_free(s);
    s = static_cast<char *>(qv_malloc(n));
    dio_get_string(din_, s, n);
  }

  template <size_t N> void bit_string(char (&s)[N])
  {
    dio_get_bit_string(din_, s, N);
  }
  void tech_list(int (&v)[MAX_NUM_TECH_LIST]) { dio_get_tech_list(din_, v); }
  void worklist(struct worklist &wl) { dio_get_worklist(din_, &wl); }
  void city_map(char (&s)[PACKET_CITY_MAP_LEN])
  {
    dio_get_city_map(din_, s, sizeof(s));
  }
  void memory(void *p, size_t n) { dio_get_memory(din_, p, n); }
  void bv64(uint64_t &v)
  {
    unsigned char bytes[8];
    bv64_to_bytes(v, bytes);
    dio_get_memory(din_, bytes, sizeof(bytes));
    v = bv64_from_bytes(bytes);
  }
  /* The list becomes a new array owned by the record. */
  template <class T> void vec8_u8(T *&v, int stop)
  {
    vec8(v, stop, dio_get_uint8_vec8);
  }
  template <class T> void vec8_u16(T *&v, int stop)
  {
    vec8(v, stop, dio_get_uint16_vec8);
  }

  void flag_byte(std::initializer_list<FlagBit<bool>> bits)
  {
    int v = 0;
    u8(v);
    for (const auto &b : bits) {
      *b.field = (v & (1 << b.bit)) != 0;
    }
  }

  /* Sets a member that the layout gives a value without a field. */
  template <class T, class V> void set(T &member, const V &value)
  {
    member = static_cast<T>(value);
  }

  /* Marks the record as holding a value it cannot use. */
  void mark_bad(const char *what)
  {
    if (bad_ == nullptr) {
      bad_ = what;
    }
  }

  /* Stores a received int into a member, checking enumeration values. */
  template <class T> void store(T &member, int value)
  {
    /* An enumeration member either holds any int (a fixed underlying
     * type, list-initialisable from an int) or has its largest value
     * listed above. */
    static_assert(
        !std::is_enum_v<T> || requires { T{int{}}; }
            || requires { wire_enum_max<T>::value; },
        "list the enumeration in wire_enum_max");
    if constexpr (requires { wire_enum_max<T>::value; }) {
      if (value < 0 || value > wire_enum_max<T>::value) {
        mark_bad("enumeration value");
        return;
      }
    }
    member = static_cast<T>(value);
  }

private:
  template <class T> void get(T &v, void (*reader)(struct data_in *, int *))
  {
    /* A read past the data leaves t, and so the member, unchanged. */
    int t = static_cast<int>(v);
    reader(din_, &t);
    store(v, t);
  }

  template <class T>
  void vec8(T *&v, int stop, void (*reader)(struct data_in *, int **, int))
  {
    int *ints = nullptr;
    reader(din_, &ints, stop);
    if constexpr (std::is_same_v<T, int>) {
      qv_free(v);
      v = ints;
    } else {
      /* The elements are copied into an array of the member's own type. */
      int n = 0;
      while (ints[n] != stop) {
        n++;
      }
      T *out = static_cast<T *>(qv_malloc((n + 1) * sizeof(T)));
      for (int i = 0; i <= n; i++) {
        if constexpr (requires { wire_enum_max<T>::value; }) {
          if (ints[i] < 0 || ints[i] > wire_enum_max<T>::value) {
            mark_bad("list element");
            ints[i] = stop;
            out[i] = static_cast<T>(stop);
            n = i;
            break;
          }
        }
        out[i] = static_cast<T>(ints[i]);
      }
      qv_free(ints);
      qv_free(v);
      v = out;
    }
  }

  struct connection *pc_;
  enum packet_type type_;
  frame_caps caps_;
  struct data_in *din_;
  const char *bad_ = nullptr;
};

/* Allocates a value-initialised record, decodes it with `wire`, and drops
 * it (NULL, with a log line) when a member received a value it cannot
 * hold. */
/* One freed record of each small plain type is kept for the next one
 * decoded: a burst of map packets then allocates nothing.  Main thread
 * only, as the packet code is. */
constexpr size_t SMALL_RECORD_BYTES = 512;

template <class P> constexpr bool is_small_record()
{
  return sizeof(P) <= SMALL_RECORD_BYTES
         && std::is_trivially_copyable_v<
             P> && std::is_trivially_destructible_v<P>;
}

template <class P> struct spare_record {
  static inline P *slot = nullptr;
};

/* A value-initialised record, the spare one when there is one. */
template <class P> P *new_record()
{
  if constexpr (is_small_record<P>()) {
    if (P *packet = spare_record<P>::slot) {
      spare_record<P>::slot = nullptr;
      *packet = P{};
      return packet;
    }
  }
  return new P{};
}

template <class P, class Wire, class Free>
void *decode_record(struct connection *pc, enum packet_type type,
                    struct data_in *din, Wire wire, Free free_fn)
{
  P *packet = new_record<P>();
  WireIn io(pc, type, din);
  wire(io, *packet);
  if (io.bad() != nullptr) {
    freelog(LOG_ERROR, "received bad %s in packet (type %d)%s%s: dropped",
            io.bad(), static_cast<int>(type), pc != nullptr ? " from " : "",
            pc != nullptr ? conn_description(pc) : "");
    free_fn(packet);
    return nullptr;
  }
  return packet;
}

/* Encodes one record into a frame of the given type and sends it. */
template <class P, class Wire>
int encode_record(struct connection *pc, enum packet_type type, const P &p,
                  Wire wire)
{
  WireOut io(pc, type);
  wire(io, p);
  return io.finish();
}

/* Sends with send_packet_<name> to every connection of dest. */
template <class... Args>
void lsend_all(struct conn_list *dest,
               int (*send)(struct connection *, Args...),
               std::type_identity_t<Args>... args)
{
  lsend_each(dest, [&](struct connection *pc) { send(pc, args...); });
}

/* Frees the allocations a record owns, then the record. */
template <class P>
void free_owning(P *packet, std::initializer_list<void *> owned)
{
  if (packet != nullptr) {
    for (void *allocation : owned) {
      qv_free(allocation);
    }
    delete packet;
  }
}

/* Frees a record that owns nothing (or keeps it as the spare one). */
template <class P> void free_plain(void *packet)
{
  if constexpr (is_small_record<P>()) {
    if (packet != nullptr && spare_record<P>::slot == nullptr) {
      spare_record<P>::slot = static_cast<P *>(packet);
      return;
    }
  }
  delete static_cast<P *>(packet);
}

/* Adapts a typed validator to the table's signature. */
template <class P, const char *(*Check)(enum packet_type, const P &)>
const char *validate_thunk(enum packet_type type, const void *packet)
{
  return Check(type, *static_cast<const P *>(packet));
}

/* Small helpers of the validators. */
inline bool is_player_slot(int n)
{
  return n >= 0 && n < MAX_NUM_PLAYER_SLOTS;
}
/* An advance id, or A_LAST for none. */
inline bool is_tech_or_none(int n)
{
  return n >= 0 && n <= A_LAST;
}
/* The kinds of worklist entries, and the ids of the used entries. */
const char *check_worklist(const struct worklist &wl);

} // namespace packets_wire

/* The layout of a record: template <class IO, class P> wire_<name>. */
#define WIRE_LAYOUT(name)                                                     \
  template <class IO, class P> static void wire_##name(IO &io, P &p)
#define WIRE_OF(name) [](auto &io, auto &p) { wire_##name(io, p); }

/* send_packet_<name>, lsend_packet_<name> and receive_packet_<name> of a
 * record that serves one type, owns nothing and takes no extra argument. */
#define PACKET_FUNCTIONS(name, TYPE)                                          \
  int send_packet_##name(struct connection *pc,                               \
                         const struct packet_##name *packet)                  \
  {                                                                           \
    return packets_wire::encode_record(pc, TYPE, *packet, WIRE_OF(name));     \
  }                                                                           \
  void lsend_packet_##name(struct conn_list *dest,                            \
                           const struct packet_##name *packet)                \
  {                                                                           \
    packets_wire::lsend_all(dest, send_packet_##name, packet);                \
  }                                                                           \
  PACKET_RECEIVER(name)

/* The same for a record shared by several types: the type comes first
 * (TYPE_FIRST) or after the record (TYPE_LAST). */
#define TYPE_FIRST_PACKET_FUNCTIONS(name)                                     \
  int send_packet_##name(struct connection *pc, enum packet_type type,        \
                         const struct packet_##name *packet)                  \
  {                                                                           \
    return packets_wire::encode_record(pc, type, *packet, WIRE_OF(name));     \
  }                                                                           \
  void lsend_packet_##name(struct conn_list *dest, enum packet_type type,     \
                           const struct packet_##name *packet)                \
  {                                                                           \
    packets_wire::lsend_all(dest, send_packet_##name, type, packet);          \
  }                                                                           \
  PACKET_RECEIVER(name)
#define TYPE_LAST_PACKET_FUNCTIONS(name)                                      \
  int send_packet_##name(struct connection *pc,                               \
                         const struct packet_##name *packet,                  \
                         enum packet_type type)                               \
  {                                                                           \
    return packets_wire::encode_record(pc, type, *packet, WIRE_OF(name));     \
  }                                                                           \
  void lsend_packet_##name(struct conn_list *dest,                            \
                           const struct packet_##name *packet,                \
                           enum packet_type type)                             \
  {                                                                           \
    packets_wire::lsend_all(dest, send_packet_##name, packet, type);          \
  }                                                                           \
  PACKET_RECEIVER(name)

/* receive_packet_<name> of a record that owns nothing. */
#define PACKET_RECEIVER(name)                                                 \
  void *receive_packet_##name(struct connection *pc, enum packet_type type,   \
                              struct data_in *din)                            \
  {                                                                           \
    return packets_wire::decode_record<struct packet_##name>(                 \
        pc, type, din, WIRE_OF(name),                                         \
        packets_wire::free_plain<struct packet_##name>);                      \
  }

/* The validators of each group (packet_tables.cpp puts them in the table). */
#define DECLARE_VALIDATOR(name)                                               \
  const char *validate_packet_##name(enum packet_type type, const void *packet)
DECLARE_VALIDATOR(authentication_request);
DECLARE_VALIDATOR(generic_message);
DECLARE_VALIDATOR(generic_integer);
DECLARE_VALIDATOR(generic_values);
DECLARE_VALIDATOR(conn_info);
DECLARE_VALIDATOR(ping_info);
DECLARE_VALIDATOR(nations_used);
DECLARE_VALIDATOR(endgame_report);
DECLARE_VALIDATOR(game_info);
DECLARE_VALIDATOR(map_info);
DECLARE_VALIDATOR(tile_info);
DECLARE_VALIDATOR(player_info);
DECLARE_VALIDATOR(player_request);
DECLARE_VALIDATOR(spaceship_info);
DECLARE_VALIDATOR(spaceship_action);
DECLARE_VALIDATOR(city_info);
DECLARE_VALIDATOR(short_city);
DECLARE_VALIDATOR(city_request);
DECLARE_VALIDATOR(unit_info);
DECLARE_VALIDATOR(short_unit);
DECLARE_VALIDATOR(unit_connect);
DECLARE_VALIDATOR(unittype_info);
DECLARE_VALIDATOR(goto_route);
DECLARE_VALIDATOR(diplomat_action);
DECLARE_VALIDATOR(diplomacy_info);
DECLARE_VALIDATOR(ruleset_control);
DECLARE_VALIDATOR(ruleset_unit);
DECLARE_VALIDATOR(ruleset_tech);
DECLARE_VALIDATOR(ruleset_building);
DECLARE_VALIDATOR(ruleset_terrain);
DECLARE_VALIDATOR(ruleset_government);
DECLARE_VALIDATOR(ruleset_government_ruler_title);
DECLARE_VALIDATOR(ruleset_nation);
DECLARE_VALIDATOR(ruleset_city);
DECLARE_VALIDATOR(ruleset_game);
#undef DECLARE_VALIDATOR

/* Free functions of the records that own allocations. */
void free_packet_ruleset_unit_any(void *packet);
void free_packet_ruleset_tech_any(void *packet);
void free_packet_ruleset_building_any(void *packet);
void free_packet_ruleset_terrain_any(void *packet);
void free_packet_ruleset_terrain_control_any(void *packet);
void free_packet_ruleset_government_any(void *packet);
