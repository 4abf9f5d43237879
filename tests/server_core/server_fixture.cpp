#include "server_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/socket.h>
#include <unistd.h>

#include "capstr.h"
#include "connecthand.h"
#include "connection.h"
#include "game.h"
#include "netintf.h"
#include "player.h"
#include "sernet.h"
#include "srv_main.h"
#include "support.h"

void ServerCoreTest::SetUp()
{
  ZyrGameTest::SetUp();
  init_connections();
  server_state = PRE_GAME_STATE;
  force_end_of_sniff = false;
  close_socket_set_callback(close_socket_callback);
}

void ServerCoreTest::TearDown()
{
  for (Peer &peer : peers_) {
    close_connection(peer.server_side);
    close(peer.fd);
    free_socket_packet_buffer(peer.client_side->buffer);
    delete peer.client_side;
  }
  peers_.clear();
  server_state = PRE_GAME_STATE;
  ZyrGameTest::TearDown();
}

struct connection *ServerCoreTest::add_conn(const std::string &username,
                                            struct player *pplayer,
                                            bool observer)
{
  struct connection *pconn = nullptr;

  for (int i = 0; i < MAX_NUM_CONNECTIONS; i++) {
    if (!connections[i].used) {
      pconn = &connections[i];
      break;
    }
  }
  if (!pconn) {
    ADD_FAILURE() << "no free slot";
    return nullptr;
  }

  int fds[2];

  if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) {
    ADD_FAILURE() << "socketpair";
    return nullptr;
  }
  my_nonblock(fds[0]);
  my_nonblock(fds[1]);

  pconn->sock = fds[0];
  pconn->used = true;
  pconn->established = true;
  pconn->observer = observer;
  pconn->player = nullptr;
  pconn->buffer = new_socket_packet_buffer();
  pconn->send_buffer = new_socket_packet_buffer();
  pconn->last_write = 0;
  pconn->delayed_disconnect = false;
  pconn->access_level = ALLOW_INFO;
  pconn->server.currently_processed_request_id = 0;
  pconn->server.ping_timers = new struct timer_list;
  pconn->server.status = AS_ESTABLISHED;
  pconn->id = static_cast<int>(pconn - connections) + 1;
  sz_strlcpy(pconn->username, username.c_str());
  sz_strlcpy(pconn->addr, "127.0.0.1");
  sz_strlcpy(pconn->capability, our_capability);
  conn_list_insert_back(&game.all_connections, pconn);
  conn_list_insert_back(&game.est_connections, pconn);
  if (pplayer) {
    attach_connection_to_player(pconn, pplayer);
  }

  auto *client = new connection{};

  client->used = true;
  client->sock = fds[1];
  client->buffer = new_socket_packet_buffer();
  sz_strlcpy(client->capability, our_capability);
  peers_.push_back({pconn, fds[1], client});
  return pconn;
}

ServerCoreTest::Peer &ServerCoreTest::peer_of(struct connection *pconn)
{
  for (Peer &peer : peers_) {
    if (peer.server_side == pconn) {
      return peer;
    }
  }
  ADD_FAILURE() << "not a test connection";
  return peers_.front();
}

void ServerCoreTest::drain(
    Peer &peer, std::vector<int> *types, std::vector<ChatSeen> *chats,
    const std::function<void(enum packet_type, const void *)> &fn)
{
  const bool was_server = is_server;

  /* The far end decodes as a client. */
  is_server = false;
  while (read_socket_data(peer.fd, peer.client_side->buffer) > 0) {
    while (true) {
      enum packet_type type;
      bool result = false;
      void *packet =
          get_packet_from_connection(peer.client_side, &type, &result);

      if (!result) {
        break;
      }
      if (types) {
        types->push_back(type);
      }
      if (packet && type == PACKET_CHAT_MSG && chats) {
        auto *msg = static_cast<struct packet_generic_message *>(packet);

        chats->push_back({msg->message, msg->x, msg->y, msg->event});
      }
      if (packet && fn) {
        fn(type, packet);
      }
      free_packet(type, packet);
    }
  }
  is_server = was_server;
}

std::vector<int> ServerCoreTest::types_received(struct connection *pconn)
{
  std::vector<int> types;

  drain(peer_of(pconn), &types, nullptr);
  return types;
}

std::vector<ChatSeen> ServerCoreTest::chats_received(struct connection *pconn)
{
  std::vector<ChatSeen> chats;

  drain(peer_of(pconn), nullptr, &chats);
  return chats;
}

void ServerCoreTest::for_each_received(
    struct connection *pconn,
    const std::function<void(enum packet_type, const void *)> &fn)
{
  drain(peer_of(pconn), nullptr, nullptr, fn);
}

std::vector<std::string>
ServerCoreTest::texts_received(struct connection *pconn)
{
  std::vector<std::string> texts;

  for (const ChatSeen &c : chats_received(pconn)) {
    texts.push_back(c.text);
  }
  return texts;
}

StdoutCapture::StdoutCapture()
{
  char tmpl[] = "/tmp/zyr-stdout-XXXXXX";
  int fd = mkstemp(tmpl);

  path_ = tmpl;
  fflush(stdout);
  saved_fd_ = dup(1);
  dup2(fd, 1);
  close(fd);
}

StdoutCapture::~StdoutCapture()
{
  fflush(stdout);
  dup2(saved_fd_, 1);
  close(saved_fd_);
  unlink(path_.c_str());
}

std::string StdoutCapture::text()
{
  fflush(stdout);

  std::ifstream in(path_, std::ios::binary);
  std::stringstream ss;

  ss << in.rdbuf();
  return ss.str();
}
