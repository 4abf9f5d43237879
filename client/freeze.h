/* A freeze counter: while it is above 0 updates wait; the thaw that
 * brings it back to 0 does them once, and a forced thaw brings it there at
 * once. */
#pragma once

struct freeze_counter {
  int level = 0;

  void freeze() { level++; }
  bool frozen() const { return level > 0; }

  /* One thaw; calls update when the counter came back to 0. */
  template <typename Fn> void thaw(Fn &&update)
  {
    if (level == 0) {
      return;
    }
    level--;
    if (level == 0) {
      update();
    }
  }

  template <typename Fn> void force_thaw(Fn &&update)
  {
    if (level > 0) {
      level = 1;
      thaw(update);
    }
  }
};
