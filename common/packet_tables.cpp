/* The tables that tie each packet type to the decoder, the validator and
 * the free function of its record (see packets.h), generated from the rows
 * of packet_list.def. */
#include <iterator>

#include "packets_wire.h"

namespace {

using packets_wire::free_plain;

/* The attribute chunk's free function under the name the list expects. */
void free_packet_attribute_chunk_any(void *packet)
{
  free_packet_attribute_chunk(packet);
}

/* validator_of_<record> and free_of_<record> for each record kind. */
#define ZYR_VALIDATOR_yes(record) validate_packet_##record
#define ZYR_VALIDATOR_no(record) nullptr
#define ZYR_FREE_yes(record, type) free_packet_##record##_any
#define ZYR_FREE_no(record, type) free_plain<type>
#define PACKET_RECORD(record, type, validated, owns)                          \
  constexpr packet_validate_fn validator_of_##record =                        \
      ZYR_VALIDATOR_##validated(record);                                      \
  constexpr packet_free_fn free_of_##record = ZYR_FREE_##owns(record, type);
#include "packet_list.def"
#undef ZYR_VALIDATOR_yes
#undef ZYR_VALIDATOR_no
#undef ZYR_FREE_yes
#undef ZYR_FREE_no

/* The rows' numbers in row order: each row's number is its index, so the
 * tables below, built in row order, are indexed by packet type. */
constexpr int row_numbers[] = {
#define PACKET(name, number, ...) number,
#include "packet_list.def"
};

constexpr bool rows_numbered_in_order()
{
  for (size_t i = 0; i < std::size(row_numbers); i++) {
    if (row_numbers[i] != static_cast<int>(i)) {
      return false;
    }
  }
  return true;
}

static_assert(std::size(row_numbers) == PACKET_LAST,
              "PACKET_LAST is the number of rows of packet_list.def");
static_assert(rows_numbered_in_order(),
              "packet_list.def: the rows are numbered 0, 1, 2... in order");
static_assert(PACKET_LAST <= 256, "the frame carries the type in one byte");

/* Each enum value is its row's number. */
#define PACKET(name, number, ...)                                             \
  static_assert(PACKET_##name == (number), "PACKET_" #name);
#include "packet_list.def"

} // namespace

/* Indexed by packet type; the record of each type is in packets_defs.h. */
const packet_receive_fn packet_receive_table[PACKET_LAST] = {
#define PACKET(name, number, record, ...) receive_packet_##record,
#include "packet_list.def"
};

/* The stateless checks of each record's index-like fields; nullptr where a
 * record has none. */
const packet_validate_fn packet_validate_table[PACKET_LAST] = {
#define PACKET(name, number, record, ...) validator_of_##record,
#include "packet_list.def"
};

const packet_free_fn packet_free_table[PACKET_LAST] = {
#define PACKET(name, number, record, ...) free_of_##record,
#include "packet_list.def"
};
