/* The network loop: request brackets, admission, pongs, the connection
 * limit, the cuts of a client that stops reading and of one that sends
 * garbage. */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_util.h"
#include "harness.h"

namespace {

using e2e::Client;
using e2e::Packet;

const std::string ALICE = e2e::full_length_name("alice");
const std::string BOB = e2e::full_length_name("bob");

class Network : public ServerTest {};

/* The types of the packets, without pings. */
std::vector<int> types_of(const std::vector<Packet> &packets)
{
  std::vector<int> types;

  for (const Packet &p : packets) {
    if (p.type != PACKET_CONN_PING) {
      types.push_back(p.type);
    }
  }
  return types;
}

/* Collects packets until `count` processing-finished packets came. */
std::vector<Packet> until_finished(Client &c, int count)
{
  std::vector<Packet> got;

  while (count > 0) {
    auto p = c.next();

    if (!p) {
      ADD_FAILURE() << "missing processing-finished packet";
      break;
    }
    got.push_back(*p);
    if (p->type == PACKET_PROCESSING_FINISHED) {
      count--;
    }
  }
  return got;
}

TEST_F(Network, ThreeRequestsInOneBurstAreBracketedEachOnItsOwn)
{
  auto alice = logged_in(ALICE);

  alice->auto_pong = false;
  /* Let the login's own output go by. */
  alice->collect(200);

  connection_do_buffer(alice->conn());
  alice->send_chat("one");
  alice->send_chat("two");
  alice->send_chat("three");
  connection_do_unbuffer(alice->conn());

  std::vector<Packet> got = until_finished(*alice, 3);
  const std::vector<int> expected = {
      PACKET_PROCESSING_STARTED, PACKET_CHAT_MSG, PACKET_PROCESSING_FINISHED,
      PACKET_PROCESSING_STARTED, PACKET_CHAT_MSG, PACKET_PROCESSING_FINISHED,
      PACKET_PROCESSING_STARTED, PACKET_CHAT_MSG, PACKET_PROCESSING_FINISHED};

  EXPECT_EQ(types_of(got), expected);

  std::vector<std::string> texts;

  for (const Packet &p : got) {
    if (p.type == PACKET_CHAT_MSG) {
      texts.push_back(p.text());
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"<" + ALICE + "> one",
                                             "<" + ALICE + "> two",
                                             "<" + ALICE + "> three"}));
}

TEST_F(Network, EveryFrameIsBracketedUnknownAndRefusedTypesToo)
{
  auto alice = logged_in(ALICE);

  alice->auto_pong = false;
  alice->collect(200);

  /* A type this protocol does not have, a type only servers send, and a
   * turn done before the game runs. */
  alice->send_raw({0, 3, 200});
  alice->send_raw({0, 3, PACKET_PROCESSING_STARTED});
  alice->send_raw({0, 4, PACKET_TURN_DONE, 0});

  std::vector<Packet> got = until_finished(*alice, 3);
  const std::vector<int> expected = {
      PACKET_PROCESSING_STARTED, PACKET_PROCESSING_FINISHED,
      PACKET_PROCESSING_STARTED, PACKET_PROCESSING_FINISHED,
      PACKET_PROCESSING_STARTED, PACKET_PROCESSING_FINISHED};

  EXPECT_EQ(types_of(got), expected);
  EXPECT_TRUE(server.wait_for_output("got a packet of type 2 outside "
                                     "RUN_GAME_STATE"));
  /* Only the connection's first refused request is logged. */
  alice->send_chat("mark");
  ASSERT_TRUE(alice->wait_for_chat_text("<" + ALICE + "> mark"));
  EXPECT_EQ(server.output().find("got a packet of type 8"), std::string::npos);
}

TEST_F(Network, ReportRequestBeforeTheGameIsRefused)
{
  auto alice = logged_in(ALICE);
  struct packet_generic_integer req = {};

  req.value = 2; /* demographics */
  send_packet_generic_integer(alice->conn(), PACKET_REPORT_REQUEST, &req);
  EXPECT_TRUE(server.wait_for_output("Got a report request 2 before game "
                                     "start"));
}

TEST_F(Network, PongsAreTakenBeforeTheLogin)
{
  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  /* The answer to the first ping, then one nobody asked for. */
  ASSERT_TRUE(c.wait_for(PACKET_CONN_PING));
  send_packet_generic_empty(c.conn(), PACKET_CONN_PONG);
  c.flush();
  EXPECT_TRUE(server.wait_for_output("got unexpected pong from c"));
  EXPECT_EQ(server.output().find("Received game packet from unaccepted"),
            std::string::npos);
}

TEST_F(Network, SixtyFifthConnectionIsClosedAtOnceWhileTheLastSlotIsServed)
{
  std::vector<std::unique_ptr<Client>> clients;

  /* From eight addresses: one address may have only eight connections
   * logging in at a time. */
  for (int i = 0; i < 64; i++) {
    clients.push_back(std::make_unique<Client>());
    clients.back()->from_address = "127.0.3." + std::to_string(1 + i / 8);
    ASSERT_TRUE(clients.back()->connect(server.port())) << i;
  }
  /* Every one of them is in a slot once it has been pinged. */
  for (auto &c : clients) {
    ASSERT_TRUE(c->wait_for(PACKET_CONN_PING, 10000));
  }

  Client extra;

  ASSERT_TRUE(extra.connect(server.port()));
  EXPECT_TRUE(extra.wait_closed(5000));
  EXPECT_FALSE(extra.next(0));
  EXPECT_TRUE(server.wait_for_output("maximum number of connections reached"));

  /* The client in the last slot is read and logs in. */
  EXPECT_TRUE(clients.back()
                  ->login(e2e::full_length_name("last"), "secret1")
                  .accepted);
}

TEST_F(Network, ClientThatStopsReadingIsCutAndTheOthersAreTold)
{
  auto alice = logged_in(ALICE);
  auto bob = logged_in(BOB);

  /* bob reads nothing from here on, while alice keeps sending him long
   * private lines; alice reads her echoes. */
  const std::string line = BOB + ": " + std::string(1400, 'x');
  const long long deadline = e2e::now_ms() + 60000;
  bool told = false;

  while (!told && e2e::now_ms() < deadline) {
    for (int i = 0; i < 20; i++) {
      alice->send_chat(line);
    }
    for (const Packet &p : alice->collect(1)) {
      if (p.type == PACKET_CHAT_MSG
          && p.text().rfind("Game: Lost connection: " + BOB + " from", 0)
                 == 0) {
        told = true;
      }
    }
  }
  EXPECT_TRUE(told) << server.output();
  EXPECT_TRUE(bob->wait_closed(10000));
  EXPECT_TRUE(alice->connected());
}

/* Garbage does not flood the log: a connection's first invalid frame is
 * logged, the others are counted, and after 16 of them the connection is
 * cut with one line.  Others are served meanwhile. */
TEST_F(Network, GarbageIsLoggedOnceAndItsSenderCut)
{
  auto alice = logged_in(ALICE);
  Client garbage;

  ASSERT_TRUE(garbage.connect(server.port()));
  ASSERT_TRUE(garbage.wait_for(PACKET_CONN_PING));

  /* Game requests before a login, then unknown types. */
  for (int i = 0; i < 10; i++) {
    garbage.send_chat("spam");
  }

  std::vector<unsigned char> frames;

  for (int i = 0; i < 90; i++) {
    const std::vector<unsigned char> frame = {
        0, 4, static_cast<unsigned char>(200 + i % 50), 0};

    frames.insert(frames.end(), frame.begin(), frame.end());
  }
  garbage.send_raw(frames);
  EXPECT_TRUE(garbage.wait_closed(10000));
  EXPECT_TRUE(server.wait_for_output("after 16 invalid packets"));

  /* An established client is cut the same way, and the others are told. */
  auto bob = logged_in(BOB);

  for (int i = 0; i < 20; i++) {
    bob->send_raw({0, 3, 250});
  }
  EXPECT_TRUE(bob->wait_closed(10000));
  EXPECT_TRUE(alice->wait_for_chat([](const std::string &t) {
    return t.rfind("Game: Lost connection: " + BOB + " from", 0) == 0;
  }));

  alice->send_chat("still served");
  EXPECT_TRUE(alice->wait_for_chat_text("<" + ALICE + "> still served"));

  const std::string out = server.output();

  EXPECT_EQ(count_of(out, "Received game packet from unaccepted connection"),
            1u)
      << out;
  EXPECT_EQ(count_of(out, "unknown packet type"), 1u) << out;
  EXPECT_EQ(count_of(out, "unknown packet type 250"), 1u) << out;
  EXPECT_EQ(count_of(out, "after 16 invalid packets"), 2u) << out;
}

} // namespace
