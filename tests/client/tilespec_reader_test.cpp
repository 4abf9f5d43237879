/* The tileset reader on small tilesets written for each test: capability
 * checks both ways, cell rectangles and borders, the first of two
 * definitions of a tag, city style size steps and their fallback, and the
 * fatal paths. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "city.h"
#include "datafile.h"
#include "game.h"
#include "recording_gui.h"
#include "tilespec.h"

namespace {

// Small tilesets are written as text files into a temporary directory, read with
// tilespec_read_toplevel(), and checked through the reader's globals and the cuts the recording
// GUI notes down. SetUp() makes that directory the data path and drops the loaded tileset, so a
// test starts with none. A test writes its top-level and sheet files first, because the reader
// opens them as soon as it is called. The tileset is global to the program, so TearDown() loads
// the default one again for the tests that follow.
class TilesetReader : public ::testing::Test {
protected:
  void SetUp() override
  {
    // mkdtemp() replaces the X's in place, so this has to be a writable array and not a pointer to
    // a literal.
    char tmpl[] = "/tmp/zyr-tiles-XXXXXX";

    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/mini");
    // The image files need to exist but hold plain text: the tests compare the rectangles asked
    // for, not pixels.
    std::ofstream(dir_ + "/mini/sheet.png") << "not decoded here";
    std::ofstream(dir_ + "/mini/intro.png") << "x";
    std::ofstream(dir_ + "/mini/radar.png") << "x";
    // The value is copied into a string because the setenv() below may invalidate the pointer
    // getenv() returned.
    old_path_ = getenv("QUORVAN_PATH") ? getenv("QUORVAN_PATH") : "";
    setenv("QUORVAN_PATH", dir_.c_str(), 1);
    // The data path is kept once read; without this the next look-up would still search the old
    // directories.
    datafile_free();
    recgui::reset();
    tilespec_free_tiles();
    tilespec_free_toplevel();
  }

  void TearDown() override
  {
    tilespec_free_tiles();
    tilespec_free_toplevel();
    setenv("QUORVAN_PATH", old_path_.c_str(), 1);
    datafile_free();
    std::filesystem::remove_all(dir_);
    /* The other tests expect the game's default tileset. */
    setenv("QUORVAN_PATH", ZYR_SOURCE_DIR "/data", 1);
    // Forgets the path to the directory just removed, so that the default tileset is looked for in
    // the game's data.
    datafile_free();
    tilespec_read_toplevel("vidavaraz");
    tilespec_load_tiles();
  }

  // The extra text goes in as it stands, so each line in it needs its own newline. The files text
  // is the raw right-hand side, so callers put the quotes and commas in themselves.
  void write_top(const std::string &name, const std::string &options,
                 const std::string &extra, const std::string &files)
  {
    std::ofstream(dir_ + "/" + name + ".tilespec")
        << "[tilespec]\noptions = \"" << options << "\"\n"
        << "normal_tile_width = 30\nnormal_tile_height = 30\n"
        << "small_tile_width = 15\nsmall_tile_height = 20\n"
        << "main_intro_file = \"mini/intro\"\n"
        << "minimap_intro_file = \"mini/radar\"\n"
        << extra << "files = " << files << "\n";
  }

  // Every sheet description names the same image. The section argument exists so that a test can
  // put the options under a header other than [spec].
  void write_spec(const std::string &file, const std::string &options,
                  const std::string &grid, const std::string &section = "spec")
  {
    std::ofstream(dir_ + "/" + file)
        << "[" << section << "]\noptions = \"" << options
        << "\"\n[info]\nartists = \"t\"\n"
        << "[file]\ngfx = \"mini/sheet\"\n"
        << grid;
  }

  std::string dir_;
  std::string old_path_;
};

/* A tileset written to the file format: a top-level file listing *.spec
 * files, each with its capabilities in [spec] options. */
TEST_F(TilesetReader, CellsBordersAndTheFirstDefinitionOfATag)
{
  // The tag "shared" stands in both sheet descriptions, and the tileset lists duplicates_ok among
  // its options.
  write_top("mini", "+tilespec2 duplicates_ok roadstyle", "",
            "\"mini/a.spec\", \"mini/b.spec\"");
  write_spec("mini/a.spec", "+spec2",
             "[grid_one]\nx_top_left = 2\ny_top_left = 3\ndx = 10\ndy = 8\n"
             "is_pixel_border = 1\n"
             "tiles = { \"row\", \"column\", \"tag\"\n"
             "  0, 0, \"first\"\n  1, 2, \"second\"\n  0, 1, \"shared\"\n}\n"
             "[grid_two]\nx_top_left = 100\ny_top_left = 0\ndx = 5\ndy = 5\n"
             "tiles = { \"row\", \"column\", \"tag\"\n  2, 3, \"plain\"\n}\n");
  write_spec("mini/b.spec", "+spec2",
             "[grid_x]\nx_top_left = 0\ny_top_left = 0\ndx = 4\ndy = 4\n"
             "pixel_border = 3\n"
             "tiles = { \"row\", \"column\", \"tag\"\n"
             "  1, 1, \"shared\"\n  1, 1, \"bordered\"\n}\n");
  tilespec_read_toplevel("mini");
  EXPECT_FALSE(is_isometric);
  /* No roadstyle key: overhead tilesets take combined road sprites. */
  EXPECT_EQ(roadstyle, 1);
  // No unit height is given in the file, so it equals the normal tile height of 30.
  EXPECT_EQ(UNIT_TILE_HEIGHT, 30);
  EXPECT_STREQ(city_names_font, "10x20");

  // Returns the cut made for this one tag. A sprite that is already cut makes no new one and would
  // give an empty rectangle, so each tag is asked for once.
  auto cut = [](const char *tag) {
    recgui::crops().clear();
    EXPECT_NE(load_sprite(tag), nullptr) << tag;
    return recgui::crops().empty() ? recgui::Crop{} : recgui::crops().back();
  };

  /* is_pixel_border: one pixel between cells. */
  recgui::Crop c = cut("second");
  // Row 1, column 2 with a step of 10 + 1 across and 8 + 1 down: x is 2 + 22 = 24 and y is 3 + 9 =
  // 12.
  EXPECT_EQ(c.x, 2 + 2 * 11);
  EXPECT_EQ(c.y, 3 + 1 * 9);
  EXPECT_EQ(c.width, 10);
  EXPECT_EQ(c.height, 8);
  /* Neither key: no border. */
  c = cut("plain");
  // Row 2, column 3 with a step of just the cell size: x is 100 + 15 = 115, y is 10.
  EXPECT_EQ(c.x, 100 + 3 * 5);
  EXPECT_EQ(c.y, 2 * 5);
  c = cut("bordered");
  // pixel_border = 3 makes the step 4 + 3 = 7, so column 1 starts at 7.
  EXPECT_EQ(c.x, 1 * 7);
  /* Listed in both files: the first listed file's cell. */
  c = cut("shared");
  // Row 0, column 1 of a.spec gives 13 and a width of 10; the cell in b.spec would have given 7
  // and 4.
  EXPECT_EQ(c.x, 2 + 1 * 11);
  EXPECT_EQ(c.width, 10);
  EXPECT_TRUE(sprite_exists("first"));
  EXPECT_FALSE(sprite_exists("absent"));
}

// Style 0 has sprites of its own and style 1 has none, so one run covers both the size steps and
// the fallback.
TEST_F(TilesetReader, StyleSizeStepsAndTheDefaultTiles)
{
  // The key is given here, so roadstyle must come out as 0 and not as the 1 an overhead tileset
  // gets without it.
  write_top("mini", "+tilespec2 roadstyle duplicates_ok", "roadstyle = 0\n",
            "\"mini/a.spec\"");
  write_spec("mini/a.spec", "+spec2",
             "[grid_c]\nx_top_left = 0\ny_top_left = 0\ndx = 8\ndy = 8\n"
             "tiles = { \"row\", \"column\", \"tag\"\n"
             "  0, 0, \"g.style_0\"\n  0, 1, \"g.style_8\"\n"
             "  0, 2, \"g.style_16\"\n  0, 3, \"g.style_wall\"\n"
             "  0, 4, \"g.style_occupied\"\n"
             "  1, 0, \"cd.city\"\n  1, 1, \"cd.city_wall\"\n"
             "  1, 2, \"cd.occupied\"\n}\n");
  tilespec_read_toplevel("mini");
  EXPECT_EQ(roadstyle, 0);

  city_styles_alloc(2);
  // The graphic is a prefix: the reader adds "_0", "_8", "_16", "_wall" and "_occupied" to it to
  // form the tags.
  sz_strlcpy(city_styles[0].graphic, "g.style");
  sz_strlcpy(city_styles[0].graphic_alt, "none");
  sz_strlcpy(city_styles[1].graphic, "h.nothing");
  sz_strlcpy(city_styles[1].graphic_alt, "i.nothing");
  // The sprite tables must have room for both styles before either is set up.
  tilespec_alloc_city_tiles(2);
  tilespec_setup_city_tiles(0);
  tilespec_setup_city_tiles(1);

  // The number in each tag becomes a threshold, so the three tags give the steps 0, 8 and 16.
  EXPECT_EQ(city_styles[0].tiles_num, 3);
  EXPECT_EQ(city_styles[0].tresh[0], 0);
  EXPECT_EQ(city_styles[0].tresh[1], 8);
  EXPECT_EQ(city_styles[0].tresh[2], 16);
  // The wall follows the size steps at index tiles_num, here 3, and the occupied sprite comes
  // after it at 4.
  EXPECT_NE(sprites.city.tile[0][3], nullptr); /* the wall */
  EXPECT_NE(sprites.city.tile[0][4], nullptr); /* occupied */
  /* Neither the graphic nor its alternate: the three default sprites. */
  EXPECT_EQ(city_styles[1].tiles_num, 1);
  // The same layout with one step: city at 0, wall at 1, occupied at 2.
  EXPECT_NE(sprites.city.tile[1][0], nullptr);
  EXPECT_NE(sprites.city.tile[1][1], nullptr);
  EXPECT_NE(sprites.city.tile[1][2], nullptr);

  // The count matches the one given to tilespec_alloc_city_tiles().
  tilespec_free_city_tiles(2);
  city_styles_free();
}

using TilesetReaderDeath = TilesetReader;

// EXPECT_EXIT runs its statement in a child process. The fatal reads therefore leave this process
// without a tileset, and one test can try many broken files in a row.
TEST_F(TilesetReaderDeath, CapabilitiesAreCheckedBothWays)
{
  write_spec("mini/a.spec", "+spec2",
             "[grid_c]\nx_top_left = 0\ny_top_left = 0\ndx = 8\ndy = 8\n"
             "tiles = { \"row\", \"column\", \"tag\"\n  0, 0, \"t\"\n}\n");
  // The options lack tilespec2, which the reader demands of the file.
  write_top("old", "duplicates_ok roadstyle", "", "\"mini/a.spec\"");
  EXPECT_EXIT(tilespec_read_toplevel("old"), ::testing::ExitedWithCode(1),
              "tilespec file appears incompatible");
  // The other direction: the file demands hexagons, which the reader does not know. A name without
  // a plus sign is not demanded.
  write_top("new", "+tilespec2 +hexagons roadstyle", "", "\"mini/a.spec\"");
  EXPECT_EXIT(tilespec_read_toplevel("new"), ::testing::ExitedWithCode(1),
              "claims required option\\(s\\) which we don't support");
  write_top("nofiles", "+tilespec2", "", "");
  EXPECT_EXIT(tilespec_read_toplevel("nofiles"), ::testing::ExitedWithCode(1),
              "");
  write_top("nogrid", "+tilespec2", "", "\"mini/b.spec\"");
  write_spec("mini/b.spec", "+spec2", "");
  EXPECT_EXIT(tilespec_read_toplevel("nogrid"), ::testing::ExitedWithCode(1),
              "has no grid_\\* sections");
  /* A sheet description must carry its capabilities under [spec]. */
  write_top("wrongsection", "+tilespec2", "", "\"mini/c.spec\"");
  write_spec("mini/c.spec", "+spec2",
             "[grid_c]\nx_top_left = 0\ny_top_left = 0\ndx = 8\ndy = 8\n"
             "tiles = { \"row\", \"column\", \"tag\"\n  0, 0, \"t\"\n}\n",
             "sheet");
  EXPECT_EXIT(tilespec_read_toplevel("wrongsection"),
              ::testing::ExitedWithCode(1), "spec.options");
  write_top("oldspec", "+tilespec2", "", "\"mini/d.spec\"");
  // The section is the right one, but the capability in it is not the spec2 the reader looks for.
  write_spec("mini/d.spec", "+sheet2",
             "[grid_c]\nx_top_left = 0\ny_top_left = 0\ndx = 8\ndy = 8\n"
             "tiles = { \"row\", \"column\", \"tag\"\n  0, 0, \"t\"\n}\n");
  EXPECT_EXIT(tilespec_read_toplevel("oldspec"), ::testing::ExitedWithCode(1),
              "spec file appears incompatible");
  /* No tileset of the default name on the path at all. */
  EXPECT_EXIT(tilespec_read_toplevel(nullptr), ::testing::ExitedWithCode(1),
              "No usable default tileset found");
}

// SetUp() has freed the tileset, so there is no table of tags to search. EXPECT_DEATH accepts a
// signal or any failing exit code, where the tests above insist on exit code 1.
TEST_F(TilesetReaderDeath, LookupsBeforeATilesetIsRead)
{
  EXPECT_DEATH(
      lookup_sprite_tag_alt("u.founders", "", true, "unit_type", "Founders"),
      "before sprite_hash setup");
}

} // namespace
