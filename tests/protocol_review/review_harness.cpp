/*
 * Builds frames as bytes and passes them through a connection that has no socket, so that encoder
 * output and decoder input can be compared exactly. Wire collects a body, and build() puts the
 * length and type in front of it. Peer leaves outgoing data in its send buffer, where sent() picks
 * it up, while feed_and_get() appends bytes to the input buffer and then asks for one packet. Logs
 * receives messages through a static pointer, so one instance at a time gets them. Peer also sets
 * the global is_server, and its destructor leaves that at true whatever it was before.
 */
#include "review_harness.h"

#include <cstdio>
#include <cstring>

#include "game.h" /* is_server */
#include "log.h"
#include "support.h"

Wire &Wire::u8(int v)
{
  body_.push_back(static_cast<unsigned char>(v & 0xff));
  return *this;
}

Wire &Wire::u16(int v)
{
  u8((v >> 8) & 0xff);
  return u8(v & 0xff);
}

Wire &Wire::u32(long long v)
{
  unsigned long long u = static_cast<unsigned long long>(v) & 0xffffffffULL;
  u8(static_cast<int>(u >> 24));
  u8(static_cast<int>(u >> 16));
  u8(static_cast<int>(u >> 8));
  return u8(static_cast<int>(u));
}

Wire &Wire::str(const std::string &s)
{
  body_.insert(body_.end(), s.begin(), s.end());
  body_.push_back(0);
  return *this;
}

Wire &Wire::raw(const Bytes &b)
{
  body_.insert(body_.end(), b.begin(), b.end());
  return *this;
}

Wire &Wire::bits(const std::string &digits)
{
  u16(static_cast<int>(digits.size()));
  // Ten digits "1000000011" give the count 00 0a, then 01 for the first eight and 03 for the last
  // two; unused high bits stay zero.
  for (size_t i = 0; i < digits.size(); i += 8) {
    int byte = 0;
    for (size_t j = 0; j < 8 && i + j < digits.size(); j++) {
      if (digits[i + j] == '1') {
        byte |= 1 << j;
      }
    }
    u8(byte);
  }
  return *this;
}

Bytes Wire::build() const
{
  // The length covers its own two bytes and the type byte, so an empty body gives 3.
  size_t n = body_.size() + 3;
  Bytes out{static_cast<unsigned char>(n >> 8),
            static_cast<unsigned char>(n & 0xff),
            static_cast<unsigned char>(type_)};
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

std::string hex(const Bytes &b)
{
  std::string s;
  char t[4];
  for (size_t i = 0; i < b.size(); i++) {
    snprintf(t, sizeof(t), "%02x", b[i]);
    if (i) {
      s += (i % 16) ? " " : " | ";
    }
    s += t;
  }
  return s;
}

Peer::Peer(const char *capability, bool server_side) : pc(new connection{})
{
  is_server = server_side;
  pc->used = true;
  pc->established = true;
  pc->sock = -1;
  pc->id = 41;
  pc->buffer = new_socket_packet_buffer();
  pc->send_buffer = new_socket_packet_buffer();
  /* Keep frames queued: nothing reaches the absent socket. */
  pc->send_buffer->do_buffer_sends = 1;
  sz_strlcpy(pc->username, "reviewer");
  sz_strlcpy(pc->addr, "nowhere");
  sz_strlcpy(pc->capability, capability);
}

Peer::~Peer()
{
  free_socket_packet_buffer(pc->buffer);
  free_socket_packet_buffer(pc->send_buffer);
  delete pc;
  is_server = true;
}

Bytes Peer::sent()
{
  Bytes out(pc->send_buffer->data,
            pc->send_buffer->data + pc->send_buffer->ndata);
  // Emptying the buffer makes the next call return only later output.
  pc->send_buffer->ndata = 0;
  return out;
}

void *Peer::feed_and_get(const Bytes &frame, enum packet_type *type,
                         bool *got)
{
  EXPECT_LE(pc->buffer->ndata + frame.size(),
            static_cast<size_t>(pc->buffer->nsize));
  // An empty frame adds nothing, so the call just takes the next packet from bytes already
  // buffered.
  if (!frame.empty()) {
    memcpy(pc->buffer->data + pc->buffer->ndata, frame.data(), frame.size());
  }
  pc->buffer->ndata += static_cast<int>(frame.size());
  return get_packet_from_connection(pc, type, got);
}

Logs *Logs::active_ = nullptr;

Logs::Logs() : old_level_(log_get_level())
{
  active_ = this;
  log_set_callback(cb);
  log_set_level(LOG_DEBUG);
}

Logs::~Logs()
{
  log_set_callback(nullptr);
  log_set_level(old_level_);
  active_ = nullptr;
}

void Logs::cb(int, const char *msg)
{
  if (active_) {
    active_->lines_.emplace_back(msg);
  }
}

bool Logs::has(const std::string &text) const
{
  for (const auto &l : lines_) {
    if (l.find(text) != std::string::npos) {
      return true;
    }
  }
  return false;
}
