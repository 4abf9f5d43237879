/* User names while a login is under way: the provisional names of new
 * connections never take a name that another connection is proving. */
#include <gtest/gtest.h>

#include <string>

#include "e2e_util.h"
#include "harness.h"

namespace {

using e2e::Client;

class LoginNames : public ServerTest {};

TEST_F(LoginNames, NewConnectionIsNotGivenTheNameAnotherOneIsProving)
{
  /* The first connection of a fresh server is c1; it asks for c3 and is
   * asked for a password. */
  Client a;

  ASSERT_TRUE(a.connect(server.port()));
  ASSERT_TRUE(a.wait_for(PACKET_CONN_PING));
  a.send_login_request("c3");
  ASSERT_TRUE(a.wait_for(PACKET_AUTHENTICATION_REQUEST));

  /* Two more connections while c3 is being proven. */
  Client b, c;

  ASSERT_TRUE(b.connect(server.port()));
  ASSERT_TRUE(b.wait_for(PACKET_CONN_PING));
  ASSERT_TRUE(c.connect(server.port()));
  ASSERT_TRUE(c.wait_for(PACKET_CONN_PING));

  a.send_password("secret1");
  auto reply = a.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(reply);
  ASSERT_TRUE(reply->as<packet_login_reply>().you_can_login);

  const size_t from = server.output().size();

  server.console("list connections");
  /* The list sits between two lines of dashes after its title. */
  ASSERT_TRUE(
      server.wait_for_output("List of connections to server:", 10000, from));
  const size_t title = server.output().find("List of connections", from);

  ASSERT_TRUE(server.wait_for_output("---\n", 10000, title));
  const size_t first_rule = server.output().find("---\n", title);

  ASSERT_TRUE(server.wait_for_output("\n---", 10000, first_rule + 4));

  const std::string list = server.output().substr(title);

  EXPECT_EQ(count_of(list, "c3 from 127.0.0.1"), 1u) << list;
  EXPECT_EQ(count_of(list, " from 127.0.0.1"), 3u) << list;
}

} // namespace
