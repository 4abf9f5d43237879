/* Report dialogs model. */
#include "repodlgs_common.h"

#include "repodlgs_g.h"

namespace {

int frozen_level = 0;

}  // namespace

void report_dialogs_freeze(void)
{
  frozen_level++;
}

void report_dialogs_thaw(void)
{
  if (frozen_level == 0) {
    return;
  }
  frozen_level--;
  if (frozen_level == 0) {
    update_report_dialogs();
  }
}

void report_dialogs_force_thaw(void)
{
  if (frozen_level > 0) {
    frozen_level = 1;
    report_dialogs_thaw();
  }
}

bool is_report_dialogs_frozen(void)
{
  return frozen_level > 0;
}
