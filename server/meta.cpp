/*
 * meta: the address helpers, and PLACEHOLDER bodies for the reports and
 * discovery answers until the metaserver code is written.
 */
#include "meta.h"

#include <cstdlib>
#include <cstring>

#include "console.h"
#include "shared.h"
#include "srv_main.h"
#include "support.h"

const char *default_meta_server_info_string(void)
{
  return "development version: beware";
}

void meta_addr_split(void)
{
  char *colon = strchr(srvarg.metaserver_addr, ':');

  if (!colon) {
    return;
  }
  *colon = '\0';

  const char *digits = colon + 1;
  char *end = nullptr;
  unsigned long port = strtoul(digits, &end, 10);

  if (end != digits && my_isdigit(*digits)) {
    srvarg.metaserver_port = static_cast<unsigned short>(port);
  }
}

const char *meta_addr_port(void)
{
  static char retstr[300];

  if (srvarg.metaserver_port == DEFAULT_META_SERVER_PORT) {
    sz_strlcpy(retstr, srvarg.metaserver_addr);
  } else {
    my_snprintf(retstr, sizeof(retstr), "%s:%d", srvarg.metaserver_addr,
                srvarg.metaserver_port);
  }
  return retstr;
}

void metaserver_failed(void)
{
  con_puts(C_METAERROR, "Not reporting to the metaserver in this game.");
  con_flush();
}

/* PLACEHOLDER: reporting is not built yet, so this server never reports. */
void server_open_udp(void)
{
  metaserver_failed();
}

void server_close_udp(void)
{
}

/* PLACEHOLDER: nothing is sent (as with reporting switched off). */
bool send_server_info_to_metaserver(bool do_send, bool reset_timer)
{
  (void) do_send;
  (void) reset_timer;
  return false;
}

/* PLACEHOLDER: discovery requests are left unanswered. */
void get_lanserver_announcement(void)
{
}

/* ---- added with the operator commands ----------------------------------- */

/* PLACEHOLDER: the reporting socket is never opened yet. */
bool is_metaserver_open(void)
{
  return false;
}
