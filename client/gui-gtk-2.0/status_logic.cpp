/* The status panel's texts and icon choices. */
#include "status_logic.h"

#include <cstdio>

#include "city.h"
#include "climisc.h"
#include "control.h"
#include "game.h"
#include "government.h"
#include "map.h"
#include "nation.h"
#include "player.h"
#include "shared.h"
#include "tech.h"
#include "terrain.h"
#include "unit.h"
#include "unittype.h"
#include "zyrclient.h"

// Works out the values and texts of the status panel without touching a widget. The ten rate icons
// stand for ten percent each and run luxury, science, tax, and both the icon choice and the click
// handling rely on that order. The text functions read the current player and game state and
// format them into static buffers of their own, so a returned pointer shows the newest text after
// the next call of the same function. Both info texts need game.player_ptr to be set.
enum citizen_type rate_icon_kind(int i, int luxury, int science)
{
  if (i < luxury / 10) {
    return CITIZEN_ELVIS;
  }
  if (i < (science + luxury) / 10) {
    return CITIZEN_SCIENTIST;
  }
  return CITIZEN_TAXMAN;
}

// The click moves ten points from the rate the icon belongs to into the next one, in the circle
// luxury, science, tax, luxury, so the sum stays the same. With luxury 30, science 50 and tax 20,
// icon 2 gives 20/60/20, icon 7 gives 30/40/30 and icon 8 gives 40/50/10.
void taxrates_step(int i, int *luxury, int *science, int *tax)
{
  if (10 * i < *luxury) {
    *luxury -= 10;
    *science += 10;
  } else if (10 * i < *luxury + *science) {
    *science -= 10;
    *tax += 10;
  } else {
    *tax -= 10;
    *luxury += 10;
  }
}

int clamp_indicator_step(int step)
{
  return step < 0
             ? 0
             : (step > NUM_TILES_PROGRESS - 1 ? NUM_TILES_PROGRESS - 1 : step);
}

int units_below_for_tile_width(int tile_width)
{
  // The division drops the remainder: width 64 gives 2, width 20 gives 6 and is cut to 4, width
  // 200 gives 0 and is raised to 1. A width of zero or less takes 4 without dividing.
  int n = tile_width > 0 ? 135 / tile_width : 4;

  return n < 1 ? 1 : (n > 4 ? 4 : n);
}

const char *researching_name(const struct player *pplayer)
{
  const int research = pplayer->research.researching;

  // The two special ids are let through by name, so that get_tech_name words them; only other ids
  // have to pass tech_exists.
  if (research == A_UNKNOWN || research == A_FUTURE || tech_exists(research)) {
    return get_tech_name(pplayer, research);
  }
  return "None";
}

const char *info_label_text(void)
{
  static char buffer[512];
  const struct player *pplayer = game.player_ptr;
  /* The rates the cities get, which the government may cut. */
  const struct tax_rates r = city_tax_rates(pplayer, get_gov_pplayer(pplayer));

  snprintf(buffer, sizeof(buffer),
           "Population: %s\nYear: %s\nGold: %d\nTax: %d Lux: %d Sci: %d",
           population_to_text(zyr_population(pplayer)), textyear(game.year),
           pplayer->economic.gold, r.tax, r.luxury, r.science);
  return buffer;
}

const char *info_popup_text(void)
{
  static char buffer[512];
  struct player *pplayer = game.player_ptr;
  const struct tax_rates r = city_tax_rates(pplayer, get_gov_pplayer(pplayer));

  snprintf(buffer, sizeof(buffer),
           "%s People\nYear: %s Turn: %d\nGold: %d\nNet Income: %d\n"
           "Tax:%d Lux:%d Sci:%d\nResearching %s: %d/%d\nGovernment: %s",
           population_to_text(zyr_population(pplayer)), textyear(game.year),
           game.turn, pplayer->economic.gold,
           player_get_expected_income(pplayer), r.tax, r.luxury, r.science,
           researching_name(pplayer), pplayer->research.bulbs_researched,
           total_bulbs_required(pplayer),
           get_government_name(pplayer->government));
  return buffer;
}

const char *timeout_label_text(void)
{
  static char buffer[512];

  if (game.timeout < 1) {
    snprintf(buffer, sizeof(buffer), "%s",
             skip_intl_qualifier_prefix("?timeout:off"));
  } else {
    format_duration(buffer, sizeof(buffer), seconds_to_turndone);
  }
  return buffer;
}

void unit_info_texts(const struct unit *punit, const char **title,
                     const char **label)
{
  static char title_buf[512];
  static char label_buf[512];

  if (!punit) {
    title_buf[0] = '\0';
    // Three line breaks make four lines, as many as the text for a unit has, so the label keeps
    // its height when the focus goes away.
    snprintf(label_buf, sizeof(label_buf), "\n\n\n");
    *title = title_buf;
    *label = label_buf;
    return;
  }

  snprintf(title_buf, sizeof(title_buf), "%s %s", unit_type(punit)->name,
           punit->veteran ? "(veteran)" : "");

  const struct tile *ptile = map_get_tile(punit->x, punit->y);
  const enum tile_special_type infra = get_tile_infrastructure_set(ptile);
  char infra_text[256] = "";
  const struct city *home =
      player_find_city_by_id(game.player_ptr, punit->homecity);

  if (infra != 0) {
    snprintf(infra_text, sizeof(infra_text), "%s\n",
             map_get_infrastructure_text(infra));
  }
  // The infrastructure text brings its own line break. Without it, the break at the end makes up
  // for the missing line. A home city that is not among the current player's cities leaves its
  // place empty.
  snprintf(label_buf, sizeof(label_buf), "%s\n%s\n%s%s%s",
           hover_unit == punit->id ? "Select destination"
                                   : unit_activity_text(punit),
           map_get_tile_info_text(punit->x, punit->y), infra_text,
           home ? home->name : "", infra == 0 ? "\n" : "");
  *title = title_buf;
  *label = label_buf;
}
