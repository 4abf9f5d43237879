/*
 * Builds the world that the unit rule tests run in and turns each connection's captured packets
 * into records that are easy to compare. SetUp makes the world, settles ids, terrain, diplomacy
 * and map knowledge, and drains the connections last, so a test starts with nothing waiting. A
 * test then adds units or cities, acts, and reads a connection through seen, types or texts. All
 * three take the packets out of the connection, so each packet can be read only once.
 */
#include "units_fixture.h"

#include "city.h"
#include "connection.h"
#include "game.h"
#include "map.h"
#include "mapgen_start.h"
#include "maphand.h"
#include "movement.h"
#include "player.h"
#include "srv_main.h"
#include "support.h"
#include "unit.h"
#include "unittools.h"

namespace {

/* The map again as continents and move costs see it. */
void renumber_map()
{
  assign_continent_numbers();
  initialize_move_costs();
}

} // namespace

struct packet_unit_info unit_request_info(const struct unit *punit)
{
  // Fields not copied below stay zero.
  struct packet_unit_info info = {};

  info.id = punit->id;
  info.owner = punit->owner;
  info.x = punit->x;
  info.y = punit->y;
  info.type = punit->type;
  info.activity = punit->activity;
  info.activity_target = punit->activity_target;
  return info;
}

void UnitsTest::SetUp()
{
  world_options options;

  options.nplayers = 4;
  options.fogofwar = false;
  world_ = std::make_unique<TestWorld>(options);
  /* The world fixture numbers its cities from 101: the server's ids start
   * past them. */
  reset_used_ids();
  // The empty body uses up ids until one of at least 1000 comes back, well past the cities' 101.
  while (get_next_id_number() < 1000) {
  }
  reset_used_ids();

  fixture_fill_terrain(0, 0, map.xsize, map.ysize, T_GRASSLAND);
  // Continents and move costs are worked out from the terrain, so this has to follow the fill.
  renumber_map();

  TestWorld::set_diplstate(me(), enemy(), DS_WAR);
  TestWorld::set_diplstate(me(), friend_(), DS_ALLIANCE);
  TestWorld::set_diplstate(enemy(), friend_(), DS_WAR);
  TestWorld::set_diplstate(me(), peaceful(), DS_PEACE);
  TestWorld::set_diplstate(enemy(), peaceful(), DS_WAR);
  TestWorld::set_diplstate(friend_(), peaceful(), DS_PEACE);
  game.occupychance = 0;
  game.killcitizen = 0;

  const char *names[] = {"Aldebaran Kessington", "Bartholomew Ironside",
                         "Cassiopeia Wrenfield", "Demetrios Halloway"};

  for (int i = 0; i < game.nplayers; i++) {
    sz_strlcpy(get_player(i)->name, names[i]);
    map_know_all(get_player(i));
  }
  // Whatever the setup itself sent, such as the tiles made known above, must not turn up in a
  // test's first read.
  drain_all();
}

void UnitsTest::TearDown()
{
  // The pointers in observers_ refer to connections of this world and must not be used after this.
  world_.reset();
}

CaptureConn *UnitsTest::add_observer()
{
  CaptureConn *pconn =
      &world_->add_capture("Observer Longname", nullptr, true);

  observers_.push_back(pconn);
  return pconn;
}

std::vector<Seen> UnitsTest::seen(CaptureConn *pconn)
{
  std::vector<Seen> out;

  for (const CapturedPacket &p : pconn->take()) {
    Seen s;

    s.type = p.type;
    switch (p.type) {
    case PACKET_UNIT_INFO:
      s.info = p.as<struct packet_unit_info>();
      break;
    case PACKET_SHORT_UNIT:
      s.short_unit = p.as<struct packet_short_unit>();
      break;
    case PACKET_UNIT_COMBAT:
      s.combat = p.as<struct packet_unit_combat>();
      break;
    case PACKET_REMOVE_UNIT:
      s.removed = p.as<struct packet_generic_integer>().value;
      break;
    case PACKET_CHAT_MSG:
      s.text = p.as<struct packet_generic_message>().message;
      break;
    case PACKET_TILE_INFO:
      /* Tiles belong to the vision tests. */
      continue;
    // Other packets are still recorded, by type alone, so types shows them in their place in the
    // order.
    default:
      break;
    }
    out.push_back(s);
  }
  return out;
}

std::vector<enum packet_type> UnitsTest::types(CaptureConn *pconn)
{
  std::vector<enum packet_type> out;

  // Reading empties the connection: a call to texts straight after this one finds nothing.
  for (const Seen &s : seen(pconn)) {
    out.push_back(s.type);
  }
  return out;
}

std::vector<std::string> UnitsTest::texts(CaptureConn *pconn)
{
  std::vector<std::string> out;

  for (const Seen &s : seen(pconn)) {
    if (s.type == PACKET_CHAT_MSG) {
      out.push_back(s.text);
    }
  }
  return out;
}

void UnitsTest::drain_all()
{
  for (int i = 0; i < game.nplayers; i++) {
    world_->capture(i).clear();
  }
  for (CaptureConn *pconn : observers_) {
    pconn->clear();
  }
}

struct unit *UnitsTest::add_unit(struct player *pplayer, int type, int x,
                                 int y, struct city *home)
{
  return create_unit(pplayer, x, y, type, false, home ? home->id : 0, -1);
}

struct city *UnitsTest::add_city(struct player *pplayer, int x, int y,
                                 const char *name)
{
  return test_world_add_city(pplayer, x, y, name);
}

void UnitsTest::clear_units(int x, int y)
{
  // The list shrinks with each wipe, so its first unit is fetched afresh every time instead of
  // iterating.
  while (unit_list_size(&map_get_tile(x, y)->units) > 0) {
    struct unit *punit = unit_list_get(&map_get_tile(x, y)->units, 0);

    // Cuts the unit's tie to its carrier before it is wiped.
    punit->transported_by = -1;
    wipe_unit_spec_safe(punit, false);
  }
}

void UnitsTest::unknow(struct player *pplayer, int x, int y)
{
  map_clear_known(x, y, pplayer);
}

void UnitsTest::ocean(int x0, int y0, int w, int h)
{
  fixture_fill_terrain(x0, y0, w, h, T_OCEAN);
  renumber_map();
}
