/* Packets as a server sends them, for the client tests. */
#pragma once

#include "packets.h"
#include "unit.h"

/* An idle unit at full health (10 hit points) with 3 moves left. */
inline struct packet_unit_info unit_info_packet(int id, int owner, int x,
                                                int y, int type,
                                                int homecity = 0)
{
  struct packet_unit_info u = {};

  u.id = id;
  u.owner = owner;
  u.x = x;
  u.y = y;
  u.type = type;
  u.hp = 10;
  u.movesleft = 3;
  u.activity = ACTIVITY_IDLE;
  u.homecity = homecity;
  return u;
}
