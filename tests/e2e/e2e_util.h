/* Small helpers shared by the end-to-end tests of this directory. */
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "harness.h"

/* A started server for each test. */
class ServerTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.started()) << server.output(); }
  void TearDown() override
  {
    /* The server must have survived whatever the test did. */
    EXPECT_TRUE(server.running()) << server.output();
  }

  /* A client logged in as a new user (and so attached to a new player of
   * that name). */
  std::unique_ptr<e2e::Client>
  logged_in(const std::string &name, const std::string &password = "secret1")
  {
    auto client = std::make_unique<e2e::Client>();

    EXPECT_TRUE(client->connect(server.port()));
    e2e::LoginResult r = client->login(name, password);
    EXPECT_TRUE(r.accepted) << name << ": " << r.message << "\n"
                            << server.output();
    /* The last line of the welcome. */
    EXPECT_TRUE(client->wait_for_chat([&](const std::string &t) {
      return t.rfind("You are logged in as '" + name + "'", 0) == 0;
    }));
    return client;
  }

  /* Waits until the server has dropped the named user's connection. */
  bool wait_gone(const std::string &name)
  {
    return server.wait_for_output("Lost connection: " + name + " from");
  }

  e2e::Server server;
};

/* How often the text holds what. */
inline size_t count_of(const std::string &text, const std::string &what)
{
  size_t n = 0;

  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    n++;
  }
  return n;
}

inline std::string read_file(const std::string &name)
{
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;

  ss << in.rdbuf();
  return ss.str();
}
