/*
 * capstr: this program's protocol capability string.
 *
 * Words with '+' are mandatory: two ends talk only if each has all of the
 * other's mandatory words.  Words without '+' are optional and switch
 * fields of packets on or off per connection (encoders test the receiving
 * connection's capability, decoders the sending one's).
 */
#pragma once

#include "connection.h" /* MAX_LEN_CAPSTR */

/* The built-in capability list (the word +goto_pack appears twice; the
 * list is kept exactly as peers have always seen it). */
#define CAPABILITY                                                            \
  "+1.14.0 conn_info +occupied team tech_impr_gfx "                           \
  "city_struct_minor_cleanup obsolete_last class_legend +impr_req +waste "    \
  "+fastfocus +continent +small_dipl +no_nation_selected +diplomacy "         \
  "+no_extra_tiles +diplomacy2 +citizens_style +root_tech auth "              \
  "+nat_ulimit +retake +goto_pack borders dip +packet_short_unit "            \
  "+unit_occupied endgame_rep +terr_flags +topo_id +goto_pack"

/* The environment variable that overrides the built-in list. */
#define CAPABILITY_ENV "QUORVAN_CAPS"

/* Written once at start-up, then only read. */
extern char our_capability[MAX_LEN_CAPSTR];

/* Fills our_capability from QUORVAN_CAPS when it is set (cut to
 * MAX_LEN_CAPSTR - 1 characters), else from CAPABILITY. */
void init_our_capability(void);
