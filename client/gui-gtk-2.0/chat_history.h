/* The chat line's history: the lines the user sent, newest first, and
 * where the Up and Down keys stand while browsing it. */
#pragma once

#include <cstddef>
#include <deque>
#include <string>

class chat_history {
public:
  static constexpr size_t max_lines = 20;

  /* A line was sent: the oldest goes once 20 are held; browsing ends. */
  void add(const std::string &line);
  /* Up: one line older.  The line to show, or nullptr to leave the entry
   * as it is (an empty history). */
  const std::string *up();
  /* Down: one line newer.  The line to show, or nullptr to empty the
   * entry (browsing left the newest line). */
  const std::string *down();
  void clear();

  size_t size() const { return lines_.size(); }
  const std::string &at(size_t i) const { return lines_[i]; }
  /* The index of the line shown while browsing, -1 when not browsing. */
  int pos = -1;

private:
  std::deque<std::string> lines_;
};

/* The main window's chat history (shared by the key handler and the chat
 * line). */
extern chat_history history_list;
