/* A game in progress for the city report and governor page tests: the
 * GTK front end on a fake server end that sent the default rules, two
 * players (we are player 0) and a 40x25 map of grassland with an ocean
 * column at x = 0. */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fake_server.h"
#include "packets.h"

struct city;

class CityGame : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  /* A city of ours of the size with its centre worked, building the
   * item; the server's packet, not yet sent. */
  static struct packet_city_info city_packet(int id, int x, int y,
                                             const char *name, int size,
                                             bool is_unit, int build_id);
  /* Sends the city and returns our copy. */
  struct city *send_city(const struct packet_city_info &c);

  /* The packets we sent since the last call, of the type. */
  std::vector<FakeServer::Received> sent(enum packet_type type);

  std::unique_ptr<FakeServer> server;
  bool saved_popup_new_cities = false;
};

/* Runs what is pending in the GTK main loop. */
void pump_gtk();
