/*
 * aitech: the research choice of the computer players: the research
 * wants of the turn, spread over the advances that lead to them, pick
 * the research and the long-term goal.
 */
#pragma once

struct player;

/* A research pick: the advance, its want and the want of what is being
 * researched (aimed at) now. */
struct ai_tech_choice {
  int choice;
  int want;
  int current_want;
};

/* The research of one computer player for the turn: may switch the
 * current research and the goal. */
void ai_manage_tech(struct player *pplayer);

/* A long-term research goal: when one is found the player's ai.tech_goal
 * is set to it and its id returned; when none, nothing changes and 0 is
 * returned. */
int ai_next_tech_goal(struct player *pplayer);

/* The best research now and the best goal from the research wants.
 * Either choice may be none. */
void ai_select_tech(struct player *pplayer, struct ai_tech_choice *choice,
                    struct ai_tech_choice *gol);
void ai_select_tech_goal(struct player *pplayer, struct ai_tech_choice *gol);

/* The nation's own goal: its first goal advance still to learn, or the
 * advance of its goal wonder when that is nearer; want 1 when found. */
void ai_next_tech_goal_default(struct player *pplayer,
                               struct ai_tech_choice *choice);
/* The advance of the nation's goal wonder while that is still to be had,
 * else A_UNSET. */
int get_wonder_tech(struct player *pplayer);
