/* The players dialog model. */
#include "plrdlg_common.h"

#include "plrdlg_g.h"

namespace {

int frozen_level = 0;

}  // namespace

void plrdlg_freeze(void)
{
  frozen_level++;
}

void plrdlg_thaw(void)
{
  if (frozen_level == 0) {
    return;
  }
  frozen_level--;
  if (frozen_level == 0) {
    update_players_dialog();
  }
}

void plrdlg_force_thaw(void)
{
  if (frozen_level > 0) {
    frozen_level = 1;
    plrdlg_thaw();
  }
}

bool is_plrdlg_frozen(void)
{
  return frozen_level > 0;
}
