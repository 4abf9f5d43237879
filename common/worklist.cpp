/*
 * Keeps a queue of targets in two parallel arrays, flags and ids. Its length is not stored: the
 * first WEF_END flag ends the list, and a full list of 16 has none. Changes therefore keep the
 * entries packed from slot 0 and restore the mark, while readers stop at it or at the array's end.
 */
#include "worklist.h"

#include <cstring>

void init_worklist(struct worklist *pwl)
{
  pwl->is_valid = true;
  std::memset(pwl->name, 0, sizeof(pwl->name));
  std::strncpy(pwl->name, "a worklist", sizeof(pwl->name) - 1);
  for (int i = 0; i < MAX_LEN_WORKLIST; i++) {
    pwl->wlefs[i] = WEF_END;
    pwl->wlids[i] = 0;
  }
}

int worklist_length(const struct worklist *pwl)
{
  if (!pwl) {
    return 0;
  }
  int len = 0;
  while (len < MAX_LEN_WORKLIST && pwl->wlefs[len] != WEF_END) {
    len++;
  }
  return len;
}

bool worklist_is_empty(const struct worklist *pwl)
{
  return !pwl || pwl->wlefs[0] == WEF_END;
}

bool worklist_peek(const struct worklist *pwl, int *id, bool *is_unit)
{
  if (worklist_is_empty(pwl)) {
    return false;
  }
  return worklist_peek_ith(pwl, id, is_unit, 0);
}

bool worklist_peek_ith(const struct worklist *pwl, int *id, bool *is_unit,
                       int idx)
{
  /* A negative index is refused like one past the end. */
  if (!pwl || idx < 0 || idx >= MAX_LEN_WORKLIST) {
    return false;
  }
  // Flags behind the first end mark do not count, so each slot up to idx is checked.
  for (int i = 0; i <= idx; i++) {
    if (pwl->wlefs[i] == WEF_END) {
      return false;
    }
  }
  *id = pwl->wlids[idx];
  *is_unit = (pwl->wlefs[idx] == WEF_UNIT);
  return true;
}

void worklist_advance(struct worklist *pwl)
{
  worklist_remove(pwl, 0);
}

void worklist_remove(struct worklist *pwl, int idx)
{
  if (idx < 0 || idx >= MAX_LEN_WORKLIST) {
    return;
  }
  // The mark shifts down with the entries; a full list has none, so the last slot gets one below.
  for (int i = idx; i < MAX_LEN_WORKLIST - 1; i++) {
    pwl->wlefs[i] = pwl->wlefs[i + 1];
    pwl->wlids[i] = pwl->wlids[i + 1];
  }
  pwl->wlefs[MAX_LEN_WORKLIST - 1] = WEF_END;
  pwl->wlids[MAX_LEN_WORKLIST - 1] = 0;
}

bool worklist_append(struct worklist *pwl, int id, bool is_unit)
{
  int next = worklist_length(pwl);

  if (next >= MAX_LEN_WORKLIST) {
    return false;
  }
  pwl->wlefs[next] = is_unit ? WEF_UNIT : WEF_IMPR;
  pwl->wlids[next] = id;
  // Filling slot 15 leaves no room for a mark.
  if (next + 1 < MAX_LEN_WORKLIST) {
    pwl->wlefs[next + 1] = WEF_END;
    pwl->wlids[next + 1] = 0;
  }
  return true;
}

bool worklist_insert(struct worklist *pwl, int id, bool is_unit, int idx)
{
  int len = worklist_length(pwl);

  if (len >= MAX_LEN_WORKLIST || idx < 0 || idx > len) {
    return false;
  }
  // Runs downwards so that each entry is read before it is overwritten: with 3 entries and idx 1,
  // slot 2 goes to 3, then 1 to 2.
  for (int i = len; i > idx; i--) {
    pwl->wlefs[i] = pwl->wlefs[i - 1];
    pwl->wlids[i] = pwl->wlids[i - 1];
  }
  pwl->wlefs[idx] = is_unit ? WEF_UNIT : WEF_IMPR;
  pwl->wlids[idx] = id;
  if (len + 1 < MAX_LEN_WORKLIST) {
    pwl->wlefs[len + 1] = WEF_END;
    pwl->wlids[len + 1] = 0;
  }
  return true;
}

void copy_worklist(struct worklist *dst, const struct worklist *src)
{
  std::memcpy(dst, src, sizeof(*dst));
}
