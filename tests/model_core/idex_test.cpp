/* Id index: registration, collisions and inconsistent removals. */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "city.h"
#include "fixture.h"
#include "idex.h"
#include "log_capture.h"
#include "support.h"
#include "unit.h"

namespace {

// Checks the two id tables, one for cities and one for units, by registering local records,
// looking them up and removing them. Registering an id that is in use logs a collision and lets
// the new record take over the entry. Removing goes by id: it drops the entry even when another
// record holds it, and logs a mismatch, or a missing entry if there is none. The tables refer to
// the test's own records, so each test leaves none of them registered.
class IdIndex : public ZyrGameTest {
protected:
  // The name is needed because the city log lines checked below contain it beside the id.
  static void name_city(struct city *pcity, int id, const char *name)
  {
    pcity->id = id;
    sz_strlcpy(pcity->name, name);
  }
};

} // namespace

TEST_F(IdIndex, LookupFindsRegisteredRecords)
{
  struct city a {
  }, b{};
  struct unit u {};

  name_city(&a, 101, "Alpha");
  name_city(&b, 102, "Beta");
  u.id = 103;
  idex_register_city(&a);
  idex_register_city(&b);
  idex_register_unit(&u);

  EXPECT_EQ(idex_lookup_city(101), &a);
  EXPECT_EQ(idex_lookup_city(102), &b);
  EXPECT_EQ(idex_lookup_unit(103), &u);
  /* Cities and units are separate tables. */
  EXPECT_EQ(idex_lookup_unit(101), nullptr);
  EXPECT_EQ(idex_lookup_city(103), nullptr);
  // The general finders must give the same answers as the index.
  EXPECT_EQ(find_city_by_id(102), &b);
  EXPECT_EQ(find_unit_by_id(103), &u);

  idex_unregister_city(&a);
  idex_unregister_unit(&u);
  EXPECT_EQ(idex_lookup_city(101), nullptr);
  EXPECT_EQ(idex_lookup_unit(103), nullptr);
  idex_unregister_city(&b);
}

TEST_F(IdIndex, CollisionKeepsTheNewRecordFindable)
{
  struct city first {
  }, second{};

  name_city(&first, 200, "First");
  name_city(&second, 200, "Second");
  idex_register_city(&first);
  {
    LogCapture log(LOG_NORMAL);

    idex_register_city(&second);
    // A collision is one line, not one for each record.
    ASSERT_EQ(log.lines().size(), 1u);
    // rfind with position 0 can match only at the start of the line, so this tests a prefix.
    EXPECT_EQ(log.lines()[0].rfind("IDEX: city collision: new 200 ", 0), 0u);
    EXPECT_TRUE(log.contains("Second, old 200 "));
    EXPECT_TRUE(log.contains(" First"));
  }
  EXPECT_EQ(idex_lookup_city(200), &second);

  /* The key now belongs to the new record: the old one may go away. */
  first.id = 999;
  // The changed id of the old record does not disturb the entry, which is stored under key 200 and
  // points to the second record.
  EXPECT_EQ(idex_lookup_city(200), &second);
  idex_unregister_city(&second);
  EXPECT_EQ(idex_lookup_city(200), nullptr);
}

TEST_F(IdIndex, UnitCollisionIsLogged)
{
  struct unit a {
  }, b{};

  a.id = b.id = 300;
  idex_register_unit(&a);
  LogCapture log(LOG_NORMAL);
  idex_register_unit(&b);
  EXPECT_TRUE(log.contains("IDEX: unit collision: new 300 "));
  EXPECT_EQ(idex_lookup_unit(300), &b);
  idex_unregister_unit(&b);
}

TEST_F(IdIndex, UnregisteringMissingOrOtherRecordIsLogged)
{
  struct unit lonely {};
  struct city kept {
  }, impostor{};

  lonely.id = 400;
  {
    LogCapture log(LOG_NORMAL);

    // This unit was never registered, so there is no entry to remove.
    idex_unregister_unit(&lonely);
    EXPECT_TRUE(log.contains("IDEX: unit unreg missing: 400 "));
  }
  EXPECT_EQ(idex_lookup_unit(400), nullptr);

  name_city(&kept, 500, "Kept");
  name_city(&impostor, 500, "Impostor");
  idex_register_city(&kept);
  {
    LogCapture log(LOG_NORMAL);

    // The impostor has the right id but is not the record stored under it. The log names both
    // cities, and the entry of the kept one is dropped all the same.
    idex_unregister_city(&impostor);
    EXPECT_TRUE(log.contains("IDEX: city unreg mismatch: unreg 500 "));
    EXPECT_TRUE(log.contains("Impostor, old 500 "));
  }
  /* The entry for the id is gone either way. */
  EXPECT_EQ(idex_lookup_city(500), nullptr);

  LogCapture log(LOG_NORMAL);
  // The mismatch above already took the entry away, so the rightful record is now the missing one.
  idex_unregister_city(&kept);
  EXPECT_TRUE(log.contains("IDEX: city unreg missing: 500 "));
}

TEST_F(IdIndex, ManyIdsSurviveGrowthAndShrinking)
{
  // Sized once and never grown, so the addresses given to the index stay valid. The ids run from
  // 1000 to 3093 in steps of 7.
  std::vector<struct unit> units(300);

  for (int i = 0; i < 300; i++) {
    units[i].id = 1000 + i * 7;
    idex_register_unit(&units[i]);
  }
  // Removes every second unit; the 150 left must still be found among the gaps.
  for (int i = 0; i < 300; i += 2) {
    idex_unregister_unit(&units[i]);
  }
  for (int i = 0; i < 300; i++) {
    EXPECT_EQ(idex_lookup_unit(1000 + i * 7),
              i % 2 == 0 ? nullptr : &units[i]);
  }
  for (int i = 1; i < 300; i += 2) {
    idex_unregister_unit(&units[i]);
  }
}

/* Every id is its own key, whether the table keeps it in its plain array
 * (0 .. 65535) or beside it: the same answers and the same log lines at
 * both ends of the array and beyond. */
TEST_F(IdIndex, IdsInsideAndOutsideTheArrayBehaveAlike)
{
  for (int id : {INT_MIN, -65536, -1, 0, 1, 65534, 65535, 65536, 65537,
                 1 << 20, INT_MAX}) {
    // Adds the id to any failure message, since all ids share the same checks.
    SCOPED_TRACE(id);
    struct city c {
    }, other{};
    struct unit u {
    }, v{};

    name_city(&c, id, "Inside");
    name_city(&other, id, "Outside");
    u.id = v.id = id;
    idex_register_city(&c);
    idex_register_unit(&u);
    EXPECT_EQ(idex_lookup_city(id), &c);
    EXPECT_EQ(idex_lookup_unit(id), &u);
    // The neighbouring ids must be absent, which for 65535 means looking across the end of the
    // array. INT_MAX has no upper neighbour and INT_MIN no lower one; computing it would overflow.
    if (id != INT_MAX) {
      EXPECT_EQ(idex_lookup_city(id + 1), nullptr);
      EXPECT_EQ(idex_lookup_unit(id + 1), nullptr);
    }
    if (id != INT_MIN) {
      EXPECT_EQ(idex_lookup_city(id - 1), nullptr);
      EXPECT_EQ(idex_lookup_unit(id - 1), nullptr);
    }
    {
      LogCapture log(LOG_NORMAL);

      idex_register_unit(&v);
      EXPECT_TRUE(log.contains("IDEX: unit collision: new "
                               + std::to_string(id) + " "));
    }
    EXPECT_EQ(idex_lookup_unit(id), &v);
    {
      LogCapture log(LOG_NORMAL);

      // The other city was never registered, so this is a mismatch that removes the entry of c.
      idex_unregister_city(&other);
      EXPECT_TRUE(log.contains("IDEX: city unreg mismatch: unreg "
                               + std::to_string(id) + " "));
    }
    EXPECT_EQ(idex_lookup_city(id), nullptr);
    {
      LogCapture log(LOG_NORMAL);

      idex_unregister_city(&c);
      EXPECT_TRUE(log.contains(
          "IDEX: city unreg missing: " + std::to_string(id) + " "));
    }
    idex_unregister_unit(&v);
    EXPECT_EQ(idex_lookup_unit(id), nullptr);
    LogCapture log(LOG_NORMAL);
    // This unit lost its entry to v in the collision, and v has since been removed, so the id is
    // reported as missing and not as a mismatch.
    idex_unregister_unit(&u);
    EXPECT_TRUE(
        log.contains("IDEX: unit unreg missing: " + std::to_string(id) + " "));
  }
}
