/* Nations: look-ups and release of the nation table. */
#include "nation.h"

#include "game.h"
#include "log.h"
#include "mem.h"
#include "player.h"
#include "support.h"

// Holds the nation table and answers look-ups by id or name. nations_alloc sets the table and
// game.nation_count together, and nations_free releases the contents of the records before the
// table itself. The name look-ups answer a bad id with an error log and a fallback value, while
// those that hand out a record stop the program.
struct nation_type *nations = nullptr;

bool bounds_check_nation_id(int nation, int loglevel, const char *func_name)
{
  // Tested first so that a look-up before nations_alloc or after nations_free gets its own
  // message, not a bad id report.
  if (game.nation_count == 0) {
    freelog(loglevel, "%s before nations setup", func_name);
    return false;
  }
  if (nation < 0 || nation >= game.nation_count) {
    freelog(loglevel, "Bad nation id %d (count %d) in %s", nation,
            game.nation_count, func_name);
    return false;
  }
  return true;
}

const char *get_nation_name(int nation)
{
  if (!bounds_check_nation_id(nation, LOG_ERROR, "get_nation_name")) {
    return "";
  }
  return nations[nation].name;
}

const char *get_nation_name_plural(int nation)
{
  if (!bounds_check_nation_id(nation, LOG_ERROR, "get_nation_name_plural")) {
    return "";
  }
  return nations[nation].name_plural;
}

const char *get_nation_name_orig(int nation)
{
  if (!bounds_check_nation_id(nation, LOG_ERROR, "get_nation_name_orig")) {
    return "";
  }
  return nations[nation].name_orig;
}

// The lowest matching id wins. An empty table skips the loop, so -1 comes back with nothing
// logged.
int find_nation_by_name(const char *name)
{
  for (int i = 0; i < game.nation_count; i++) {
    if (mystrcasecmp(name, get_nation_name(i)) == 0) {
      return i;
    }
  }
  return -1;
}

int find_nation_by_name_orig(const char *name)
{
  for (int i = 0; i < game.nation_count; i++) {
    if (mystrcasecmp(name, get_nation_name_orig(i)) == 0) {
      return i;
    }
  }
  return -1;
}

/* The record of a nation id that must be good. */
static struct nation_type *checked_nation(int nation, const char *func_name)
{
  if (!bounds_check_nation_id(nation, LOG_FATAL, func_name)) {
    die("wrong nation %d", nation);
  }
  return &nations[nation];
}

struct nation_type *get_nation_by_idx(int nation)
{
  return checked_nation(nation, "get_nation_by_idx");
}

struct nation_type *get_nation_by_plr(const struct player *plr)
{
  qv_assert(plr != nullptr);
  return checked_nation(plr->nation, "get_nation_by_plr");
}

struct leader *get_nation_leaders(int nation, int *dim)
{
  struct nation_type *pnation = checked_nation(nation, "get_nation_leaders");

  *dim = pnation->leader_count;
  return pnation->leaders;
}

bool get_nation_leader_sex(int nation, const char *name)
{
  if (!bounds_check_nation_id(nation, LOG_ERROR, "get_nation_leader_sex")) {
    return false;
  }
  const struct nation_type *pnation = &nations[nation];

  for (int i = 0; i < pnation->leader_count; i++) {
    if (strcmp(pnation->leaders[i].name, name) == 0) {
      return pnation->leaders[i].is_male;
    }
  }
  // A name missing from the list counts as male, while a bad id gives false above.
  return true;
}

bool check_nation_leader_name(int nation, const char *name)
{
  if (!bounds_check_nation_id(nation, LOG_ERROR, "check_nation_leader_name")) {
    return true;
  }
  const struct nation_type *pnation = &nations[nation];

  for (int i = 0; i < pnation->leader_count; i++) {
    if (strcmp(pnation->leaders[i].name, name) == 0) {
      return true;
    }
  }
  return false;
}

int *get_nation_civilwar(int nation)
{
  return nations[nation].civilwar_nations;
}

int get_nation_city_style(int nation)
{
  return checked_nation(nation, "get_nation_city_style")->city_style;
}

void nations_alloc(int num)
{
  qv_assert(num >= 0);
  // With num 0 one record is still allocated, because qv_calloc returns null for an empty request;
  // the count stays 0, so the bounds check rejects every id. Zero filling also lets nation_free
  // run on a record that was never filled in.
  nations = static_cast<struct nation_type *>(
      qv_calloc(MAX(num, 1), sizeof(struct nation_type)));
  game.nation_count = num;
}

void nation_city_names_free(struct city_name *city_names)
{
  if (city_names == nullptr) {
    return;
  }
  // The list carries no count: an entry with a null name must end it.
  for (int i = 0; city_names[i].name != nullptr; i++) {
    qv_free(city_names[i].name);
  }
  qv_free(city_names);
}

void nation_free(int nation)
{
  struct nation_type *p = &nations[nation];

  // The names go before the array that holds their pointers. Clearing the pointers and the count
  // afterwards makes a second call on the same record harmless.
  for (int i = 0; i < p->leader_count; i++) {
    qv_free(p->leaders[i].name);
  }
  qv_free(p->leaders);
  p->leaders = nullptr;
  p->leader_count = 0;

  qv_free(p->class_);
  p->class_ = nullptr;
  qv_free(p->legend);
  p->legend = nullptr;
  qv_free(p->civilwar_nations);
  p->civilwar_nations = nullptr;

  nation_city_names_free(p->city_names);
  p->city_names = nullptr;
}

void nations_free()
{
  if (nations == nullptr) {
    return;
  }
  // nation_free reads the table, so this loop must finish before the table is released and the
  // count cleared.
  for (int i = 0; i < game.nation_count; i++) {
    nation_free(i);
  }
  qv_free(nations);
  nations = nullptr;
  game.nation_count = 0;
}
