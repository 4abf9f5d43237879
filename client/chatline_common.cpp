/* The chat output model. */
#include "chatline_common.h"

#include <string>

#include "chatline_g.h"

namespace {

int frozen_level = 0;
std::string remaining;

}  // namespace

void append_output_window(const char *astring)
{
  if (frozen_level == 0) {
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
  frozen_level++;
}

void output_window_thaw(void)
{
  if (frozen_level == 0) {
    return;
  }
  frozen_level--;
  if (frozen_level == 0 && !remaining.empty()) {
    const std::string text = std::move(remaining);

    remaining.clear();
    real_append_output_window(text.c_str());
  }
}

void output_window_force_thaw(void)
{
  if (frozen_level > 0) {
    frozen_level = 1;
    output_window_thaw();
  }
}
