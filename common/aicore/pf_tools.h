/* Ready-made path-finder parameters for a unit, the move-cost, tile
 * behaviour and danger callbacks they use, and path concatenation.
 *
 * Callers call pft_fill_default_parameter first, then one of the three
 * unit fillers, then change what they need.  The unit fillers return FALSE
 * (with a log line) for a unit they have no preset for: a unit whose move
 * rate is 0, and helicopter or air units, which move by other rules.  The
 * parameter must not be used for a search then. */
#pragma once

#include "path_finding.h"

struct unit;

void pft_fill_default_parameter(struct pf_parameter *parameter);
/* Normal movement. */
bool pft_fill_unit_parameter(struct pf_parameter *parameter,
                             const struct unit *punit);
/* Paths that may end in an attack. */
bool pft_fill_unit_attack_param(struct pf_parameter *parameter,
                                const struct unit *punit);
/* How far a unit's reach extends, to meet other units: land units may
 * step onto ocean but no further, sea units may leave allied cities. */
bool pft_fill_unit_overlap_param(struct pf_parameter *parameter,
                                 const struct unit *punit);

/* Appends src to dest, whose last position must be src's first (in
 * position and moves left); the shared position appears once.  With no
 * dest, a new copy of src.  Returns dest (or the copy). */
struct pf_path *pft_concat(struct pf_path *dest, const struct pf_path *src);

/* Move-cost callbacks: the cost of the step from (x, y) in direction dir
 * to (x1, y1), or PF_IMPOSSIBLE_MC. */
int seamove(int x, int y, enum direction8 dir, int x1, int y1,
            struct pf_parameter *param);
int seamove_no_bombard(int x, int y, enum direction8 dir, int x1, int y1,
                       struct pf_parameter *param);
int normal_move_unit(int x, int y, enum direction8 dir, int x1, int y1,
                     struct pf_parameter *param);
int igter_move_unit(int x, int y, enum direction8 dir, int x1, int y1,
                    struct pf_parameter *param);
int land_attack_move(int x, int y, enum direction8 dir, int x1, int y1,
                     struct pf_parameter *param);
int sea_attack_move(int x, int y, enum direction8 dir, int x1, int y1,
                    struct pf_parameter *param);
int land_overlap_move(int x, int y, enum direction8 dir, int x1, int y1,
                      struct pf_parameter *param);
int sea_overlap_move(int x, int y, enum direction8 dir, int x1, int y1,
                     struct pf_parameter *param);

/* Tile-behaviour callbacks. */
/* Ocean may be entered but not left. */
enum tile_behavior dont_cross_ocean(int x, int y, enum known_type known,
                                    struct pf_parameter *param);
/* For units that may not fight: unknown tiles and tiles with non-allied
 * units or cities are never entered. */
enum tile_behavior no_fights_or_unknown(int x, int y, enum known_type known,
                                        struct pf_parameter *param);

/* Danger callback: ocean that is not next to land. */
bool trireme_is_pos_dangerous(int x, int y, enum known_type known,
                              struct pf_parameter *param);
