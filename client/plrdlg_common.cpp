/* The players dialog model. */
#include "plrdlg_common.h"

#include "connection.h"
#include "freeze.h"
#include "player.h"
#include "support.h"
#include "plrdlg_g.h"

namespace {

struct freeze_counter frozen;

}  // namespace

void plrdlg_freeze(void)
{
  frozen.freeze();
}

void plrdlg_thaw(void)
{
  frozen.thaw(update_players_dialog);
}

void plrdlg_force_thaw(void)
{
  frozen.force_thaw(update_players_dialog);
}

bool is_plrdlg_frozen(void)
{
  return frozen.frozen();
}

const char *get_ping_time_text(const struct player *pplayer)
{
  static char buffer[32];

  buffer[0] = '\0';
  if (conn_list_size(&pplayer->connections) > 0) {
    const struct connection *pconn =
        conn_list_get(&pplayer->connections, 0);

    if (pconn->ping_time != -1) {
      const double ms = pconn->ping_time * 1000;

      my_snprintf(buffer, sizeof(buffer), "%6d.%02d ms",
                  static_cast<int>(ms),
                  static_cast<int>(pconn->ping_time * 100000) % 100);
    }
  }
  return buffer;
}
