/* Worklists: a fixed queue of up to 16 production targets. */
#pragma once

/* Names of players, cities, worklists: 31 characters and the terminator. */
#ifndef MAX_LEN_NAME
#define MAX_LEN_NAME 32
#endif

#define MAX_LEN_WORKLIST 16
#define MAX_NUM_WORKLISTS 16

enum worklist_elem_flag : int {
  WEF_END = 0, /* end of the list */
  WEF_UNIT = 1,
  WEF_IMPR = 2,
  WEF_LAST = 3
};

struct worklist {
  bool is_valid;
  char name[MAX_LEN_NAME];
  enum worklist_elem_flag wlefs[MAX_LEN_WORKLIST];
  int wlids[MAX_LEN_WORKLIST];
};

void init_worklist(struct worklist *pwl);
int worklist_length(const struct worklist *pwl);
bool worklist_is_empty(const struct worklist *pwl);
bool worklist_peek(const struct worklist *pwl, int *id, bool *is_unit);
bool worklist_peek_ith(const struct worklist *pwl, int *id, bool *is_unit,
                       int idx);
void worklist_advance(struct worklist *pwl);
void worklist_remove(struct worklist *pwl, int idx);
bool worklist_append(struct worklist *pwl, int id, bool is_unit);
bool worklist_insert(struct worklist *pwl, int id, bool is_unit, int idx);
void copy_worklist(struct worklist *dst, const struct worklist *src);
