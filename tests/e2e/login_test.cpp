/* Logging in: user names, capabilities, passwords, duplicate, repeated
 * and competing logins, and the limit on new accounts.  Users log in with
 * names of the full length a login takes. */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "capstr.h"
#include "e2e_util.h"
#include "harness.h"

namespace {

using e2e::Client;
using e2e::LoginResult;

// Drives whole logins against a running server and checks what each client is told: accepted or
// refused, which kind of password prompt, the reply's text, and what reaches the account store and
// the server's output. A login goes from name request through password prompt to login reply,
// either in one go with login() or step by step where a test must act in between. Tests that need
// an existing account but nobody connected call make_account first; those that need a connected
// user hold on to what logged_in returns. Before a name is used again its old connection must be
// gone, since a name in use is refused.
const std::string ALICE = e2e::full_length_name("alice");
const std::string BOB = e2e::full_length_name("bob");
const std::string CAROL = e2e::full_length_name("carol");
const std::string DAVE = e2e::full_length_name("dave");
const std::string ERIN = e2e::full_length_name("erin");

// Works on its own copy of the text, one byte at a time. The lambda takes unsigned char because
// toupper is undefined for negative values, which a plain char can hold for bytes from 0x80 up.
std::string upper(std::string text)
{
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  return text;
}

class Login : public ServerTest {
protected:
  /* Makes the account by a first login, then leaves. */
  void make_account(const std::string &name, const std::string &password)
  {
    {
      // The inner block ends the client's life, and with it the connection, before the wait below.
      // Outside the block the client would still hold the name while wait_gone waits for it to
      // disappear.
      Client c;

      // A failed ASSERT returns from this helper only, so the calling test runs on after it.
      ASSERT_TRUE(c.connect(server.port()));
      ASSERT_TRUE(c.login(name, password).accepted);
    }
    // Without this wait the caller's next login under the same name could meet the old connection
    // and be refused as already connected.
    ASSERT_TRUE(wait_gone(name));
  }
};

TEST_F(Login, NewUserChoosesAPasswordOfWhichOnlyAHashIsKept)
{
  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  LoginResult r = c.login(ALICE, "secret1");

  EXPECT_TRUE(r.accepted);
  EXPECT_EQ(r.message, ALICE + " Welcome");
  EXPECT_EQ(r.auth_requests, 1);
  // This type tells that the server found no account for the name; a returning user is prompted
  // with AUTH_LOGIN_FIRST instead.
  EXPECT_EQ(r.last_auth_type, AUTH_NEWUSER_FIRST);
  EXPECT_TRUE(c.wait_for_chat_text("You are logged in as '" + ALICE
                                   + "' connected to " + ALICE + "."));

  const std::string store = read_file(server.workdir() + "/zyrserver.users");

  // rfind with position 0 can match only at the start, so this is a prefix test: the new account
  // is the very first record of the store, name, tab, then hash.
  EXPECT_EQ(store.rfind(ALICE + "\t$argon2", 0), 0u) << store;
  EXPECT_EQ(store.find("secret1"), std::string::npos);
  EXPECT_EQ(server.output().find("secret1"), std::string::npos);
}

TEST_F(Login, NewPasswordThatIsTooShortIsAskedForAgain)
{
  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  c.send_login_request(ALICE);
  ASSERT_TRUE(c.wait_for(PACKET_AUTHENTICATION_REQUEST));
  // Three characters are one too few: "abc" brings a second prompt on the same connection, and
  // "abcd", with four, is accepted.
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
  make_account(ALICE, "secret1");

  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  // The account was made under the other spelling. AUTH_LOGIN_FIRST shows that it was found all
  // the same, while the prompt repeats the name as this client typed it.
  LoginResult r = c.login(upper(ALICE), "secret1");

  EXPECT_TRUE(r.accepted) << r.message;
  EXPECT_EQ(r.auth_requests, 1);
  EXPECT_EQ(r.last_auth_type, AUTH_LOGIN_FIRST);
  EXPECT_EQ(r.auth_message, "Enter password for " + upper(ALICE) + ":");
}

TEST_F(Login, WrongPasswordIsAnsweredAfterAWaitAndThenTheRightOneLogsIn)
{
  make_account(BOB, "rightpw");

  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  c.send_login_request(BOB);
  ASSERT_TRUE(c.wait_for(PACKET_AUTHENTICATION_REQUEST));
  c.send_password("wrongpw");

  // The clock starts after the wrong password is handed over and is read again once the new prompt
  // is in, so the difference covers the server's wait.
  const long long sent = e2e::now_ms();
  auto retry = c.wait_for(PACKET_AUTHENTICATION_REQUEST, 10000);

  ASSERT_TRUE(retry);
  EXPECT_EQ(retry->as<packet_authentication_request>().type, AUTH_LOGIN_RETRY);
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
  make_account(BOB, "rightpw");

  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  c.send_login_request(BOB);
  // Each pass waits for a prompt before it answers, because a password sent while another is being
  // checked is ignored. The first prompt answers the name, the second and third answer wrong
  // passwords, and the third wrong password brings the login reply instead of a fourth prompt.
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

TEST_F(Login, PasswordsSentWhileOneIsCheckedAreIgnored)
{
  make_account(BOB, "rightpw");

  /* Both passwords are in before the first one's check is done: the
   * second is not taken as the next try (nor as the new account's), and
   * the login goes through on the first. */
  auto two_passwords = [this](Client &c, const std::string &name,
                              const std::string &first,
                              const std::string &second) {
    // EXPECT is used throughout the lambda because it returns a bool: ASSERT expands to a plain
    // return and compiles only in functions that return void.
    EXPECT_TRUE(c.connect(server.port()));
    c.send_login_request(name);
    EXPECT_TRUE(c.wait_for(PACKET_AUTHENTICATION_REQUEST, 10000));
    c.send_password(first);
    c.send_password(second);
    c.flush();

    auto reply = c.wait_for(PACKET_LOGIN_REPLY, 10000);

    return reply && reply->as<packet_login_reply>().you_can_login;
  };

  Client c;

  EXPECT_TRUE(two_passwords(c, BOB, "rightpw", "wrongpw"));
  // The login alone would not show that the second password went unused; the absence of this line
  // shows that it was never tried as a wrong one.
  EXPECT_EQ(server.output().find("Wrong password"), std::string::npos);

  /* One account, made from the first. */
  {
    Client d;

    EXPECT_TRUE(two_passwords(d, CAROL, "firstpw", "secondpw"));
  }
  // The client d went out of scope with its block, but the server may take a moment to notice, and
  // the name must be free for the login below.
  ASSERT_TRUE(wait_gone(CAROL));

  Client again;

  ASSERT_TRUE(again.connect(server.port()));
  // The passwords differ, so being let in with "firstpw" shows which of the two the account was
  // made from.
  EXPECT_TRUE(again.login(CAROL, "firstpw").accepted);
}

TEST_F(Login, MismatchedCapabilitiesAreRefused)
{
  struct Case {
    std::string caps;
    std::string reason;
  };
  // One case for each direction. The first client offers too little for the server; the second
  // offers the server's own list plus one more entry, whose plus sign marks it as required of the
  // other side.
  const Case cases[] = {
      {"+2.0 auth", "The client is missing a capability that this server "
                    "needs."},
      {std::string(our_capability) + " +telepathy",
       "The server is missing a capability that the client needs."},
  };

  for (const Case &k : cases) {
    // A refusal closes the connection, so each case needs a new client.
    Client c;

    ASSERT_TRUE(c.connect(server.port()));
    c.send_login_request(CAROL, k.caps, "-devel");

    auto reply = c.wait_for(PACKET_LOGIN_REPLY);

    ASSERT_TRUE(reply) << k.caps;
    EXPECT_FALSE(reply->as<packet_login_reply>().you_can_login);
    EXPECT_EQ(reply->text(),
              k.reason
                  + "\nServer version: 1.14.99-devel Client version: "
                    "1.14.99-devel.  Upgrading may help!");
    // Even a refusal carries the server's own capability string.
    EXPECT_STREQ(reply->as<packet_login_reply>().capability, our_capability);
    EXPECT_TRUE(c.wait_closed());
  }
}

TEST_F(Login, ClientThatCannotSendAPasswordIsRefused)
{
  std::string caps = our_capability;
  // The spaces on both sides make this match the whole word and not a part of a longer one.
  // Erasing five characters takes the leading space and the word, so "a auth b" becomes "a b" with
  // one separator left.
  const size_t at = caps.find(" auth ");

  // If the word were first or last in the list, the search would find nothing and erase would
  // throw on npos; the test stops here instead.
  ASSERT_NE(at, std::string::npos);
  caps.erase(at, 5);

  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  c.send_login_request(CAROL, caps, "-devel");

  auto reply = c.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->as<packet_login_reply>().you_can_login);
  EXPECT_TRUE(c.wait_closed());
}

TEST_F(Login, BadUserNamesAreRefused)
{
  struct Case {
    // The name as sent, and the name as the refusal must show it: outer spaces gone and
    // unacceptable characters replaced by question marks.
    std::string requested;
    std::string shown;
  };
  // Some literals are split because a hex escape swallows every hex digit after it: "\x01cd" would
  // be one escape, not a control byte and two letters. The number of question marks differs by
  // kind: the two-byte C1 control gives two, while each three-byte invisible character gives one.
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"9lives", "9lives"},
      {"ALL", "ALL"},
      {"  none ", "none"},
      {"unassigned", "unassigned"},
      {"ab\x01"
       "cd",
       "ab?cd"},
      {"tab\tname", "tab?name"},
      {"esc\x1b[2J", "esc?[2J"},
      /* A C1 control as UTF-8, and bytes that are no UTF-8. */
      {"nel\xc2\x85"
       "x",
       "nel??x"},
      {"bad\xff", "bad?"},
      /* Invisible characters that make look-alike names: the first and
       * last of each range (zero-width, embeddings and overrides,
       * isolates) and the byte order mark. */
      {"zw\xe2\x80\x8bsp", "zw?sp"},
      {"rl\xe2\x80\x8fmark", "rl?mark"},
      {"\xe2\x80\xaa"
       "embed",
       "?embed"},
      {"alice\xe2\x80\xaegpj.exe", "alice?gpj.exe"},
      {"iso\xe2\x81\xa6late", "iso?late"},
      {"pop\xe2\x81\xa9", "pop?"},
      {"\xef\xbb\xbf"
       "bom",
       "?bom"},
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
  // The name with the escape byte was among the cases above; written out raw, its sequence would
  // act on the terminal that shows the server's output.
  EXPECT_EQ(server.output().find('\x1b'), std::string::npos);
}

/* UTF-8 names whose bytes include 0x80-0x9f are names like any other. */
TEST_F(Login, Utf8NamesLogInUnchanged)
{
  // The third name is 15 + 2 + 14 = 31 bytes but only 30 characters, with a two-byte letter in the
  // middle. U+2010 comes directly after U+200F, which is refused as the last of its range, so it
  // checks that the range ends where it should.
  const std::string names[] = {"\xc5\x81ukasz", "\xe6\x97\xa5\xe6\x9c\xac",
                               std::string(15, 'x') + "\xc3\xa9"
                                   + std::string(14, 'y'),
                               /* Beside the refused invisible ones: a
                                * hyphen (U+2010) and U+2070. */
                               "jean\xe2\x80\x90luc", "x\xe2\x81\xb0"};

  for (const std::string &name : names) {
    auto c = logged_in(name);

    c->send_chat("cze\xc5\x9b\xc4\x87");
    // The echo holds both the name and the text, so a byte changed in either one fails the match.
    EXPECT_TRUE(c->wait_for_chat_text("<" + name + "> cze\xc5\x9b\xc4\x87"))
        << name;
  }
  EXPECT_NE(server.output().find("\xc5\x81ukasz has connected from"),
            std::string::npos);
}

TEST_F(Login, NameInUseIsRefusedWithoutRegardToCase)
{
  // Held until the test ends, so that the name stays in use during both tries.
  auto alice = logged_in(ALICE);

  for (const std::string &name : {ALICE, upper(ALICE)}) {
    Client c;

    ASSERT_TRUE(c.connect(server.port()));
    c.send_login_request(name);

    auto reply = c.wait_for(PACKET_LOGIN_REPLY);

    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->as<packet_login_reply>().you_can_login);
    // The refusal repeats the spelling that was asked for, not the one its holder logged in with.
    EXPECT_EQ(reply->text(), "'" + name + "' already connected.");
  }
}

/* A name is held only once it is proven: a second connection asking for a
 * name that another one has not proven yet gets a prompt of its own, and
 * the first right password wins. */
TEST_F(Login, NameBeingProvenElsewhereGoesToTheFirstRightPassword)
{
  Client first;

  ASSERT_TRUE(first.connect(server.port()));
  first.send_login_request(DAVE);
  ASSERT_TRUE(first.wait_for(PACKET_AUTHENTICATION_REQUEST));

  Client second;

  ASSERT_TRUE(second.connect(server.port()));
  second.send_login_request(upper(DAVE));

  auto prompt = second.wait_for(PACKET_AUTHENTICATION_REQUEST);

  ASSERT_TRUE(prompt) << server.output();
  // No account exists yet, so both connections are prompted as new users, although the names they
  // sent differ in case.
  EXPECT_EQ(prompt->as<packet_authentication_request>().type,
            AUTH_NEWUSER_FIRST);
  second.send_password("secret2");

  auto won = second.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(won);
  EXPECT_TRUE(won->as<packet_login_reply>().you_can_login);

  /* The first connection lost the race and is told at once. */
  auto lost = first.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(lost);
  EXPECT_FALSE(lost->as<packet_login_reply>().you_can_login);
  // The loser is told of the name in its own spelling, not in the upper case that won.
  EXPECT_EQ(lost->text(), "'" + DAVE + "' already connected.");
  EXPECT_TRUE(first.wait_closed());
}

/* A connection that asks for a user's name and sits on the password
 * prompt does not keep the user out, and loses the name when the user
 * logs in. */
TEST_F(Login, SilentClaimOfAnAccountDoesNotBlockItsOwner)
{
  make_account(ALICE, "rightpw");

  Client squatter;

  ASSERT_TRUE(squatter.connect(server.port()));
  squatter.send_login_request(ALICE);
  // Waiting for the prompt makes sure that the claim is in place before the owner connects;
  // otherwise the owner might simply come first.
  ASSERT_TRUE(squatter.wait_for(PACKET_AUTHENTICATION_REQUEST));

  Client owner;

  ASSERT_TRUE(owner.connect(server.port()));
  LoginResult r = owner.login(ALICE, "rightpw");

  EXPECT_TRUE(r.accepted) << r.message;
  EXPECT_EQ(r.last_auth_type, AUTH_LOGIN_FIRST);

  auto refused = squatter.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->as<packet_login_reply>().you_can_login);
  EXPECT_TRUE(squatter.wait_closed());

  /* Once proven, the name is held. */
  Client guesser;

  ASSERT_TRUE(guesser.connect(server.port()));
  guesser.send_login_request(upper(ALICE));

  auto reply = guesser.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->text(), "'" + upper(ALICE) + "' already connected.");
  // The attempt on the name must not have disturbed its holder, who still chats under it.
  owner.send_chat("still here");
  EXPECT_TRUE(owner.wait_for_chat_text("<" + ALICE + "> still here"));
}

TEST_F(Login, NewAccountsFromOneAddressAreLimitedPerMinute)
{
  // Keeps all five clients connected until made.clear() below, which is what ends their
  // connections.
  std::vector<std::unique_ptr<Client>> made;

  for (int i = 0; i < 5; i++) {
    auto c = std::make_unique<Client>();

    ASSERT_TRUE(c->connect(server.port()));
    ASSERT_TRUE(
        c->login(e2e::full_length_name("user" + std::to_string(i)), "secret1")
            .accepted)
        << i << server.output();
    made.push_back(std::move(c));
  }

  Client sixth;

  ASSERT_TRUE(sixth.connect(server.port()));
  sixth.send_login_request(ERIN);

  // No password has been sent at this point: the refusal answers the name request itself.
  auto reply = sixth.wait_for(PACKET_LOGIN_REPLY);

  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->as<packet_login_reply>().you_can_login);
  EXPECT_EQ(reply->text(), "Too many new accounts from your address; please "
                           "try again in a minute.");
  EXPECT_TRUE(sixth.wait_closed());
  EXPECT_EQ(read_file(server.workdir() + "/zyrserver.users").find(ERIN),
            std::string::npos);

  /* Existing accounts still log in from there, and another address may
   * still make one. */
  made.clear();
  // Only user0 is used again, so only that name has to be free.
  ASSERT_TRUE(wait_gone(e2e::full_length_name("user0")));

  Client again;

  ASSERT_TRUE(again.connect(server.port()));
  EXPECT_TRUE(again.login(e2e::full_length_name("user0"), "secret1").accepted);

  Client elsewhere;

  // Has to be set before connect to take effect on this connection. The name is the one just
  // refused, so the login's success shows that the limit counts by address.
  elsewhere.from_address = "127.0.0.2";
  ASSERT_TRUE(elsewhere.connect(server.port()));
  EXPECT_TRUE(elsewhere.login(ERIN, "secret1").accepted) << server.output();
}

/* Accounts already written stay as they are: a new one is appended, and a
 * last line that a crash cut short is ignored. */
TEST_F(Login, NewAccountIsAppendedToTheStore)
{
  make_account(ALICE, "secret1");

  const std::string store = server.workdir() + "/zyrserver.users";
  const std::string before = read_file(store);
  // The struct keyword is needed, since the function stat hides the type of the same name.
  struct stat st_before = {};

  ASSERT_EQ(stat(store.c_str(), &st_before), 0);
  make_account(BOB, "secret1");

  const std::string after = read_file(store);
  struct stat st_after = {};

  ASSERT_EQ(stat(store.c_str(), &st_after), 0);
  // The same inode means that the file was extended in place and not replaced by a rewritten copy.
  EXPECT_EQ(st_after.st_ino, st_before.st_ino);
  // Two prefix tests: the old content must open the new file byte for byte, and what follows it
  // must begin with the new user's record.
  EXPECT_EQ(after.rfind(before, 0), 0u) << after;
  EXPECT_EQ(after.substr(before.size()).rfind(BOB + "\t$argon2", 0), 0u)
      << after;
}

TEST_F(Login, LoginRequestOnAnEstablishedConnectionIsIgnored)
{
  auto alice = logged_in(ALICE);

  // Asks for a different name, so a login that went through would also show in the echo, which
  // must still carry the first name.
  alice->send_login_request(e2e::full_length_name("mallory"));
  alice->send_chat("still me");

  /* Everything up to the echo of the chat line: no second login. */
  while (true) {
    auto p = alice->next();

    // Ends the loop with a failure if no packet comes, so a lost echo cannot keep the test running
    // forever.
    ASSERT_TRUE(p);
    EXPECT_NE(p->type, PACKET_LOGIN_REPLY);
    EXPECT_NE(p->type, PACKET_AUTHENTICATION_REQUEST);
    if (p->type == PACKET_CHAT_MSG
        && p->text() == "<" + ALICE + "> still me") {
      break;
    }
  }
}

TEST_F(Login, GamePacketsBeforeTheLoginAreDroppedAndTheConnectionStays)
{
  Client c;

  ASSERT_TRUE(c.connect(server.port()));
  c.send_chat("hello?");
  // The match stops at "c" because the connection still has its provisional name, a c with a
  // number. Waiting for the line puts the drop before the login that follows.
  EXPECT_TRUE(server.wait_for_output(
      "Received game packet from unaccepted connection c"));
  EXPECT_TRUE(c.login(ERIN, "secret1").accepted);
}

TEST_F(Login, OthersAreToldOfANewConnection)
{
  // The order matters: the first user has to be connected already to be told of the second one.
  auto alice = logged_in(ALICE);
  auto bob = logged_in(BOB);

  EXPECT_TRUE(alice->wait_for_chat_text("Server: " + BOB
                                        + " has connected from 127.0.0.1."));
}

TEST_F(Login, EstablishedClientsGetEachOthersConnectionInfo)
{
  auto alice = logged_in(ALICE);
  auto bob = logged_in(BOB);

  while (true) {
    auto info = alice->wait_for(PACKET_CONN_INFO);

    ASSERT_TRUE(info);
    const auto &ci = info->as<packet_conn_info>();

    // Skips information about other connections, and any sent for this one before it bore its user
    // name; the first packet with that name is the one checked.
    if (std::string(ci.username) != BOB) {
      continue;
    }
    EXPECT_TRUE(ci.used);
    EXPECT_TRUE(ci.established);
    // Depends on the order of the logins above: the second user to log in is expected to have
    // player number 1.
    EXPECT_EQ(ci.player_num, 1);
    break;
  }
}

} // namespace
