/* A small ruleset for the help, report and players tests, set straight
 * into the game's tables and put back as it was afterwards: a chain of 25
 * advances, an advance reached along two branches, a removed advance and
 * one that requires it, two unit types, two terrains, one building (the
 * Airport: cost 120, upkeep 3) and two players. */
#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <vector>

/* Ids of the advances. */
constexpr int CHAIN_LENGTH =
    25; /* "Stage 01" .. "Stage 25", each needs the one before */
constexpr int TECH_BRIDGE = 26;      /* needs Stage 03 and Stage 04 */
constexpr int TECH_LOST = 27;        /* removed from the ruleset */
constexpr int TECH_REDISCOVERY = 28; /* needs the removed one */
constexpr int NUM_TECHS = 29;

/* Unit types: 0 "Phalanx Guard" (needs Stage 01, obsoleted by 1),
 * 1 "Pikeman Guard" (needs Stage 05). */
constexpr int UNIT_PHALANX = 0;
constexpr int UNIT_PIKEMAN = 1;

/* Terrains: 0 "Grassland" (movement 2, defence 15 tenths, turns into
 * Hills), 1 "Hills". */

class ReportRules {
public:
  /* Sets the rules; player 0 is us and knows None and Stage 01 to 03,
   * player 1 knows None and Stage 01 to 06. */
  ReportRules();
  ~ReportRules();
  ReportRules(const ReportRules &) = delete;
  ReportRules &operator=(const ReportRules &) = delete;

  /* Player p knows the advances first .. last and nothing else but None;
   * research states are brought up to date. */
  static void knows(int p, int first, int last);

private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

/* Small probes of the widgets under test. */
namespace probe {

/* Runs what is pending in the GTK main loop. */
void pump();
std::string label_text(GtkWidget *label);
/* The text column of every top-level row. */
std::vector<std::string> column_texts(GtkTreeView *view, int column);
/* Whether the dialog's button of the response is sensitive. */
bool response_sensitive(GtkDialog *dialog, int response);

} // namespace probe
