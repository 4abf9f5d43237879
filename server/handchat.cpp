/*
 * handchat: chat routing.
 */
#include "handchat.h"

#include <cstring>

#include "events.h"
#include "game.h"
#include "player.h"
#include "shared.h"
#include "stdinhand.h"
#include "support.h"

namespace {

/* The name of a player nobody has named yet. */
const char *const ANON_PLAYER_NAME = "noname";

/* One chat text to every connection of dest: position -1,-1, no event. */
void send_chat(struct conn_list *dest, const char *message)
{
  // Zeroed first, so any field not set below goes out as zero.
  struct packet_generic_message genmsg = {};

  // The copy is bounded by the size of the packet's array, so a longer text loses its end.
  sz_strlcpy(genmsg.message, message);
  genmsg.x = -1;
  genmsg.y = -1;
  genmsg.event = E_NOEVENT;
  lsend_packet_generic_message(dest, PACKET_CHAT_MSG, &genmsg);
}

} // namespace

// Parentheses tell a user name from a player name: a connection "ann" without a player, or with a
// player still unnamed, becomes "(ann)", while one playing Caesar becomes "Caesar".
void form_chat_name(struct connection *pconn, char *buffer, size_t len)
{
  struct player *pplayer = pconn->player;

  // The null test must stay first, since strcmp reads the player's name.
  if (!pplayer || strcmp(pplayer->name, ANON_PLAYER_NAME) == 0) {
    my_snprintf(buffer, len, "(%s)", pconn->username);
  } else {
    my_snprintf(buffer, len, "%s", pplayer->name);
  }
}

// This only reports back to pconn; the caller has to return afterwards, or the line would go on to
// the next way of matching. A kind other than 0 or 1 gets the anonymous text.
void complain_ambiguous(struct connection *pconn, const char *name,
                        int player_conn)
{
  char message[MAX_LEN_MSG];

  switch (player_conn) {
  case 0:
    my_snprintf(message, sizeof(message),
                "Game: %s is an ambiguous player name-prefix.", name);
    break;
  case 1:
    my_snprintf(message, sizeof(message),
                "Game: %s is an ambiguous connection name-prefix.", name);
    break;
  default:
    my_snprintf(message, sizeof(message),
                "Game: %s is an anonymous name. Use connection name", name);
    break;
  }
  send_chat(pconn->self, message);
}

// The sender gets an echo first, then the receiver gets the message. When Ann writes "hi" to Bob,
// she reads "->*Bob* hi" and he reads "*Ann* hi".
void chat_msg_to_conn(struct connection *sender, struct connection *dest,
                      char *msg)
{
  char sender_name[MAX_LEN_CHAT_NAME], dest_name[MAX_LEN_CHAT_NAME];
  char message[MAX_LEN_MSG];

  // Blanks after the colon are dropped, so "bob:hi" and "bob:   hi" arrive alike.
  msg = skip_leading_spaces(msg);
  form_chat_name(dest, dest_name, sizeof(dest_name));
  my_snprintf(message, sizeof(message), "->*%s* %s", dest_name, msg);
  send_chat(sender->self, message);

  // Someone writing to their own connection sees the echo alone.
  if (sender != dest) {
    form_chat_name(sender, sender_name, sizeof(sender_name));
    my_snprintf(message, sizeof(message), "*%s* %s", sender_name, msg);
    send_chat(dest->self, message);
  }
}

void chat_msg_to_player_multi(struct connection *sender, struct player *pdest,
                              char *msg)
{
  char sender_name[MAX_LEN_CHAT_NAME];
  char message[MAX_LEN_MSG];

  msg = skip_leading_spaces(msg);
  // The player's name is used directly: handle_chat_msg has already turned away players with the
  // placeholder name.
  my_snprintf(message, sizeof(message), "->[%s] %s", pdest->name, msg);
  send_chat(sender->self, message);

  form_chat_name(sender, sender_name, sizeof(sender_name));
  my_snprintf(message, sizeof(message), "[%s] %s", sender_name, msg);
  lsend_each(&pdest->connections, [&](struct connection *dest) {
    // The sender may be one of this player's connections and has already had the echo.
    if (dest != sender) {
      send_chat(dest->self, message);
    }
  });
}

// The tests run in a fixed order and the first that applies ends the routing, so "/a: b" is a
// command and ".a: b" goes to allies, never to a player "a". The text is edited inside the packet
// itself.
void handle_chat_msg(struct connection *pconn,
                     struct packet_generic_message *packet)
{
  char sender_name[MAX_LEN_CHAT_NAME];
  char message[MAX_LEN_MSG];
  char *text = packet->message;

  /* The line is UTF-8: it ends at its first control character or at
   * its first bytes that are not a UTF-8 character. */
  for (char *cp = text; *cp != '\0';) {
    const size_t len = utf8_printable_length(cp);

    if (len == 0) {
      *cp = '\0';
      break;
    }
    // Moving by whole characters keeps the cut from falling inside a multi-byte one.
    cp += len;
  }

  /* An operator command. */
  if (text[0] == '/') {
    handle_stdin_input(pconn, text);
    return;
  }

  /* To allies (a player counts as allied with itself). */
  if (text[0] == '.') {
    // Turning the dot into a blank lets the skip remove it along with the blanks after it: ".
    // hello" becomes "hello".
    text[0] = ' ';
    text = skip_leading_spaces(text);
    form_chat_name(pconn, sender_name, sizeof(sender_name));
    my_snprintf(message, sizeof(message), "%s to allies: %s", sender_name,
                text);

    struct player *sender = pconn->player;

    // A connection without a player has no allies, so its line ends here unsent.
    if (sender) {
      players_iterate(aplayer) {
        if (pplayers_allied(sender, aplayer)) {
          send_chat(&aplayer->connections, message);
        }
      } players_iterate_end;
    }
    return;
  }

  /* To one player or one connection: "name: text" or "name:: text". */
  char *cp = strchr(text, ':');

  // A line that starts with a colon has no name before it and is treated as public.
  if (cp && cp != text) {
    char name[MAX_LEN_NAME];
    enum m_pre_result match_result_player = M_PRE_FAIL;
    enum m_pre_result match_result_conn = M_PRE_FAIL;
    struct player *pdest = nullptr;
    struct connection *conn_dest = nullptr;
    const bool double_colon = (cp[1] == ':');

    // The limit counts the terminator: in "bob: hi" the colon is at 3, so the limit is 4 and "bob"
    // is copied. A name too long for the array is matched in its cut form.
    mystrlcpy(name, text,
              MIN(sizeof(name), static_cast<size_t>(cp - text) + 1));

    if (double_colon) {
      conn_dest = find_conn_by_user_prefix(name, &match_result_conn);
      if (match_result_conn == M_PRE_AMBIGUOUS) {
        complain_ambiguous(pconn, name, 1);
        return;
      }
      // This comparison relies on the enum listing the usable matches before M_PRE_AMBIGUOUS.
      if (conn_dest && match_result_conn < M_PRE_AMBIGUOUS) {
        chat_msg_to_conn(pconn, conn_dest, cp + 2);
        return;
      }
    } else {
      pdest = find_player_by_name_prefix(name, &match_result_player);
      if (match_result_player == M_PRE_AMBIGUOUS) {
        complain_ambiguous(pconn, name, 0);
        return;
      }
      // Several players may still carry the placeholder, so it cannot pick out one of them.
      if (pdest && strcmp(pdest->name, ANON_PLAYER_NAME) == 0) {
        complain_ambiguous(pconn, name, 2);
        return;
      }
      if (pdest && match_result_player < M_PRE_AMBIGUOUS) {
        const int nconn = conn_list_size(&pdest->connections);

        if (nconn == 1) {
          chat_msg_to_conn(pconn, conn_list_get(&pdest->connections, 0),
                           cp + 1);
          return;
        }
        if (nconn > 1) {
          chat_msg_to_player_multi(pconn, pdest, cp + 1);
          return;
        }
        /* Without connections: a connection of that name may still be
         * meant. */
      }
      // Reached when no player matched, or when the matching one has no connections. An ambiguous
      // connection prefix ends the line even in the second case.
      conn_dest = find_conn_by_user_prefix(name, &match_result_conn);
      if (match_result_conn == M_PRE_AMBIGUOUS) {
        complain_ambiguous(pconn, name, 1);
        return;
      }
      if (conn_dest && match_result_conn < M_PRE_AMBIGUOUS) {
        chat_msg_to_conn(pconn, conn_dest, cp + 1);
        return;
      }
      // Tested after the connection lookup, so that a connection matching the name wins over this
      // notice.
      if (pdest && match_result_player < M_PRE_AMBIGUOUS) {
        my_snprintf(message, sizeof(message), "Game: %s is not connected.",
                    pdest->name);
        send_chat(pconn->self, message);
        return;
      }
    }

    /* Nobody matched.  A line whose first word ends with the colon was
     * meant as an address; a space before the colon makes it public. */
    char *cpblank = strchr(text, ' ');

    if (!cpblank || cp < cpblank) {
      if (double_colon) {
        my_snprintf(message, sizeof(message),
                    "Game: There is no connection by the name %s.", name);
      } else {
        my_snprintf(message, sizeof(message),
                    "Game: There is no player nor connection by the name "
                    "%s.",
                    name);
      }
      send_chat(pconn->self, message);
      return;
    }
  }

  /* Public: every connection attached to a player, observers included. */
  form_chat_name(pconn, sender_name, sizeof(sender_name));
  my_snprintf(message, sizeof(message), "<%s> %s", sender_name, text);
  send_chat(&game.game_connections, message);
}
