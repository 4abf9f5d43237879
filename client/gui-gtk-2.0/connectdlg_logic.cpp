/* The connection dialog's login and password states. */
#include "connectdlg_logic.h"

#include <cassert>
#include <cstring>

#include "support.h"

struct connect_step connect_action(enum connection_dialog_state state,
                                   const char *entered,
                                   char (&kept)[MAX_LEN_NAME])
{
  struct connect_step step;

  // Steps that name no other state stay in this one, as LOGIN_TYPE and ENTER_PASSWORD_TYPE do.
  step.next = state;
  switch (state) {
  case LOGIN_TYPE:
    step.connect = true;
    break;
  case NEW_PASSWORD_TYPE:
    // Stored in the caller's array, because the second password comes with a later call.
    sz_strlcpy(kept, entered);
    step.message = "Verify Password";
    step.clear_entry = true;
    step.next = VERIFY_PASSWORD_TYPE;
    break;
  case VERIFY_PASSWORD_TYPE: {
    char again[MAX_LEN_NAME] = {};

    sz_strlcpy(again, entered);
    if (memcmp(again, kept, sizeof(again)) == 0) {
      step.button_off = true;
      step.send_reply = true;
      // The caller still holds the entered text and sends that, so the kept copy can go.
      memset(kept, 0, sizeof(kept));
    } else {
      step.clear_entry = true;
      step.message = "Passwords don't match, enter password.";
      // Back to the first of the two entries, whose next text overwrites the kept one.
      step.next = NEW_PASSWORD_TYPE;
    }
    break;
  }
  case ENTER_PASSWORD_TYPE:
    step.button_off = true;
    step.send_reply = true;
    break;
  default:
    assert(false);
  }
  return step;
}

struct auth_step auth_request_action(enum authentication_type type,
                                     enum connection_dialog_state state,
                                     const char *saved_password,
                                     bool to_default_server)
{
  struct auth_step step;

  step.next = state;
  switch (type) {
  case AUTH_LOGIN_FIRST:
    // A saved "abc" for the default server is answered without the dialog: the state stays and
    // show_password remains false.
    if (saved_password[0] != '\0' && to_default_server) {
      step.send_saved = true;
      return step;
    }
    step.next = ENTER_PASSWORD_TYPE;
    break;
  case AUTH_LOGIN_RETRY:
    // A retry goes straight to the entry, so a saved password that was refused is not sent again.
    step.next = ENTER_PASSWORD_TYPE;
    break;
  case AUTH_NEWUSER_FIRST:
  case AUTH_NEWUSER_RETRY:
    step.next = NEW_PASSWORD_TYPE;
    break;
  default:
    assert(false);
    return step;
  }
  step.show_password = true;
  return step;
}

const char *connect_button_label(int page, enum connection_dialog_state state)
{
  if (page == 1 || page == 2) {
    return "Select";
  }
  return state == LOGIN_TYPE ? "Connect" : "Next";
}
