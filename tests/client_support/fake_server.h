/*
 * A server end for client tests: a socket pair whose one end is the
 * client's connection (aconnection) and whose other end this record
 * writes encoded packets to, exactly as a server would.  Packets are
 * encoded with the shared senders, delivered through the client's real
 * input path (read, framing, decoding, checks, dispatch), and what the
 * client sends back can be read and decoded.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "packets.h"

struct FakeServer {
  FakeServer();
  ~FakeServer();
  FakeServer(const FakeServer &) = delete;
  FakeServer &operator=(const FakeServer &) = delete;

  /* The server's end: send packets to it with the send_packet_* calls;
   * they are held until deliver(). */
  struct connection *conn() { return &server_; }

  /* Sends every held byte to the client and lets it read and dispatch
   * all of it. */
  void deliver();
  /* Raw bytes for the client (held until deliver). */
  void send_raw(const std::vector<unsigned char> &bytes);

  /* The packets the client sent since the last call, decoded. */
  struct Received {
    enum packet_type type;
    std::shared_ptr<void> data;
    template <typename T> const T &as() const
    {
      return *static_cast<const T *>(data.get());
    }
  };
  std::vector<Received> received();

  /* Closes the server's end: the client sees the connection go. */
  void close();

private:
  void take_packets(std::vector<Received> *got);

  struct connection server_;
  std::vector<unsigned char> held_;
};
