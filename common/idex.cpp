/* Id index of cities and units. */
#include "idex.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "city.h"
#include "game.h"
#include "log.h"
#include "unit.h"
#include "unittype.h"

namespace {

/* The records by id.  Ids handed out by the server are 16-bit and index
 * a plain array; any other id (a client may be told of anything) goes to
 * a map.  A record is found by the id it had when it was registered. */
template <typename T> class id_table {
public:
  static constexpr int DENSE_IDS = 65536;

  id_table() : dense_(DENSE_IDS, nullptr) {}

  T *find(int id) const
  {
    if (is_dense(id)) {
      return dense_[static_cast<std::size_t>(id)];
    }
    auto it = others_.find(id);
    return it != others_.end() ? it->second : nullptr;
  }

  /* Stores the record under id; returns the record it replaces, if any. */
  T *replace(int id, T *record)
  {
    if (is_dense(id)) {
      return std::exchange(dense_[static_cast<std::size_t>(id)], record);
    }
    T *&slot = others_[id];
    return std::exchange(slot, record);
  }

  /* Drops the entry of id; returns the record it held, if any. */
  T *remove(int id)
  {
    if (is_dense(id)) {
      return std::exchange(dense_[static_cast<std::size_t>(id)], nullptr);
    }
    auto it = others_.find(id);
    if (it == others_.end()) {
      return nullptr;
    }
    T *old = it->second;
    others_.erase(it);
    return old;
  }

private:
  static bool is_dense(int id)
  {
    return static_cast<unsigned>(id) < static_cast<unsigned>(DENSE_IDS);
  }

  std::vector<T *> dense_;
  std::unordered_map<int, T *> others_;
};

std::unique_ptr<id_table<struct city>> idex_cities;
std::unique_ptr<id_table<struct unit>> idex_units;

} // namespace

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
  qv_assert(idex_cities == nullptr);
  qv_assert(idex_units == nullptr);

  idex_cities = std::make_unique<id_table<struct city>>();
  idex_units = std::make_unique<id_table<struct unit>>();
}

void idex_free()
{
  idex_cities.reset();
  idex_units.reset();
}

void idex_register_city(struct city *pcity)
{
  struct city *old = idex_cities->replace(pcity->id, pcity);

  if (old != nullptr) {
    freelog(LOG_ERROR, "IDEX: city collision: new %d %p %s, old %d %p %s",
            pcity->id, (void *)pcity, pcity->name, old->id, (void *)old,
            old->name);
  }
}

void idex_register_unit(struct unit *punit)
{
  struct unit *old = idex_units->replace(punit->id, punit);

  if (old != nullptr) {
    freelog(LOG_ERROR, "IDEX: unit collision: new %d %p %s, old %d %p %s",
            punit->id, (void *)punit, unit_type_text(punit), old->id,
            (void *)old, unit_type_text(old));
  }
}

void idex_unregister_city(struct city *pcity)
{
  struct city *old = idex_cities->remove(pcity->id);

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
  struct unit *old = idex_units->remove(punit->id);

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
  return idex_cities != nullptr ? idex_cities->find(id) : nullptr;
}

struct unit *idex_lookup_unit(int id)
{
  return idex_units != nullptr ? idex_units->find(id) : nullptr;
}
