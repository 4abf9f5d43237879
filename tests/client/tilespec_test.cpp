/* The game's two tilesets with the default ruleset: every fixed tag and
 * every tag the rules name is there, every cut lies inside its sheet, and
 * the sprite store's rules (lazy cuts, reference counts, fallbacks). */
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "city.h"
#include "client_fixture.h"
#include "game.h"
#include "government.h"
#include "improvement.h"
#include "nation.h"
#include "tech.h"
#include "terrain.h"
#include "tilespec.h"
#include "unittype.h"

namespace {

// The game's own tilesets are loaded together with the default rules, and then the tags, the
// sprites and the recorded cuts are checked against each other. load_with_default_rules() has to
// run first, since the two expect_ helpers look at the global tables and the list of cuts it
// leaves behind. Other tests load a tileset by hand to follow reference counts or fallbacks.
// TearDown() returns to the default tileset, so no test sees the tileset chosen by the one before.
class TilesetTest : public ClientTest {
protected:
  // The rules hold sprites of the current tileset, so they are freed before it is replaced.
  void TearDown() override
  {
    ruleset_data_free();
    tilespec_reread("vidavaraz");
    ClientTest::TearDown();
  }

  /* Reads the tileset and sets up every ruleset entry as the ruleset
   * handlers and a tileset change do: a missing required tag ends the
   * program there. */
  void load_with_default_rules(const char *name)
  {
    tilespec_free_tiles();
    tilespec_free_toplevel();
    // Emptied before the tileset is read, so that the later bounds check covers the cuts of this
    // tileset alone.
    recgui::crops().clear();
    tilespec_read_toplevel(name);
    tilespec_load_tiles();
    load_default_rules();
    // Comes last because it joins the two: it looks up the tags named by the rules among the
    // sprites of the tileset.
    tilespec_setup_ruleset_sprites();
  }

  void expect_every_ruleset_tag()
  {
    // Missing tags are gathered in a set, so a tag shared by several entries is reported once and
    // one run shows the whole list.
    std::set<std::string> missing;
    // An empty tag or "-" means that no graphic is named, so neither counts as missing.
    auto need = [&](const char *tag) {
      if (tag[0] != '\0' && strcmp(tag, "-") != 0 && !sprite_exists(tag)) {
        missing.insert(tag);
      }
    };

    for (int id = 0; id < game.num_unit_types; id++) {
      // The sprite pointer alone would not prove this tag, because the look-up may have taken the
      // alternate one. Both are therefore checked.
      need(unit_types[id].graphic_str);
      EXPECT_NE(unit_types[id].sprite, nullptr) << unit_types[id].name;
    }
    for (int id = 0; id < game.government_count; id++) {
      need(governments[id].graphic_str);
    }
    for (int id = 0; id < game.nation_count; id++) {
      need(nations[id].flag_graphic_str);
      EXPECT_NE(nations[id].flag_sprite, nullptr) << nations[id].name;
    }
    for (int id = 0; id < game.num_impr_types; id++) {
      need(improvement_types[id].graphic_str);
      EXPECT_NE(improvement_types[id].sprite, nullptr)
          << improvement_types[id].name;
    }
    for (int id = A_FIRST; id < game.num_tech_types; id++) {
      need(advances[id].graphic_str);
    }
    for (int id = T_FIRST; id < T_COUNT; id++) {
      const struct tile_type &t = tile_types[id];

      for (int k = 0; k < 2; k++) {
        need(t.special[k].graphic_str);
        EXPECT_NE(t.special[k].sprite, nullptr) << t.terrain_name << k;
      }
      if (is_isometric) {
        if (id != T_RIVER) {
          // Isometric terrain is drawn from a tag ending in "1"; overhead terrain needs one sprite
          // for each of the sixteen sets of neighbours.
          need((std::string(t.graphic_str) + "1").c_str());
          EXPECT_NE(t.sprite[0], nullptr) << t.terrain_name;
        }
      } else {
        for (int i = 0; i < 16; i++) {
          // For i = 5 the tag is the terrain's graphic followed by "_n1s0e1w0".
          need((std::string(t.graphic_str) + "_" + nsew_str(i)).c_str());
        }
      }
    }
    for (int id = 0; id < game.styles_count; id++) {
      const struct citystyle &s = city_styles[id];

      need((std::string(s.graphic) + "_0").c_str());
      /* The style's own size steps, not the three fallback sprites. */
      EXPECT_GE(s.tiles_num, 3) << s.name;
      // The first step must start at 0, so that the smallest city also finds a sprite.
      EXPECT_EQ(s.tresh[0], 0) << s.name;
      // The occupied sprite sits one place after the wall, behind the size steps: with three
      // steps, at index 4.
      EXPECT_NE(sprites.city.tile[id][s.tiles_num + 1], nullptr) << s.name;
      if (!is_isometric) {
        EXPECT_NE(sprites.city.tile[id][s.tiles_num], nullptr) << s.name;
      } else {
        // Isometric city walls are kept in a table of their own.
        EXPECT_NE(sprites.city.tile_wall[id][0], nullptr) << s.name;
      }
    }
    for (const char *fallback : {"cd.city", "cd.city_wall", "cd.occupied"}) {
      need(fallback);
    }
    for (const std::string &tag : missing) {
      ADD_FAILURE() << "missing tag " << tag;
    }
  }

  void expect_crops_inside_sheets()
  {
    // Without this the loop would pass on an empty list.
    ASSERT_FALSE(recgui::crops().empty());
    for (const recgui::Crop &c : recgui::crops()) {
      ASSERT_GT(c.sheet_width, 0) << c.file << " is not a PNG";
      EXPECT_GE(c.x, 0);
      EXPECT_GE(c.y, 0);
      // The right edge may touch the sheet's edge: a cell at x = 448 with width 64 still fits a
      // sheet 512 wide.
      EXPECT_LE(c.x + c.width, c.sheet_width) << c.file;
      EXPECT_LE(c.y + c.height, c.sheet_height) << c.file;
    }
  }
};

TEST_F(TilesetTest, IsometricDefaultHasEveryTag)
{
  load_with_default_rules("vidavaraz");
  EXPECT_TRUE(is_isometric);
  EXPECT_EQ(NORMAL_TILE_WIDTH, 64);
  EXPECT_EQ(NORMAL_TILE_HEIGHT, 32);
  // Unit sprites are taller here than the 32 of the flat tile, unlike in an overhead tileset.
  EXPECT_EQ(UNIT_TILE_HEIGHT, 48);
  EXPECT_EQ(roadstyle, 0);
  expect_every_ruleset_tag();
  expect_crops_inside_sheets();
  EXPECT_NE(sprites.explode.iso_nuke, nullptr);
  EXPECT_EQ(num_tiles_explode_unit, 5);
  EXPECT_NE(main_intro_filename, nullptr);
  EXPECT_NE(minimap_intro_filename, nullptr);
  // The names must be full paths that can be opened, not just the short names from the tileset
  // file.
  EXPECT_TRUE(std::ifstream(main_intro_filename).good());
  EXPECT_TRUE(std::ifstream(minimap_intro_filename).good());
}

TEST_F(TilesetTest, OverheadHasEveryTag)
{
  load_with_default_rules("velkor");
  EXPECT_FALSE(is_isometric);
  EXPECT_EQ(UNIT_TILE_HEIGHT, NORMAL_TILE_HEIGHT);
  EXPECT_EQ(roadstyle, 1);
  expect_every_ruleset_tag();
  expect_crops_inside_sheets();
  // Overhead tilesets cut the nuclear explosion into three by three tiles, where the isometric one
  // has a single sprite.
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) {
      EXPECT_NE(sprites.explode.nuke[i][j], nullptr);
    }
  }
  EXPECT_TRUE(std::ifstream(main_intro_filename).good());
}

TEST_F(TilesetTest, SheetsAreCutLazilyAndFreedAfterStartUp)
{
  /* Start-up cut every named sprite and freed the sheets again (read
   * afresh: the rules of an earlier test hold sprites). */
  ruleset_data_free();
  tilespec_reread("vidavaraz");
  // Forgets the sheets loaded at start-up, so the count below is that of this one look-up.
  recgui::loaded_files().clear();

  const int before = recgui::live_sprites();
  struct Sprite *unit = load_sprite("u.founders");

  ASSERT_NE(unit, nullptr);
  /* One sheet loaded for it, one cell cut; the sheet stays loaded. */
  EXPECT_EQ(recgui::loaded_files().size(), 1u);
  // Two more live sprites: the sheet and the cell cut from it.
  EXPECT_EQ(recgui::live_sprites(), before + 2);

  /* Loading the tag again cuts nothing new. */
  EXPECT_EQ(load_sprite("u.founders"), unit);
  // The second load returned the same pointer and raised its count to 2, so it takes two unloads
  // to free the cell.
  EXPECT_EQ(recgui::live_sprites(), before + 2);
  unload_sprite("u.founders");
  EXPECT_EQ(recgui::live_sprites(), before + 2);
  unload_sprite("u.founders");
  // The cell is gone, and the sheet accounts for the one sprite left.
  EXPECT_EQ(recgui::live_sprites(), before + 1);

  // Frees the sheet that was kept for further cuts, which brings the number back to where it
  // began.
  finish_loading_sprites();
  EXPECT_EQ(recgui::live_sprites(), before);
  EXPECT_EQ(load_sprite("no.such_tag"), nullptr);
  EXPECT_FALSE(sprite_exists("no.such_tag"));
}

TEST_F(TilesetTest, UnknownNameFallsBackToTheDefault)
{
  tilespec_free_tiles();
  tilespec_free_toplevel();
  tilespec_read_toplevel("no_such_tileset");
  EXPECT_TRUE(is_isometric);
  tilespec_load_tiles();
  EXPECT_TRUE(sprite_exists("u.founders"));
}

TEST_F(TilesetTest, IsometricTilesetOnAnOverheadOnlyGuiTakesTheDefault)
{
  recgui::isometric_supported = false;
  tilespec_free_tiles();
  tilespec_free_toplevel();
  tilespec_read_toplevel("vidavaraz");
  EXPECT_FALSE(is_isometric);
  tilespec_load_tiles();
  // Must be set again before TearDown() rereads the isometric default, or that would be turned
  // down as well.
  recgui::isometric_supported = true;
}

TEST(TilesetNames, DirectionSetsAndCitizens)
{
  // The number is a set of bits: 5 is 1 + 4, which sets n and e.
  EXPECT_STREQ(nsew_str(5), "n1s0e1w0");
  EXPECT_STREQ(nsew_str(0), "n0s0e0w0");
  EXPECT_STREQ(nsew_str(15), "n1s1e1w1");
  EXPECT_STREQ(get_citizen_name(CITIZEN_TAXMAN), "tax_collector");
  EXPECT_STREQ(get_citizen_name(CITIZEN_ELVIS), "entertainer");
}

TEST_F(TilesetTest, CitizenVariantsAlternateByPosition)
{
  /* The game's tilesets draw two variants of each citizen. */
  ASSERT_EQ(sprites.citizen[CITIZEN_HAPPY].count, 2);
  // The position is taken modulo the number of variants: 0 and 2 share the first, 1 gets the
  // second.
  EXPECT_EQ(get_citizen_sprite(CITIZEN_HAPPY, 0, nullptr),
            get_citizen_sprite(CITIZEN_HAPPY, 2, nullptr));
  EXPECT_NE(get_citizen_sprite(CITIZEN_HAPPY, 0, nullptr),
            get_citizen_sprite(CITIZEN_HAPPY, 1, nullptr));
}

} // namespace

namespace {

TEST_F(TilesetTest, AlternatesAndRequiredTags)
{
  struct Sprite *founders = load_sprite("u.founders");

  ASSERT_NE(founders, nullptr);
  // The main tag is absent, so the alternate is used. This look-up also counts as a load of the
  // founders sprite.
  EXPECT_EQ(lookup_sprite_tag_alt("u.no_such_unit", "u.founders", true,
                                  "unit_type", "Test"),
            founders);
  // The flag says whether the sprite is required: with false two missing tags give a null pointer,
  // with true they end the program.
  EXPECT_EQ(lookup_sprite_tag_alt("u.no_such_unit", "u.no_such_either", false,
                                  "impr_type", "Test"),
            nullptr);
  EXPECT_EXIT(lookup_sprite_tag_alt("u.no_such_unit", "u.no_such_either", true,
                                    "unit_type", "Test"),
              ::testing::ExitedWithCode(1),
              "Don't have graphics tags u.no_such_unit or u.no_such_either "
              "for unit_type Test");
  // One unload for load_sprite() and one for the look-up that fell back to the same sprite.
  unload_sprite("u.founders");
  unload_sprite("u.founders");
}

} // namespace
