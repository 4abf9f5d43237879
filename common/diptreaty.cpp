/*
 * Keeps the clause list of a treaty under negotiation and decides which pairs of players may
 * negotiate or exchange intelligence. A treaty passes through init_treaty first, then add_clause
 * and remove_clause edit it, and clear_treaty_clauses releases what is left. The clauses are heap
 * blocks owned by the treaty's list. A successful edit withdraws both acceptances, so nobody stays
 * committed to terms that changed afterwards. The player tests at the end work without a treaty.
 */
#include "diptreaty.h"

#include "game.h"
#include "log.h"
#include "mem.h"
#include "player.h"
#include "team.h"
#include "tech.h"

bool is_valid_clause_type(int type)
{
  return type >= CLAUSE_ADVANCE && type < CLAUSE_LAST;
}

// Releases nothing: a treaty that still holds clauses must go through clear_treaty_clauses before
// it is set up again.
void init_treaty(struct Treaty *ptreaty, struct player *plr0,
                 struct player *plr1)
{
  ptreaty->plr0 = plr0;
  ptreaty->plr1 = plr1;
  ptreaty->accept0 = false;
  ptreaty->accept1 = false;
  clause_list_init(&ptreaty->clauses);
}

void clear_treaty_clauses(struct Treaty *ptreaty)
{
  clause_list_iterate(ptreaty->clauses, pclause) {
    // Unlinked before it is freed, or the list would still refer to released memory.
    clause_list_unlink(&ptreaty->clauses, pclause);
    qv_free(pclause);
  } clause_list_iterate_end;
}

/* Is a pact clause the level the two parties already have? */
static bool pact_already_in_force(const struct Treaty *ptreaty,
                                  enum clause_type type)
{
  const enum diplstate_type ds =
      pplayer_get_diplstate(ptreaty->plr0, ptreaty->plr1)->type;

  return (type == CLAUSE_CEASEFIRE && ds == DS_CEASEFIRE)
         || (type == CLAUSE_PEACE && ds == DS_PEACE)
         || (type == CLAUSE_ALLIANCE && ds == DS_ALLIANCE);
}

static void reset_acceptance(struct Treaty *ptreaty)
{
  ptreaty->accept0 = false;
  ptreaty->accept1 = false;
}

// True means the treaty changed. A refused clause or an exact duplicate gives false and leaves the
// acceptances standing.
bool add_clause(struct Treaty *ptreaty, struct player *pfrom,
                enum clause_type type, int val)
{
  if (!is_valid_clause_type(type)) {
    /* The type arrives in a packet. */
    freelog(LOG_ERROR, "Illegal clause type %d in clause.",
            static_cast<int>(type));
    return false;
  }
  if (type == CLAUSE_ADVANCE && !tech_exists(val)) {
    freelog(LOG_ERROR, "Illegal tech value %i in clause.", val);
    return false;
  }
  if (is_pact_clause(type) && pact_already_in_force(ptreaty, type)) {
    freelog(LOG_ERROR,
            "Illegal treaty suggested between %s and %s - they already have "
            "this treaty level.",
            ptreaty->plr0->name, ptreaty->plr1->name);
    return false;
  }

  clause_list_iterate(ptreaty->clauses, old_clause) {
    if (old_clause->type == type && old_clause->from == pfrom
        && old_clause->value == val) {
      /* Already there: nothing changes. */
      return false;
    }
    // The giver is not compared, so a pact from either party replaces the one present: peace
    // followed by alliance leaves a single alliance clause, still under its first giver.
    if (is_pact_clause(old_clause->type) && is_pact_clause(type)) {
      /* Only one pact per treaty: the newest level wins. */
      old_clause->type = type;
      reset_acceptance(ptreaty);
      return true;
    }
    if (old_clause->type == CLAUSE_GOLD && type == CLAUSE_GOLD
        && old_clause->from == pfrom) {
      // The amount is replaced, not added: 50 gold and then 80 from the same giver leaves 80. The
      // other party's gold stays a separate clause.
      old_clause->value = val;
      reset_acceptance(ptreaty);
      return true;
    }
  } clause_list_iterate_end;

  auto *pclause =
      static_cast<struct Clause *>(qv_malloc(sizeof(struct Clause)));

  pclause->type = type;
  pclause->from = pfrom;
  pclause->value = val;
  clause_list_insert_back(&ptreaty->clauses, pclause);
  reset_acceptance(ptreaty);
  return true;
}

bool remove_clause(struct Treaty *ptreaty, struct player *pfrom,
                   enum clause_type type, int val)
{
  // Type, giver and value must all match, so a gold clause is found only by its current amount.
  clause_list_iterate(ptreaty->clauses, pclause) {
    if (pclause->type == type && pclause->from == pfrom
        && pclause->value == val) {
      clause_list_unlink(&ptreaty->clauses, pclause);
      qv_free(pclause);
      reset_acceptance(ptreaty);
      return true;
    }
  } clause_list_iterate_end;
  return false;
}

bool diplomacy_possible(const struct player *pplayer,
                        const struct player *aplayer)
{
  switch (game.diplomacy) {
  case 0:
    return true;
  case 1:
    if (!pplayer->ai.control && !aplayer->ai.control) {
      return true;
    }
    // Not a refusal yet: a pair that fails the mode's test can still pass as team mates below.
    // Modes other than 0 to 2 leave just that test.
    break;
  case 2:
    if (pplayer->ai.control && aplayer->ai.control) {
      return true;
    }
    break;
  default:
    break;
  }
  /* Team mates may always negotiate. */
  return pplayer->team != TEAM_NONE && pplayer->team == aplayer->team;
}

/* A contact in either direction that has not run out yet. */
static bool players_in_contact(const struct player *pplayer,
                               const struct player *aplayer)
{
  return pplayer->diplstates[aplayer->player_no].contact_turns_left > 0
         || aplayer->diplstates[pplayer->player_no].contact_turns_left > 0;
}

bool could_meet_with_player(const struct player *pplayer,
                            const struct player *aplayer)
{
  // An embassy on either side is enough here, and both players must be able to answer, through a
  // connection or as an AI.
  return pplayer->is_alive && aplayer->is_alive && pplayer != aplayer
         && diplomacy_possible(pplayer, aplayer)
         && (player_has_embassy(aplayer, pplayer)
             || player_has_embassy(pplayer, aplayer)
             || players_in_contact(pplayer, aplayer))
         && (pplayer->is_connected || pplayer->ai.control)
         && (aplayer->is_connected || aplayer->ai.control);
}

bool could_intel_with_player(const struct player *pplayer,
                             const struct player *aplayer)
{
  // Narrower than a meeting on embassies, as pplayer must own one itself, but the diplomacy mode
  // and connections do not matter.
  return pplayer->is_alive && aplayer->is_alive && pplayer != aplayer
         && (players_in_contact(pplayer, aplayer)
             || player_has_embassy(pplayer, aplayer));
}
