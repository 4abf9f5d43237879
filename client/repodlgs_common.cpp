/* Report dialogs model. */
#include "repodlgs_common.h"

#include "freeze.h"
#include "repodlgs_g.h"

namespace {

struct freeze_counter frozen;

}  // namespace

void report_dialogs_freeze(void)
{
  frozen.freeze();
}

void report_dialogs_thaw(void)
{
  frozen.thaw(update_report_dialogs);
}

void report_dialogs_force_thaw(void)
{
  frozen.force_thaw(update_report_dialogs);
}

bool is_report_dialogs_frozen(void)
{
  return frozen.frozen();
}
