/* Teams: the fixed table of 30 named groups of players who win together. */
#pragma once

#include "shared.h"

struct player;

#define MAX_NUM_TEAMS 30
/* Team id of a free entry, and a player's team when it has none. */
#define TEAM_NONE 255

struct team {
  char name[MAX_LEN_NAME];
  int id; /* TEAM_NONE: the entry is free */
};

void team_init();
struct team *team_get_by_id(int id);
int team_find_by_name(const char *team_name);
void team_add_player(struct player *pplayer, const char *team_name);
void team_remove_player(struct player *pplayer);
int team_count_members_alive(int id);

/* The used entries in table order. */
#define team_iterate(PI_team)                                                 \
  {                                                                           \
    for (int PI_t_itr = 0; PI_t_itr < MAX_NUM_TEAMS; PI_t_itr++) {            \
      struct team *PI_team = team_get_by_index(PI_t_itr);                     \
      if (PI_team->id == TEAM_NONE) {                                         \
        continue;                                                             \
      }
#define team_iterate_end                                                      \
  }                                                                           \
  }

struct team *team_get_by_index(int index);
