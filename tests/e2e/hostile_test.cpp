/* Clients that mean harm, against the real server: idle connections that
 * would take every slot, bad frames spread over a long game and floods of
 * them, garbage from a client that reconnects after every cut, and
 * console values that the parser would cut. */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "harness.h"

namespace {

using e2e::Client;

const std::string ALICE = e2e::full_length_name("alice");
const std::string BOB = e2e::full_length_name("bob");

class HostileClients : public ServerTest {};

using frame = std::vector<unsigned char>;

/* A frame of the type with the body (the length is the header's too). */
frame make_frame(int type, const frame &body)
{
  const size_t len = body.size() + 3;
  frame f = {static_cast<unsigned char>(len >> 8),
             static_cast<unsigned char>(len & 0xff),
             static_cast<unsigned char>(type)};

  f.insert(f.end(), body.begin(), body.end());
  return f;
}

/* Rates whose attribute-block flag is 7: no boolean. */
const frame BAD_BOOLEAN = make_frame(27, {0, 0, 0, 0, 0, 7});
/* A city worklist whose one entry has the kind 99. */
const frame BAD_WORKLIST =
    make_frame(22, {0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 99, 0});
/* An attribute chunk of a block of no length. */
const frame BAD_CHUNK = make_frame(89, frame(12, 0));
/* A pong nobody asked for. */
const frame PONG = make_frame(87, {});
/* A nation choice (nation 0, name "X") outside the nation selection. */
const frame NATION = make_frame(12, {0, 0, 0, 0, 'X', 0, 0, 0});
/* A type that does not exist. */
const frame UNKNOWN = make_frame(250, {});

frame repeat(const std::vector<frame> &kinds, int times)
{
  frame all;

  for (int i = 0; i < times; i++) {
    for (const frame &f : kinds) {
      all.insert(all.end(), f.begin(), f.end());
    }
  }
  return all;
}

/* Whether the client is still served: a public line comes back. */
bool still_served(Client &c, const std::string &name, const std::string &line)
{
  c.send_chat(line);
  return c.wait_for_chat_text("<" + name + "> " + line).has_value();
}

/* 64 connections from one address that never log in take only the few
 * slots one address may hold while logging in; the others are closed at
 * once (and logged once), and someone else logs in at once. */
TEST_F(HostileClients, IdleConnectionsFromOneAddressLeaveRoomForOthers)
{
  std::vector<std::unique_ptr<Client>> idle;

  for (int i = 0; i < 64; i++) {
    idle.push_back(std::make_unique<Client>());
    idle.back()->from_address = "127.0.4.2";
    ASSERT_TRUE(idle.back()->connect(server.port())) << i;
  }

  int served = 0;

  for (auto &c : idle) {
    if (c->wait_for(PACKET_CONN_PING, 3000)) {
      served++;
    } else {
      EXPECT_TRUE(c->wait_closed(3000));
    }
  }
  EXPECT_EQ(served, 8);

  Client other;

  ASSERT_TRUE(other.connect(server.port()));
  EXPECT_TRUE(other.login(ALICE, "secret1", 5000).accepted) << server.output();
  EXPECT_EQ(
      count_of(server.output(), "Closing new connections from 127.0.4.2"), 1u)
      << server.output();
}

/* Bad frames drain over time: an honest client's few bad frames over a
 * long game never add up to a cut, while a flood of them is cut. */
TEST_F(HostileClients, RareBadFramesAreForgivenAndAFloodIsCut)
{
  auto alice = logged_in(ALICE);

  alice->send_raw(repeat({UNKNOWN}, 15));
  ASSERT_TRUE(still_served(*alice, ALICE, "after fifteen"));

  /* One drains every 3.75 seconds: two have gone after 8. */
  alice->collect(8000);
  alice->send_raw(repeat({UNKNOWN}, 2));
  EXPECT_TRUE(still_served(*alice, ALICE, "after seventeen"))
      << server.output();

  alice->send_raw(repeat({UNKNOWN}, 16));
  EXPECT_TRUE(alice->wait_closed(10000));
  EXPECT_TRUE(server.wait_for_output("after 16 invalid packets within 60"));
}

/* Values no field can have, pongs nobody asked for, broken attribute
 * chunks and nation choices outside the nation selection are invalid
 * frames like any other: the connection's first is logged, the rest are
 * only counted, and they add up to the cut. */
TEST_F(HostileClients, EveryKindOfBadFrameIsLoggedOnceAndCounted)
{
  auto alice = logged_in(ALICE);
  auto bob = logged_in(BOB);
  const size_t from = server.output().size();

  alice->send_raw(
      repeat({PONG, BAD_BOOLEAN, BAD_WORKLIST, BAD_CHUNK, NATION}, 3));
  ASSERT_TRUE(still_served(*alice, ALICE, "fifteen bad frames"));

  const std::string out = server.output().substr(from);
  const char *const kinds[] = {
      "got unexpected pong", "value that isn't boolean",
      "bad worklist entry kind", "dropped attribute chunk",
      "Trying to alloc nation outside"};
  size_t logged = 0;

  for (const char *kind : kinds) {
    logged += count_of(out, kind);
  }
  EXPECT_EQ(logged, 1u) << out;
  EXPECT_EQ(count_of(out, "got unexpected pong"), 1u) << out;
  EXPECT_EQ(out.find("Received value isn't boolean"), std::string::npos);

  /* The sixteenth, of yet another kind, cuts. */
  alice->send_raw(BAD_BOOLEAN);
  EXPECT_TRUE(alice->wait_closed(10000));
  EXPECT_TRUE(bob->wait_for_chat([](const std::string &t) {
    return t.rfind("Game: Lost connection: " + ALICE + " from", 0) == 0;
  }));
}

/* A client that never logs in, sends garbage of every kind and connects
 * again after each cut: the log grows by a few lines per connection, and
 * once the address has had its connections without a login for the
 * minute, its new ones are closed at once with one line.  All of this run
 * lies within one minute, so its log is at most what such a client makes
 * in a minute. */
TEST_F(HostileClients, ReconnectingGarbageClientGrowsTheLogLittle)
{
  const frame burst =
      repeat({BAD_BOOLEAN, BAD_WORKLIST, PONG, BAD_CHUNK, NATION, UNKNOWN}, 4);
  const size_t from = server.output().size();
  const long long start = e2e::now_ms();
  long frames_sent = 0;
  const int rounds = 100;

  for (int i = 0; i < rounds; i++) {
    Client garbage;

    garbage.from_address = "127.0.4.9";
    garbage.auto_pong = false;
    if (!garbage.connect(server.port())) {
      continue;
    }
    garbage.send_raw(burst);
    garbage.flush();
    frames_sent += 24;
    EXPECT_TRUE(garbage.wait_closed(10000)) << i;
  }
  ASSERT_LT(e2e::now_ms() - start, 60000);

  /* Others are still served. */
  auto alice = logged_in(ALICE);
  const size_t grown = server.output().size() - from;

  printf("log: %zu bytes for %ld frames on %d connections (%.2f bytes a "
         "frame)\n",
         grown, frames_sent, rounds,
         static_cast<double>(grown) / static_cast<double>(frames_sent));
  EXPECT_LT(grown, 20u * 1024u) << server.output().substr(from);
  EXPECT_EQ(
      count_of(server.output(), "Closing new connections from 127.0.4.9"), 1u);
}

/* Two connections from one address guess an account's password, three
 * times each: the first two wrong ones are checked at once, the next ones
 * only after a delay that doubles, and the sixth locks the account.  Its
 * owner is then refused too (from any address, without a check), while
 * other accounts log in as usual. */
TEST_F(HostileClients, WrongPasswordsAreThrottledThenTheAccountIsLocked)
{
  {
    auto owner = logged_in(BOB, "rightpw");
  }
  ASSERT_TRUE(wait_gone(BOB));

  Client guessers[2];

  for (Client &g : guessers) {
    g.from_address = "127.0.4.20";
    ASSERT_TRUE(g.connect(server.port()));
    g.send_login_request(BOB);
  }

  const long long start = e2e::now_ms();
  std::vector<std::string> refusals;

  while (refusals.size() < 2 && e2e::now_ms() < start + 60000) {
    for (Client &g : guessers) {
      for (const e2e::Packet &p : g.collect(20)) {
        if (p.type == PACKET_AUTHENTICATION_REQUEST) {
          g.send_password("guess" + std::to_string(e2e::now_ms()));
        } else if (p.type == PACKET_LOGIN_REPLY) {
          EXPECT_FALSE(p.as<packet_login_reply>().you_can_login);
          refusals.push_back(p.text());
        }
      }
    }
  }
  ASSERT_EQ(refusals.size(), 2u) << server.output();
  /* The delays after the third, fourth and fifth: 1 + 2 + 4 seconds. */
  EXPECT_GE(e2e::now_ms() - start, 7000);

  const std::string locked = "Too many wrong passwords for this account; "
                             "please try again in 5 minutes.";

  EXPECT_TRUE(refusals[0] == locked || refusals[1] == locked)
      << refusals[0] << " / " << refusals[1];
  EXPECT_EQ(count_of(server.output(), "Wrong password for " + BOB), 6u)
      << server.output();
  EXPECT_EQ(count_of(server.output(), "Logins with the account " + BOB
                                          + " are refused for 300 seconds "
                                            "after 6 wrong passwords."),
            1u)
      << server.output();

  /* The right password, from elsewhere, is refused unchecked. */
  Client owner;

  owner.from_address = "127.0.4.21";
  ASSERT_TRUE(owner.connect(server.port()));
  const e2e::LoginResult r = owner.login(BOB, "rightpw", 5000);

  EXPECT_FALSE(r.accepted);
  EXPECT_EQ(r.message, locked);
  EXPECT_EQ(r.auth_requests, 0);
  EXPECT_EQ(count_of(server.output(), "Wrong password for " + BOB), 6u);

  Client other;

  other.from_address = "127.0.4.22";
  ASSERT_TRUE(other.connect(server.port()));
  EXPECT_TRUE(other.login(ALICE, "secret1", 5000).accepted);
}

/* A value that the set parser would cut short (at a slash, a dot or a
 * blank) is refused, and so is an empty save name: the old one stays. */
TEST_F(HostileClients, SaveNameThatWouldBeCutIsRefused)
{
  server.console("set savename keepme");
  for (const char *line : {"set savename /tmp/x", "set savename ../up",
                           "set savename my.game", "set savename"}) {
    const size_t from = server.output().size();

    server.console(line);
    EXPECT_TRUE(server.wait_for_output(
        line == std::string("set savename")
            ? "The save name prefix may not be empty."
            : "A value may hold only letters, digits and the characters",
        5000, from))
        << line << server.output();
  }

  const size_t from = server.output().size();

  server.console("show savename");
  EXPECT_TRUE(server.wait_for_output("\"keepme\"", 5000, from))
      << server.output();
}

} // namespace
