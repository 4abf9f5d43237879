/* Teams. */
#include "team.h"

#include <array>

#include "game.h"
#include "log.h"
#include "player.h"
#include "support.h"

/* Free entries from the start, so that no look-up before team_init can
 * mistake a zero-filled entry for team 0. */
static std::array<struct team, MAX_NUM_TEAMS> make_free_teams()
{
  std::array<struct team, MAX_NUM_TEAMS> t{};

  for (auto &entry : t) {
    entry.id = TEAM_NONE;
  }
  return t;
}

// A used entry's id equals its own index in this table, which lets team_get_by_id index directly;
// TEAM_NONE marks an entry as free.
static std::array<struct team, MAX_NUM_TEAMS> teams = make_free_teams();

void team_init()
{
  for (int i = 0; i < MAX_NUM_TEAMS; i++) {
    teams[i].id = TEAM_NONE;
    teams[i].name[0] = '\0';
  }
}

struct team *team_get_by_index(int index)
{
  qv_assert(index >= 0 && index < MAX_NUM_TEAMS);
  // Free entries are returned too; team_iterate relies on this and skips them by their id.
  return &teams[index];
}

struct team *team_get_by_id(int id)
{
  qv_assert(id == TEAM_NONE || (id >= 0 && id < MAX_NUM_TEAMS));
  // TEAM_NONE (255) lies outside the table, so it must be caught before indexing.
  if (id == TEAM_NONE) {
    return nullptr;
  }
  return &teams[id];
}

int team_find_by_name(const char *team_name)
{
  qv_assert(team_name != nullptr);

  // Ignores case, so "Reds" finds "reds"; free entries are never compared.
  team_iterate(pteam) {
    if (mystrcasecmp(team_name, pteam->name) == 0) {
      return pteam->id;
    }
  } team_iterate_end;

  return TEAM_NONE;
}

void team_add_player(struct player *pplayer, const char *team_name)
{
  qv_assert(pplayer != nullptr);
  qv_assert(team_name != nullptr);

  int team_id = team_find_by_name(team_name);

  if (team_id == TEAM_NONE) {
    /* The first free entry becomes a new team. */
    for (int i = 0; i < MAX_NUM_TEAMS; i++) {
      // Gaps are reused: with entries 0 and 2 taken, the new team gets id 1.
      if (teams[i].id == TEAM_NONE) {
        team_id = i;
        break;
      }
    }
    if (team_id == TEAM_NONE) {
      die("Impossible: Too many teams!");
    }
    teams[team_id].id = team_id;
    sz_strlcpy(teams[team_id].name, team_name);
  }

  pplayer->team = team_id;
}

// A team lasts as long as some player refers to it; when the last one leaves, its entry is freed
// for team_add_player to reuse.
void team_remove_player(struct player *pplayer)
{
  if (pplayer->team == TEAM_NONE) {
    return;
  }

  bool others = false;

  players_iterate(aplayer) {
    // Dead players count as members here, unlike in team_count_members_alive, so a team whose
    // members have all died keeps its entry.
    if (aplayer != pplayer && aplayer->team == pplayer->team) {
      others = true;
      break;
    }
  } players_iterate_end;

  if (!others) {
    struct team *pteam = team_get_by_id(pplayer->team);

    pteam->id = TEAM_NONE;
    pteam->name[0] = '\0';
  }
  // Cleared last, because the scan and the look-up above still need the old id.
  pplayer->team = TEAM_NONE;
}

int team_count_members_alive(int id)
{
  int count = 0;

  // Players without a team all carry TEAM_NONE and would otherwise be counted together as one
  // team.
  if (id == TEAM_NONE) {
    return 0;
  }
  players_iterate(pplayer) {
    if (pplayer->is_alive && pplayer->team == id) {
      count++;
    }
  } players_iterate_end;

  return count;
}
