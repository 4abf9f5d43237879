/* Id index of cities and units. */
#include "idex.h"

#include "city.h"
#include "game.h"
#include "hash.h"
#include "log.h"
#include "unit.h"
#include "unittype.h"

/* Keys point at the records' own id members. */
static struct hash_table *idex_city_hash = nullptr;
static struct hash_table *idex_unit_hash = nullptr;

/* The type name for a log line; these lines report inconsistencies, so
 * they do not trust the record. */
static const char *unit_type_text(const struct unit *punit)
{
  if (punit->type < 0 || punit->type >= game.num_unit_types
      || punit->type >= U_LAST) {
    return "(bad unit type)";
  }
  return unit_name(punit->type);
}

void idex_init()
{
  qv_assert(idex_city_hash == nullptr);
  qv_assert(idex_unit_hash == nullptr);

  idex_city_hash = hash_new(hash_fval_int, hash_fcmp_int);
  idex_unit_hash = hash_new(hash_fval_int, hash_fcmp_int);
}

void idex_free()
{
  if (idex_city_hash != nullptr) {
    hash_free(idex_city_hash);
    idex_city_hash = nullptr;
  }
  if (idex_unit_hash != nullptr) {
    hash_free(idex_unit_hash);
    idex_unit_hash = nullptr;
  }
}

void idex_register_city(struct city *pcity)
{
  auto *old = static_cast<struct city *>(
      hash_replace(idex_city_hash, &pcity->id, pcity));

  if (old != nullptr) {
    freelog(LOG_ERROR, "IDEX: city collision: new %d %p %s, old %d %p %s",
            pcity->id, (void *)pcity, pcity->name, old->id, (void *)old,
            old->name);
  }
}

void idex_register_unit(struct unit *punit)
{
  auto *old = static_cast<struct unit *>(
      hash_replace(idex_unit_hash, &punit->id, punit));

  if (old != nullptr) {
    freelog(LOG_ERROR, "IDEX: unit collision: new %d %p %s, old %d %p %s",
            punit->id, (void *)punit, unit_type_text(punit), old->id,
            (void *)old, unit_type_text(old));
  }
}

void idex_unregister_city(struct city *pcity)
{
  auto *old = static_cast<struct city *>(
      hash_delete_entry(idex_city_hash, &pcity->id));

  if (old == nullptr) {
    freelog(LOG_ERROR, "IDEX: city unreg missing: %d %p %s", pcity->id,
            (void *)pcity, pcity->name);
  } else if (old != pcity) {
    freelog(LOG_ERROR,
            "IDEX: city unreg mismatch: unreg %d %p %s, old %d %p %s",
            pcity->id, (void *)pcity, pcity->name, old->id, (void *)old,
            old->name);
  }
}

void idex_unregister_unit(struct unit *punit)
{
  auto *old = static_cast<struct unit *>(
      hash_delete_entry(idex_unit_hash, &punit->id));

  if (old == nullptr) {
    freelog(LOG_ERROR, "IDEX: unit unreg missing: %d %p %s", punit->id,
            (void *)punit, unit_type_text(punit));
  } else if (old != punit) {
    freelog(LOG_ERROR,
            "IDEX: unit unreg mismatch: unreg %d %p %s, old %d %p %s",
            punit->id, (void *)punit, unit_type_text(punit), old->id,
            (void *)old, unit_type_text(old));
  }
}

struct city *idex_lookup_city(int id)
{
  if (idex_city_hash == nullptr) {
    return nullptr;
  }
  return static_cast<struct city *>(hash_lookup_data(idex_city_hash, &id));
}

struct unit *idex_lookup_unit(int id)
{
  if (idex_unit_hash == nullptr) {
    return nullptr;
  }
  return static_cast<struct unit *>(hash_lookup_data(idex_unit_hash, &id));
}
