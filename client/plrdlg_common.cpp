/* The players dialog model. */
#include "plrdlg_common.h"

#include "freeze.h"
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
