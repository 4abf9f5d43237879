#include "units_fixture.h"

#include "city.h"
#include "connection.h"
#include "game.h"
#include "idex.h"
#include "map.h"
#include "maphand.h"
#include "player.h"
#include "srv_main.h"
#include "unit.h"
#include "support.h"
#include "unittools.h"

fixture_options UnitsTest::options() const
{
  fixture_options o;

  o.xsize = 16;
  o.ysize = 12;
  o.nplayers = 4;
  return o;
}

void UnitsTest::SetUp()
{
  ServerCoreTest::SetUp();
  fixture_world_install();
  fixture_set_diplstate(me(), enemy(), DS_WAR);
  fixture_set_diplstate(me(), friend_(), DS_ALLIANCE);
  fixture_set_diplstate(enemy(), friend_(), DS_WAR);
  fixture_set_diplstate(me(), peaceful(), DS_PEACE);
  fixture_set_diplstate(enemy(), peaceful(), DS_WAR);
  fixture_set_diplstate(friend_(), peaceful(), DS_PEACE);
  server_state = RUN_GAME_STATE;
  game.occupychance = 0;
  game.killcitizen = 0;
  reset_used_ids();

  const char *names[] = {"Aldebaran Kessington", "Bartholomew Ironside",
                         "Cassiopeia Wrenfield", "Demetrios Halloway"};

  for (int i = 0; i < game.nplayers; i++) {
    sz_strlcpy(get_player(i)->name, names[i]);
    conns_.push_back(add_conn(names[i], get_player(i)));
  }
  players_iterate(pplayer) {
    whole_map_iterate(x, y) {
      map_get_tile(x, y)->known |= 1u << pplayer->player_no;
    } whole_map_iterate_end;
  } players_iterate_end;
}

void UnitsTest::TearDown()
{
  for (struct connection *pconn : observers_) {
    conn_list_unlink(&game.game_connections, pconn);
  }
  fixture_world_free();
  ServerCoreTest::TearDown();
}

struct connection *UnitsTest::add_observer()
{
  struct connection *pconn = add_conn("Observer Longname", nullptr, true);

  conn_list_insert_back(&game.game_connections, pconn);
  observers_.push_back(pconn);
  return pconn;
}

std::vector<Seen> UnitsTest::seen(struct connection *pconn)
{
  std::vector<Seen> out;

  for_each_received(pconn, [&](enum packet_type type, const void *packet) {
    Seen s;

    s.type = type;
    switch (type) {
    case PACKET_UNIT_INFO:
      s.info = *static_cast<const struct packet_unit_info *>(packet);
      break;
    case PACKET_SHORT_UNIT:
      s.short_unit = *static_cast<const struct packet_short_unit *>(packet);
      break;
    case PACKET_UNIT_COMBAT:
      s.combat = *static_cast<const struct packet_unit_combat *>(packet);
      break;
    case PACKET_REMOVE_UNIT:
      s.removed =
          static_cast<const struct packet_generic_integer *>(packet)->value;
      break;
    case PACKET_CHAT_MSG:
      s.text =
          static_cast<const struct packet_generic_message *>(packet)->message;
      break;
    default:
      break;
    }
    out.push_back(s);
  });
  return out;
}

std::vector<enum packet_type> UnitsTest::types(struct connection *pconn)
{
  std::vector<enum packet_type> out;

  for (const Seen &s : seen(pconn)) {
    out.push_back(s.type);
  }
  return out;
}

std::vector<std::string> UnitsTest::texts(struct connection *pconn)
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
  for (struct connection *pconn : conns_) {
    seen(pconn);
  }
  for (struct connection *pconn : observers_) {
    seen(pconn);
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
  const int id = get_next_id_number();
  struct city *pcity = fixture_add_city(pplayer, x, y, name);

  /* The world fixture numbers its own; the server's number is used. */
  idex_unregister_city(pcity);
  pcity->id = id;
  idex_register_city(pcity);
  return pcity;
}

void UnitsTest::unknow(struct player *pplayer, int x, int y)
{
  map_get_tile(x, y)->known &= ~(1u << pplayer->player_no);
}

void UnitsTest::ocean(int x0, int y0, int w, int h)
{
  fixture_fill_terrain(x0, y0, w, h, T_OCEAN);
}

void UnitsTest::clear_units(int x, int y)
{
  while (unit_list_size(&map_get_tile(x, y)->units) > 0) {
    struct unit *punit = unit_list_get(&map_get_tile(x, y)->units, 0);

    punit->transported_by = -1;
    wipe_unit_spec_safe(punit, false);
  }
}
