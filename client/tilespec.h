/* Tilesets: the tileset reader with its sprite store, and the named and
 * ruleset sprites looked up by tag. */
#pragma once

/* Declares the tileset's measures, the store that hands out sprites by tag, and the tables that
   keep sprites ready for drawing. A tileset is first read, which indexes its tags, then its named
   sprites are loaded, and the ruleset sprites follow once the rules are known. Freeing the tiles
   invalidates the sprites taken from the store, so the tables must be filled again after a change
   of tileset. */
struct Sprite;
struct city;
struct unit;
struct client_option;

/* ---- global measures of the loaded tileset ----------------------------- */

extern bool is_isometric;
/* All sizes are in pixels. The unit sizes are derived from the normal tile, while the normal and
   small ones come from the tileset file. */
extern int NORMAL_TILE_WIDTH;
extern int NORMAL_TILE_HEIGHT;
extern int UNIT_TILE_WIDTH;
extern int UNIT_TILE_HEIGHT;
extern int SMALL_TILE_WIDTH;
extern int SMALL_TILE_HEIGHT;
extern bool is_mountainous;
extern int roadstyle;
extern int flag_offset_x;
extern int flag_offset_y;
/* These strings are replaced on a tileset change, so a pointer kept from before
   tilespec_free_toplevel is no longer valid. */
extern char *city_names_font;
extern char *city_productions_font_name;
extern char *main_intro_filename;
extern char *minimap_intro_filename;

/* ---- the reader and the sprite store ----------------------------------- */

void tilespec_read_toplevel(const char *tileset);
/* Call after tilespec_read_toplevel, once per tileset read. */
void tilespec_load_tiles(void);
/* Does the whole change, from freeing the old tileset to recentring the map in a running game; the
   caller need not free anything first. */
void tilespec_reread(const char *tileset);
/* The sprites of every entry of the rules in the tables (the last step of
 * a tileset change once the rules are known). */
void tilespec_setup_ruleset_sprites(void);
/* Applies the name now in default_tileset_name; the option passed in is not used. The name must
   not be empty. */
void tilespec_reread_callback(struct client_option *option);
const char **get_tileset_list(void);
/* Releases every sprite of the store regardless of its holders. The per-style city tables are
   separate and need tilespec_free_city_tiles. */
void tilespec_free_tiles(void);
void tilespec_free_toplevel(void);
/* Pair each non-null result with one unload_sprite; the sprite is shared and must not be freed
   directly. */
struct Sprite *load_sprite(const char *tag_name);
void unload_sprite(const char *tag_name);
/* Tells whether the tag is known without loading its picture or adding a hold. */
bool sprite_exists(const char *tag_name);
/* Whether a tileset's tags are indexed (from tilespec_read_toplevel to
 * tilespec_free_tiles). */
bool tilespec_sprites_indexed(void);
/* Call when a batch of load_sprite calls is done, to release the memory of the full sheets. */
void finish_loading_sprites(void);
/* A new string: the first "<base>.<ext>" along the data path. */
char *tilespec_gfx_filename(const char *gfx_filename);

/* ---- named sprites ----------------------------------------------------- */

enum citizen_type {
  /* The values are used as array sizes and positions, so they must run from 0 without gaps, with
     CITIZEN_LAST last as the count. */
  CITIZEN_ELVIS = 0,
  CITIZEN_SCIENTIST = 1,
  CITIZEN_TAXMAN = 2,
  CITIZEN_CONTENT = 3,
  CITIZEN_HAPPY = 4,
  CITIZEN_UNHAPPY = 5,
  CITIZEN_ANGRY = 6,
  CITIZEN_LAST = 7
};
#define NUM_TILES_CITIZEN CITIZEN_LAST
#define NUM_TILES_PROGRESS 8
#define NUM_TILES_HP_BAR 11
#define NUM_TILES_DIGITS 10
/* Upper limit of sprites for one citizen type; count in the citizen table must not exceed it. */
#define MAX_NUM_CITIZEN_SPRITES 6

/* Sprites reached by field instead of by tag. The pointers do not survive tilespec_free_tiles, so
   this table has to be refilled for each tileset. */
struct named_sprites {
  struct Sprite *bulb[NUM_TILES_PROGRESS];
  struct Sprite *warming[NUM_TILES_PROGRESS];
  struct Sprite *cooling[NUM_TILES_PROGRESS];
  struct Sprite *treaty_thumb[2];
  struct Sprite *right_arrow;
  struct Sprite *black_tile;
  struct Sprite *dither_tile;
  struct Sprite *coast_color;

  struct {
    int count;
    struct Sprite *sprite[MAX_NUM_CITIZEN_SPRITES];
  } citizen[NUM_TILES_CITIZEN];

  struct {
    struct Sprite *solar_panels, *life_support, *habitation, *structural,
        *fuel, *propulsion;
  } spaceship;

  struct {
    struct Sprite *dir[8];
    /* Sixteen slots cover every setting of four on or off bits, 2 * 2 * 2 * 2. */
    struct Sprite *cardinal[16];
    struct Sprite *diagonal[16];
    struct Sprite *isolated;
    struct Sprite *corner[8];
  } road, rail;

  struct {
    struct Sprite *nuke[3][3];
    /* An allocated array with num_tiles_explode_unit entries, freed by tilespec_free_tiles, which
       also sets that number back to 0. */
    struct Sprite **unit;
    struct Sprite *iso_nuke;
  } explode;

  struct {
    struct Sprite *hp_bar[NUM_TILES_HP_BAR];
    struct Sprite *auto_attack, *auto_settler, *auto_explore, *fallout,
        *fortified, *fortifying, *fortress, *airbase, *go_to, *irrigate, *mine,
        *pillage, *pollution, *road, *sentry, *stack, *transform, *connect,
        *patrol;
  } unit;

  struct {
    struct Sprite *food[2], *unhappy[2], *gold[2], *shield;
  } upkeep;

  struct {
    struct Sprite *occupied;
    struct Sprite *disorder;
    struct Sprite *size[NUM_TILES_DIGITS];
    struct Sprite *size_tens[NUM_TILES_DIGITS];
    struct Sprite *tile_foodnum[NUM_TILES_DIGITS];
    struct Sprite *tile_shieldnum[NUM_TILES_DIGITS];
    struct Sprite *tile_tradenum[NUM_TILES_DIGITS];
    /* Per city style: tables of 10 sprites. */
    struct Sprite ***tile_wall;
    /* Both style tables depend on the number of city styles, so they are allocated once the rules
       are known and not with the named sprites. */
    struct Sprite ***tile;
  } city;

  struct {
    struct Sprite *attention;
  } user;

  struct {
    struct Sprite *farmland[16], *irrigation[16], *mine, *oil_mine, *pollution,
        *village, *fortress, *fortress_back, *airbase, *fallout, *fog,
        *spec_river[16], *darkness[16], *river_outlet[4], *spec_forest[16],
        *spec_mountain[16], *spec_hill[16], *coast_cape_iso[8][4],
        *coast_cape[16], *denmark[2][3];
  } tx;
};

extern struct named_sprites sprites;
/* Must stay in step with sprites.explode.unit: the array is freed only when this is above zero. */
extern int num_tiles_explode_unit;

/* "n%ds%de%dw%d" of the bits of index (static buffer). */
const char *nsew_str(int idx);
const char *get_citizen_name(enum citizen_type citizen);

/* Run by tilespec_load_tiles, while sheets loaded for one tag can still serve the next. */
void tilespec_lookup_sprite_tags(void);
struct Sprite *lookup_sprite_tag_alt(const char *tag, const char *alt,
                                     bool required, const char *what,
                                     const char *name);

/* The setup functions from here to tilespec_setup_nation_flag handle one entry each;
   tilespec_setup_ruleset_sprites calls them over the whole range of ids. */
void tilespec_setup_unit_type(int id);
void tilespec_setup_impr_type(int id);
void tilespec_setup_tech_type(int id);
void tilespec_setup_tile_type(int id);
void tilespec_setup_government(int id);
void tilespec_setup_nation_flag(int nation);
/* Allocate before setting up any style. tilespec_reread frees with game.styles_count, the same
   count used to allocate, so that number must not change in between. */
void tilespec_alloc_city_tiles(int count);
void tilespec_setup_city_tiles(int style);
void tilespec_free_city_tiles(int count);

struct Sprite *get_citizen_sprite(enum citizen_type type, int citizen_index,
                                  const struct city *pcity);
struct Sprite *get_city_sprite(const struct city *pcity);
struct Sprite *get_city_wall_sprite(const struct city *pcity);
struct Sprite *get_city_occupied_sprite(const struct city *pcity);
struct Sprite *get_city_nation_flag_sprite(const struct city *pcity);
struct Sprite *get_unit_nation_flag_sprite(const struct unit *punit);
