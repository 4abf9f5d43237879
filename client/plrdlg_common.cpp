/* The players dialog model. */
#include "plrdlg_common.h"

#include "plrdlg_g.h"

namespace {

int frozen_level = 0;
bool change = false;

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
  if (frozen_level == 0 && change) {
    change = false;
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

void update_players_dialog_model(void)
{
  if (frozen_level > 0) {
    change = true;
    return;
  }
  update_players_dialog();
}
