/* Ruleset loader: the buildings file (the 68 buildings and wonders in
 * their fixed id order, gates, equivalents, effects) and its b_special
 * section. */
#include <cstring>

#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "mem.h"
#include "registry.h"
#include "ruleset_internal.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

// First of two passes over the buildings file: it checks the capabilities and the number of
// sections, clears the table and stores the names. load_ruleset_buildings fills in the rest later
// and relies on those names, because bldg_req, equiv_dupl, equiv_repl and cond_bldg may name a
// building whose section stands further down the file.
void load_building_names(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int num;
  char **sec;

  check_ruleset_capabilities(file, RULESET_CAP_BUILDINGS, filename);

  sec = ruleset_sections(file, "building_", &num);
  if (num == 0) {
    ruleset_fatal("No improvements?! (%s)", filename);
  }
  // B_LAST is also the id that means "no such building" and ends the equivalent lists, so real ids
  // must stay below it. The test has to come before any name is written to the table.
  if (num > B_LAST) {
    qv_free(sec);
    ruleset_fatal("Too many improvements (%d, max %d) (%s)", num, B_LAST,
                  filename);
  }
  /* The city, unit, space and computer-player rules name buildings by
   * their fixed ids. */
  if (num != B_LAST_ENUM) {
    qv_free(sec);
    ruleset_fatal("Bad number of buildings %d (%s)", num, filename);
  }

  // The whole table is cleared, not just num entries, so no name or pointer of an earlier load
  // survives. The gate, equivalent and effect pointers then stay null until load_ruleset_buildings
  // allocates them. Whatever they owned must be released before this point, since the addresses
  // are lost here.
  memset(improvement_types, 0, sizeof(improvement_types));
  game.num_impr_types = num;
  for (int i = 0; i < num; i++) {
    // The position of a section becomes the building's id, so the sections must stand in the order
    // of the fixed ids. Adding or moving one shifts the id of each building after it.
    sz_name_strlcpy(improvement_types[i].name,
                    secfile_lookup_str(file, "%s.name", sec[i]));
  }
  qv_free(sec);
}

// Turns the terrain names of terr_gate into a list ended by T_LAST. Unknown names are logged and
// left out, so a misspelt terrain shortens the list instead of stopping the load.
static void load_terr_gate(struct section_file *file, const char *section,
                           struct impr_type *b, const char *filename)
{
  int nval;
  char **slist = secfile_lookup_str_vec(file, &nval, "%s.terr_gate", section);
  int k = 0;

  // One slot more than there are names, for the terminator. With three names of which one is empty
  // and one unknown, four slots are allocated, one terrain is stored and T_LAST goes to index 1.
  b->terr_gate = static_cast<enum tile_terrain_type *>(
      qv_malloc((nval + 1) * sizeof(*b->terr_gate)));
  for (int j = 0; j < nval; j++) {
    /* terr_gate = "" is no gate. */
    if (slist[j][0] == '\0') {
      continue;
    }
    enum tile_terrain_type t = get_terrain_by_name(slist[j]);

    if (t == T_UNKNOWN) {
      freelog(LOG_ERROR,
              "for %s terr_gate[%d] couldn't match terrain \"%s\" (%s)",
              b->name, j, slist[j], filename);
    } else {
      b->terr_gate[k++] = t;
    }
  }
  b->terr_gate[k] = T_LAST;
  qv_free(slist);
}

// Works like load_terr_gate, for specials. The terminator here is S_NO_SPECIAL, which is also what
// the name lookup gives for an unknown name, so a failed lookup must never be stored: it would end
// the list early and hide the entries after it.
static void load_spec_gate(struct section_file *file, const char *section,
                           struct impr_type *b, const char *filename)
{
  int nval;
  char **slist = secfile_lookup_str_vec(file, &nval, "%s.spec_gate", section);
  int k = 0;

  b->spec_gate = static_cast<enum tile_special_type *>(
      qv_malloc((nval + 1) * sizeof(*b->spec_gate)));
  for (int j = 0; j < nval; j++) {
    if (slist[j][0] == '\0') {
      continue;
    }
    enum tile_special_type s = get_special_by_name(slist[j]);

    if (s == S_NO_SPECIAL) {
      freelog(LOG_ERROR,
              "for %s spec_gate[%d] couldn't match special \"%s\" (%s)",
              b->name, j, slist[j], filename);
    } else {
      b->spec_gate[k++] = s;
    }
  }
  b->spec_gate[k] = S_NO_SPECIAL;
  qv_free(slist);
}

/* equiv_dupl or equiv_repl: building names, ended by B_LAST. */
static int *load_equiv_list(struct section_file *file, const char *section,
                            const char *entry, const struct impr_type *b,
                            const char *filename)
{
  int nval;
  char **slist = secfile_lookup_str_vec(file, &nval, "%s.%s", section, entry);
  // The caller owns this list. It is allocated even when the entry holds no usable name, and then
  // contains just B_LAST, so a reader can walk it without a null test.
  int *list = static_cast<int *>(qv_malloc((nval + 1) * sizeof(int)));
  int k = 0;

  for (int j = 0; j < nval; j++) {
    if (slist[j][0] == '\0') {
      continue;
    }
    int id = find_improvement_by_name(slist[j]);

    // B_LAST means both "not found" and "end of list", so storing a failed lookup would cut off
    // the names after it. The message gives j, the position in the file, which can differ from the
    // list position k.
    if (id == B_LAST) {
      freelog(LOG_ERROR,
              "for %s %s[%d] couldn't match improvement \"%s\" (%s)", b->name,
              entry, j, slist[j], filename);
    } else {
      list[k++] = id;
    }
  }
  list[k] = B_LAST;
  qv_free(slist);
  return list;
}

/* Reads effect j of the building into *e; false when one of its values is
 * bad (each is logged) and the effect is to be dropped.  Every key is read
 * either way. */
static bool load_effect(struct section_file *file, const char *section, int j,
                        const struct impr_type *b, struct impr_effect *e,
                        const char *filename)
{
  bool ok = true;
  const char *item;

  // The type has no default: load_effects counts only effects whose type key is present, so the
  // key is known to exist here.
  item = secfile_lookup_str(file, "%s.effect%d.type", section, j);
  e->type = effect_type_from_str(item);
  if (e->type == EFT_LAST) {
    freelog(LOG_ERROR,
            "for %s effect[%d].type couldn't match type \"%s\" (%s)", b->name,
            j, item, filename);
    ok = false;
  }

  item = secfile_lookup_str_default(file, "None", "%s.effect%d.range", section,
                                    j);
  e->range = effect_range_from_str(item);
  if (e->range == EFR_LAST) {
    freelog(LOG_ERROR,
            "for %s effect[%d].range couldn't match range \"%s\" (%s)",
            b->name, j, item, filename);
    ok = false;
  }

  /* Two bytes read back signed, and one byte. */
  e->amount = ruleset_int_default(file, 0, -32768, 32767, section,
                                  "effect%d.amount", j);
  e->survives = ruleset_int_default(file, 0, 0, RULESET_U8_MAX, section,
                                    "effect%d.survives", j);

  item = secfile_lookup_str_default(file, "", "%s.effect%d.cond_bldg", section,
                                    j);
  // B_LAST stands for "no condition" as well as for a failed lookup. Only the test for an empty
  // string tells the two apart, so a missing key is accepted while a misspelt name drops the
  // effect. The conditions below follow the same pattern with their own end values.
  e->cond_bldg = B_LAST;
  if (item[0] != '\0') {
    e->cond_bldg = find_improvement_by_name(item);
    if (e->cond_bldg == B_LAST) {
      freelog(
          LOG_ERROR,
          "for %s effect[%d].cond_bldg couldn't match improvement \"%s\" (%s)",
          b->name, j, item, filename);
      ok = false;
    }
  }

  item =
      secfile_lookup_str_default(file, "", "%s.effect%d.cond_gov", section, j);
  // One past the highest government index stands for "no condition". The count and the names of
  // the governments must therefore be in place before the buildings are loaded, or this value
  // could equal the index of a real government.
  e->cond_gov = game.government_count;
  if (item[0] != '\0') {
    struct government *g = find_government_by_name(item);

    if (g == nullptr) {
      freelog(
          LOG_ERROR,
          "for %s effect[%d].cond_gov couldn't match government \"%s\" (%s)",
          b->name, j, item, filename);
      ok = false;
    } else {
      e->cond_gov = g->index;
    }
  }

  item = secfile_lookup_str_default(file, "None", "%s.effect%d.cond_adv",
                                    section, j);
  // A missing key reads as "None" and goes through the name lookup, while an explicit empty string
  // skips it and keeps A_NONE. Whether a found tech has been removed is not tested here but in the
  // second loop of load_ruleset_buildings.
  e->cond_adv = A_NONE;
  if (item[0] != '\0') {
    e->cond_adv = find_tech_by_name(item);
    if (e->cond_adv == A_LAST) {
      freelog(LOG_ERROR,
              "for %s effect[%d].cond_adv couldn't match tech \"%s\" (%s)",
              b->name, j, item, filename);
      ok = false;
    }
  }

  item =
      secfile_lookup_str_default(file, "", "%s.effect%d.cond_eff", section, j);
  e->cond_eff = EFT_LAST;
  if (item[0] != '\0') {
    e->cond_eff = effect_type_from_str(item);
    if (e->cond_eff == EFT_LAST) {
      freelog(LOG_ERROR,
              "for %s effect[%d].cond_eff couldn't match effect \"%s\" (%s)",
              b->name, j, item, filename);
      ok = false;
    }
  }

  item =
      secfile_lookup_str_default(file, "", "%s.effect%d.aff_unit", section, j);
  e->aff_unit = UCL_LAST;
  if (item[0] != '\0') {
    e->aff_unit = unit_class_from_str(item);
    if (e->aff_unit == UCL_LAST) {
      freelog(LOG_ERROR,
              "for %s effect[%d].aff_unit couldn't match class \"%s\" (%s)",
              b->name, j, item, filename);
      ok = false;
    }
  }

  item =
      secfile_lookup_str_default(file, "", "%s.effect%d.aff_terr", section, j);
  // Three cases are kept apart: no entry leaves T_UNKNOWN, "None" gives T_LAST, and a terrain name
  // gives that terrain. "None" is compared first because the lookup is only meant for real terrain
  // names.
  e->aff_terr = T_UNKNOWN;
  if (item[0] != '\0') {
    if (mystrcasecmp(item, "None") == 0) {
      e->aff_terr = T_LAST;
    } else {
      e->aff_terr = get_terrain_by_name(item);
      if (e->aff_terr == T_UNKNOWN) {
        freelog(
            LOG_ERROR,
            "for %s effect[%d].aff_terr couldn't match terrain \"%s\" (%s)",
            b->name, j, item, filename);
        ok = false;
      }
    }
  }

  item =
      secfile_lookup_str_default(file, "", "%s.effect%d.aff_spec", section, j);
  // Without an entry every special bit is set: with four specials, (1 << 4) - 1 is 15, binary
  // 1111. "None" gives S_NO_SPECIAL instead, and must be caught before the lookup, which uses that
  // same value to report an unknown name.
  e->aff_spec = static_cast<enum tile_special_type>((1 << S_NUM_SPECIALS) - 1);
  if (item[0] != '\0') {
    if (mystrcasecmp(item, "None") == 0) {
      e->aff_spec = S_NO_SPECIAL;
    } else {
      e->aff_spec = get_special_by_name(item);
      if (e->aff_spec == S_NO_SPECIAL) {
        freelog(
            LOG_ERROR,
            "for %s effect[%d].aff_spec couldn't match special \"%s\" (%s)",
            b->name, j, item, filename);
        ok = false;
      }
    }
  }
  return ok;
}

// Counts the effects, allocates the list and lets load_effect fill it, keeping the good ones. The
// list is ended by an entry of type EFT_LAST and belongs to the building.
static void load_effects(struct section_file *file, const char *section,
                         struct impr_type *b, const char *filename)
{
  int count = 0;
  int k = 0;

  // Numbering must start at 0 and have no gaps: with effect0, effect1 and effect3 the count stops
  // at 2 and effect3 is not loaded.
  while (section_file_lookup(file, "%s.effect%d.type", section, count)) {
    count++;
  }
  if (count > MAX_EFFECTS) {
    ruleset_fatal("For %s maximum number of effects (%d) exceeded", b->name,
                  MAX_EFFECTS);
  }
  b->effect = static_cast<struct impr_effect *>(
      qv_calloc(count + 1, sizeof(struct impr_effect)));
  for (int j = 0; j < count; j++) {
    /* A dropped effect's slot is reused by the next one, so the kept ones
     * stay in file order. */
    if (load_effect(file, section, j, b, &b->effect[k], filename)) {
      k++;
    }
  }
  // Ends the list right after the last kept effect and overwrites the type of a dropped one that
  // may have been left in this slot. With three effects of which the second is bad, the third
  // lands in slot 1 and the terminator in slot 2.
  b->effect[k].type = EFT_LAST;
}

// Second pass: fills each entry named by load_building_names, then checks the techs and reads
// b_special. It lists the sections again and relies on getting the same number in the same order,
// so the file must not change between the passes. Techs and governments have to be loaded first,
// as they are looked up by name.
void load_ruleset_buildings(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int num;
  char **sec = ruleset_sections(file, "building_", &num);

  for (int i = 0; i < num; i++) {
    struct impr_type *b = &improvement_types[i];
    const char *item;

    b->tech_req =
        lookup_tech(file, sec[i], "tech_req", false, filename, b->name);
    b->bldg_req =
        lookup_impr_type(file, sec[i], "bldg_req", false, filename, b->name);

    load_terr_gate(file, sec[i], b, filename);
    load_spec_gate(file, sec[i], b, filename);

    item = secfile_lookup_str(file, "%s.equiv_range", sec[i]);
    b->equiv_range = impr_range_from_str(item);
    // An unknown range is repaired to IR_NONE, so one bad word does not stop the load.
    if (b->equiv_range == IR_LAST) {
      freelog(LOG_ERROR, "for %s equiv_range couldn't match range \"%s\" (%s)",
              b->name, item, filename);
      b->equiv_range = IR_NONE;
    }
    b->equiv_dupl = load_equiv_list(file, sec[i], "equiv_dupl", b, filename);
    b->equiv_repl = load_equiv_list(file, sec[i], "equiv_repl", b, filename);

    b->obsolete_by =
        lookup_tech(file, sec[i], "obsolete_by", false, filename, b->name);
    // A tech of "none" and a removed tech both become A_LAST, so later code has a single value to
    // test for "not made obsolete by a tech".
    if (b->obsolete_by == A_NONE || !tech_exists(b->obsolete_by)) {
      b->obsolete_by = A_LAST;
    }

    b->is_wonder = ruleset_bool(file, sec[i], "is_wonder");
    b->build_cost =
        ruleset_int(file, 0, RULESET_U16_MAX, sec[i], "build_cost");
    b->upkeep = ruleset_int(file, 0, RULESET_U8_MAX, sec[i], "upkeep");
    /* A chance in percent. */
    b->sabotage = ruleset_int(file, 0, 100, sec[i], "sabotage");

    load_effects(file, sec[i], b, filename);

    b->variant =
        ruleset_int_default(file, 0, 0, RULESET_U8_MAX, sec[i], "variant");
    sz_strlcpy(b->graphic_str,
               secfile_lookup_str_default(file, "-", "%s.graphic", sec[i]));
    sz_strlcpy(b->graphic_alt, secfile_lookup_str_default(
                                   file, "-", "%s.graphic_alt", sec[i]));
    sz_strlcpy(b->soundtag,
               secfile_lookup_str_default(file, "-", "%s.sound", sec[i]));
    sz_strlcpy(b->soundtag_alt,
               secfile_lookup_str_default(file, "-", "%s.sound_alt", sec[i]));
    b->helptext = lookup_helptext(file, sec[i]);
  }

  for (int i = 0; i < num; i++) {
    struct impr_type *b = &improvement_types[i];

    if (b->tech_req == A_LAST) {
      continue;
    }
    if (!tech_exists(b->tech_req)) {
      // The message uses the tech id as an index into advances, so it must be logged before the
      // field is set to A_LAST. The test above has already let A_LAST out of the loop body.
      freelog(LOG_ERROR,
              "improvement \"%s\": depends on removed tech \"%s\" (%s)",
              b->name, advances[b->tech_req].name, filename);
      b->tech_req = A_LAST;
    }
    if (b->obsolete_by != A_LAST
        && (b->obsolete_by == A_NONE || !tech_exists(b->obsolete_by))) {
      freelog(LOG_ERROR,
              "improvement \"%s\": obsoleted by removed tech \"%s\" (%s)",
              b->name, advances[b->obsolete_by].name, filename);
      b->obsolete_by = A_LAST;
    }
    for (struct impr_effect *e = b->effect; e->type != EFT_LAST; e++) {
      // A_NONE marks an effect without a tech condition and is left as it is. An effect that
      // depends on a removed tech stays in the list, but its condition becomes A_LAST.
      if (e->cond_adv != A_NONE && e->cond_adv != A_LAST
          && !tech_exists(e->cond_adv)) {
        freelog(LOG_ERROR,
                "improvement \"%s\": effect conditional on removed tech "
                "\"%s\" (%s)",
                b->name, advances[e->cond_adv].name, filename);
        e->cond_adv = A_LAST;
      }
    }
  }
  qv_free(sec);

  game.aqueduct_size =
      ruleset_int(file, 0, RULESET_U8_MAX, "b_special", "aqueduct_size");
  game.sewer_size =
      ruleset_int(file, 0, RULESET_U8_MAX, "b_special", "sewer_size");
  // These techs belong to no single building, so there is no building name to pass for the
  // messages.
  game.rtech.cathedral_plus = lookup_tech(file, "b_special", "cathedral_plus",
                                          false, filename, nullptr);
  game.rtech.cathedral_minus = lookup_tech(
      file, "b_special", "cathedral_minus", false, filename, nullptr);
  game.rtech.colosseum_plus = lookup_tech(file, "b_special", "colosseum_plus",
                                          false, filename, nullptr);
  game.rtech.temple_plus =
      lookup_tech(file, "b_special", "temple_plus", false, filename, nullptr);

  ruleset_file_done(file, filename);
}
