/* The small ruleset of the help, report and players tests. */
#include "report_rules.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game.h"
#include "improvement.h"
#include "player.h"
#include "support.h"
#include "tech.h"
#include "terrain.h"
#include "unittype.h"

namespace {

/* A byte copy of a plain table, written back on destruction. */
template <typename T> struct Snapshot {
  // The table is held by reference, so it has to outlive the snapshot. The tables saved here are
  // globals, which do.
  T &target;
  // Raw storage of the right size and alignment: no T is constructed here, so a snapshot needs
  // nothing of T but its bytes.
  alignas(T) unsigned char bytes[sizeof(T)];

  explicit Snapshot(T &t) : target(t)
  {
    std::memcpy(bytes, static_cast<const void *>(&target), sizeof(T));
  }
  // Restores every byte, pointers inside the table included, whatever a test has written there
  // meanwhile.
  ~Snapshot() { std::memcpy(static_cast<void *>(&target), bytes, sizeof(T)); }
  Snapshot(const Snapshot &) = delete;
  Snapshot &operator=(const Snapshot &) = delete;
};

} // namespace

// Everything the constructor overwrites. The default member initialisers run in the order of
// declaration as soon as a Saved is made, so making one is the whole act of saving. The five
// tables restore themselves through their Snapshot; the plain counts and the player pointer are
// written back by the destructor of ReportRules.
struct ReportRules::Saved {
  Snapshot<decltype(advances)> techs{advances};
  Snapshot<decltype(unit_types)> units{unit_types};
  Snapshot<decltype(tile_types)> terrains{tile_types};
  Snapshot<decltype(improvement_types)> buildings{improvement_types};
  Snapshot<decltype(game.players)> players{game.players};
  int num_tech_types = game.num_tech_types;
  int num_unit_types = game.num_unit_types;
  int num_impr_types = game.num_impr_types;
  int nplayers = game.nplayers;
  int nation_count = game.nation_count;
  struct player *player_ptr = game.player_ptr;
};

// saved_ is made in the initialiser list, before the body clears the first table; made any later,
// it would save the test rules instead of the previous state.
ReportRules::ReportRules() : saved_(std::make_unique<Saved>())
{
  // Starting from zero bytes means that any field not set below reads as 0, an empty name or a
  // null pointer, whatever ran before.
  std::memset(static_cast<void *>(advances), 0, sizeof(advances));
  std::memset(static_cast<void *>(unit_types), 0, sizeof(unit_types));
  std::memset(static_cast<void *>(tile_types), 0, sizeof(tile_types));
  std::memset(static_cast<void *>(improvement_types), 0,
              sizeof(improvement_types));

  // The ids run from 0 to 28, so the count takes in the removed advance as well.
  game.num_tech_types = NUM_TECHS;
  sz_strlcpy(advances[A_NONE].name, "None");
  // Each step requires the id below it: Stage 01 requires id 0, Stage 25 requires id 24.
  for (int i = 1; i <= CHAIN_LENGTH; i++) {
    my_snprintf(advances[i].name, sizeof(advances[i].name), "Stage %02d", i);
    advances[i].req[0] = i - 1;
    advances[i].req[1] = A_NONE;
  }
  // Stage 04 itself needs Stage 03, so a walk through the requirements meets Stage 03 twice,
  // directly and by way of Stage 04.
  sz_strlcpy(advances[TECH_BRIDGE].name, "Bridge Building");
  advances[TECH_BRIDGE].req[0] = 3;
  advances[TECH_BRIDGE].req[1] = 4;
  sz_strlcpy(advances[TECH_LOST].name, "Lost Lore");
  // A_LAST in both requirements is what marks an advance as removed; its name stays in the table.
  advances[TECH_LOST].req[0] = A_LAST;
  advances[TECH_LOST].req[1] = A_LAST;
  sz_strlcpy(advances[TECH_REDISCOVERY].name, "Rediscovery");
  advances[TECH_REDISCOVERY].req[0] = TECH_LOST;
  advances[TECH_REDISCOVERY].req[1] = A_NONE;
  // Runs after all the names are set, so that name_orig gets the final text, and covers id 0 and
  // the removed advance too.
  for (int i = 0; i < NUM_TECHS; i++) {
    advances[i].preset_cost = -1;
    sz_strlcpy(advances[i].name_orig, advances[i].name);
  }

  game.num_unit_types = 2;
  game.num_impr_types = 1;

  struct impr_type *airport = &improvement_types[B_AIRPORT];

  sz_strlcpy(airport->name, "Airport");
  sz_strlcpy(airport->name_orig, airport->name);
  airport->tech_req = A_NONE;
  // The zeroed table would make these fields name entry 0, so "no building" and "no advance" have
  // to be written out as the LAST values.
  airport->bldg_req = B_LAST;
  airport->obsolete_by = A_LAST;
  airport->build_cost = 120;
  airport->upkeep = 3;

  struct unit_type *phalanx = &unit_types[UNIT_PHALANX];

  sz_strlcpy(phalanx->name, "Phalanx Guard");
  phalanx->build_cost = 20;
  phalanx->attack_strength = 1;
  phalanx->defense_strength = 2;
  phalanx->move_rate = 3;
  phalanx->firepower = 1;
  phalanx->hp = 10;
  phalanx->vision_range = 2;
  phalanx->shield_cost = 1;
  phalanx->tech_requirement = 1;
  phalanx->impr_requirement = B_LAST;
  phalanx->obsoleted_by = UNIT_PIKEMAN;

  // Copied once the Phalanx's figures are complete, so the two types differ just in name, required
  // advance and successor. A figure added for the Phalanx below the copy would not reach the
  // Pikeman.
  struct unit_type *pikeman = &unit_types[UNIT_PIKEMAN];

  *pikeman = *phalanx;
  sz_strlcpy(pikeman->name, "Pikeman Guard");
  pikeman->tech_requirement = 5;
  // The copy brought along UNIT_PIKEMAN as the successor, which would make this type obsoleted by
  // itself; -1 ends the chain.
  pikeman->obsoleted_by = -1;
  sz_strlcpy(phalanx->name_orig, phalanx->name);
  sz_strlcpy(pikeman->name_orig, pikeman->name);

  // Zero would mean terrain 0, Grassland, as the result. The loop has to come before Grassland's
  // own results are set, or it would wipe them.
  for (struct tile_type &t : tile_types) {
    t.irrigation_result = T_LAST;
    t.mining_result = T_LAST;
    t.transform_result = T_LAST;
  }

  struct tile_type *grass = &tile_types[0];

  sz_strlcpy(grass->terrain_name, "Grassland");
  grass->movement_cost = 2;
  grass->defense_bonus = 15;
  grass->food = 2;
  grass->shield = 0;
  grass->trade = 0;
  sz_strlcpy(grass->special_1_name, "Resources");
  grass->shield_special_1 = 1;
  grass->food_special_1 = 2;
  grass->road_time = 2;
  // The result is Grassland's own index: irrigating keeps the terrain and adds 1 food, while
  // transforming leads to index 1, Hills.
  grass->irrigation_result = static_cast<enum tile_terrain_type>(0);
  grass->irrigation_food_incr = 1;
  grass->irrigation_time = 5;
  grass->transform_result = static_cast<enum tile_terrain_type>(1);
  grass->transform_time = 24;
  sz_strlcpy(tile_types[1].terrain_name, "Hills");
  tile_types[1].movement_cost = 2;
  tile_types[1].defense_bonus = 20;
  /* The names as the ruleset has them, for the client's translation at
   * game start. */
  for (struct tile_type &t : tile_types) {
    sz_strlcpy(t.terrain_name_orig, t.terrain_name);
    sz_strlcpy(t.special_1_name_orig, t.special_1_name);
    sz_strlcpy(t.special_2_name_orig, t.special_2_name);
  }

  game.nation_count = 0;
  game.nplayers = 2;
  for (int p = 0; p < 2; p++) {
    // Comes before the gold, the names and the research, so that nothing it sets can replace them.
    player_init(&game.players[p]);
    game.players[p].economic.gold = 0;
  }
  sz_strlcpy(game.players[0].name, "Isembard Varrowcombe");
  sz_strlcpy(game.players[1].name, "Thessaly Okonkwo");
  game.player_ptr = &game.players[0];
  knows(0, 1, 3);
  knows(1, 1, 6);
}

// Works in two steps: the body puts back the counts and the player pointer, then the destruction
// of saved_ lets each Snapshot write its table back. The old player pointer stays right because
// the tables are restored in place, at the same addresses.
ReportRules::~ReportRules()
{
  game.num_tech_types = saved_->num_tech_types;
  game.num_unit_types = saved_->num_unit_types;
  game.num_impr_types = saved_->num_impr_types;
  game.nplayers = saved_->nplayers;
  game.nation_count = saved_->nation_count;
  game.player_ptr = saved_->player_ptr;
}

// Replaces what the player knew instead of adding to it. Both ends count: knows(0, 1, 3) leaves
// ids 0 to 3 known and 4 to 28 unknown. A range with first above last leaves just None.
void ReportRules::knows(int p, int first, int last)
{
  struct player *pplayer = &game.players[p];

  for (int i = 0; i < NUM_TECHS; i++) {
    pplayer->research.inventions[i].state =
        i == A_NONE || (i >= first && i <= last) ? TECH_KNOWN : TECH_UNKNOWN;
  }
  update_research(pplayer);
}

namespace probe {

void pump()
{
  // gtk_main_iteration blocks when nothing is waiting, so each round asks first.
  while (gtk_events_pending()) {
    gtk_main_iteration();
  }
}

std::string label_text(GtkWidget *label)
{
  // The label owns the text; the returned string is a copy that outlives it.
  return gtk_label_get_text(GTK_LABEL(label));
}

// The column has to hold strings, as the value is fetched into a gchar pointer. Child rows are not
// visited.
std::vector<std::string> column_texts(GtkTreeView *view, int column)
{
  std::vector<std::string> out;
  GtkTreeModel *model = gtk_tree_view_get_model(view);
  GtkTreeIter it;

  for (bool more = gtk_tree_model_get_iter_first(model, &it); more;
       more = gtk_tree_model_iter_next(model, &it)) {
    gchar *s;

    // The model hands out a fresh copy of the string, which is freed once it is stored; a null
    // cell is reported as an empty text.
    gtk_tree_model_get(model, &it, column, &s, -1);
    out.push_back(s ? s : "");
    g_free(s);
  }
  return out;
}

// Finds the button by its response id among the children of the action area. A missing button
// fails the test and returns false, so a check for "insensitive" cannot pass unnoticed because the
// button is gone.
bool response_sensitive(GtkDialog *dialog, int response)
{
  bool sensitive = false;
  bool found = false;
  GList *buttons =
      gtk_container_get_children(GTK_CONTAINER(dialog->action_area));

  for (GList *l = buttons; l; l = l->next) {
    auto *w = static_cast<GtkWidget *>(l->data);

    if (gtk_dialog_get_response_for_widget(dialog, w) == response) {
      // Reads the button's own flag, which does not depend on whether its parents are sensitive.
      sensitive = GTK_WIDGET_SENSITIVE(w);
      found = true;
    }
  }
  // Just the list is ours to free; the buttons belong to the dialog.
  g_list_free(buttons);
  EXPECT_TRUE(found) << "no button for response " << response;
  return sensitive;
}

} // namespace probe
