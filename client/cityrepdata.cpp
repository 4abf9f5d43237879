/* City report columns. */
#include "cityrepdata.h"

#include <cstdio>
#include <cstring>

#include "city.h"
#include "city_refresh.h"
#include "cma_fec.h"
#include "game.h"
#include "improvement.h"
#include "map.h"
#include "options.h"
#include "shared.h"
#include "support.h"
#include "unit.h"
#include "unittype.h"

namespace {

// Turns a city into the text cells of the city report. city_report_specs ties each column's
// titles, visibility and tag to one cr_entry function, which formats the city's values. Apart from
// the CMA column, the text sits in a static buffer of that function, so the next call of the same
// function overwrites it and it must be used or copied first. init_city_report_data has to run
// before the titles are shown. cityrepfield_compare orders two cells by their finished texts, not
// by the city's values.
constexpr int FINAL = 4; /* the final happiness stage */

/* The number right-aligned in `width` characters (0: as it is). */
template <size_t N> const char *fmt_int(char (&buf)[N], int width, int value)
{
  // The width is a minimum and not a limit: 123 in width 2 still takes three characters. N comes
  // from the array's type, so the output is bounded by the real buffer size.
  my_snprintf(buf, N, "%*d", width, value);
  return buf;
}

const char *cr_entry_cityname(const struct city *pcity)
{
  static char buf[16];

  // Fifteen bytes and the terminator fill the buffer. A longer name keeps 14 bytes and gets a dot:
  // Constantinopolis, with 16 letters, is cut to Constantinopol and the dot.
  if (strlen(pcity->name) <= 15) {
    sz_strlcpy(buf, pcity->name);
  } else {
    my_snprintf(buf, sizeof(buf), "%.14s.", pcity->name);
  }
  return buf;
}

const char *cr_entry_size(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 2, pcity->size);
}

const char *cr_entry_hstate_concise(const struct city *pcity)
{
  static char buf[4];

  // Celebration is tested first and wins over disorder. A calm city gives a space and not an empty
  // text, so the cell keeps its one column.
  my_snprintf(buf, sizeof(buf), "%s",
              city_celebrating(pcity) ? "*"
                                      : (city_unhappy(pcity) ? "X" : " "));
  return buf;
}

const char *cr_entry_hstate_verbose(const struct city *pcity)
{
  static char buf[16];
  const char *state = city_celebrating(pcity) ? "?city_state:Rapture"
                      : city_unhappy(pcity)   ? "?city_state:Disorder"
                                              : "?city_state:Peace";

  my_snprintf(buf, sizeof(buf), "%s", skip_intl_qualifier_prefix(state));
  return buf;
}

const char *cr_entry_workers(const struct city *pcity)
{
  static char buf[32];

  my_snprintf(buf, sizeof(buf), "%d/%d/%d/%d", pcity->ppl_happy[FINAL],
              pcity->ppl_content[FINAL], pcity->ppl_unhappy[FINAL],
              pcity->ppl_angry[FINAL]);
  return buf;
}

const char *cr_entry_happy(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 2, pcity->ppl_happy[FINAL]);
}

const char *cr_entry_content(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 2, pcity->ppl_content[FINAL]);
}

const char *cr_entry_unhappy(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 2, pcity->ppl_unhappy[FINAL]);
}

const char *cr_entry_angry(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 2, pcity->ppl_angry[FINAL]);
}

const char *cr_entry_specialists(const struct city *pcity)
{
  static char buf[32];

  my_snprintf(buf, sizeof(buf), "%d/%d/%d", pcity->ppl_elvis,
              pcity->ppl_scientist, pcity->ppl_taxman);
  return buf;
}

const char *cr_entry_entertainers(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 2, pcity->ppl_elvis);
}

const char *cr_entry_scientists(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 2, pcity->ppl_scientist);
}

const char *cr_entry_taxmen(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 2, pcity->ppl_taxman);
}

/* The three highest strengths among the units on the city's tile. */
template <size_t N>
const char *best_three(char (&buf)[N], const struct city *pcity, bool attack)
{
  // -1 marks an unused place, since 0 is a real strength and must print as 0.
  int best[3] = {-1, -1, -1};

  unit_list_iterate(map_get_tile(pcity->x, pcity->y)->units, punit) {
    const struct unit_type *ptype = unit_type(punit);
    const int value =
        attack ? ptype->attack_strength : ptype->defense_strength;

    // Inserts into a list kept in falling order; lower places move down from the end, so none is
    // overwritten before it is copied. Strengths 4, 2 and 5 give 4/-/-, then 4/2/-, then 5/4/2.
    // Without the break the value would be entered again lower down. Equal strengths each take a
    // place.
    for (int i = 0; i < 3; i++) {
      if (value > best[i]) {
        for (int j = 2; j > i; j--) {
          best[j] = best[j - 1];
        }
        best[i] = value;
        break;
      }
    }
  } unit_list_iterate_end;

  char cells[3][8];

  for (int i = 0; i < 3; i++) {
    // Fewer than three units leave dashes, and an empty tile gives -/-/-.
    if (best[i] >= 0) {
      my_snprintf(cells[i], sizeof(cells[i]), "%d", best[i]);
    } else {
      sz_strlcpy(cells[i], "-");
    }
  }
  my_snprintf(buf, N, "%s/%s/%s", cells[0], cells[1], cells[2]);
  return buf;
}

const char *cr_entry_attack(const struct city *pcity)
{
  static char buf[32];
  return best_three(buf, pcity, true);
}

const char *cr_entry_defense(const struct city *pcity)
{
  static char buf[32];
  return best_three(buf, pcity, false);
}

const char *cr_entry_supported(const struct city *pcity)
{
  static char buf[8];
  // Counts the units on this city's support list, wherever they stand; cr_entry_present counts
  // those on its tile, whoever supports them.
  return fmt_int(buf, 2, unit_list_size(&pcity->units_supported));
}

const char *cr_entry_present(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 2,
                 unit_list_size(&map_get_tile(pcity->x, pcity->y)->units));
}

const char *cr_entry_resources(const struct city *pcity)
{
  static char buf[32];

  my_snprintf(buf, sizeof(buf), "%d/%d/%d", pcity->food_surplus,
              pcity->shield_surplus, pcity->trade_prod);
  return buf;
}

const char *cr_entry_foodplus(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 3, pcity->food_surplus);
}

const char *cr_entry_prodplus(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 3, pcity->shield_surplus);
}

const char *cr_entry_tradeplus(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 3, pcity->trade_prod);
}

const char *cr_entry_output(const struct city *pcity)
{
  static char buf[32];
  const int goldie = city_gold_surplus(pcity);

  // The sign is written by hand because plain %d leaves out the plus: 5 gives +5, -5 gives -5 and
  // 0 has no sign.
  my_snprintf(buf, sizeof(buf), "%s%d/%d/%d",
              goldie < 0 ? "-" : (goldie > 0 ? "+" : ""),
              goldie < 0 ? -goldie : goldie, pcity->luxury_total,
              pcity->science_total);
  return buf;
}

const char *cr_entry_gold(const struct city *pcity)
{
  static char buf[8];
  const int goldie = city_gold_surplus(pcity);

  // A gain is not padded, while zero and losses are right-aligned in three characters.
  if (goldie > 0) {
    my_snprintf(buf, sizeof(buf), "+%d", goldie);
    return buf;
  }
  return fmt_int(buf, 3, goldie);
}

const char *cr_entry_luxury(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 3, pcity->luxury_total);
}

const char *cr_entry_science(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 3, pcity->science_total);
}

const char *cr_entry_num_trade(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 0, city_num_trade_routes(pcity));
}

const char *cr_entry_food(const struct city *pcity)
{
  static char buf[32];

  my_snprintf(buf, sizeof(buf), "%d/%d", pcity->food_stock,
              city_granary_size(pcity->size));
  return buf;
}

const char *cr_entry_pollution(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 3, pcity->pollution);
}

const char *cr_entry_growturns(const struct city *pcity)
{
  static char buf[8];
  const int turns = city_turns_to_grow(pcity);

  // This one value is shown as a dash; its ten digits would not fit in the 8 bytes. Other values
  // are printed as numbers.
  if (turns == 1000000000) {
    sz_strlcpy(buf, "-");
    return buf;
  }
  return fmt_int(buf, 4, turns);
}

const char *cr_entry_corruption(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 3, pcity->corruption);
}

const char *cr_entry_waste(const struct city *pcity)
{
  static char buf[8];
  return fmt_int(buf, 3, pcity->shield_waste);
}

const char *cr_entry_cma(const struct city *pcity)
{
  // The cast is needed because the function takes a non-const city. The text is not held in a
  // buffer of this column, so its lifetime is set by that function.
  return cmafec_get_short_descr_of_city(const_cast<struct city *>(pcity));
}

const char *cr_entry_building(const struct city *pcity)
{
  static char buf[128];
  // Marks that more items wait behind the current one. It is set before the branch because both
  // forms below end with it.
  const char *from_worklist =
      worklist_is_empty(&pcity->worklist)
          ? ""
          : (concise_city_production ? "*" : "(worklist)");

  // Cost, turns and price do not apply to this item, so X stands in their places, and the first
  // number is the shield surplus and not the stock; a deficit shows as 0.
  if (!pcity->is_building_unit && pcity->currently_building == B_CAPITAL) {
    my_snprintf(buf, sizeof(buf), "%s (%d/X/X/X)%s",
                get_impr_name_ex(pcity, pcity->currently_building),
                MAX(0, pcity->shield_surplus), from_worklist);
    return buf;
  }

  char turns[8];
  const int t = city_turns_to_build(pcity, pcity->currently_building,
                                    pcity->is_building_unit, true);
  const char *name;
  int cost;

  // Up to 998 turns the number has at most three digits; anything above is shown as never
  // finishing.
  if (t > 998) {
    sz_strlcpy(turns, "-");
  } else {
    my_snprintf(turns, sizeof(turns), "%d", t);
  }
  if (pcity->is_building_unit) {
    name = get_unit_type(pcity->currently_building)->name;
    cost = get_unit_type(pcity->currently_building)->build_cost;
  } else {
    name = get_impr_name_ex(pcity, pcity->currently_building);
    cost = get_improvement_type(pcity->currently_building)->build_cost;
  }
  // The numbers are stock, cost, turns and price: Warriors with 4 of 10 shields, 3 turns left and
  // a price of 12 read Warriors (4/10/3/12), followed by the worklist mark.
  my_snprintf(buf, sizeof(buf), "%s (%d/%d/%s/%d)%s", name,
              pcity->shield_stock, cost, turns, city_buy_cost(pcity),
              from_worklist);
  return buf;
}

} // namespace

// The rows and NUM_CREPORT_COLS must change together: extra rows do not compile, while missing
// ones leave zeroed columns with a null function. For the plain number columns the second value
// repeats the width passed to fmt_int, except for num_trade with 1 against 0, so a new width has
// to be set in both places.
struct city_report_spec city_report_specs[NUM_CREPORT_COLS] = {
    {true, -15, 0, nullptr, "?city:Name", "City Name", cr_entry_cityname,
     "cityname"},
    {true, 2, 1, nullptr, "?size:Sz", "Size", cr_entry_size, "size"},
    {true, -8, 1, nullptr, "State", "Rapture/Peace/Disorder",
     cr_entry_hstate_verbose, "hstate_verbose"},
    {false, 1, 1, nullptr, nullptr, "Concise *=Rapture, X=Disorder",
     cr_entry_hstate_concise, "hstate_concise"},
    {true, 10, 1, "Workers", "?happy/content/unhappy/angry:H/C/U/A",
     "Workers: Happy, Content, Unhappy, Angry", cr_entry_workers, "workers"},
    {false, 2, 1, nullptr, "?Happy workers:H", "Workers: Happy",
     cr_entry_happy, "happy"},
    {false, 2, 1, nullptr, "?Content workers:C", "Workers: Content",
     cr_entry_content, "content"},
    {false, 2, 1, nullptr, "?Unhappy workers:U", "Workers: Unhappy",
     cr_entry_unhappy, "unhappy"},
    {false, 2, 1, nullptr, "?Angry workers:A", "Workers: Angry",
     cr_entry_angry, "angry"},
    {false, 7, 1, "Special", "?entertainers/scientists/taxmen:E/S/T",
     "Entertainers, Scientists, Taxmen", cr_entry_specialists, "specialists"},
    {false, 2, 1, nullptr, "?Entertainers:E", "Entertainers",
     cr_entry_entertainers, "entertainers"},
    {false, 2, 1, nullptr, "?Scientists:S", "Scientists", cr_entry_scientists,
     "scientists"},
    {false, 2, 1, nullptr, "?Taxmen:T", "Taxmen", cr_entry_taxmen, "taxmen"},
    {false, 8, 1, "Best", "attack", "Best attacking units", cr_entry_attack,
     "attack"},
    {false, 8, 1, "Best", "defense", "Best defending units", cr_entry_defense,
     "defense"},
    {false, 2, 1, "Units", "?Supported (units):Sup",
     "Number of units supported", cr_entry_supported, "supported"},
    {false, 2, 1, "Units", "?Present (units):Prs", "Number of units present",
     cr_entry_present, "present"},
    {true, 10, 1, "Surplus", "?food/prod/trade:F/P/T",
     "Surplus: Food, Production, Trade", cr_entry_resources, "resources"},
    {false, 3, 1, nullptr, "?Food surplus:F+", "Surplus: Food",
     cr_entry_foodplus, "foodplus"},
    {false, 3, 1, nullptr, "?Production surplus:P+", "Surplus: Production",
     cr_entry_prodplus, "prodplus"},
    {false, 3, 1, nullptr, "?Trade surplus:T+", "Surplus: Trade",
     cr_entry_tradeplus, "tradeplus"},
    {true, 10, 1, "Economy", "?gold/lux/sci:G/L/S",
     "Economy: Gold, Luxuries, Science", cr_entry_output, "output"},
    {false, 3, 1, nullptr, "?Gold:G", "Economy: Gold", cr_entry_gold, "gold"},
    {false, 3, 1, nullptr, "?Luxury:L", "Economy: Luxury", cr_entry_luxury,
     "luxury"},
    {false, 3, 1, nullptr, "?Science:S", "Economy: Science", cr_entry_science,
     "science"},
    {false, 1, 1, "?trade_routes:n", "?trade_routes:T",
     "Number of Trade Routes", cr_entry_num_trade, "num_trade"},
    {true, 7, 1, "Food", "Stock", "Food Stock", cr_entry_food, "food"},
    {false, 3, 1, nullptr, "?pollution:Pol", "Pollution", cr_entry_pollution,
     "pollution"},
    {false, 4, 1, "Grow", "Turns", "Turns until growth/famine",
     cr_entry_growturns, "growturns"},
    {false, 3, 1, nullptr, "?corruption:Cor", "Corruption",
     cr_entry_corruption, "corruption"},
    {false, 3, 1, nullptr, "?waste:Was", "Waste", cr_entry_waste, "waste"},
    {true, 15, 1, nullptr, "CMA", "City Management Agent", cr_entry_cma,
     "cma"},
    {true, 0, 1, "Currently Building", "(Stock,Target,Turns,Buy)",
     "Currently Building", cr_entry_building, "building"},
};

void init_city_report_data(void)
{
  // Moves each title pointer past its qualifier, so that ?size:Sz becomes Sz. The shared table
  // itself is changed. A title may be null, meaning that line of the heading is absent, and is
  // then left alone.
  for (struct city_report_spec &column : city_report_specs) {
    if (column.title1) {
      column.title1 = skip_intl_qualifier_prefix(column.title1);
    }
    if (column.title2) {
      column.title2 = skip_intl_qualifier_prefix(column.title2);
    }
  }
}

int num_city_report_spec(void)
{
  return NUM_CREPORT_COLS;
}

bool *city_report_spec_show_ptr(int i)
{
  // The pointer leads into the shared table, so a write through it changes the column's visibility
  // for every reader. Valid indexes run from 0 to NUM_CREPORT_COLS - 1.
  qv_assert(i >= 0 && i < NUM_CREPORT_COLS);
  return &city_report_specs[i].show;
}

const char *city_report_spec_tagname(int i)
{
  qv_assert(i >= 0 && i < NUM_CREPORT_COLS);
  return city_report_specs[i].tagname;
}

int cityrepfield_compare(const char *field1, const char *field2)
{
  int number1, number2;
  // The %d format skips leading spaces and stops at the first character that is not part of the
  // number, so padded cells work and 12/3/0 counts only as 12.
  const int scanned1 = sscanf(field1, "%d", &number1);
  const int scanned2 = sscanf(field2, "%d", &number2);

  if (scanned1 == 1 && scanned2 == 1) {
    // Numbers compare by value: 9/1 comes before 10/1, which strcmp would reverse. Cells with the
    // same first number, such as 5/1 and 5/9, count as equal.
    return number1 - number2;
  }
  // With a number on one side only, the number sorts last: Rome against 12 gives 0 - 1 = -1.
  if (scanned1 == 1 || scanned2 == 1) {
    /* An empty text reads as EOF (-1), a text without a number as 0. */
    return scanned1 - scanned2;
  }
  // Neither text starts with a number, so names and states are ordered byte by byte, with capitals
  // before small letters in ASCII.
  return strcmp(field1, field2);
}
