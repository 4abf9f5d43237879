/* The chat output model. */
#include "chatline_common.h"

#include <string>

#include "chatline_g.h"
#include "freeze.h"

namespace {

// Passes chat text straight to the output window, or joins it with newlines in one shared string
// while frozen, which append_remaining flushes at the thaw.
struct freeze_counter frozen;
std::string remaining;

void append_remaining(void)
{
  if (!remaining.empty()) {
    // Moved out before the output call, so text added during that call is kept.
    const std::string text = std::move(remaining);

    remaining.clear();
    real_append_output_window(text.c_str());
  }
}

} // namespace

void append_output_window(const char *astring)
{
  if (!frozen.frozen()) {
    real_append_output_window(astring);
    return;
  }
  if (!remaining.empty()) {
    remaining += '\n';
  }
  remaining += astring;
}

void output_window_freeze(void)
{
  frozen.freeze();
}

void output_window_thaw(void)
{
  frozen.thaw(append_remaining);
}

void output_window_force_thaw(void)
{
  frozen.force_thaw(append_remaining);
}
