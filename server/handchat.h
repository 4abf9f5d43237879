/*
 * handchat: routing of the chat lines clients send: operator commands
 * ("/..."), messages to allies ("."), private messages to a player
 * ("name: text") or a connection ("name:: text"), and public messages.
 */
#pragma once

#include <cstddef>

#include "connection.h"
#include "packets.h"

struct player;

/* Room for a chat name: at most 73 characters and the terminator. */
#define MAX_LEN_CHAT_NAME (2 * MAX_LEN_NAME + 10)

void handle_chat_msg(struct connection *pconn,
                     struct packet_generic_message *packet);
void form_chat_name(struct connection *pconn, char *buffer, size_t len);
void chat_msg_to_conn(struct connection *sender, struct connection *dest,
                      char *msg);
void chat_msg_to_player_multi(struct connection *sender, struct player *pdest,
                              char *msg);
/* kind 0: ambiguous player name, 1: ambiguous connection name,
 * 2: anonymous player name. */
void complain_ambiguous(struct connection *pconn, const char *name,
                        int player_conn);
