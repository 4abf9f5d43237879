/* Treaties: clauses two players negotiate, and who may negotiate. */
#pragma once

#include "speclist.h"

struct player;

enum clause_type : int {
  CLAUSE_ADVANCE = 0,
  CLAUSE_GOLD = 1,
  CLAUSE_MAP = 2,
  CLAUSE_SEAMAP = 3,
  CLAUSE_CITY = 4,
  CLAUSE_CEASEFIRE = 5,
  CLAUSE_PEACE = 6,
  CLAUSE_ALLIANCE = 7,
  CLAUSE_VISION = 8,
  CLAUSE_LAST = 9
};

#define is_pact_clause(x)                                                     \
  ((x) == CLAUSE_CEASEFIRE || (x) == CLAUSE_PEACE || (x) == CLAUSE_ALLIANCE)

struct Clause {
  enum clause_type type;
  struct player *from; /* the giving party */
  int value;           /* advance id, gold amount or city id */
};

SPECLIST_DECLARE(clause, struct Clause)

#define clause_list_iterate(clauselist, pclause)                              \
  TYPED_LIST_ITERATE(struct Clause, clauselist, pclause)
#define clause_list_iterate_end LIST_ITERATE_END

struct Treaty {
  struct player *plr0, *plr1;
  bool accept0, accept1;
  struct clause_list clauses;
};

/* A clause type received from outside is one of the real clause types. */
bool is_valid_clause_type(int type);

void init_treaty(struct Treaty *ptreaty, struct player *plr0,
                 struct player *plr1);
bool add_clause(struct Treaty *ptreaty, struct player *pfrom,
                enum clause_type type, int val);
bool remove_clause(struct Treaty *ptreaty, struct player *pfrom,
                   enum clause_type type, int val);
/* Frees every clause of the treaty and empties its list. */
void clear_treaty_clauses(struct Treaty *ptreaty);

bool diplomacy_possible(const struct player *pplayer,
                        const struct player *aplayer);
bool could_meet_with_player(const struct player *pplayer,
                            const struct player *aplayer);
bool could_intel_with_player(const struct player *pplayer,
                             const struct player *aplayer);
