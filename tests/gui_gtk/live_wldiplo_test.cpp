/* Worklists and diplomacy against a real server: a gold clause agreed in
 * the meeting window moves the gold, and a worklist edited in the editor
 * is the one the server holds. */
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "city.h"
#include "climisc_items.h"
#include "diplodlg.h"
#include "diptreaty.h"
#include "game.h"
#include "gui_live.h"
#include "packets.h"
#include "player.h"
#include "support.h"
#include "unit.h"
#include "wldlg.h"
#include "worklist.h"
#include "zyrclient.h"

namespace {

const std::string ME = e2e::full_length_name("Quillamire");
const std::string OTHER = e2e::full_length_name("Ostravel");

/* Two humans of one team (team mates may always meet). */
e2e::Client *start_two_humans(live::Game &g)
{
  if (!g.start_server({"set xsize 40", "set ysize 30", "set aifill 2",
                       "set gold 99", "set randseed 17"})) {
    ADD_FAILURE() << g.server().output();
    return nullptr;
  }
  if (!g.log_in(ME, "green-heron-42")) {
    ADD_FAILURE() << g.server().output();
    return nullptr;
  }
  e2e::Client *other = g.add_player(OTHER, "amber-kestrel-7");

  if (!other) {
    ADD_FAILURE() << g.server().output();
    return nullptr;
  }
  g.console("team " + ME + " Northmen");
  g.console("team " + OTHER + " Northmen");
  if (!g.start_game()) {
    ADD_FAILURE() << g.server().output();
    return nullptr;
  }
  return other;
}

/* The other human: the harness names its leader. */
struct player *other_human()
{
  for (int i = 0; i < game.nplayers; i++) {
    if (std::string(game.players[i].name) == "Leader Number1") {
      return &game.players[i];
    }
  }
  return nullptr;
}

void send_dip(struct connection *pc, enum packet_type type, int p0, int p1,
              int from, int clause = 0, int value = 0)
{
  const struct packet_diplomacy_info pa = {p0, p1, from, clause, value};

  send_packet_diplomacy_info(pc, type, &pa);
}

TEST(LiveWorklistsAndDiplomacy, AGoldClauseAgreedInTheMeetingMovesTheGold)
{
  live::Game g;
  e2e::Client *other = start_two_humans(g);

  ASSERT_NE(other, nullptr);
  struct player *me = game.player_ptr;
  struct player *them = other_human();

  ASSERT_NE(me, nullptr);
  ASSERT_NE(them, nullptr);
  ASSERT_EQ(me->economic.gold, 99);
  const int a = me->player_no, b = them->player_no;

  /* The other side asks for the meeting; the server opens it for both. */
  send_dip(other->conn(), PACKET_DIPLOMACY_INIT_MEETING, b, a, b);
  other->flush();
  ASSERT_TRUE(live::wait_until([&] {
    return get_diplomacy_dialog_parts(me, them).shell != nullptr;
  })) << g.server().output();

  /* 40 gold of ours, typed into our side's entry. */
  struct diplomacy_dialog_parts d = get_diplomacy_dialog_parts(me, them);

  gtk_entry_set_text(GTK_ENTRY(d.gold0), "40");
  gtk_widget_activate(d.gold0);
  ASSERT_TRUE(live::wait_until([&] {
    return clause_list_size(
               &get_diplomacy_dialog_parts(me, them).treaty->clauses)
           == 1;
  })) << g.server().output();
  const struct Clause *clause = clause_list_get(
      &get_diplomacy_dialog_parts(me, them).treaty->clauses, 0);

  EXPECT_EQ(clause->type, CLAUSE_GOLD);
  EXPECT_EQ(clause->from, me);
  EXPECT_EQ(clause->value, 40);

  /* We accept in the window; the relay shows it. */
  gtk_dialog_response(GTK_DIALOG(d.shell), GTK_RESPONSE_ACCEPT);
  ASSERT_TRUE(live::wait_until([&] {
    return get_diplomacy_dialog_parts(me, them).treaty->accept0;
  })) << g.server().output();

  /* They accept: the treaty is carried out and the meeting closes. */
  send_dip(other->conn(), PACKET_DIPLOMACY_ACCEPT_TREATY, b, a, b);
  other->flush();
  ASSERT_TRUE(live::wait_until([&] {
    return get_diplomacy_dialog_parts(me, them).shell == nullptr
           && me->economic.gold == 59;
  })) << g.server().output();

  /* The other player is told of the gold as the server now has it. */
  EXPECT_TRUE(other->wait_for_chat_text("Game: You get 40 gold.", 15000));
  bool told = false;

  for (int i = 0; i < 200 && !told; i++) {
    auto p = other->wait_for(PACKET_PLAYER_INFO, 15000);

    if (!p) {
      break;
    }
    const auto &pi = p->as<packet_player_info>();

    told = pi.playerno == b && pi.gold == 139;
  }
  EXPECT_TRUE(told);

  /* And the server's saved game holds it. */
  const auto saved = g.read_saved_game("gold.sav");

  ASSERT_TRUE(saved->loaded());
  EXPECT_EQ(saved->number("player" + std::to_string(a) + ".gold"), 59);
  EXPECT_EQ(saved->number("player" + std::to_string(b) + ".gold"), 139);
}

TEST(LiveWorklistsAndDiplomacy, AnEditedWorklistIsTheServers)
{
  live::Game g;

  ASSERT_NE(start_two_humans(g), nullptr);
  struct player *me = game.player_ptr;

  ASSERT_NE(me, nullptr);

  /* Found a city with a settler. */
  ASSERT_TRUE(live::found_city("Castellmarine Havenbrook"))
      << g.server().output();
  const int city_id = city_list_get(&me->cities, 0)->id;

  /* The editor as the city dialog holds it. */
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget *editor = create_worklist();

  gtk_container_add(GTK_CONTAINER(window), editor);
  gtk_widget_show_all(window);
  struct city *pcity = find_city_by_id(city_id);

  reset_worklist(editor, &pcity->worklist, pcity);
  refresh_worklist(editor);
  const struct worklist_editor_parts parts = get_worklist_editor_parts(editor);
  GtkTreeModel *src = gtk_tree_view_get_model(GTK_TREE_VIEW(parts.src_view));
  const int n = gtk_tree_model_iter_n_children(src, nullptr);

  ASSERT_GE(n, 2);

  /* Three items, the first twice; the last moved up one. */
  for (int row : {0, 1, 0}) {
    GtkTreePath *path = gtk_tree_path_new_from_indices(row, -1);

    gtk_tree_view_row_activated(GTK_TREE_VIEW(parts.src_view), path,
                                parts.src_col);
    gtk_tree_path_free(path);
  }
  GtkTreePath *last = gtk_tree_path_new_from_indices(2, -1);

  gtk_tree_view_set_cursor(GTK_TREE_VIEW(parts.dst_view), last, nullptr,
                           FALSE);
  gtk_tree_path_free(last);
  GdkEventKey ev = {};
  gboolean consumed = FALSE;

  ev.type = GDK_KEY_PRESS;
  ev.window = parts.dst_view->window;
  ev.keyval = GDK_Up;
  ev.state = GDK_MOD1_MASK;
  g_signal_emit_by_name(parts.dst_view, "key-press-event", &ev, &consumed);
  EXPECT_TRUE(consumed);

  struct worklist edited;

  copy_worklist(&edited, &pcity->worklist);
  ASSERT_EQ(worklist_length(&edited), 3);

  /* Forget our copy and ask for the server's. */
  init_worklist(&pcity->worklist);
  struct packet_generic_integer refresh = {};

  refresh.value = city_id;
  send_packet_generic_integer(&aconnection, PACKET_CITY_REFRESH, &refresh);
  ASSERT_TRUE(live::wait_until([&] {
    pcity = find_city_by_id(city_id);
    return pcity && worklist_length(&pcity->worklist) == 3;
  })) << g.server().output();
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(pcity->worklist.wlefs[i], edited.wlefs[i]) << i;
    EXPECT_EQ(pcity->worklist.wlids[i], edited.wlids[i]) << i;
  }
  EXPECT_EQ(edited.wlids[0], edited.wlids[1]);
  EXPECT_NE(cid_encode(edited.wlefs[1] == WEF_UNIT, edited.wlids[1]),
            cid_encode(edited.wlefs[2] == WEF_UNIT, edited.wlids[2]));

  /* The editor shows the server's worklist on the next refresh. */
  refresh_worklist(editor);
  GtkTreeModel *dst = gtk_tree_view_get_model(GTK_TREE_VIEW(parts.dst_view));

  EXPECT_EQ(gtk_tree_model_iter_n_children(dst, nullptr), 3);
  gtk_widget_destroy(window);
  live::pump();
}

} // namespace
