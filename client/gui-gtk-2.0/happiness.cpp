/* The happiness breakdown of a city dialog. */
#include "happiness.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "city.h"
#include "citydlg_common.h"
#include "game.h"
#include "government.h"
#include "gtkpixcomm.h"
#include "improvement.h"
#include "player.h"
#include "support.h"
#include "tilespec.h"

namespace {

// Keeps a record of widgets per city display and fills it by stage number.
// get_top_happiness_display builds the widgets, puts the record in dialog_list and runs
// refresh_happiness_dialog, which finds the city there, redraws the citizen strips and sets the
// labels from happiness_dialog_text. The functions behind that text share one buffer, so a result
// lasts until the next of these calls. close_happiness_dialog destroys the widgets and drops the
// record.
constexpr int NUM_HAPPINESS_MODIFIERS = 5;
constexpr int HAPPINESS_PIX_WIDTH = 23;
/* Continues a long line under the first item. */
constexpr const char *LINE_BREAK = "\n              ";

struct happiness_dialog {
  struct city *pcity;
  GtkWidget *shell;
  GtkWidget *cityname_label;
  GtkWidget *hpixmaps[NUM_HAPPINESS_MODIFIERS];
  GtkWidget *hlabels[NUM_HAPPINESS_MODIFIERS];
};

// Owns the records. The pointers handed out stay good when the vector grows, since the records
// themselves do not move.
std::vector<std::unique_ptr<happiness_dialog>> dialog_list;

happiness_dialog *get_happiness_dialog(const struct city *pcity)
{
  for (const auto &p : dialog_list) {
    if (p->pcity == pcity) {
      return p.get();
    }
  }
  return nullptr;
}

void refresh_pixcomm(GtkPixcomm *dst, struct city *pcity, int index)
{
  // A size of 0 is raised to 1 to keep the division below defined; the drawing loop still uses the
  // real size and then draws nobody.
  const int size = std::max(pcity->size, 1);
  // Up to 23 citizens stand side by side at full tile width. Larger cities overlap them: 30
  // citizens with tiles 15 wide give 23 * 15 / 30 = 11 pixels each.
  const int spacing = std::min(
      SMALL_TILE_WIDTH, (HAPPINESS_PIX_WIDTH * SMALL_TILE_WIDTH) / size);
  std::vector<enum citizen_type> citizens(size);

  get_city_citizen_types(pcity, index, citizens.data());

  // Freezing holds back the redraw until the thaw, so the strip changes in one go and not citizen
  // by citizen.
  gtk_pixcomm_freeze(dst);
  gtk_pixcomm_clear(dst);
  for (int i = 0; i < pcity->size; i++) {
    gtk_pixcomm_copyto(dst, get_citizen_sprite(citizens[i], i, pcity),
                       i * spacing, 0);
  }
  gtk_pixcomm_thaw(dst);
}

// Shared by the text functions below; copy a result that has to survive the next call.
// gtk_label_set_text makes its own copy.
char text_buf[512];

// Taking the array by reference keeps its size N in the type, which a plain char pointer would
// lose.
template <size_t N> void append_name(char (&buf)[N], int impr)
{
  sz_strlcat(buf, get_improvement_name(impr));
  sz_strlcat(buf, ". ");
}

const char *happiness_dialog_update_cities(struct city *pcity)
{
  struct player *pplayer = city_owner(pcity);
  struct government *g = get_gov_pcity(pcity);
  const int cities = city_list_size(&pplayer->cities);
  const int threshold = game.cityfactor + (g ? g->empire_size_mod : 0);
  const int excess = std::max(cities - threshold, 0);
  const int inc = g ? g->empire_size_inc : 0;
  int penalty = 0;

  if (excess > 0) {
    // One unhappy citizen for the first city over the threshold and one more for each further inc
    // cities: an excess of 4 with inc 2 gives 3 / 2 + 1 = 2. With inc below 1 the penalty stays at
    // 1, and there is no division by zero.
    penalty = inc < 1 ? 1 : (excess - 1) / inc + 1;
  }
  my_snprintf(text_buf, sizeof(text_buf),
              "Cities: %d total, %d over threshold of %d cities.\n"
              "%d content before penalty with "
              "%d additional unhappy citizens.",
              cities, excess, threshold, game.unhappysize, penalty);
  return text_buf;
}

const char *happiness_dialog_update_luxury(struct city *pcity)
{
  my_snprintf(text_buf, sizeof(text_buf), "Luxury: %d total.",
              pcity->luxury_total);
  return text_buf;
}

const char *happiness_dialog_update_buildings(struct city *pcity)
{
  struct government *g = get_gov_pcity(pcity);
  int faces = 0;

  sz_strlcpy(text_buf, "Buildings: ");
  if (city_got_building(pcity, B_TEMPLE)) {
    append_name(text_buf, B_TEMPLE);
    faces++;
  }
  // The courthouse is listed just under a government whose corruption_level is 0, and not at all
  // when the city has no government record.
  if (city_got_building(pcity, B_COURTHOUSE) && g
      && g->corruption_level == 0) {
    append_name(text_buf, B_COURTHOUSE);
    faces++;
  }
  if (city_got_building(pcity, B_COLOSSEUM)) {
    append_name(text_buf, B_COLOSSEUM);
    faces++;
  }
  if (faces == 3) {
    sz_strlcat(text_buf, LINE_BREAK);
  }
  if (city_got_effect(pcity, B_CATHEDRAL)) {
    sz_strlcat(text_buf, get_improvement_name(B_CATHEDRAL));
    // The effect can be there without the building; the name of B_SARVENNE in brackets then tells
    // where it comes from.
    if (!city_got_building(pcity, B_CATHEDRAL)) {
      sz_strlcat(text_buf, "(");
      sz_strlcat(text_buf, get_improvement_name(B_SARVENNE));
      sz_strlcat(text_buf, ")");
    }
    sz_strlcat(text_buf, ". ");
    faces++;
  }
  if (faces == 0) {
    sz_strlcat(text_buf, "None. ");
  }
  return text_buf;
}

const char *happiness_dialog_update_units(struct city *pcity)
{
  struct government *g = get_gov_pcity(pcity);

  sz_strlcpy(text_buf, "Units: ");
  if (!g) {
    sz_strlcat(text_buf, "Military units have no happiness effect. ");
    return text_buf;
  }
  if (g->martial_law_max > 0) {
    char part[128];

    sz_strlcat(text_buf, "Martial law in effect (");
    // A maximum of 100 is the value shown as no limit.
    if (g->martial_law_max == 100) {
      sz_strlcpy(part, "no maximum, ");
    } else {
      my_snprintf(part, sizeof(part),
                  g->martial_law_max == 1 ? "%d unit maximum, "
                                          : "%d units maximum, ",
                  g->martial_law_max);
    }
    sz_strlcat(text_buf, part);
    my_snprintf(part, sizeof(part), "%d per unit). ", g->martial_law_per);
    sz_strlcat(text_buf, part);
  } else if (g->unit_happy_cost_factor > 0) {
    sz_strlcat(text_buf,
               "Military units in the field may cause unhappiness. ");
  } else {
    sz_strlcat(text_buf, "Military units have no happiness effect. ");
  }
  return text_buf;
}

const char *happiness_dialog_update_wonders(struct city *pcity)
{
  constexpr int wonders[] = {B_HANGING, B_DREOLT, B_OMBRITH, B_CURE};
  int faces = 0;

  sz_strlcpy(text_buf, "Wonders: ");
  for (int i = 0; i < 4; i++) {
    if (city_affected_by_wonder(pcity, wonders[i])) {
      append_name(text_buf, wonders[i]);
      faces++;
    }
    // Breaks the line after the first two wonders if both apply, so the names of the last two
    // start on a new line.
    if (i == 1 && faces >= 2) {
      sz_strlcat(text_buf, LINE_BREAK);
    }
  }
  if (faces == 0) {
    sz_strlcat(text_buf, "None. ");
  }
  return text_buf;
}

happiness_dialog *create_happiness_dialog(struct city *pcity)
{
  auto owned = std::make_unique<happiness_dialog>();
  happiness_dialog *pdialog = owned.get();

  pdialog->pcity = pcity;
  pdialog->shell = gtk_vbox_new(FALSE, 0);
  pdialog->cityname_label = gtk_frame_new("Happiness");
  gtk_box_pack_start(GTK_BOX(pdialog->shell), pdialog->cityname_label, TRUE,
                     TRUE, 0);

  GtkWidget *vbox = gtk_vbox_new(FALSE, 18);

  gtk_container_add(GTK_CONTAINER(pdialog->cityname_label), vbox);
  for (int i = 0; i < NUM_HAPPINESS_MODIFIERS; i++) {
    GtkWidget *box = gtk_vbox_new(FALSE, 2);

    gtk_box_pack_start(GTK_BOX(vbox), box, FALSE, FALSE, 0);
    pdialog->hpixmaps[i] = gtk_pixcomm_new(
        HAPPINESS_PIX_WIDTH * SMALL_TILE_WIDTH, SMALL_TILE_HEIGHT);
    gtk_box_pack_start(GTK_BOX(box), pdialog->hpixmaps[i], FALSE, FALSE, 0);
    pdialog->hlabels[i] = gtk_label_new("");
    gtk_misc_set_alignment(GTK_MISC(pdialog->hlabels[i]), 0.0, 0.5);
    gtk_label_set_justify(GTK_LABEL(pdialog->hlabels[i]), GTK_JUSTIFY_LEFT);
    gtk_box_pack_start(GTK_BOX(box), pdialog->hlabels[i], TRUE, FALSE, 0);
  }
  gtk_widget_show_all(pdialog->shell);
  // The record has to be in the list before the refresh, which looks it up by city. The look-up
  // takes the first match, so an older display of the same city must be closed before a new one is
  // made.
  dialog_list.push_back(std::move(owned));
  refresh_happiness_dialog(pcity);
  return pdialog;
}

} // namespace

const char *happiness_dialog_text(struct city *pcity, int stage)
{
  switch (stage) {
  case 0:
    return happiness_dialog_update_cities(pcity);
  case 1:
    return happiness_dialog_update_luxury(pcity);
  case 2:
    return happiness_dialog_update_buildings(pcity);
  case 3:
    return happiness_dialog_update_units(pcity);
  // Stage 4 and any number outside 0 to 3 end up here.
  default:
    return happiness_dialog_update_wonders(pcity);
  }
}

GtkWidget *get_top_happiness_display(struct city *pcity)
{
  return create_happiness_dialog(pcity)->shell;
}

void refresh_happiness_dialog(struct city *pcity)
{
  happiness_dialog *pdialog = get_happiness_dialog(pcity);

  if (!pdialog) {
    return;
  }
  for (int i = 0; i < NUM_HAPPINESS_MODIFIERS; i++) {
    refresh_pixcomm(GTK_PIXCOMM(pdialog->hpixmaps[i]), pcity, i);
    gtk_label_set_text(GTK_LABEL(pdialog->hlabels[i]),
                       happiness_dialog_text(pcity, i));
  }
}

void close_happiness_dialog(struct city *pcity)
{
  happiness_dialog *pdialog = get_happiness_dialog(pcity);

  if (!pdialog) {
    return;
  }
  gtk_widget_hide(pdialog->shell);
  // The shell must still exist at this point: nothing here drops the record when a parent destroys
  // the widgets first.
  gtk_widget_destroy(pdialog->shell);
  // Erasing frees the record, so pdialog must not be used after this.
  std::erase_if(dialog_list,
                [pdialog](const auto &p) { return p.get() == pdialog; });
}
