/* Ruleset loader: the techs file (advances, their requirements, root
 * requirements and flags). */
#include <cstring>
#include <vector>

#include "game.h"
#include "log.h"
#include "mem.h"
#include "registry.h"
#include "ruleset_internal.h"
#include "support.h"
#include "tech.h"

/* The highest cost of its own that an advance may have. */
#define RULESET_MAX_TECH_COST 1000000

void load_tech_names(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int num;
  char **sec;

  check_ruleset_capabilities(file, RULESET_CAP_TECHS, filename);

  sec = ruleset_sections(file, "advance_", &num);
  if (num == 0) {
    ruleset_fatal("No Advances?! (%s)", filename);
  }
  /* The ids above the last ruleset advance are fixed meanings (197 unknown,
   * 198 future, 199 unset) that the research rules and the wire protocol
   * would confuse with real advances. */
  if (num > RULESET_MAX_ADVANCES) {
    qv_free(sec);
    ruleset_fatal("Too many advances (%d, max %d) (%s)", num,
                  RULESET_MAX_ADVANCES, filename);
  }

  memset(advances, 0, sizeof(advances));
  game.num_tech_types = num + 1;
  sz_strlcpy(advances[A_NONE].name, "None");
  for (int i = 0; i < num; i++) {
    sz_name_strlcpy(advances[i + 1].name,
                    secfile_lookup_str(file, "%s.name", sec[i]));
  }
  qv_free(sec);
}

/* Whether the advance can reach itself through requirement links. */
static bool tech_requires_itself(int tech)
{
  std::vector<bool> seen(A_LAST, false);
  std::vector<int> todo = {advances[tech].req[0], advances[tech].req[1]};

  while (!todo.empty()) {
    int t = todo.back();

    todo.pop_back();
    if (t == tech) {
      return true;
    }
    if (t <= A_NONE || t >= game.num_tech_types || seen[t]) {
      continue;
    }
    seen[t] = true;
    todo.push_back(advances[t].req[0]);
    todo.push_back(advances[t].req[1]);
  }
  return false;
}

/* Root requirements pass down to every advance that requires an advance
 * with one, repeated until nothing changes. */
static void propagate_root_reqs()
{
  for (int i = 0; i < game.num_tech_types; i++) {
    if (!tech_exists(i) || advances[i].root_req == A_LAST) {
      continue;
    }
    bool restart = false;

    for (int j = 0; j < game.num_tech_types; j++) {
      struct advance *dep = &advances[j];

      if (tech_exists(j) && dep->root_req == A_LAST
          && (dep->req[0] == i || dep->req[1] == i)) {
        dep->root_req = advances[i].root_req;
        if (j < i) {
          /* An earlier advance changed: it may pass the root on to
           * advances already visited. */
          restart = true;
        }
      }
    }
    if (restart) {
      i = -1;
    }
  }
}

void load_ruleset_techs(struct section_file *file)
{
  const char *filename = secfile_filename(file);
  int num;
  char **sec = ruleset_sections(file, "advance_", &num);

  advances[A_NONE].req[0] = A_NONE;
  advances[A_NONE].req[1] = A_NONE;
  advances[A_NONE].flags = 0;
  advances[A_NONE].root_req = A_LAST;

  for (int i = 0; i < num; i++) {
    struct advance *a = &advances[i + 1];
    int req1 = lookup_tech(file, sec[i], "req1", false, filename, a->name);
    int req2 = lookup_tech(file, sec[i], "req2", false, filename, a->name);
    int nval;
    char **slist;

    if ((req1 == A_LAST) != (req2 == A_LAST)) {
      freelog(LOG_ERROR, "for tech %s: \"Never\" with non-\"Never\" (%s)",
              a->name, filename);
      req1 = A_LAST;
      req2 = A_LAST;
    }
    if (req1 == A_NONE && req2 != A_NONE) {
      freelog(LOG_ERROR, "tech %s: should have \"None\" second (%s)", a->name,
              filename);
      req1 = req2;
      req2 = A_NONE;
    }
    a->req[0] = req1;
    a->req[1] = req2;
    a->root_req =
        lookup_tech(file, sec[i], "root_req", false, filename, a->name);

    a->flags = 0;
    slist = secfile_lookup_str_vec(file, &nval, "%s.flags", sec[i]);
    for (int j = 0; j < nval; j++) {
      const char *sval = slist[j];
      enum tech_flag_id flag;

      if (sval[0] == '\0') {
        continue;
      }
      flag = tech_flag_from_str(sval);
      if (flag == TF_LAST) {
        freelog(LOG_ERROR,
                "for advance_type \"%s\": bad flag name \"%s\" (%s)", a->name,
                sval, filename);
      } else {
        a->flags |= 1u << flag;
      }
    }
    qv_free(slist);

    sz_strlcpy(a->graphic_str,
               secfile_lookup_str_default(file, "-", "%s.graphic", sec[i]));
    sz_strlcpy(a->graphic_alt, secfile_lookup_str_default(
                                   file, "-", "%s.graphic_alt", sec[i]));
    a->helptext = lookup_helptext(file, sec[i]);
    a->bonus_message = lookup_string(file, sec[i], "bonus_message");
    /* -1: no cost of its own.  The research cost multiplies it by the
     * researchcost setting and more, and the bulbs a player gathers must
     * still fit an int. */
    a->preset_cost = ruleset_int_default(file, -1, -1, RULESET_MAX_TECH_COST,
                                         sec[i], "cost");
    a->num_reqs = 0;
  }

  propagate_root_reqs();
  for (int i = 0; i < game.num_tech_types; i++) {
    if (advances[i].root_req == A_LAST) {
      advances[i].root_req = A_NONE;
    }
  }

  for (int i = A_FIRST; i < game.num_tech_types; i++) {
    struct advance *a = &advances[i];

    if (!tech_exists(i)) {
      continue;
    }
    if (!tech_exists(a->req[0])) {
      ruleset_fatal("tech \"%s\": req1 leads to removed tech \"%s\" (%s)",
                    a->name, advances[a->req[0]].name, filename);
    }
    if (!tech_exists(a->req[1])) {
      ruleset_fatal("tech \"%s\": req2 leads to removed tech \"%s\" (%s)",
                    a->name, advances[a->req[1]].name, filename);
    }
  }

  /* A requirement loop would make every advance on it unreachable and
   * send the research rules round the loop for ever. */
  for (int i = A_FIRST; i < game.num_tech_types; i++) {
    if (tech_exists(i) && tech_requires_itself(i)) {
      ruleset_fatal("tech \"%s\" (section %s) requires itself through its "
                    "requirements (%s)",
                    advances[i].name, sec[i - 1], filename);
    }
  }
  qv_free(sec);

  precalc_tech_data();
  ruleset_file_done(file, filename);
}
