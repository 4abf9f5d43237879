/* Ruleset loader: the units file (unit types, their flags and roles, the
 * partisan advances) and the checks that the rules find every unit type
 * they need. */
#include <cstring>

#include "game.h"
#include "improvement.h"
#include "log.h"
#include "mem.h"
#include "movement.h"
#include "registry.h"
#include "ruleset_internal.h"
#include "srv_ai.h"
#include "support.h"
#include "tech.h"
#include "unittype.h"

// Checks the number of unit sections, clears unit_types and stores the names, which sets the ids:
// section i becomes unit type i, with no offset as the advances have for A_NONE. It runs before
// load_ruleset_units, where obsolete_by may name a unit type further down the file and so needs
// the full set of names.
void load_unit_names(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  char **sec;

  check_ruleset_capabilities(file, RULESET_CAP_UNITS, filename);

  sec = ruleset_sections(file, "unit_", &nval);
  if (nval == 0) {
    ruleset_fatal("No units?! (%s)", filename);
  }
  // Exactly U_LAST types are allowed, with ids 0 to U_LAST - 1; one more would be written past the
  // last id.
  if (nval > U_LAST) {
    qv_free(sec);
    ruleset_fatal("Too many units (%d, max %d) (%s)", nval, U_LAST, filename);
  }

  memset(unit_types, 0, sizeof(unit_types));
  game.num_unit_types = nval;
  for (int i = 0; i < nval; i++) {
    sz_name_strlcpy(unit_types[i].name,
                    secfile_lookup_str(file, "%s.name", sec[i]));
  }
  qv_free(sec);
}

/* Move rates travel in thirds of a move in one byte. */
#define RULESET_MAX_MOVES (RULESET_U8_MAX / SINGLE_MOVE)

/* Reads a required number of one byte that must be at least 1. */
static int lookup_positive(struct section_file *file, const char *section,
                           const char *entry, int max,
                           const struct unit_type *u, const char *filename)
{
  // The lower bound is 0 and not 1, so that a 0 gets as far as the message below, which names the
  // unit type and its section.
  int value = ruleset_int(file, 0, max, section, "%s", entry);

  if (value < 1) {
    ruleset_fatal("for unit_type \"%s\" (section %s): %s is %d but must be "
                  "at least 1 (%s)",
                  u->name, section, entry, value, filename);
  }
  return value;
}

// Reads the values that depend on no other unit type. Entries read with a default of "-" or "None"
// may be left out; those read without one are expected in the file.
static void load_unit_values(struct section_file *file, const char *s,
                             struct unit_type *u, const char *filename)
{
  const char *sval;

  sval = secfile_lookup_str_default(file, "None", "%s.impr_req", s);
  u->impr_requirement = find_improvement_by_name(sval);

  sval = secfile_lookup_str(file, "%s.move_type", s);
  u->move_type = unit_move_type_from_str(sval);
  // 0 stands for a name that matched no move type, so no real move type may have the value 0.
  if (u->move_type == 0) {
    ruleset_fatal("for unit_type \"%s\": bad move_type %s (%s)", u->name, sval,
                  filename);
  }

  sz_strlcpy(u->sound_move,
             secfile_lookup_str_default(file, "-", "%s.sound_move", s));
  sz_strlcpy(u->sound_move_alt,
             secfile_lookup_str_default(file, "-", "%s.sound_move_alt", s));
  sz_strlcpy(u->sound_fight,
             secfile_lookup_str_default(file, "-", "%s.sound_fight", s));
  sz_strlcpy(u->sound_fight_alt,
             secfile_lookup_str_default(file, "-", "%s.sound_fight_alt", s));
  sz_strlcpy(u->graphic_str, secfile_lookup_str(file, "%s.graphic", s));
  sz_strlcpy(u->graphic_alt,
             secfile_lookup_str_default(file, "-", "%s.graphic_alt", s));

  // The cost gets a 16-bit range, while most numbers of a unit type must fit one byte.
  u->build_cost = ruleset_int(file, 0, RULESET_U16_MAX, s, "build_cost");
  u->pop_cost = ruleset_u8(file, s, "pop_cost");
  u->attack_strength = ruleset_u8(file, s, "attack");
  u->defense_strength = ruleset_u8(file, s, "defense");
  /* A unit that can never move stalls goto and the computer players. */
  u->move_rate =
      SINGLE_MOVE
      * lookup_positive(file, s, "move_rate", RULESET_MAX_MOVES, u, filename);
  u->vision_range = ruleset_u8(file, s, "vision_range");
  u->transport_capacity = ruleset_u8(file, s, "transport_cap");
  /* Combat divides by hit points and runs rounds until one side has none
   * left. */
  u->hp = lookup_positive(file, s, "hitpoints", RULESET_U8_MAX, u, filename);
  // Not read through lookup_positive, because a firepower of 0 gets a message of its own that
  // tells the ruleset's writer to set the attack strength to 0 instead.
  u->firepower = ruleset_u8(file, s, "firepower");
  if (u->firepower < 1) {
    ruleset_fatal(
        "for unit_type \"%s\": firepower is %d but must be at least 1.\n"
        "Set the unit's attack strength to 0 if you want it to not "
        "have any attack ability. (%s)",
        u->name, u->firepower, filename);
  }
  u->fuel = ruleset_u8(file, s, "fuel");
  u->happy_cost = ruleset_u8(file, s, "uk_happy");
  u->shield_cost = ruleset_u8(file, s, "uk_shield");
  u->food_cost = ruleset_u8(file, s, "uk_food");
  u->gold_cost = ruleset_u8(file, s, "uk_gold");
  u->helptext = lookup_helptext(file, s);
}

// Collects the flags into one 64-bit mask and then reads the paratrooper values, which count only
// for types with that flag.
static void load_unit_flags(struct section_file *file, const char *s,
                            struct unit_type *u, const char *filename)
{
  int nval;
  char **slist = secfile_lookup_str_vec(file, &nval, "%s.flags", s);

  u->flags = 0;
  for (int j = 0; j < nval; j++) {
    const char *sval = slist[j];
    enum unit_flag_id flag;

    if (sval[0] == '\0') {
      continue;
    }
    flag = unit_flag_from_str(sval);
    // A bad flag name is logged and skipped, and the unit type keeps its other flags; for a
    // terrain the same mistake is fatal.
    if (flag == F_LAST) {
      freelog(LOG_ERROR, "for unit_type \"%s\": bad flag name \"%s\" (%s)",
              u->name, sval, filename);
    } else {
      // Flag number n becomes bit n: flag 0 adds 1, flag 3 adds 8. The 64-bit one is needed for
      // flags from 32 up.
      u->flags |= uint64_t{1} << flag;
    }
  }
  qv_free(slist);

  /* Looked at only once every flag is read, so that flags after
   * Paratroopers do not reset its values. */
  if (unit_type_flag(u - unit_types, F_PARATROOPERS)) {
    u->paratroopers_range =
        ruleset_int(file, 0, RULESET_U16_MAX, s, "paratroopers_range");
    // Written in whole moves and kept in thirds, so 2 in the file becomes 6. Unlike move_rate, 0
    // is allowed here.
    u->paratroopers_mr_req =
        SINGLE_MOVE
        * ruleset_int(file, 0, RULESET_MAX_MOVES, s, "paratroopers_mr_req");
    u->paratroopers_mr_sub =
        SINGLE_MOVE
        * ruleset_int(file, 0, RULESET_MAX_MOVES, s, "paratroopers_mr_sub");
  } else {
    // Types without the flag get zeros, and paratrooper entries in their sections are not read.
    u->paratroopers_range = 0;
    u->paratroopers_mr_req = 0;
    u->paratroopers_mr_sub = 0;
  }
}

static void load_unit_roles(struct section_file *file, const char *s,
                            struct unit_type *u, const char *filename)
{
  int nval;
  char **slist = secfile_lookup_str_vec(file, &nval, "%s.roles", s);

  u->roles = 0;
  for (int j = 0; j < nval; j++) {
    const char *sval = slist[j];
    enum unit_role_id role;

    /* An empty name (roles = "") is no role. */
    if (sval[0] == '\0') {
      continue;
    }
    role = unit_role_from_str(sval);
    if (role == L_LAST) {
      freelog(LOG_ERROR, "for unit_type \"%s\": bad role name \"%s\" (%s)",
              u->name, sval, filename);
    } else {
      // Roles are numbered from L_FIRST, apart from the flags, so that one number can name either,
      // as require_role needs. Taking L_FIRST away puts the first role at bit 0.
      u->roles |= uint64_t{1} << (role - L_FIRST);
    }
  }
  qv_free(slist);
}

/* Whether following obsoleted_by from the unit type comes back to it. */
static bool obsolete_chain_loops(int id)
{
  // Starts one link on, so that a type made obsolete by itself is found in the first round.
  int next = unit_types[id].obsoleted_by;

  // The limit on steps ends the walk when the chain runs into a loop that leaves id out. With 0 ->
  // 1 -> 2 -> 1, the walk from 0 goes between 1 and 2 until the steps run out and gives false; the
  // walk from 1 finds the loop. A loop through id has at most num_unit_types links, so the limit
  // cannot hide one.
  for (int steps = 0; steps < game.num_unit_types; steps++) {
    if (next == id) {
      return true;
    }
    if (!unit_type_exists(next)) {
      return false;
    }
    next = unit_types[next].obsoleted_by;
  }
  return false;
}

/* `what` names the flag or role in "No <what> units? (<file>)". */
static void require_role(int role, const char *what, const char *filename)
{
  // The counts come from role_unit_precalcs, so this must not be called before it.
  if (num_role_units(role) == 0) {
    ruleset_fatal("No %s units? (%s)", what, filename);
  }
}

/* The unit types the rules look up by flag or role. */
static void check_required_roles(const char *filename)
{
  int u;

  require_role(F_CITIES, "flag=cities", filename);
  require_role(F_SETTLERS, "flag=settler", filename);
  require_role(L_EXPLORER, "role=explorer", filename);
  require_role(L_FERRYBOAT, "role=ferryboat", filename);
  require_role(L_HUT, "role=hut", filename);
  require_role(L_FIRSTBUILD, "role=firstbuild", filename);
  // Index 0 exists because require_role has just made sure that the role has a unit. The same
  // holds for the barbarian boat below.
  u = get_role_unit(L_FIRSTBUILD, 0);
  // The check covers just the first unit with the role; later ones may need an advance.
  if (unit_types[u].tech_requirement != A_NONE) {
    ruleset_fatal("First role=firstbuild unit (%s) should have req None (%s)",
                  unit_types[u].name, filename);
  }
  require_role(L_BARBARIAN, "role=barbarian", filename);
  require_role(L_BARBARIAN_LEADER, "role=barbarian leader", filename);
  require_role(L_BARBARIAN_BUILD, "role=barbarian build", filename);
  require_role(L_BARBARIAN_BOAT, "role=barbarian ship", filename);
  require_role(L_BARBARIAN_SEA, "role=sea raider barbarian", filename);
  u = get_role_unit(L_BARBARIAN_BOAT, 0);
  if (unit_types[u].move_type != SEA_MOVING) {
    ruleset_fatal("Barbarian boat (%s) needs to be a sea unit (%s)",
                  unit_types[u].name, filename);
  }
}

// Works in passes over the unit types, since later steps look at other types: advances and
// obsolete_by first, then values, flags and roles, then the checks across types, and last the role
// tables and what is drawn from them. The names from load_unit_names and the advances must be
// loaded already.
void load_ruleset_units(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int nval;
  char **sec = ruleset_sections(file, "unit_", &nval);

  for (int i = 0; i < nval; i++) {
    struct unit_type *u = &unit_types[i];

    u->tech_requirement =
        lookup_tech(file, sec[i], "tech_req", false, filename, u->name);
  }

  for (int i = 0; i < nval; i++) {
    struct unit_type *u = &unit_types[i];

    // A type that does not exist gets no successor, so its obsolete_by is looked up but the answer
    // is thrown away and no name is matched.
    if (!unit_type_exists(i)) {
      (void)section_file_lookup(file, "%s.obsolete_by", sec[i]);
      u->obsoleted_by = -1;
    } else {
      u->obsoleted_by = lookup_unit_type(file, sec[i], "obsolete_by", false,
                                         filename, u->name);
    }
  }

  for (int i = 0; i < nval; i++) {
    load_unit_values(file, sec[i], &unit_types[i], filename);
  }
  for (int i = 0; i < nval; i++) {
    load_unit_flags(file, sec[i], &unit_types[i], filename);
  }
  for (int i = 0; i < nval; i++) {
    load_unit_roles(file, sec[i], &unit_types[i], filename);
  }

  lookup_tech_list(file, "u_specials", "partisan_req", game.rtech.partisan_req,
                   filename);

  // Links to removed advances or unit types are logged and cut here, and loading goes on.
  for (int i = 0; i < nval; i++) {
    struct unit_type *u = &unit_types[i];

    if (!unit_type_exists(i)) {
      continue;
    }
    if (!tech_exists(u->tech_requirement)) {
      freelog(LOG_ERROR,
              "unit_type \"%s\" depends on removed tech \"%s\" (%s)", u->name,
              advances[u->tech_requirement].name, filename);
      // Set only after the message, which still needs the old number to name the removed advance.
      u->tech_requirement = A_LAST;
    }
    // -1 means no successor and must be tested first, as the message uses the value as an index
    // into unit_types.
    if (u->obsoleted_by != -1 && !unit_type_exists(u->obsoleted_by)) {
      freelog(LOG_ERROR,
              "unit_type \"%s\" obsoleted by removed unit \"%s\" (%s)",
              u->name, unit_types[u->obsoleted_by].name, filename);
      u->obsoleted_by = -1;
    }
  }

  /* Upgrades and the build rules walk the obsoleted_by chain. */
  for (int i = 0; i < nval; i++) {
    if (unit_type_exists(i) && obsolete_chain_loops(i)) {
      ruleset_fatal("unit_type \"%s\" (section %s): obsolete_by leads back "
                    "to itself (%s)",
                    unit_types[i].name, sec[i], filename);
    }
  }
  // The loop message above still names a section, so the list is kept until here.
  qv_free(sec);

  // Flags, roles and advances are final by now. This has to come before check_required_roles and
  // the searches below, which ask for units by role.
  role_unit_precalcs();
  check_required_roles(filename);

  // The first ferryboat without F_TRIREME decides: if boat 0 is a trireme and boat 1 is not, the
  // advance of boat 1 is taken and the search ends. With nothing but triremes it stays A_LAST.
  game.rtech.nav = A_LAST;
  for (int j = 0; j < num_role_units(L_FERRYBOAT); j++) {
    int u = get_role_unit(L_FERRYBOAT, j);

    if (!unit_type_flag(u, F_TRIREME)) {
      game.rtech.nav = unit_types[u].tech_requirement;
      freelog(LOG_DEBUG, "nav tech is %s", advances[game.rtech.nav].name);
      break;
    }
  }
  game.rtech.u_partisan = A_LAST;
  // No check demands a partisan unit, so the role may be empty; u_partisan then stays A_LAST and
  // get_role_unit is not asked for a unit that is not there.
  if (num_role_units(L_PARTISAN) > 0) {
    int u = get_role_unit(L_PARTISAN, 0);

    game.rtech.u_partisan = unit_types[u].tech_requirement;
    freelog(LOG_DEBUG, "partisan tech is %s",
            advances[game.rtech.u_partisan].name);
  }

  // Called after the role tables and both advances above are set, so that the computer players'
  // code finds the unit types complete.
  srv_ai_unit_types_loaded();

  ruleset_file_done(file, filename);
}
