/* Path finder: a single-source search over the tile map in order of
 * increasing cost.
 *
 * The caller describes a unit by a pf_parameter with callbacks (move cost,
 * tile behaviour, extra cost, zones of control, danger).  Each pf_next
 * expands one tile and moves to the next one in cost order, so a caller
 * can stop as soon as it has what it needs.  The best way to any reached
 * tile can be read as a position (cost, turn, moves left) or as a path.
 *
 * Costs are in move fragments (SINGLE_MOVE fragments make one move); turns
 * are counted by the move rate.  Tiles are ordered by fragments first and
 * by extra cost among equal fragments; remaining ties are decided by the
 * order of the priority queue (pqueue.h).
 *
 * Danger mode (is_pos_dangerous set): a turn may never end on a dangerous
 * tile.  The search then waits on safe tiles for a new turn where that
 * helps, and the paths it gives hold an extra position for such a wait.
 * Only safe tiles are returned by pf_next in that mode. */
#pragma once

#include <cstdint>

#include "map.h" /* enum known_type, enum direction8 */

struct player;
struct pf_map;

/* What get_MC returns for a step the unit cannot make. */
#define PF_IMPOSSIBLE_MC (-1)

enum turn_mode : int {
  TM_NONE = 0,      /* costs as given; no turns */
  TM_CAPPED = 1,    /* a step costs at most the move rate; no turns */
  TM_BEST_TIME = 2, /* a step never costs more than is left this turn */
  TM_WORST_TIME = 3 /* a step that does not fit loses the rest of the turn */
};

enum tile_behavior : int {
  TB_IGNORE = 0,     /* never entered */
  TB_DONT_LEAVE = 1, /* may be entered, never expanded from */
  TB_NORMAL = 2
};

struct pf_parameter {
  int start_x, start_y;
  int moves_left_initially; /* fragments left this turn */
  int move_rate;            /* fragments per whole turn; above 0 */
  struct player *owner;
  std::uint64_t unit_flags; /* the unit type's flag bits */
  bool omniscience;         /* ignore the owner's map knowledge */
  enum turn_mode turn_mode;

  /* Cost in fragments of the step from (from_x, from_y) in direction dir to
   * (to_x, to_y), or PF_IMPOSSIBLE_MC.  Required. */
  int (*get_MC)(int from_x, int from_y, enum direction8 dir, int to_x,
                int to_y, struct pf_parameter *param);
  /* Behaviour of a tile; TB_NORMAL everywhere when not set. */
  enum tile_behavior (*get_TB)(int x, int y, enum known_type known,
                               struct pf_parameter *param);
  /* Extra cost of entering a tile; none when not set. */
  int (*get_EC)(int x, int y, enum known_type known,
                struct pf_parameter *param);
  /* TRUE when the tile is free of enemy zones of control for the player;
   * zones of control are not checked when not set. */
  bool (*get_zoc)(const struct player *pplayer, int x, int y);
  /* TRUE when a turn must not end on the tile; sets danger mode. */
  bool (*is_pos_dangerous)(int x, int y, enum known_type known,
                           struct pf_parameter *param);

  void *data; /* for the callbacks */
};

/* A reached tile. */
struct pf_position {
  int x, y;
  int turn, moves_left; /* -1 under TM_NONE and TM_CAPPED */
  int total_MC;         /* fragments spent from the start */
  int total_EC;         /* extra cost gathered from the start */
  int dir_to_next_pos;  /* -1 at the end of a path */
  int dir_to_here;      /* direction of the last step; -1 at the start */
};

/* One position per tile (plus one for each wait in danger mode), the start
 * first.  The caller owns it: pf_destroy_path. */
struct pf_path {
  int length;
  struct pf_position *positions;
};

/* A new search positioned at the start tile, or none (with a log line)
 * when the move rate is not above 0: such a unit cannot move, and turns
 * could not be counted. */
struct pf_map *pf_create_map(const struct pf_parameter *parameter);
void pf_destroy_map(struct pf_map *pf_map);

/* Expands the current tile and moves to the next tile in cost order;
 * FALSE when no tile is left. */
bool pf_next(struct pf_map *pf_map);
/* The current tile as a position or as a new path. */
void pf_next_get_position(const struct pf_map *pf_map,
                          struct pf_position *pos);
struct pf_path *pf_next_get_path(const struct pf_map *pf_map);

/* Runs the search until (x, y) is reached (unless it already was) and
 * reports it; FALSE or none when the search ends first.  In danger mode
 * there is no path to a dangerous tile. */
bool pf_get_position(struct pf_map *pf_map, int x, int y,
                     struct pf_position *pos);
struct pf_path *pf_get_path(struct pf_map *pf_map, int x, int y);

struct pf_position *pf_last_position(struct pf_path *path);
void pf_destroy_path(struct pf_path *path); /* none allowed */
/* The map's own copy of the parameter. */
struct pf_parameter *pf_get_parameter(struct pf_map *pf_map);

/* Logs the path (or "PF: path is NULL") at the level. */
void pf_print_path(int log_level, const struct pf_path *path);
