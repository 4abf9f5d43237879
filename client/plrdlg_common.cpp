/* The players dialog model. */
#include "plrdlg_common.h"

#include "connection.h"
#include "freeze.h"
#include "player.h"
#include "plrdlg_g.h"
#include "support.h"

namespace {

// Shares one freeze counter among the freeze and thaw calls of the players dialog, with
// update_players_dialog handed over at each thaw, and formats a player's ping time as text.
struct freeze_counter frozen;

} // namespace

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
    const struct connection *pconn = conn_list_get(&pplayer->connections, 0);

    if (pconn->ping_time != -1) {
      /* The server's figure is kept within what the text can show. */
      double seconds = pconn->ping_time;

      // The negated test also turns NaN into 0. The cap keeps the larger product below, 20000 *
      // 100000 = 2000000000, within a 32-bit int.
      if (!(seconds >= 0)) {
        seconds = 0;
      } else if (seconds > 20000) {
        seconds = 20000;
      }

      // 0.03125 seconds gives 31 and 3125 % 100 = 25, so the text reads 31.25 ms, padded on the
      // left.
      my_snprintf(buffer, sizeof(buffer), "%6d.%02d ms",
                  static_cast<int>(seconds * 1000),
                  static_cast<int>(seconds * 100000) % 100);
    }
  }
  return buffer;
}
