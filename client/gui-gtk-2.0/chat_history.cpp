/* The chat line's history. */
#include "chat_history.h"

// Holds sent lines newest first in a capped deque; pos is the browsing index, which add() and
// clear() put back to -1.
chat_history history_list;

void chat_history::add(const std::string &line)
{
  if (lines_.size() >= max_lines) {
    lines_.pop_back();
  }
  lines_.push_front(line);
  pos = -1;
}

const std::string *chat_history::up()
{
  // The cast keeps the comparison signed: against an unsigned size, a pos of -1 would turn huge.
  if (pos < static_cast<int>(lines_.size()) - 1) {
    pos++;
  }
  if (pos < 0) {
    return nullptr;
  }
  return &lines_[static_cast<size_t>(pos)];
}

const std::string *chat_history::down()
{
  if (pos >= 0) {
    pos--;
  }
  if (pos >= 0) {
    return &lines_[static_cast<size_t>(pos)];
  }
  return nullptr;
}

void chat_history::clear()
{
  lines_.clear();
  pos = -1;
}
