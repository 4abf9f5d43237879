/* The connection dialog's login and password states, without widgets. */
#pragma once

#include <string>

#include "packets.h"

enum connection_dialog_state {
  LOGIN_TYPE = 0,
  NEW_PASSWORD_TYPE = 1,
  VERIFY_PASSWORD_TYPE = 2,
  ENTER_PASSWORD_TYPE = 3
};

/* What the Connect/Next button does on the first page. */
struct connect_step {
  enum connection_dialog_state next;
  bool connect = false;          /* LOGIN_TYPE: connect with the entries */
  bool send_reply = false;       /* send the entered text as the password */
  bool button_off = false;       /* the button turns insensitive */
  bool clear_entry = false;      /* empty and focus the entry */
  const char *message = nullptr; /* new text of the message label */
};

/* The step for the text entered in the state; kept holds the first of two
 * new passwords (32 bytes) and is cleared once they match. */
struct connect_step connect_action(enum connection_dialog_state state,
                                   const char *entered,
                                   char (&kept)[MAX_LEN_NAME]);

/* What an authentication request does. */
struct auth_step {
  bool send_saved = false; /* answer at once with the saved password */
  enum connection_dialog_state next = LOGIN_TYPE;
  bool show_password = false; /* password mode: dialog shown, "Password:" */
};

/* saved_password is sent only to the options file's default server
 * (to_default_server); any other server gets the password entry. */
struct auth_step auth_request_action(enum authentication_type type,
                                     enum connection_dialog_state state,
                                     const char *saved_password,
                                     bool to_default_server);

/* The Connect button's label on a notebook page in a state. */
const char *connect_button_label(int page, enum connection_dialog_state state);
