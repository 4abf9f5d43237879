/* Logging in: user names, capabilities, passwords, duplicate and repeated
 * logins. */
#include <gtest/gtest.h>

#include "capstr.h"
#include "e2e_util.h"
#include "harness.h"

namespace {

using e2e::Client;
using e2e::LoginResult;

class Login : public ServerTest {};

TEST_F(Login, NewUserChoosesAPasswordOfWhichOnlyAHashIsKept)
{
  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  LoginResult r = c.login("alice", "secret1");

  EXPECT_TRUE(r.accepted);
  EXPECT_EQ(r.message, "alice Welcome");
  EXPECT_EQ(r.auth_requests, 1);
  EXPECT_EQ(r.last_auth_type, AUTH_NEWUSER_FIRST);
  EXPECT_TRUE(c.wait_for_chat_text(
      "You are logged in as 'alice' connected to alice."));

  const std::string store = read_file(server.workdir() + "/zyrserver.users");

  EXPECT_EQ(store.rfind("alice\t$argon2", 0), 0u) << store;
  EXPECT_EQ(store.find("secret1"), std::string::npos);
  EXPECT_EQ(server.output().find("secret1"), std::string::npos);
}

TEST_F(Login, NewPasswordThatIsTooShortIsAskedForAgain)
{
  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  c.send_login_request("alice");
  ASSERT_TRUE(c.wait_for(PACKET_AUTHENTICATION_REQUEST));
  c.send_password("abc");

  auto retry = c.wait_for(PACKET_AUTHENTICATION_REQUEST);

  ASSERT_TRUE(retry);
  EXPECT_EQ(retry->as<packet_authentication_request>().type,
            AUTH_NEWUSER_RETRY);
  c.send_password("abcd");

  auto reply = c.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->as<packet_login_reply>().you_can_login);
}

TEST_F(Login, ReturningUserGivesItsPasswordWhateverTheCaseOfTheName)
{
  {
    Client c;

    ASSERT_TRUE(c.connect(server.port()));
    ASSERT_TRUE(c.login("Alice", "secret1").accepted);
  }
  ASSERT_TRUE(wait_gone("Alice"));

  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  LoginResult r = c.login("ALICE", "secret1");

  EXPECT_TRUE(r.accepted) << r.message;
  EXPECT_EQ(r.auth_requests, 1);
  EXPECT_EQ(r.last_auth_type, AUTH_LOGIN_FIRST);
  EXPECT_EQ(r.auth_message, "Enter password for ALICE:");
}

TEST_F(Login, WrongPasswordIsAnsweredAfterAWaitAndThenTheRightOneLogsIn)
{
  {
    Client c;

    ASSERT_TRUE(c.connect(server.port()));
    ASSERT_TRUE(c.login("bob", "rightpw").accepted);
  }
  ASSERT_TRUE(wait_gone("bob"));

  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  c.send_login_request("bob");
  ASSERT_TRUE(c.wait_for(PACKET_AUTHENTICATION_REQUEST));
  c.send_password("wrongpw");

  const long long sent = e2e::now_ms();
  auto retry = c.wait_for(PACKET_AUTHENTICATION_REQUEST, 10000);

  ASSERT_TRUE(retry);
  EXPECT_EQ(retry->as<packet_authentication_request>().type,
            AUTH_LOGIN_RETRY);
  /* The wait is whole seconds of the wall clock: at least one passes. */
  EXPECT_GE(e2e::now_ms() - sent, 900);

  c.send_password("rightpw");

  auto reply = c.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->as<packet_login_reply>().you_can_login);
  EXPECT_EQ(server.output().find("wrongpw"), std::string::npos);
}

TEST_F(Login, ThreeWrongPasswordsAreRefused)
{
  {
    Client c;

    ASSERT_TRUE(c.connect(server.port()));
    ASSERT_TRUE(c.login("bob", "rightpw").accepted);
  }
  ASSERT_TRUE(wait_gone("bob"));

  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  c.send_login_request("bob");
  for (int i = 0; i < 3; i++) {
    auto request = c.wait_for(PACKET_AUTHENTICATION_REQUEST, 10000);

    ASSERT_TRUE(request) << "try " << i;
    c.send_password("wrongpw");
  }

  auto reply = c.wait_for(PACKET_LOGIN_REPLY, 10000);

  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->as<packet_login_reply>().you_can_login);
  EXPECT_EQ(reply->text(), "Sorry, too many wrong passwords.");
  EXPECT_TRUE(c.wait_closed());
}

TEST_F(Login, MismatchedCapabilitiesAreRefused)
{
  struct Case {
    std::string caps;
    std::string reason;
  };
  const Case cases[] = {
      {"+2.0 auth", "The client is missing a capability that this server "
                    "needs."},
      {std::string(our_capability) + " +telepathy",
       "The server is missing a capability that the client needs."},
  };

  for (const Case &k : cases) {
    Client c;

    ASSERT_TRUE(c.connect(server.port()));
    c.send_login_request("carol", k.caps, "-devel");

    auto reply = c.wait_for(PACKET_LOGIN_REPLY);

    ASSERT_TRUE(reply) << k.caps;
    EXPECT_FALSE(reply->as<packet_login_reply>().you_can_login);
    EXPECT_EQ(reply->text(),
              k.reason
                  + "\nServer version: 1.14.99-devel Client version: "
                    "1.14.99-devel.  Upgrading may help!");
    EXPECT_STREQ(reply->as<packet_login_reply>().capability, our_capability);
    EXPECT_TRUE(c.wait_closed());
  }
}

TEST_F(Login, ClientThatCannotSendAPasswordIsRefused)
{
  std::string caps = our_capability;
  const size_t at = caps.find(" auth ");

  ASSERT_NE(at, std::string::npos);
  caps.erase(at, 5);

  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  c.send_login_request("carol", caps, "-devel");

  auto reply = c.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->as<packet_login_reply>().you_can_login);
  EXPECT_TRUE(c.wait_closed());
}

TEST_F(Login, BadUserNamesAreRefused)
{
  struct Case {
    std::string requested;
    std::string shown;
  };
  const Case cases[] = {
      {"", ""},           {"   ", ""},          {"9lives", "9lives"},
      {"ALL", "ALL"},     {"  none ", "none"},  {"unassigned", "unassigned"},
      {"ab\x01" "cd", "ab?cd"}, {"tab\tname", "tab?name"},
      {"esc\x1b[2J", "esc?[2J"},
  };

  for (const Case &k : cases) {
    Client c;

    ASSERT_TRUE(c.connect(server.port()));
    c.send_login_request(k.requested);

    auto reply = c.wait_for(PACKET_LOGIN_REPLY);

    ASSERT_TRUE(reply) << "'" << k.requested << "'";
    EXPECT_FALSE(reply->as<packet_login_reply>().you_can_login);
    EXPECT_EQ(reply->text(), "Invalid username '" + k.shown + "'");
    EXPECT_TRUE(c.wait_closed());
  }
  EXPECT_EQ(server.output().find('\x1b'), std::string::npos);
}

TEST_F(Login, NameInUseIsRefusedWithoutRegardToCase)
{
  auto alice = logged_in("alice");

  for (const char *name : {"alice", "ALICE"}) {
    Client c;

    ASSERT_TRUE(c.connect(server.port()));
    c.send_login_request(name);

    auto reply = c.wait_for(PACKET_LOGIN_REPLY);

    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->as<packet_login_reply>().you_can_login);
    EXPECT_EQ(reply->text(), std::string("'") + name + "' already connected.");
  }
}

TEST_F(Login, NameBeingProvenElsewhereIsRefused)
{
  Client first;

  ASSERT_TRUE(first.connect(server.port()));
  first.send_login_request("dave");
  ASSERT_TRUE(first.wait_for(PACKET_AUTHENTICATION_REQUEST));

  Client second;

  ASSERT_TRUE(second.connect(server.port()));
  second.send_login_request("Dave");

  auto reply = second.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->as<packet_login_reply>().you_can_login);
}

TEST_F(Login, LoginRequestOnAnEstablishedConnectionIsIgnored)
{
  auto alice = logged_in("alice");

  alice->send_login_request("mallory");
  alice->send_chat("still me");

  /* Everything up to the echo of the chat line: no second login. */
  while (true) {
    auto p = alice->next();

    ASSERT_TRUE(p);
    EXPECT_NE(p->type, PACKET_LOGIN_REPLY);
    EXPECT_NE(p->type, PACKET_AUTHENTICATION_REQUEST);
    if (p->type == PACKET_CHAT_MSG && p->text() == "<alice> still me") {
      break;
    }
  }
}

TEST_F(Login, GamePacketsBeforeTheLoginAreDroppedAndTheConnectionStays)
{
  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  c.send_chat("hello?");
  EXPECT_TRUE(server.wait_for_output(
      "Received game packet from unaccepted connection c"));
  EXPECT_TRUE(c.login("erin", "secret1").accepted);
}

TEST_F(Login, OthersAreToldOfANewConnection)
{
  auto alice = logged_in("alice");
  auto bob = logged_in("bob");

  EXPECT_TRUE(alice->wait_for_chat_text(
      "Server: bob has connected from 127.0.0.1."));
}

TEST_F(Login, EstablishedClientsGetEachOthersConnectionInfo)
{
  auto alice = logged_in("alice");
  auto bob = logged_in("bob");

  while (true) {
    auto info = alice->wait_for(PACKET_CONN_INFO);

    ASSERT_TRUE(info);
    const auto &ci = info->as<packet_conn_info>();

    if (std::string(ci.username) != "bob") {
      continue;
    }
    EXPECT_TRUE(ci.used);
    EXPECT_TRUE(ci.established);
    EXPECT_EQ(ci.player_num, 1);
    break;
  }
}

}  // namespace
