/*
 * report: the five greatest cities, the wonders of the world, the
 * demographics, the historians' rankings and the page messages that carry
 * them.
 */
#include "report.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "city.h"
#include "citytools.h"
#include "events.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "log.h"
#include "nation.h"
#include "packets.h"
#include "player.h"
#include "rand.h"
#include "shared.h"
#include "support.h"
#include "tech.h"

// Builds the text pages that compare cities, wonders and nations, and sends each page as one
// message. A report gathers values from the current game state, appends lines through
// report_appendf, trims the result with cut_body and passes it to page_conn or page_conn_etype.
// The demographics are table driven: rowtable ties a key letter to a value function and a text
// function, and the demography setting picks rows and columns by letter. Several text helpers
// return a static buffer, so their result must be used before the next such call.
void report_appendf(std::string &body, const char *format, ...)
{
  char buffer[1024];
  va_list ap;

  va_start(ap, format);
  const int len = vsnprintf(buffer, sizeof(buffer), format, ap);
  va_end(ap);

  if (len < 0) {
    return;
  }
  // vsnprintf returns the full length without the terminator, so 1023 characters still fit, while
  // 1024 need the second pass with a freshly started argument list.
  if (static_cast<size_t>(len) < sizeof(buffer)) {
    body.append(buffer, static_cast<size_t>(len));
    return;
  }

  /* A longer piece (a long name): format it again at its full size. */
  std::vector<char> big(static_cast<size_t>(len) + 1);

  va_start(ap, format);
  vsnprintf(big.data(), big.size(), format, ap);
  va_end(ap);
  body.append(big.data(), static_cast<size_t>(len));
}

namespace {

/* Report bodies are built in buffers of this size (the terminator
 * included); what does not fit is cut. */
constexpr size_t REPORT_BODY_SIZE = 4096;

// Keeps at most 4095 characters, which leaves room for the terminator. The cut goes by length
// alone, so it may fall in the middle of a line.
void cut_body(std::string &body)
{
  if (body.size() >= REPORT_BODY_SIZE) {
    body.resize(REPORT_BODY_SIZE - 1);
  }
}

/* A living player that the rankings compare. */
bool is_ranked_player(const struct player *pplayer)
{
  return pplayer->is_alive && !is_barbarian(pplayer);
}

} // namespace

/* ---- ranks -------------------------------------------------------------- */

const char *historian_rank_word(int rank)
{
  static const char *const words[] = {"Magnificent", "Glorious", "Great",
                                      "Decent",      "Mediocre", "Hilarious",
                                      "Worthless",   "Pathetic"};

  if (rank >= 0 && rank < static_cast<int>(std::size(words))) {
    return words[rank];
  }
  return "Useless";
}

// The text sits in a static buffer that the next call overwrites. The suffix follows the last
// digit: 22 gives "(22nd)" and 30 gives "(30th)".
const char *number_to_ordinal_string(int n)
{
  static char buf[16];
  const char *suffix = "th";

  /* Only 11, 12 and 13 themselves take "th": 111 is "111st". */
  if (n % 10 == 1 && n != 11) {
    suffix = "st";
  } else if (n % 10 == 2 && n != 12) {
    suffix = "nd";
  } else if (n % 10 == 3 && n != 13) {
    suffix = "rd";
  }
  my_snprintf(buf, sizeof(buf), "(%d%s)", n, suffix);
  return buf;
}

/* ---- the five greatest cities and the wonders ---------------------------- */

int nr_wonders(const struct city *pcity)
{
  int count = 0;

  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    if (is_wonder(i) && city_got_building(pcity, i)) {
      count++;
    }
  }
  return count;
}

// Ranks cities by size plus five per wonder, so a city of size 8 with 2 wonders scores 18 and
// beats a plain city of size 16.
void report_top_five_cities(struct conn_list *dest)
{
  struct city_slot {
    int value = -1; /* below every city */
    struct city *pcity = nullptr;
  };
  std::array<city_slot, 5> slots;

  players_iterate(pplayer) {
    city_list_iterate(pplayer->cities, pcity) {
      const int value = pcity->size + 5 * nr_wonders(pcity);

      // The last slot holds the lowest kept value, so one comparison decides whether the city gets
      // in. On a tie the city met earlier stays ahead: an equal value does not push out the fifth,
      // and the stable sort leaves an equal newcomer behind.
      if (value > slots.back().value) {
        slots.back() = {value, pcity};
        std::stable_sort(slots.begin(), slots.end(),
                         [](const city_slot &a, const city_slot &b) {
                           return a.value > b.value;
                         });
      }
    } city_list_iterate_end;
  } players_iterate_end;

  std::string body;

  // With fewer than five cities the unused slots stay at the end with a null city, which stops the
  // loop.
  for (size_t i = 0; i < slots.size() && slots[i].pcity; i++) {
    const struct city *pcity = slots[i].pcity;
    const int wonders = nr_wonders(pcity);

    report_appendf(
        body, "%2d: The %s City of %s of size %d, ", static_cast<int>(i) + 1,
        get_nation_name(city_owner(pcity)->nation), pcity->name, pcity->size);
    if (wonders == 0) {
      report_appendf(body, "with no wonders\n");
    } else if (wonders == 1) {
      report_appendf(body, "with %d wonder\n", wonders);
    } else {
      report_appendf(body, "with %d wonders\n", wonders);
    }
  }
  cut_body(body);
  page_conn(dest,
            "Traveler's Report:", "The Five Greatest Cities in the World!",
            body.c_str());
}

void report_wonders_of_the_world(struct conn_list *dest)
{
  std::string body;

  // A wonder found in a city is listed with its place and owner. One with no city but a nonzero
  // global_wonders entry counts as destroyed, and one with neither gets no line.
  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    if (!is_wonder(i)) {
      continue;
    }

    struct city *pcity = find_city_wonder(i);

    if (pcity) {
      report_appendf(body, "%s in %s (%s)\n", get_impr_name_ex(pcity, i),
                     pcity->name, get_nation_name(city_owner(pcity)->nation));
    } else if (game.global_wonders[i] != 0) {
      report_appendf(body, "%s has been DESTROYED\n", get_improvement_name(i));
    }
  }

  for (int i = 0; i < game.num_impr_types && i < B_LAST; i++) {
    if (!is_wonder(i)) {
      continue;
    }
    players_iterate(pplayer) {
      city_list_iterate(pplayer->cities, pcity) {
        // The unit flag has to be tested too; without it, a unit type with the same number would
        // pass for the wonder.
        if (!pcity->is_building_unit && pcity->currently_building == i) {
          report_appendf(body, "(building %s in %s (%s))\n",
                         get_improvement_name(i), pcity->name,
                         get_nation_name(pplayer->nation));
        }
      } city_list_iterate_end;
    } players_iterate_end;
  }
  cut_body(body);
  page_conn(dest, "Traveler's Report:", "Wonders of the World", body.c_str());
}

/* ---- demographics ------------------------------------------------------- */

int get_research(const struct player *pplayer)
{
  /* A research cost of 0 would divide by zero; it counts as 1 bulb. */
  const int required = std::max(1, total_bulbs_required(pplayer));

  return pplayer->score.techout * 100 / required;
}

int get_literacy(const struct player *pplayer)
{
  const int pop = zyr_population(pplayer);

  if (pop <= 0) {
    return 0;
  }
  // Small populations multiply first to keep precision: 2500 of 5000 gives 50. From 10000 on the
  // population is divided first, which avoids a large product: 15000 of 20000 is 15000 / 200 = 75.
  if (pop < 10000) {
    return pplayer->score.literacy * 100 / pop;
  }
  return pplayer->score.literacy / (pop / 100);
}

// A units score of 4 and a population value of 90 give 20000 / 100 = 200. The added 10 keeps the
// divisor above zero when the population is 0.
int get_mil_service(const struct player *pplayer)
{
  /* The population in thousands of citizens (zyr_population, the same
   * sum as the score's population), as for literacy. */
  return pplayer->score.units * 5000 / (zyr_population(pplayer) + 10);
}

namespace {

// Joins a number and its unit in a static buffer shared by the text functions below, so a result
// must be copied or printed before another of them runs.
const char *value_units(int value, const char *unit)
{
  static char buf[64];

  /* The number text takes no negative values; none of the rows has any
   * but production, which shows them as 0 itself. */
  if (my_snprintf(buf, sizeof(buf), "%s%s", int_to_text(std::max(0, value)),
                  unit)
      < 0) {
    die("String truncated in value_units()!");
  }
  return buf;
}

const char *area_to_text(int value)
{
  return value_units(value, " sq. mi.");
}

const char *percent_to_text(int value)
{
  return value_units(value, "%");
}

const char *production_to_text(int value)
{
  return value_units(std::max(0, value), " M tons");
}

const char *economics_to_text(int value)
{
  return value_units(value, " M goods");
}

const char *mil_service_to_text(int value)
{
  return value_units(value, value == 1 ? " month" : " months");
}

const char *pollution_to_text(int value)
{
  return value_units(value, value == 1 ? " ton" : " tons");
}

struct dem_row {
  char key;
  const char *name;
  int (*get_value)(const struct player *);
  const char *(*to_text)(int);
  bool greater_values_are_better;
};

// Rows print in this order, whatever the order of letters in the setting. Row keys are capitals
// and column keys small letters, so one string can hold both without a clash.
constexpr dem_row rowtable[] = {
    {'N', "Population",
     [](const struct player *p) { return p->score.population; },
     population_to_text, true},
    {'A', "Land Area",
     [](const struct player *p) { return p->score.landarea; }, area_to_text,
     true},
    {'S', "Settled Area",
     [](const struct player *p) { return p->score.settledarea; }, area_to_text,
     true},
    {'R', "Research Speed", get_research, percent_to_text, true},
    {'L', "Literacy", get_literacy, percent_to_text, true},
    {'P', "Production", [](const struct player *p) { return p->score.mfg; },
     production_to_text, true},
    {'E', "Economics", [](const struct player *p) { return p->score.bnp; },
     economics_to_text, true},
    {'M', "Military Service", get_mil_service, mil_service_to_text, false},
    {'O', "Pollution",
     [](const struct player *p) { return p->score.pollution; },
     pollution_to_text, false},
};

// The values are bit positions in selcols, not masks: shifted, they become 1, 2 and 4.
enum dem_flag {
  DEM_COL_QUANTITY = 0,
  DEM_COL_RANK = 1,
  DEM_COL_BEST = 2
};

struct dem_col {
  char key;
  enum dem_flag flag;
};

constexpr dem_col coltable[] = {
    {'q', DEM_COL_QUANTITY}, {'r', DEM_COL_RANK}, {'b', DEM_COL_BEST}};

// The comparison is strict, so equal values do not beat each other. Where less is better, as for
// pollution, 3 beats 5.
bool dem_better(const dem_row &row, int value, int than)
{
  return row.greater_values_are_better ? value > than : value < than;
}

void dem_line_item(std::string &body, const struct player *pplayer,
                   const dem_row &row, unsigned selcols)
{
  const int value = row.get_value(pplayer);

  if (selcols & (1u << DEM_COL_QUANTITY)) {
    report_appendf(body, " %-18s", row.to_text(value));
  }

  if (selcols & (1u << DEM_COL_RANK)) {
    // The place is one more than the number of ranked players with a strictly better value: two
    // nations tied for first both show "(1st)" and the next one "(3rd)".
    int place = 1;

    players_iterate(other) {
      if (is_ranked_player(other)
          && dem_better(row, row.get_value(other), value)) {
        place++;
      }
    } players_iterate_end;
    report_appendf(body, " %6s", number_to_ordinal_string(place));
  }

  if (selcols & (1u << DEM_COL_BEST)) {
    // The search starts from the player's own value and moves on only for a strictly better one,
    // so a player who shares the top value counts as the best.
    const struct player *best = pplayer;
    int best_value = value;

    players_iterate(other) {
      if (!is_ranked_player(other)) {
        continue;
      }

      const int other_value = row.get_value(other);

      if (dem_better(row, other_value, best_value)) {
        best = other;
        best_value = other_value;
      }
    } players_iterate_end;

    // The leader's name and value show only to a player with an embassy there; otherwise, or when
    // pplayer leads, nothing is added.
    if (best != pplayer && player_has_embassy(pplayer, best)) {
      report_appendf(body, "   %s: %s", get_nation_name_plural(best->nation),
                     row.to_text(best_value));
    }
  }
}

} // namespace

void report_demographics(struct connection *pconn)
{
  const struct player *pplayer = pconn->player;
  unsigned selcols = 0;
  bool anyrows = false;

  // strchr only asks whether a letter occurs, so repeated letters change nothing. The setting
  // "NRqb" sets bits 1 and 4, making selcols 5, and picks the rows Population and Research Speed.
  for (const dem_col &col : coltable) {
    if (strchr(game.demography, col.key)) {
      selcols |= 1u << col.flag;
    }
  }
  for (const dem_row &row : rowtable) {
    if (strchr(game.demography, row.key)) {
      anyrows = true;
    }
  }

  if (!pplayer || !pplayer->is_alive || !anyrows || selcols == 0) {
    page_conn(pconn->self, "Demographics Report:",
              "Sorry, the Demographics report is unavailable.", "");
    return;
  }

  char civbuf[1024];
  std::string body;

  my_snprintf(civbuf, sizeof(civbuf), "The %s of the %s",
              get_government_name(pplayer->government),
              get_nation_name_plural(pplayer->nation));
  for (const dem_row &row : rowtable) {
    if (strchr(game.demography, row.key)) {
      report_appendf(body, "%-18s", row.name);
      dem_line_item(body, pplayer, row, selcols);
      body += '\n';
    }
  }
  cut_body(body);
  page_conn(pconn->self, "Demographics Report:", civbuf, body.c_str());
}

/* ---- historians --------------------------------------------------------- */

void historian_generic(int which_news)
{
  struct ranked {
    const struct player *pplayer;
    int value;
  };
  std::vector<ranked> ranking;

  players_iterate(pplayer) {
    if (!is_ranked_player(pplayer)) {
      continue;
    }

    const int citizens = total_player_citizens(pplayer);
    int value = 0;

    switch (which_news) {
    case HISTORIAN_RICHEST:
      value = pplayer->economic.gold;
      break;
    case HISTORIAN_ADVANCED:
      value = pplayer->future_tech + pplayer->score.techs;
      break;
    case HISTORIAN_MILITARY:
      value = pplayer->score.units;
      break;
    case HISTORIAN_HAPPIEST:
      // The balance is scaled by the number of citizens so that large and small nations compare:
      // 12 happy, 2 unhappy and 99 citizens give 10 * 1000 / 100 = 100. The added 1 avoids a
      // division by zero.
      value = (pplayer->score.happy - pplayer->score.unhappy) * 1000
              / (citizens + 1);
      break;
    case HISTORIAN_LARGEST:
      value = citizens;
      break;
    default:
      break;
    }
    ranking.push_back({pplayer, value});
  } players_iterate_end;

  std::stable_sort(
      ranking.begin(), ranking.end(),
      [](const ranked &a, const ranked &b) { return a.value > b.value; });

  std::string body;
  int rank = 0;

  // Values of 50, 40, 40 and 10 get the rank indexes 0, 1, 1 and 3, printed as 1, 2, 2 and 4.
  for (size_t i = 0; i < ranking.size(); i++) {
    /* Equal values share the rank of the first of them. */
    if (i > 0 && ranking[i].value < ranking[i - 1].value) {
      rank = static_cast<int>(i);
    }
    report_appendf(body, "%2d: The %s %s\n", rank + 1,
                   historian_rank_word(rank),
                   get_nation_name_plural(ranking[i].pplayer->nation));
  }
  cut_body(body);

  static const char *const historians[8] = {
      "Arvel Tamsin's", "Brennik of Ost's", "Corsa Vell's",
      "Dalmet Ure's",   "Esquin Harrow's",  "Fennor the Elder's",
      "Galt Mirren's",  "Hesper Quill's"};
  /* "<historian> report on the <superlative> Civilizations in the World." */
  static const char *const superlatives[HISTORIAN_LAST] = {
      "RICHEST", "most ADVANCED", "most MILITARIZED", "HAPPIEST", "LARGEST"};
  const char *historian = historians[myrand(8)];
  // Keeps the index into superlatives in range when which_news is not one of the enum values.
  const int kind = (which_news >= 0 && which_news < HISTORIAN_LAST)
                       ? which_news
                       : HISTORIAN_RICHEST;
  char title[1024];

  my_snprintf(title, sizeof(title),
              "%s report on the %s Civilizations in the World.", historian,
              superlatives[kind]);
  page_conn_etype(&game.game_connections, "Historian Publishes!", title,
                  body.c_str(), E_BROADCAST_REPORT);
}

/* ---- page messages and the demography setting --------------------------- */

void page_conn_etype(struct conn_list *dest, const char *caption,
                     const char *headline, const char *lines, int event)
{
  struct packet_generic_message genmsg = {};
  int len = my_snprintf(genmsg.message, sizeof(genmsg.message), "%s\n%s\n%s",
                        caption, headline, lines);

  // A negative result means that the text did not fit; this is logged, and the cut message is
  // still sent.
  if (len < 0) {
    freelog(LOG_ERROR, "Message truncated in page_conn_etype()!");
  }
  genmsg.x = -1;
  genmsg.y = -1;
  genmsg.event = event;
  lsend_packet_generic_message(dest, PACKET_PAGE_MSG, &genmsg);
}

void page_conn(struct conn_list *dest, const char *caption,
               const char *headline, const char *lines)
{
  page_conn_etype(dest, caption, headline, lines, E_REPORT);
}

// Accepts the letters that report_demographics looks for, in any order but in the right case. An
// empty string passes as well, and the report then says it is unavailable. *error_message is
// written only on failure.
bool is_valid_demography(const char *demography, const char **error_message)
{
  /* The nine row keys, then the three column letters. */
  for (const char *c = demography; *c != '\0'; c++) {
    const bool is_row =
        std::any_of(std::begin(rowtable), std::end(rowtable),
                    [c](const dem_row &row) { return row.key == *c; });
    const bool is_col =
        std::any_of(std::begin(coltable), std::end(coltable),
                    [c](const dem_col &col) { return col.key == *c; });

    if (!is_row && !is_col) {
      *error_message = "Demography string contains invalid characters. "
                       "Try \"help demography\".";
      return false;
    }
  }
  return true;
}
