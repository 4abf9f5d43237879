/* The fixture of the client tests: the core on the recording GUI with a
 * fake server end, the default tileset, and the default rules as the
 * server sends them. */
#ifndef ZYR_TESTS_CLIENT_FIXTURE_H
#define ZYR_TESTS_CLIENT_FIXTURE_H

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_server.h"
#include "packets.h"
#include "recording_gui.h"
#include "rules_dump.h"


class ClientTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  /* The login reply (accepted), our connection id 1. */
  void login();
  /* The default rules as the server sends them at game start. */
  void send_rules();
  /* Two players of the default nations, we are player 0, an 40x25 map;
   * the game runs. */
  void start_game();

  std::unique_ptr<FakeServer> server;
};

#endif
