/* Connections: non-blocking writes, buffering levels, the cut of a lagging
 * peer, request ids, access levels and look-ups. */
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "connection.h"
#include "game.h"
#include "player.h"
#include "protocol_test_util.h"
#include "support.h"

namespace {

// Drives connections through FakeConn, whose far end the tests drain, fill up or close themselves.
// Most tests send blobs of a known size and compare what reached the peer with what stayed queued
// in send_buffer, so the two always have to add up. The later tests leave the socket alone and
// check request ids, access levels, descriptions, look-ups and capability answers. Tests that
// change the global delayed_disconnect counter, the SIGPIPE action or the game's connection list
// put them back before they end, since all tests share one process.
std::vector<unsigned char> blob(size_t n, unsigned char fill = 0x42)
{
  return std::vector<unsigned char>(n, fill);
}

// No buffering level is open here, so the send flushes within the call: the queue is empty again
// before the peer is read.
TEST(Connection, UnbufferedSendGoesOutAtOnce)
{
  FakeConn c(raw_peer());
  auto data = blob(200);
  send_connection_data(c.pc, data.data(), data.size());
  EXPECT_EQ(c.pc->send_buffer->ndata, 0);
  EXPECT_NE(c.pc->last_write, 0);
  EXPECT_EQ(c.drain_peer(), data);
}

TEST(Connection, BufferedSendsGoOutInFrameSizedBatches)
{
  FakeConn c(raw_peer());
  connection_do_buffer(c.pc);
  auto first = blob(4000, 1);
  send_connection_data(c.pc, first.data(), first.size());
  EXPECT_EQ(c.pc->send_buffer->ndata, 4000);
  EXPECT_TRUE(c.drain_peer().empty());

  auto second = blob(200, 2);
  // 4000 + 200 = 4200 bytes pass the 4096 mark, so one full batch leaves although buffering is
  // still on, and 4200 - 4096 = 104 bytes wait.
  send_connection_data(c.pc, second.data(), second.size());
  EXPECT_LE(c.pc->send_buffer->ndata, 4095);
  auto out = c.drain_peer();
  EXPECT_EQ(out.size() + c.pc->send_buffer->ndata, 4200u);
  EXPECT_EQ(out.size(), 4096u);

  // Closing the only level flushes the rest, however small it is.
  connection_do_unbuffer(c.pc);
  out = c.drain_peer();
  EXPECT_EQ(out.size(), 104u);
  EXPECT_EQ(c.pc->send_buffer->ndata, 0);
}

// do_buffer_sends counts open levels, and only the unbuffer call that brings it back to zero
// flushes.
TEST(Connection, BufferingLevelsNest)
{
  FakeConn c(raw_peer());
  LogCapture log(LOG_VERBOSE);
  auto data = blob(50);
  connection_do_buffer(c.pc);
  connection_do_buffer(c.pc);
  send_connection_data(c.pc, data.data(), data.size());
  connection_do_unbuffer(c.pc);
  EXPECT_TRUE(c.drain_peer().empty());
  EXPECT_EQ(c.pc->send_buffer->ndata, 50);
  connection_do_unbuffer(c.pc);
  EXPECT_EQ(c.drain_peer().size(), 50u);

  // One close too many is logged and the count stays at 0. At -1 the next connection_do_buffer
  // would only reach 0 and hold nothing back.
  connection_do_unbuffer(c.pc);
  EXPECT_TRUE(log.contains("Too many calls to unbuffer tester!"));
  EXPECT_EQ(c.pc->send_buffer->do_buffer_sends, 0);
  EXPECT_TRUE(c.drain_peer().empty());
  /* Repaired: the next open and close work as a single level. */
  connection_do_buffer(c.pc);
  send_connection_data(c.pc, data.data(), data.size());
  EXPECT_TRUE(c.drain_peer().empty());
  connection_do_unbuffer(c.pc);
  EXPECT_EQ(c.drain_peer().size(), 50u);
}

TEST(Connection, ListBufferingCoversEveryConnection)
{
  FakeConn a(raw_peer()), b(raw_peer());
  struct conn_list list;
  conn_list_init(&list);
  conn_list_insert_back(&list, a.pc);
  conn_list_insert_back(&list, b.pc);
  auto data = blob(10);
  conn_list_do_buffer(&list);
  send_connection_data(a.pc, data.data(), data.size());
  send_connection_data(b.pc, data.data(), data.size());
  EXPECT_TRUE(a.drain_peer().empty());
  EXPECT_TRUE(b.drain_peer().empty());
  // One call closes a level on both connections, and each queue goes to its own peer.
  conn_list_do_unbuffer(&list);
  EXPECT_EQ(a.drain_peer().size(), 10u);
  EXPECT_EQ(b.drain_peer().size(), 10u);
  conn_list_unlink_all(&list);
}

// What the callback last reported. The callback gets only the connection and the flag, so it has
// to leave its result in a global.
struct WritableNote {
  int calls = 0;
  bool pending = false;
};
WritableNote note;
void note_writable(struct connection *, bool data_available)
{
  note.calls++;
  note.pending = data_available;
}

TEST(Connection, FlushTellsWhetherOutputIsPending)
{
  FakeConn c(raw_peer());
  // The global keeps its values between uses, so it is reset before each send whose calls are
  // counted.
  note = WritableNote{};
  c.pc->notify_of_writable_data = note_writable;
  auto data = blob(100);
  send_connection_data(c.pc, data.data(), data.size());
  EXPECT_GE(note.calls, 1);
  EXPECT_FALSE(note.pending);

  // With the socket full the next write takes nothing: all 100 bytes stay queued and the callback
  // must report pending output.
  c.fill_socket();
  note = WritableNote{};
  send_connection_data(c.pc, data.data(), data.size());
  EXPECT_GE(note.calls, 1);
  EXPECT_TRUE(note.pending);
  EXPECT_EQ(c.pc->send_buffer->ndata, 100);
}

/* The socket never takes another byte: the queue grows in 4096-byte steps
 * up to 524288 bytes, and the frame that does not fit any more cuts the
 * connection once. */
TEST(Connection, LaggingPeerIsCutAtTheBufferLimit)
{
  FakeConn c(raw_peer());
  LogCapture log(LOG_VERBOSE);
  c.fill_socket();
  auto frame = blob(4096);
  int sent = 0;
  // The limit of 1000 sends turns a connection that is never cut into a failed check instead of an
  // endless loop.
  while (c.pc->used && sent < 1000) {
    send_connection_data(c.pc, frame.data(), frame.size());
    sent++;
    if (c.pc->used) {
      ASSERT_LE(c.pc->send_buffer->nsize, MAX_LEN_BUFFER);
    }
  }
  EXPECT_FALSE(c.pc->used);
  EXPECT_EQ(c.closes, 1);
  EXPECT_EQ(c.pc->send_buffer->nsize, MAX_LEN_BUFFER);
  // The frame that does not fit is refused whole, so the queue stays exactly full with the earlier
  // frames.
  EXPECT_EQ(c.pc->send_buffer->ndata, MAX_LEN_BUFFER);
  // 524288 / 4096 = 128 frames fill the queue and the 129th triggers the cut, hence the + 1.
  EXPECT_EQ(sent, MAX_LEN_BUFFER / 4096 + 1);
  EXPECT_TRUE(log.contains("cut connection tester from 127.0.0.1 "
                           "(connection incomplete) due to huge send "
                           "buffer (2)"));

  /* An unused connection takes nothing more. */
  send_connection_data(c.pc, frame.data(), frame.size());
  EXPECT_EQ(c.closes, 1);
}

TEST(Connection, CutWhileClosingIsDelayed)
{
  FakeConn c(raw_peer());
  c.fill_socket();
  connection_do_buffer(c.pc);
  auto frame = blob(4096);
  // While this global counter is above zero, a connection due to be cut is only marked through its
  // own delayed_disconnect flag and stays in use.
  delayed_disconnect++;
  // 200 frames are 819200 bytes, well past the 524288-byte limit, so many sends arrive after the
  // mark is set. None of them may close the connection or grow the buffer.
  for (int i = 0; i < 200; i++) {
    send_connection_data(c.pc, frame.data(), frame.size());
  }
  EXPECT_TRUE(c.pc->used);
  EXPECT_TRUE(c.pc->delayed_disconnect);
  EXPECT_EQ(c.closes, 0);
  EXPECT_EQ(c.pc->send_buffer->nsize, MAX_LEN_BUFFER);
  delayed_disconnect--;
  /* Once the close in progress is over, the next send closes it. */
  send_connection_data(c.pc, frame.data(), frame.size());
  EXPECT_EQ(c.closes, 1);
  EXPECT_FALSE(c.pc->used);
}

TEST(Connection, WriteToAClosedPeerClosesWithoutSigpipe)
{
  /* The default SIGPIPE action would end the test program. */
  struct sigaction old_action, dfl;
  // Zeroing the struct also clears the flags and the signal mask, so only the handler needs
  // setting.
  memset(&dfl, 0, sizeof(dfl));
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &dfl, &old_action);

  FakeConn c(raw_peer());
  close(c.peer);
  // The descriptor number may be reused once closed, so it must not stay here for a second close
  // to hit.
  c.peer = -1;
  auto data = blob(100);
  send_connection_data(c.pc, data.data(), data.size());
  EXPECT_EQ(c.closes, 1);
  EXPECT_FALSE(c.pc->used);

  // The signal action belongs to the whole process and would otherwise carry over into later
  // tests.
  sigaction(SIGPIPE, &old_action, nullptr);
}

TEST(Connection, ReadSocketData)
{
  FakeConn c(raw_peer());
  /* Nothing there yet on a non-blocking socket: not ready, not EOF. */
  EXPECT_EQ(read_socket_data(c.pc->sock, c.pc->buffer), 0);

  auto data = blob(10);
  ASSERT_EQ(send(c.peer, data.data(), data.size(), 0), 10);
  EXPECT_EQ(read_socket_data(c.pc->sock, c.pc->buffer), 10);
  EXPECT_EQ(c.pc->buffer->ndata, 10);

  /* At most one frame's worth is ever held. */
  auto lots = blob(5000);
  ASSERT_EQ(send(c.peer, lots.data(), lots.size(), 0), 5000);
  // 10 bytes are already held, so only 4086 of the 5000 are taken and 914 remain in the socket.
  EXPECT_EQ(read_socket_data(c.pc->sock, c.pc->buffer), 4096 - 10);
  EXPECT_EQ(c.pc->buffer->ndata, 4096);
  /* A full buffer without a complete packet counts as end of stream. */
  EXPECT_EQ(read_socket_data(c.pc->sock, c.pc->buffer), -1);

  // Dropping the held bytes makes room again. The 914 bytes sent before the close must still
  // arrive, and only the read after them reports the end of the stream.
  c.pc->buffer->ndata = 0;
  close(c.peer);
  c.peer = -1;
  EXPECT_GT(read_socket_data(c.pc->sock, c.pc->buffer), 0);
  EXPECT_EQ(read_socket_data(c.pc->sock, c.pc->buffer), -1);
}

TEST(Connection, CallsOnUnusedOrMissingConnectionsDoNothing)
{
  FakeConn c(raw_peer());
  c.pc->used = false;
  auto data = blob(10);
  send_connection_data(c.pc, data.data(), data.size());
  connection_do_buffer(c.pc);
  // An ignored open must not leave a level behind, or sends would be held back once the connection
  // is in use again.
  EXPECT_EQ(c.pc->send_buffer->do_buffer_sends, 0);
  EXPECT_EQ(c.pc->send_buffer->ndata, 0);
  send_connection_data(nullptr, data.data(), data.size());
  connection_do_buffer(nullptr);
  connection_do_unbuffer(nullptr);
  flush_connection_send_buffer_all(nullptr);
  // With the connection in use again, the empty drain shows that the ignored send never reached
  // the peer.
  c.pc->used = true;
  EXPECT_TRUE(c.drain_peer().empty());
}

TEST(Connection, RequestIdsWrapToTwo)
{
  EXPECT_EQ(get_next_request_id(0), 1);
  EXPECT_EQ(get_next_request_id(41), 42);
  LogCapture log(LOG_VERBOSE);
  // 65535 + 1 = 65536 no longer fits in 16 bits, and the count restarts at 2, skipping both 0 and
  // 1.
  EXPECT_EQ(get_next_request_id(65535), 2);
  EXPECT_TRUE(log.contains("INFORMATION: request_id has wrapped around; "
                           "setting from 65536 to 2"));
  // 131071 + 1 = 131072 is twice 65536, so the wrap applies at any multiple of 65536 and not just
  // the first.
  EXPECT_EQ(get_next_request_id(131071), 2);
}

TEST(Connection, AccessLevelNames)
{
  EXPECT_STREQ(cmdlevel_name(ALLOW_NONE), "none");
  EXPECT_STREQ(cmdlevel_name(ALLOW_HACK), "hack");
  // A token may shorten a level name ("c" for ctrl) but not extend it ("hacker"), and case matters
  // ("CTRL").
  const struct {
    const char *token;
    enum cmdlevel_id level;
  } cases[] = {
      {"c", ALLOW_CTRL},
      {"x", ALLOW_UNRECOGNIZED},
      {"CTRL", ALLOW_UNRECOGNIZED},
      {"", ALLOW_NONE},
      {"info", ALLOW_INFO},
      {"h", ALLOW_HACK},
      {"hacker", ALLOW_UNRECOGNIZED},
      {"n", ALLOW_NONE},
  };
  for (const auto &tc : cases) {
    EXPECT_EQ(cmdlevel_named(tc.token), tc.level) << tc.token;
  }
}

TEST(Connection, Description)
{
  FakeConn c(raw_peer());
  c.pc->username[0] = '\0';
  EXPECT_STREQ(conn_description(c.pc), "server (connection incomplete)");
  c.pc->established = true;
  EXPECT_STREQ(conn_description(c.pc), "server");

  sz_strlcpy(c.pc->username, "bob");
  sz_strlcpy(c.pc->addr, "10.0.0.7");
  auto pplayer = std::make_unique<player>();
  sz_strlcpy(pplayer->name, "Caesar");
  // The connection only borrows the player, which pplayer owns.
  c.pc->player = pplayer.get();
  c.pc->observer = true;
  EXPECT_STREQ(conn_description(c.pc),
               "bob from 10.0.0.7 (player Caesar) (observer)");

  /* The longest texts still fit in the static buffer. */
  memset(c.pc->username, 'u', sizeof(c.pc->username) - 1);
  // Filling one byte less than the size leaves the last byte as the terminator.
  memset(c.pc->addr, 'a', sizeof(c.pc->addr) - 1);
  memset(pplayer->name, 'p', sizeof(pplayer->name) - 1);
  // The terms are the username, " from ", the address, " (player ", the player name, ")" and "
  // (observer)", 344 characters together.
  EXPECT_EQ(strlen(conn_description(c.pc)), 31u + 6 + 255 + 9 + 31 + 1 + 11);
  // pplayer is declared after c and so destroyed first. Clearing the pointer keeps c from holding
  // a freed player during its own clean-up.
  c.pc->player = nullptr;
}

TEST(Connection, LookUpsOverTheGameConnections)
{
  FakeConn a(raw_peer()), b(raw_peer()), d(raw_peer());
  sz_strlcpy(a.pc->username, "Bob");
  a.pc->id = 7;
  sz_strlcpy(b.pc->username, "bobby");
  b.pc->id = 8;
  sz_strlcpy(d.pc->username, "alice");
  d.pc->id = 9;
  conn_list_insert_back(&game.all_connections, a.pc);
  conn_list_insert_back(&game.all_connections, b.pc);
  conn_list_insert_back(&game.all_connections, d.pc);

  // The plain look-up ignores case but needs the whole name, so "bo" finds nobody.
  EXPECT_EQ(find_conn_by_user("BOB"), a.pc);
  EXPECT_EQ(find_conn_by_user("bo"), nullptr);
  EXPECT_EQ(find_conn_by_id(8), b.pc);
  EXPECT_EQ(find_conn_by_id(10), nullptr);

  enum m_pre_result result;
  // "bob" also begins "bobby", but a full match wins over the ambiguity. "bo" has no full match
  // and two candidates, so it yields no connection.
  EXPECT_EQ(find_conn_by_user_prefix("bob", &result), a.pc);
  EXPECT_EQ(result, M_PRE_EXACT);
  EXPECT_EQ(find_conn_by_user_prefix("AL", &result), d.pc);
  EXPECT_EQ(result, M_PRE_ONLY);
  EXPECT_EQ(find_conn_by_user_prefix("bo", &result), nullptr);
  EXPECT_EQ(result, M_PRE_AMBIGUOUS);
  EXPECT_EQ(find_conn_by_user_prefix("zed", &result), nullptr);
  EXPECT_EQ(result, M_PRE_FAIL);

  // The list outlives these local connections, so each has to be taken out before it is destroyed.
  conn_list_unlink(&game.all_connections, a.pc);
  conn_list_unlink(&game.all_connections, b.pc);
  conn_list_unlink(&game.all_connections, d.pc);
}

TEST(Connection, SocketBuffers)
{
  struct socket_packet_buffer *buf = new_socket_packet_buffer();
  // The starting size is ten frames of 4096 bytes.
  EXPECT_EQ(buf->nsize, 40960);
  EXPECT_EQ(buf->ndata, 0);
  EXPECT_EQ(buf->do_buffer_sends, 0);
  free_socket_packet_buffer(buf);
  free_socket_packet_buffer(nullptr);
}

} // namespace

// The remembered capability answers follow the connection's capability
// string: a changed string (a reused slot, a new login) is asked afresh.
TEST(Connection, CapabilityAnswersFollowTheString)
{
  connection pc{};
  mystrlcpy(pc.capability, "+1.14 conn_info attributes",
            sizeof(pc.capability));
  EXPECT_TRUE(conn_has_capability(&pc, "conn_info"));
  EXPECT_FALSE(conn_has_capability(&pc, "goto_pack"));
  // Repeats the first question after another one, so a remembered answer has to be right as well.
  EXPECT_TRUE(conn_has_capability(&pc, "conn_info"));

  // The new text goes into the same array, so the address does not change and only the content can
  // reveal that old answers are stale.
  mystrlcpy(pc.capability, "+1.14 goto_pack", sizeof(pc.capability));
  EXPECT_FALSE(conn_has_capability(&pc, "conn_info"));
  EXPECT_TRUE(conn_has_capability(&pc, "goto_pack"));

  // More words than the cache holds still get right answers.
  for (int i = 0; i < 2 * CONN_CAP_CACHE_SIZE; i++) {
    char word[16];
    my_snprintf(word, sizeof(word), "w%d", i);
    EXPECT_FALSE(conn_has_capability(&pc, word));
  }
  // After twice as many words as the cache holds, this answer must be right whether it was kept or
  // has to be worked out again.
  EXPECT_TRUE(conn_has_capability(&pc, "goto_pack"));
}
