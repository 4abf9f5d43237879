/* Help data.  The help file is not read yet: there are no topics. */
#include "helpdata.h"

#include "helpdlg_g.h"

/* PLACEHOLDER: no help topics yet; an open help browser is closed as it
 * would be before the topics are rebuilt. */
void boot_help_texts(void)
{
  popdown_help_dialog();
}

/* PLACEHOLDER: no help topics yet. */
void free_help_texts(void)
{
}
