/* The client's own data and texts: the options file, the city dialog's
 * canvas and texts, the city report columns, the help topics and the
 * governor's growth text. */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "city.h"
#include "citydlg_common.h"
#include "cityrepdata.h"
#include "client_fixture.h"
#include "climisc_items.h"
#include "cma_fec.h"
#include "game.h"
#include "helpdata.h"
#include "options.h"
#include "support.h"
#include "tilespec.h"
#include "zyrclient.h"

namespace {

// Tests client data that is kept in globals or shown as text: settings files, event and option
// tables, city dialog geometry, report columns, governor presets and help pages. Settings are
// written to a private temporary file, loaded into the globals and compared, with presets and
// worklists passing through the same file. Tests needing rules or a city start a game and deliver
// packets from the fake server first. Since the globals are shared by all tests, those that change
// them mostly put them back at the end.
std::string read_file(const std::string &name)
{
  std::ifstream in(name);
  std::stringstream ss;

  ss << in.rdbuf();
  return ss.str();
}

// Gives each test its own directory and points QUORVAN_OPT at a file in it, so loading and saving
// never touch the settings of whoever runs the tests. The file itself is not created here; a test
// writes it or lets the client save it.
class OptionsFile : public ClientTest {
protected:
  void SetUp() override
  {
    ClientTest::SetUp();
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/zyr-options-XXXXXX";

    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    file_ = dir_ + "/settings";
    setenv("QUORVAN_OPT", file_.c_str(), 1);
    // Presets are a global list, emptied before and after each test so that none is carried over.
    cmafec_free();
  }

  void TearDown() override
  {
    unsetenv("QUORVAN_OPT");
    // The file has to go first, because rmdir removes only an empty directory.
    unlink(file_.c_str());
    rmdir(dir_.c_str());
    cmafec_free();
    password[0] = '\0';
    ClientTest::TearDown();
  }

  std::string dir_, file_;
};

TEST_F(OptionsFile, SaveAndLoadRoundTripWithoutEverWritingThePassword)
{
  {
    // The inner block closes the stream at its end, so the text is on disk before the options are
    // loaded.
    std::ofstream out(file_);

    out << "[client]\n"
           "password = \"hunter2-but-longer-than-thirty-one-chars\"\n"
           "default_server_host = \"game.example.invalid\"\n"
           "default_server_port = 5599\n"
           "draw_map_grid = 1\n"
           "message_where_46 = 1\n"
           "city_report_cma = 0\n";
  }
  chmod(file_.c_str(), 0600);
  EXPECT_STREQ(option_file_name(), file_.c_str());

  load_general_options();
  // The value is cut to its first 31 characters.
  EXPECT_STREQ(password, "hunter2-but-longer-than-thirty-");
  EXPECT_STREQ(default_server_host, "game.example.invalid");
  EXPECT_EQ(default_server_port, 5599);
  EXPECT_TRUE(draw_map_grid);
  EXPECT_EQ(messages_where[E_MESSAGE_WALL], MW_OUTPUT);
  EXPECT_FALSE(*city_report_spec_show_ptr(31));

  /* Three presets keep their order through the file. */
  struct cm_parameter p = {};

  // Each preset is added in front of the others, so adding third, second, first leaves "first" at
  // index 0. It is made with i = 2 and so carries the shield factor 10 + 2 = 12.
  for (int i = 0; i < 3; i++) {
    p.minimal_surplus[FOOD] = i;
    p.factor[SHIELD] = 10 + i;
    p.allow_specialists = true;
    cmafec_preset_add(i == 0 ? "third" : i == 1 ? "second" : "first", &p);
  }
  concise_city_production = true;
  smooth_move_unit_steps = 7;
  save_options();

  const std::string saved = read_file(file_);

  EXPECT_EQ(saved.find("password"), std::string::npos);
  EXPECT_EQ(saved.find("hunter2"), std::string::npos);
  // read_file returns an empty string for a file it cannot open, which would satisfy the two
  // checks above. Finding this word proves that something was saved.
  EXPECT_NE(saved.find("version"), std::string::npos);

  /* Back to the defaults, then load what was saved. */
  cmafec_free();
  // Each global is moved away from its saved value, so the checks after the load can pass only if
  // the file supplied it.
  sz_strlcpy(default_server_host, "localhost");
  default_server_port = 5555;
  draw_map_grid = false;
  concise_city_production = false;
  smooth_move_unit_steps = 3;
  init_messages_where();
  *city_report_spec_show_ptr(31) = true;
  // The saved file has no password line that could replace the old value, so it must be emptied by
  // hand for the check below to mean anything.
  password[0] = '\0';

  load_general_options();
  EXPECT_STREQ(password, "") << "the saved file holds no password";
  EXPECT_STREQ(default_server_host, "game.example.invalid");
  EXPECT_EQ(default_server_port, 5599);
  EXPECT_TRUE(draw_map_grid);
  EXPECT_TRUE(concise_city_production);
  EXPECT_EQ(smooth_move_unit_steps, 7);
  EXPECT_EQ(messages_where[E_MESSAGE_WALL], MW_OUTPUT);
  EXPECT_FALSE(*city_report_spec_show_ptr(31));
  ASSERT_EQ(cmafec_preset_num(), 3);
  EXPECT_STREQ(cmafec_preset_get_descr(0), "first");
  EXPECT_STREQ(cmafec_preset_get_descr(1), "second");
  EXPECT_STREQ(cmafec_preset_get_descr(2), "third");
  EXPECT_EQ(cmafec_preset_get_parameter(0)->factor[SHIELD], 12);
  // Later tests in the same process share these globals, so the defaults are put back.
  concise_city_production = false;
  draw_map_grid = false;
  sz_strlcpy(default_server_host, "localhost");
  default_server_port = 5555;
  smooth_move_unit_steps = 3;
  init_messages_where();
}

/* Only the owner may read the settings: a new file and one that was
 * readable by all before. */
TEST_F(OptionsFile, IsWrittenReadableByItsOwnerOnly)
{
  // The mode is ignored in the first case, where no file exists beforehand.
  const struct {
    bool exists_before;
    mode_t mode_before;
  } cases[] = {{false, 0}, {true, 0644}, {true, 0666}, {true, 0600}};
  // With this mask an ordinary new file would come out as 0644, so 0600 has to be the work of
  // save_options itself. The mask belongs to the whole process and is restored after the loop.
  const mode_t old_umask = umask(022);

  for (const auto &c : cases) {
    unlink(file_.c_str());
    if (c.exists_before) {
      // The temporary stream is closed at the end of this statement, so the mode is set on a
      // finished file. chmod ignores the umask, so even 0666 is applied as written.
      std::ofstream(file_) << "[client]\n";
      chmod(file_.c_str(), c.mode_before);
    }
    save_options();

    struct stat st;

    ASSERT_EQ(stat(file_.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u)
        << "existing " << c.exists_before << " mode " << std::oct
        << c.mode_before;
    EXPECT_NE(read_file(file_).find("version"), std::string::npos);
  }
  umask(old_umask);
}

TEST_F(OptionsFile, WorklistIsCutAtTheFirstItemTheRulesLack)
{
  start_game();

  struct worklist *pwl = &game.player_ptr->worklists[0];
  // Kinds and ids are read in pairs: improvement 1, unit 0, improvement 2, improvement 3.
  const enum worklist_elem_flag kinds[] = {WEF_IMPR, WEF_UNIT, WEF_IMPR,
                                           WEF_IMPR};
  const int ids[] = {1, 0, 2, 3};

  init_worklist(pwl);
  pwl->is_valid = true;
  sz_strlcpy(pwl->name, "NAMEMARK");
  for (int i = 0; i < 4; i++) {
    pwl->wlefs[i] = kinds[i];
    pwl->wlids[i] = ids[i];
  }
  if (4 < MAX_LEN_WORKLIST) {
    pwl->wlefs[4] = WEF_END;
  }
  save_options();

  /* By hand: the third entry names an improvement the rules lack, and the
   * name is far too long. */
  std::string text = read_file(file_);
  // After the name come pairs of kind and id, with 2 for an improvement and 1 for a unit:
  // improvement 1, unit 0, improvement 2. The unusual name makes the row easy to find.
  const std::string row = "\"NAMEMARK\",2,1,1,0,2,2,";
  const size_t at = text.find(row);

  ASSERT_NE(at, std::string::npos) << text;
  // Only the third id changes, from 2 to 150. The fourth entry stays valid in the file, which
  // shows below that the list is cut and not merely filtered.
  text.replace(at, row.size(),
               "\"" + std::string(100, 'w') + "\",2,1,1,0,2,150,");
  {
    std::ofstream out(file_);

    out << text;
  }

  // The list in memory is cleared so that its contents afterwards can only have come from the
  // file.
  init_worklist(pwl);
  load_ruleset_specific_options();
  EXPECT_TRUE(pwl->is_valid);
  EXPECT_EQ(strlen(pwl->name), 31u);
  // The two entries before the unknown improvement survive; the valid fourth one is lost with it.
  EXPECT_EQ(worklist_length(pwl), 2);
  EXPECT_EQ(pwl->wlefs[3], WEF_END);
}

TEST(EventTable, DescriptionsTagsAndSortedOrder)
{
  init_messages_where();
  EXPECT_STREQ(get_message_text(E_CITY_CANTBUILD),
               "City: Building Unavailable Item");
  EXPECT_STREQ(get_message_text(E_DIPLOMACY), "Diplomatic Message");
  EXPECT_STREQ(get_sound_tag_for_event(E_TURN_BELL), "e_turn_bell");
  EXPECT_EQ(get_sound_tag_for_event(E_NOEVENT), nullptr);
  // sorted_events holds event numbers ordered by their text without regard to case. Each is
  // compared with the one before it, hence the start at 1, and equal texts are allowed.
  for (int i = 1; i < E_LAST; i++) {
    EXPECT_LE(
        mystrcasecmp(get_message_text((enum event_type)sorted_events[i - 1]),
                     get_message_text((enum event_type)sorted_events[i])),
        0);
  }
  int options_count = 0, view_count = 0;

  // Both tables end with an entry whose name is null, which is not counted. Adding an option or a
  // view entry means raising the totals expected below.
  for (const struct client_option *o = options; o->name; o++) {
    options_count++;
  }
  for (const struct view_option *v = view_options; v->name; v++) {
    view_count++;
  }
  EXPECT_EQ(options_count, 26);
  EXPECT_EQ(view_count, 17);
}

/* Saves and restores the tile geometry the canvas uses. */
struct Geometry {
  // The initialisers read the globals when the object is made and the destructor writes them back,
  // even when a failed assertion leaves the test early.
  bool iso = is_isometric;
  int w = NORMAL_TILE_WIDTH, h = NORMAL_TILE_HEIGHT;
  int unit_h = UNIT_TILE_HEIGHT;
  ~Geometry()
  {
    is_isometric = iso;
    NORMAL_TILE_WIDTH = w;
    NORMAL_TILE_HEIGHT = h;
    UNIT_TILE_HEIGHT = unit_h;
  }
};

TEST(CityCanvas, TwentyOneCityPositionsRoundTripInBothViews)
{
  // This must stand before the first change to the tile sizes, or the wrong values would be
  // restored.
  Geometry keep;

  for (bool iso : {true, false}) {
    is_isometric = iso;
    NORMAL_TILE_WIDTH = iso ? 64 : 30;
    NORMAL_TILE_HEIGHT = iso ? 32 : 30;
    UNIT_TILE_HEIGHT = iso ? 48 : 30;

    int valid = 0;

    for (int y = 0; y < CITY_MAP_SIZE; y++) {
      for (int x = 0; x < CITY_MAP_SIZE; x++) {
        // Of the 25 squares in the 5 by 5 city map, four lie outside the city radius, which leaves
        // the 21 counted below.
        if (!is_valid_city_coords(x, y)) {
          continue;
        }
        valid++;

        int cx, cy, bx, by;

        ASSERT_TRUE(city_to_canvas_pos(&cx, &cy, x, y));
        /* The middle of the tile's drawing maps back to it. */
        ASSERT_TRUE(canvas_to_city_pos(&bx, &by, cx + NORMAL_TILE_WIDTH / 2,
                                       cy + NORMAL_TILE_HEIGHT / 2))
            << iso << " " << x << "," << y;
        EXPECT_EQ(bx, x) << iso;
        EXPECT_EQ(by, y) << iso;
        /* The tile and the unit-high picture standing on it are whole. */
        EXPECT_GE(cx, 0) << iso << " " << x << "," << y;
        EXPECT_LE(cx + NORMAL_TILE_WIDTH, get_citydlg_canvas_width())
            << iso << " " << x << "," << y;
        // A unit picture shares its lower edge with the tile and may rise above it. In the
        // isometric view it is 48 high on a 32 high tile, so cy must be at least 16; in the flat
        // view both are 30 and cy may be 0.
        EXPECT_GE(cy + NORMAL_TILE_HEIGHT - UNIT_TILE_HEIGHT, 0)
            << iso << " " << x << "," << y;
        EXPECT_LE(cy + NORMAL_TILE_HEIGHT, get_citydlg_canvas_height())
            << iso << " " << x << "," << y;
      }
    }
    EXPECT_EQ(valid, 21);

    int bx, by;

    /* A corner of the canvas is outside the city radius. */
    EXPECT_FALSE(canvas_to_city_pos(&bx, &by, 1, 1)) << iso;
    /* Left of the canvas: the floor division keeps it off the map. */
    EXPECT_FALSE(canvas_to_city_pos(&bx, &by, -NORMAL_TILE_WIDTH / 2 - 1, 0))
        << iso;
  }
  is_isometric = false;
  NORMAL_TILE_WIDTH = 30;
  NORMAL_TILE_HEIGHT = 30;
  // Five tiles of 30 in each direction.
  EXPECT_EQ(get_citydlg_canvas_width(), 150);
  EXPECT_EQ(get_citydlg_canvas_height(), 150);
  is_isometric = true;
  NORMAL_TILE_WIDTH = 64;
  NORMAL_TILE_HEIGHT = 32;
  UNIT_TILE_HEIGHT = 48;
  // Four diamonds of 64 side by side.
  EXPECT_EQ(get_citydlg_canvas_width(), 256);
  /* The work area's four rows of diamonds and the top row's pictures. */
  EXPECT_EQ(get_citydlg_canvas_height(), 16 + 128);
}

class CityTexts : public ClientTest {};

TEST_F(CityTexts, ReportColumnsNameStateEconomyAndProduction)
{
  start_game();
  init_city_report_data();
  ASSERT_EQ(num_city_report_spec(), 33);
  EXPECT_STREQ(city_report_spec_tagname(32), "building");
  EXPECT_STREQ(city_report_specs[0].title2, "Name");
  EXPECT_STREQ(city_report_specs[4].title2, "H/C/U/A");

  struct packet_city_info c = city(40, 0, 10, 10);

  sz_strlcpy(c.name, "Fifteen-letters");
  send_packet_city_info(server->conn(), &c);
  server->deliver();

  struct city *pcity = find_city_by_id(40);

  ASSERT_NE(pcity, nullptr);
  EXPECT_STREQ(city_report_specs[0].func(pcity), "Fifteen-letters");
  // One character more than the column's 15: the first 14 are kept and a full stop marks the cut.
  sz_strlcpy(pcity->name, "Sixteen-letters!");
  EXPECT_STREQ(city_report_specs[0].func(pcity), "Sixteen-letter.");

  EXPECT_STREQ(city_report_specs[13].func(pcity), "-/-/-");
  EXPECT_STREQ(city_report_specs[31].func(pcity), "none");

  const char *growth = city_report_specs[28].func(pcity);

  EXPECT_TRUE(strcmp(growth, "-") == 0 || strlen(growth) == 4) << growth;

  concise_city_production = true;
  // A worklist with a single unit and its end marker is enough to make the production column end
  // in a star.
  pcity->worklist.wlefs[0] = WEF_UNIT;
  pcity->worklist.wlids[0] = 0;
  pcity->worklist.wlefs[1] = WEF_END;
  const std::string building = city_report_specs[32].func(pcity);
  concise_city_production = false;
  EXPECT_EQ(building.back(), '*') << building;

  // Fields that are both numbers compare by value, so 3 comes before 12 although its first digit
  // is larger. A number sorts after a word, and two words compare as text.
  EXPECT_LT(cityrepfield_compare("3", "12"), 0);
  EXPECT_GT(cityrepfield_compare("3", "abc"), 0);
  EXPECT_LT(cityrepfield_compare("abc", "abd"), 0);
}

TEST_F(CityTexts, RequestsCarryTheFieldsTheServerReads)
{
  start_game();
  struct packet_city_info c = city(41, 0, 10, 10);

  // The index is y * 5 + x, so this marks position 1,0 as unavailable, the one toggled first
  // below.
  c.city_map[0 * 5 + 1] = '2';
  send_packet_city_info(server->conn(), &c);
  server->deliver();
  // Packets sent by the client so far are discarded, so the count below covers only the calls that
  // follow.
  server->received();

  struct city *pcity = find_city_by_id(41);

  ASSERT_NE(pcity, nullptr);
  EXPECT_EQ(city_toggle_worker(pcity, 1, 0), 0) << "unavailable: nothing sent";
  EXPECT_NE(city_toggle_worker(pcity, 2, 1), 0);
  EXPECT_NE(city_rename(pcity, std::string(40, 'n').c_str()), 0);
  city_rotate_specialist(pcity, 0); /* a working citizen: nothing */

  std::vector<FakeServer::Received> got = server->received();

  // Four calls were made, but the unavailable tile and the working citizen must not cause any
  // traffic.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, PACKET_CITY_MAKE_WORKER);
  EXPECT_EQ(got[0].as<struct packet_city_request>().worker_x, 2);
  EXPECT_EQ(got[1].type, PACKET_CITY_RENAME);
  EXPECT_EQ(strlen(got[1].as<struct packet_city_request>().name), 31u);
}

TEST(GovernorTexts, GrowthTurns)
{
  const int ini = game.rgame.granary_food_ini,
            inc = game.rgame.granary_food_inc, box = game.foodbox;
  struct city c = {};

  // These rules give a granary of 20. With 10 in stock another 10 are needed: a surplus of 3 takes
  // four turns, rounded up, and a surplus of 10 takes one, with the singular word.
  game.rgame.granary_food_ini = 20;
  game.rgame.granary_food_inc = 0;
  game.foodbox = 1;
  c.size = 1;
  c.food_stock = 10;
  EXPECT_STREQ(get_city_growth_string(&c, 3), "4 turns");
  EXPECT_STREQ(get_city_growth_string(&c, 10), "1 turn");
  // A falling stock is reported as a negative number of turns, and no surplus at all as "never".
  EXPECT_STREQ(get_city_growth_string(&c, -2), "-4 turns");
  EXPECT_STREQ(get_city_growth_string(&c, 0), "never");
  game.rgame.granary_food_ini = ini;
  game.rgame.granary_food_inc = inc;
  game.foodbox = box;
}

TEST(GovernorTexts, PresetsAreFoundFromTheFrontAndNamesCut)
{
  struct cm_parameter p = {};

  cmafec_free();
  // Both presets hold the same parameter, so a search finds whichever comes first. New ones go in
  // front, so index 0 is the long name, cut to 79 characters.
  cmafec_preset_add("older", &p);
  cmafec_preset_add(std::string(100, 'p').c_str(), &p);
  EXPECT_EQ(cmafec_preset_get_index_of_parameter(&p), 0);
  EXPECT_EQ(strlen(cmafec_preset_get_descr(0)), 79u);
  EXPECT_STREQ(cmafec_get_short_descr(&p), cmafec_preset_get_descr(0));
  // No preset has this value, so the description falls back to "custom".
  p.happy_factor = 9;
  EXPECT_STREQ(cmafec_get_short_descr(&p), "custom");
  cmafec_free();
}

TEST_F(CityTexts, ItemIdsAndCoinageSortsInItsOwnSection)
{
  EXPECT_FALSE(cid_is_unit(199));
  EXPECT_TRUE(cid_is_unit(200));
  EXPECT_EQ(cid_id(200), 0);
  EXPECT_TRUE(wid_is_unit(399));
  EXPECT_FALSE(wid_is_worklist(399));
  EXPECT_TRUE(wid_is_worklist(400));
  EXPECT_EQ(wid_id(400), 0);
  // Units begin at 200 and worklists at 400, and decoding subtracts that base. Worklist 3 is
  // therefore 400 + 3.
  EXPECT_EQ(wid_encode(false, true, 3), 403);

  start_game();
  // The input mixes units and improvements on purpose, so the expected order can only come from
  // the sort.
  cid cids[] = {cid_encode(true, 0), B_CAPITAL, B_PALACE, cid_encode(true, 1)};
  struct item items[4];

  name_and_sort_items(cids, 4, items, true, nullptr);
  int coinage = -1;

  for (int i = 0; i < 4; i++) {
    if (items[i].cid_ == B_CAPITAL) {
      coinage = i;
      EXPECT_NE(strstr(items[i].descr, "(XX)"), nullptr) << items[i].descr;
      EXPECT_EQ(items[i].section, 1);
    }
    // Section numbers may repeat but must never fall along the list.
    if (i > 0) {
      EXPECT_LE(items[i - 1].section, items[i].section);
    }
  }
  EXPECT_EQ(coinage, 1) << "after the improvements, before the units";
}

class Help : public ClientTest {};

TEST_F(Help, TopicsFromTheFileAndTheRulesetAndTheNotFoundPage)
{
  // The help is booted before a game has started, so the client has topics from the file but no
  // rules to generate unit pages from.
  boot_help_texts();
  int pos;
  const struct help_item *item =
      get_help_item_spec("Connecting", HELP_ANY, &pos);

  EXPECT_GE(pos, 0);
  EXPECT_EQ(item->type, HELP_TEXT);
  // Walks the text line by line without changing it. The newline is skipped only if there was one:
  // "ab\ncd" moves on by 3, then by 2 to the end.
  for (const char *line = item->text; *line;) {
    const char *nl = strchr(line, '\n');
    const size_t len = nl ? static_cast<size_t>(nl - line) : strlen(line);

    EXPECT_LE(len, 68u) << line;
    line += len + (nl ? 1 : 0);
  }
  /* Generated categories wait for the rules. */
  EXPECT_EQ(get_help_item_spec("Warband", HELP_UNIT, &pos)->text,
            std::string("Sorry, no help topic for Warband.\n"
                        "This page was auto-generated.\n\n"));
  EXPECT_EQ(pos, -1);

  item = get_help_item_spec("Xyzzy", HELP_ANY, &pos);
  EXPECT_STREQ(item->text, "Sorry, no help topic for Xyzzy.\n");
  EXPECT_EQ(item->type, HELP_TEXT);
  EXPECT_EQ(pos, -1);

  /* Every topic of the help menu is in the file. */
  for (const char *topic :
       {"Languages", "Connecting", "Controls", "Chatline", "Worklist Editor",
        "Citizen Management Agent", "Strategy and tactics",
        "City Improvements", "Units", "Combat", "Zones of Control",
        "Technology", "Terrain", "Wonders of the World", "Government",
        "Happiness", "Space Race", "Copying", "About"}) {
    get_help_item_spec(topic, HELP_TEXT, &pos);
    EXPECT_GE(pos, 0) << topic;
  }
  /* A new player learns there how the game is started. */
  for (const char *topic : {"Connecting", "Chatline"}) {
    const std::string text = get_help_item_spec(topic, HELP_TEXT, &pos)->text;

    EXPECT_NE(text.find("/start"), std::string::npos) << topic << ": " << text;
  }

  start_game(); /* the running state boots the help again, with rules */
  // The help was built again, so the item is looked up afresh instead of using the earlier
  // pointer.
  item = get_help_item_spec("Warband", HELP_UNIT, &pos);
  EXPECT_GE(pos, 0);
  // The topic is stored with a leading blank but is searched for without it.
  EXPECT_STREQ(item->topic, " Warband");
  EXPECT_GE(get_help_item_spec("Rivers", HELP_TEXT, &pos)->topic[0], ' ');
  EXPECT_GE(pos, 0);
  // The S is the start of "Sorry", the text of the not-found page.
  EXPECT_EQ(get_help_item_spec(" Warband", HELP_UNIT, &pos)->text[0], 'S')
      << "a topic asked with blanks is not found";

  const struct help_item *terrain =
      get_help_item_spec("Terrain", HELP_TEXT, &pos);

  EXPECT_NE(strstr(terrain->text, "Transform"), nullptr);

  EXPECT_GT(help_item_compar(" b", "a"), 0);
  // The number of leading blanks decides before the letters do: x comes before a blank and a.
  EXPECT_LT(help_item_compar("x", " a"), 0);
}

TEST_F(Help, UnitTextsBoundedAndUpkeep)
{
  start_game();
  const int warriors = find_unit_type_by_name("Warband");

  // U_LAST would mean that the rules have no unit of this name, and the calls below need a real
  // one.
  ASSERT_LT(warriors, U_LAST);
  char small[40];

  // The small buffer tests the size limit: the text must end with its terminator inside the 40
  // bytes.
  helptext_unit(small, sizeof(small), warriors, "extra words from the file");
  EXPECT_LT(strlen(small), sizeof(small));

  char buf[4096];

  helptext_unit(buf, sizeof(buf), warriors, "");
  EXPECT_NE(std::string(helptext_unit_upkeep_str(warriors)), "");
}

} // namespace
