/* The tileset reader and its sprite store: tilesets are found and read
 * from their spec files; each cell of a sheet is cut out the first time
 * its tag is asked for and freed when nobody holds it any more. */
#include "tilespec.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "capability.h"
#include "datafile.h"
#include "game.h"
#include "graphics_g.h"
#include "hash.h"
#include "log.h"
#include "mapview_common.h"
#include "mapview_g.h"
#include "mem.h"
#include "options.h"
#include "registry.h"
#include "support.h"
#include "terrain.h"
#include "zyrclient.h"

// Turns a tileset name into sprites that are fetched by tag. tilespec_read_toplevel reads the
// measures and has each listed spec file enter its cells in sprite_hash, without loading pictures.
// load_sprite loads a sheet on first need, cuts out the cell and counts its holders; unload_sprite
// frees the cell when the count reaches zero. Before another read, tilespec_free_tiles and
// tilespec_free_toplevel must run, as in tilespec_reread. A missing tileset falls back to the
// default, but an unusable spec or picture file ends the program.
#define TILESPEC_CAPSTR "+tilespec2 duplicates_ok roadstyle"
#define SPEC_CAPSTR "+spec2"

// The measures from here to flag_offset_y are overwritten by read_toplevel. is_isometric changes
// even when the tileset is then rejected, the others only once it is accepted.
bool is_isometric = false;
int NORMAL_TILE_WIDTH = 0;
int NORMAL_TILE_HEIGHT = 0;
int UNIT_TILE_WIDTH = 0;
int UNIT_TILE_HEIGHT = 0;
int SMALL_TILE_WIDTH = 0;
int SMALL_TILE_HEIGHT = 0;
bool is_mountainous = false;
int roadstyle = 0;
int flag_offset_x = 0;
int flag_offset_y = 0;
// These four strings are owned here. read_toplevel assigns new ones without freeing the old, so
// tilespec_free_toplevel has to come first.
char *city_names_font = nullptr;
char *city_productions_font_name = nullptr;
char *main_intro_filename = nullptr;
char *minimap_intro_filename = nullptr;

namespace {

struct specfile;

// One cell of a sheet. sprite is set exactly while ref_count is above zero; between uses only the
// position and size in pixels remain, enough to cut it out again. sf points back to the owning
// spec file.
struct small_sprite {
  int ref_count;
  int x, y, width, height;
  struct specfile *sf;
  struct Sprite *sprite;
};

// Owns its file name, its cells and, while loaded, the whole sheet. big_sprite is null until a
// cell is needed and again after finish_loading_sprites.
struct specfile {
  struct Sprite *big_sprite;
  char *file_name;
  std::vector<struct small_sprite *> small_sprites;
};

/* New spec files go to the front, as the sheets are searched. */
std::vector<struct specfile *> specfiles;
// Maps a tag to its small_sprite. The keys are copies owned by the table; the cells belong to
// their specfile, since several tags may lead to the same cell. Null means that no tileset is
// indexed.
struct hash_table *sprite_hash = nullptr;

// Callers log the reason first. They rely on this not returning: tilespec_gfx_filename, for one,
// has no return value after the call.
[[noreturn]] void tileset_fatal(void)
{
  exit(EXIT_FAILURE);
}

/* The path of the top-level file of a tileset, falling back to the
 * default tileset. */
char *tilespec_fullname(const char *tileset_name)
{
  // The default depends on what the client can draw, so that the fallback suits its view.
  const char *tileset_default =
      isometric_view_supported() ? "vidavaraz" : "velkor";

  if (!tileset_name || tileset_name[0] == '\0') {
    tileset_name = tileset_default;
  }

  for (;;) {
    // The option is set to the name being tried, so after a fallback it holds the default rather
    // than the name that failed.
    sz_strlcpy(default_tileset_name, tileset_name);

    char fname[MAX_LEN_OPTION_STR + 16];

    my_snprintf(fname, sizeof(fname), "%s.tilespec", tileset_name);

    const char *dname = datafilename(fname, DF_TRUSTED);

    if (dname) {
      return mystrdup(dname);
    }
    // The default itself was missing, so another round would loop forever. Any other name gets one
    // more pass with the default.
    if (strcmp(tileset_name, tileset_default) == 0) {
      freelog(LOG_FATAL, "No usable default tileset found, aborting!");
      tileset_fatal();
    }
    freelog(LOG_ERROR, "Trying \"%s\" tileset.", tileset_default);
    tileset_name = tileset_default;
  }
}

// which serves both as the section holding the options entry and as the label in the messages:
// "spec" reads spec.options. The function returns only if both sides agree.
void check_tilespec_capabilities(struct section_file *file, const char *which,
                                 const char *us_capstr, const char *filename)
{
  const char *file_capstr = secfile_lookup_str(file, "%s.options", which);

  // The check runs both ways: first whether the file offers what the client requires, then whether
  // the client supports what the file requires.
  if (!has_capabilities(us_capstr, file_capstr)) {
    freelog(LOG_FATAL, "%s file appears incompatible:", which);
  } else if (!has_capabilities(file_capstr, us_capstr)) {
    freelog(LOG_FATAL,
            "%s file claims required option(s) which we don't "
            "support:",
            which);
  } else {
    return;
  }
  freelog(LOG_FATAL, "file: \"%s\"", filename);
  freelog(LOG_FATAL, "file options: %s", file_capstr);
  freelog(LOG_FATAL, "supported options: %s", us_capstr);
  tileset_fatal();
}

void load_specfile_or_die(struct section_file *file, const char *file_name)
{
  if (!section_file_load(file, file_name)) {
    freelog(LOG_FATAL, "Could not open \"%s\".", file_name);
    tileset_fatal();
  }
}

// Enters every cell of one spec file in sprite_hash, which must already exist. The file is closed
// again at the end, so anything kept from it has to be copied.
void scan_specfile(struct specfile *sf)
{
  struct section_file file;
  int num_grids = 0;

  load_specfile_or_die(&file, sf->file_name);
  check_tilespec_capabilities(&file, "spec", SPEC_CAPSTR, sf->file_name);
  (void)section_file_lookup(&file, "info.artists");
  (void)secfile_lookup_str(&file, "file.gfx");

  char **gridnames = secfile_get_secnames_prefix(&file, "grid_", &num_grids);

  if (!gridnames) {
    freelog(LOG_FATAL, "spec %s has no grid_* sections", sf->file_name);
    tileset_fatal();
  }

  for (int i = 0; i < num_grids; i++) {
    const char *gridname = gridnames[i];
    // -1 marks a missing pixel_border; the yes or no entry is_pixel_border then decides between a
    // border of 1 and 0.
    int border =
        secfile_lookup_int_default(&file, -1, "%s.pixel_border", gridname);

    if (border < 0) {
      border = secfile_lookup_bool_default(&file, false, "%s.is_pixel_border",
                                           gridname)
                   ? 1
                   : 0;
    }

    const int x_top_left =
        secfile_lookup_int(&file, "%s.x_top_left", gridname);
    const int y_top_left =
        secfile_lookup_int(&file, "%s.y_top_left", gridname);
    const int dx = secfile_lookup_int(&file, "%s.dx", gridname);
    const int dy = secfile_lookup_int(&file, "%s.dy", gridname);

    // Tiles are numbered from 0 without gaps: the first number lacking a tag entry ends the grid.
    for (int j = 0; section_file_lookup(&file, "%s.tiles%d.tag", gridname, j);
         j++) {
      const int row = secfile_lookup_int(&file, "%s.tiles%d.row", gridname, j);
      const int column =
          secfile_lookup_int(&file, "%s.tiles%d.column", gridname, j);
      int num_tags = 0;
      char **tags = secfile_lookup_str_vec(&file, &num_tags, "%s.tiles%d.tag",
                                           gridname, j);

      auto *ss = static_cast<struct small_sprite *>(
          qv_calloc(1, sizeof(struct small_sprite)));

      ss->ref_count = 0;
      // The border is added once per step between cells: with x_top_left 1, dx 30 and border 1,
      // column 2 starts at 1 + 2 * 31 = 63.
      ss->x = x_top_left + column * (dx + border);
      ss->y = y_top_left + row * (dy + border);
      ss->width = dx;
      ss->height = dy;
      ss->sf = sf;
      ss->sprite = nullptr;
      // The cell is listed even if all its tags turn out to be duplicates, because
      // tilespec_free_tiles frees cells through this list and not through the hash.
      sf->small_sprites.insert(sf->small_sprites.begin(), ss);

      for (int k = 0; k < num_tags; k++) {
        // The first definition of a tag wins, so the order of spec files in the tileset, and of
        // tiles within them, matters.
        if (hash_key_exists(sprite_hash, tags[k])) {
          freelog(LOG_ERROR, "warning: already have a sprite for %s", tags[k]);
          continue;
        }
        // The tag is copied because the table outlives the section file. All tags of this tile
        // share one cell and so one reference count.
        hash_insert(sprite_hash, mystrdup(tags[k]), ss);
      }
      qv_free(tags);
    }
  }
  qv_free(gridnames);

  // Comes after all lookups, as it reports the entries nobody asked for. That is why info.artists
  // and file.gfx are looked up above with their results dropped.
  section_file_check_unused(&file, sf->file_name);
  section_file_free(&file);
}

// Loads the sheet unless it is already there. The picture's name is not stored in the specfile, so
// the spec file is read a second time to find it.
void ensure_big_sprite(struct specfile *sf)
{
  if (sf->big_sprite) {
    return;
  }

  struct section_file file;

  load_specfile_or_die(&file, sf->file_name);
  check_tilespec_capabilities(&file, "spec", SPEC_CAPSTR, sf->file_name);

  const char *gfx_filename = secfile_lookup_str(&file, "file.gfx");
  const char **gfx_fileexts = gfx_fileextensions();

  // Extensions are tried in the order the graphics code lists them. A file that exists but fails
  // to load does not end the search; the next extension gets its turn.
  for (int i = 0; !sf->big_sprite && gfx_fileexts[i]; i++) {
    char full_name[1024];

    my_snprintf(full_name, sizeof(full_name), "%s.%s", gfx_filename,
                gfx_fileexts[i]);

    const char *real_full_name = datafilename(full_name, DF_TRUSTED);

    if (real_full_name) {
      freelog(LOG_DEBUG, "trying to load gfx file %s", real_full_name);
      sf->big_sprite = load_gfxfile(real_full_name);
      if (!sf->big_sprite) {
        freelog(LOG_VERBOSE, "loading the gfx file %s failed", real_full_name);
      }
    }
  }

  if (!sf->big_sprite) {
    freelog(LOG_FATAL, "Couldn't load gfx file for the spec file %s",
            sf->file_name);
    tileset_fatal();
  }
  section_file_free(&file);
}

// Returns false only when a named tileset is of a view the client cannot draw; other failures
// exit. On true, the globals are set and all tags are indexed.
bool read_toplevel(const char *tileset_name)
{
  struct section_file file;
  char *fname = tilespec_fullname(tileset_name);

  freelog(LOG_VERBOSE, "tilespec file is %s", fname);
  if (!section_file_load(&file, fname)) {
    freelog(LOG_FATAL, "Could not open \"%s\".", fname);
    tileset_fatal();
  }
  check_tilespec_capabilities(&file, "tilespec", TILESPEC_CAPSTR, fname);

  (void)section_file_lookup(&file, "tilespec.name");
  is_isometric =
      secfile_lookup_bool_default(&file, false, "tilespec.is_isometric");

  // Without a name the default was already used, so retrying with it could not help and a view
  // mismatch becomes fatal.
  const bool given = tileset_name && tileset_name[0] != '\0';

  if ((is_isometric && !isometric_view_supported())
      || (!is_isometric && !overhead_view_supported())) {
    freelog(LOG_ERROR, is_isometric
                           ? "Client does not support isometric tilesets. "
                             "Using default tileset instead."
                           : "Client does not support overhead view "
                             "tilesets. Using default tileset instead.");
    // This exit comes before the name strings, the hash and the spec files are created, so the
    // caller can start over.
    section_file_free(&file);
    qv_free(fname);
    if (!given) {
      freelog(LOG_FATAL, "The default tileset is of a kind this client "
                         "cannot draw.");
      tileset_fatal();
    }
    return false;
  }

  NORMAL_TILE_WIDTH = secfile_lookup_int(&file, "tilespec.normal_tile_width");
  NORMAL_TILE_HEIGHT =
      secfile_lookup_int(&file, "tilespec.normal_tile_height");
  UNIT_TILE_WIDTH = NORMAL_TILE_WIDTH;
  // Isometric units are one and a half tiles high: a tile height of 32 gives 48.
  UNIT_TILE_HEIGHT =
      is_isometric ? 3 * NORMAL_TILE_HEIGHT / 2 : NORMAL_TILE_HEIGHT;
  SMALL_TILE_WIDTH = secfile_lookup_int(&file, "tilespec.small_tile_width");
  SMALL_TILE_HEIGHT = secfile_lookup_int(&file, "tilespec.small_tile_height");
  freelog(LOG_VERBOSE, "tile sizes %dx%d, %d%d unit, %dx%d small",
          NORMAL_TILE_WIDTH, NORMAL_TILE_HEIGHT, UNIT_TILE_WIDTH,
          UNIT_TILE_HEIGHT, SMALL_TILE_WIDTH, SMALL_TILE_HEIGHT);

  is_mountainous =
      secfile_lookup_bool_default(&file, false, "tilespec.is_mountainous");
  roadstyle = secfile_lookup_int_default(&file, is_isometric ? 0 : 1,
                                         "tilespec.roadstyle");
  flag_offset_x =
      secfile_lookup_int_default(&file, 0, "tilespec.flag_offset_x");
  flag_offset_y =
      secfile_lookup_int_default(&file, 0, "tilespec.flag_offset_y");

  // The font names are copied because the section file holding them is freed below.
  city_names_font = mystrdup(
      secfile_lookup_str_default(&file, "10x20", "tilespec.city_names_font"));
  city_productions_font_name = mystrdup(secfile_lookup_str_default(
      &file, "8x16", "tilespec.city_productions_font"));

  main_intro_filename = tilespec_gfx_filename(
      secfile_lookup_str(&file, "tilespec.main_intro_file"));
  freelog(LOG_DEBUG, "intro file %s", main_intro_filename);
  minimap_intro_filename = tilespec_gfx_filename(
      secfile_lookup_str(&file, "tilespec.minimap_intro_file"));
  freelog(LOG_DEBUG, "radar file %s", minimap_intro_filename);

  int num_spec_files = 0;
  char **spec_filenames =
      secfile_lookup_str_vec(&file, &num_spec_files, "tilespec.files");

  if (num_spec_files == 0) {
    freelog(LOG_FATAL, "No tile files specified in \"%s\"", fname);
    tileset_fatal();
  }

  // The old table and list are replaced without being freed, so tilespec_free_tiles must have
  // emptied them. The table has to exist before the first scan_specfile.
  sprite_hash = hash_new(hash_fval_string, hash_fcmp_string);
  specfiles.clear();

  for (int i = 0; i < num_spec_files; i++) {
    freelog(LOG_DEBUG, "spec file %s", spec_filenames[i]);

    auto *sf = new specfile{};

    sf->big_sprite = nullptr;
    sf->file_name =
        mystrdup(datafilename_required(spec_filenames[i], DF_UNTRUSTED));
    scan_specfile(sf);
    specfiles.insert(specfiles.begin(), sf);
  }
  qv_free(spec_filenames);

  section_file_check_unused(&file, fname);
  section_file_free(&file);
  freelog(LOG_VERBOSE, "finished reading %s", fname);
  qv_free(fname);
  return true;
}

} // namespace

void tilespec_read_toplevel(const char *tileset)
{
  // The second call passes no name, so it either succeeds or exits and its result needs no check.
  if (!read_toplevel(tileset)) {
    /* A kind of tileset this client cannot draw: the default instead. */
    tilespec_free_toplevel();
    (void)read_toplevel(nullptr);
  }
}

// Needs the tags indexed by tilespec_read_toplevel. The sheets are dropped only after the named
// sprites are looked up, so each sheet is not reloaded for every cell.
void tilespec_load_tiles(void)
{
  tilespec_lookup_sprite_tags();
  finish_loading_sprites();
}

// Only finds the file and does not try to load it, so a damaged picture is not noticed here. The
// caller frees the string; if no extension matches, the program ends.
char *tilespec_gfx_filename(const char *gfx_filename)
{
  const char **gfx_fileexts = gfx_fileextensions();

  for (int i = 0; gfx_fileexts[i]; i++) {
    char full_name[1024];

    my_snprintf(full_name, sizeof(full_name), "%s.%s", gfx_filename,
                gfx_fileexts[i]);
    if (const char *real_full_name = datafilename(full_name, DF_TRUSTED)) {
      return mystrdup(real_full_name);
    }
  }

  freelog(LOG_FATAL, "Couldn't find a supported gfx file extension for %s",
          gfx_filename);
  tileset_fatal();
}

// The list is built on the first call and then kept, so callers must not free it and tilesets
// added later do not appear.
const char **get_tileset_list(void)
{
  static char **tileset_list = nullptr;

  if (!tileset_list) {
    tileset_list = datafilelist(".tilespec");
  }
  return const_cast<const char **>(tileset_list);
}

// Returns null for an unknown tag or without a tileset. Each successful call adds one hold, to be
// given back with unload_sprite under any tag of the same cell.
struct Sprite *load_sprite(const char *tag_name)
{
  freelog(LOG_DEBUG, "load_sprite(tag='%s')", tag_name);
  if (!sprite_hash) {
    return nullptr;
  }

  auto *ss = static_cast<struct small_sprite *>(
      hash_lookup_data(sprite_hash, tag_name));

  if (!ss) {
    return nullptr;
  }
  qv_assert(ss->ref_count >= 0);

  if (!ss->sprite) {
    // A cell without a picture cannot have holders, as unload_sprite clears the picture only at
    // count 0.
    qv_assert(ss->ref_count == 0);
    ensure_big_sprite(ss->sf);
    ss->sprite =
        crop_sprite(ss->sf->big_sprite, ss->x, ss->y, ss->width, ss->height);
  }
  ss->ref_count++;
  return ss->sprite;
}

// The tag must be indexed and its cell held; unlike load_sprite, this does not accept a missing
// table. After the last hold is gone, the next load_sprite cuts the cell out anew, loading the
// sheet again if needed.
void unload_sprite(const char *tag_name)
{
  auto *ss = static_cast<struct small_sprite *>(
      hash_lookup_data(sprite_hash, tag_name));

  qv_assert(ss != nullptr);
  qv_assert(ss->ref_count >= 1);
  qv_assert(ss->sprite != nullptr);

  ss->ref_count--;
  if (ss->ref_count == 0) {
    freelog(LOG_DEBUG, "freeing sprite '%s'", tag_name);
    free_sprite(ss->sprite);
    ss->sprite = nullptr;
  }
}

bool sprite_exists(const char *tag_name)
{
  return sprite_hash && hash_key_exists(sprite_hash, tag_name);
}

bool tilespec_sprites_indexed(void)
{
  return sprite_hash != nullptr;
}

// Frees the whole sheets but keeps the cells already cut out. A later load_sprite may bring a
// sheet back, which then stays until this or tilespec_free_tiles runs.
void finish_loading_sprites(void)
{
  for (struct specfile *sf : specfiles) {
    if (sf->big_sprite) {
      free_sprite(sf->big_sprite);
      sf->big_sprite = nullptr;
    }
  }
}

// Works in a fixed order: pictures first, while the tags can still be looked up, then the table,
// then the cells and spec files it pointed to.
void tilespec_free_tiles(void)
{
  freelog(LOG_DEBUG, "tilespec_free_tiles");

  if (sprite_hash) {
    const unsigned int entries = hash_num_entries(sprite_hash);

    for (unsigned int i = 0; i < entries; i++) {
      const char *key =
          static_cast<const char *>(hash_key_by_number(sprite_hash, i));
      auto *ss = static_cast<struct small_sprite *>(
          hash_value_by_number(sprite_hash, i));

      // Takes back every remaining hold, whoever has it, so pointers from load_sprite are invalid
      // afterwards. A cell with several tags is emptied under the first one met; the others then
      // find count 0.
      while (ss->ref_count > 0) {
        unload_sprite(key);
      }
    }
    // Entry 0 is taken each time because the table shrinks. The key is freed only after the
    // deletion, which still needs it to find the entry.
    while (hash_num_entries(sprite_hash) > 0) {
      const void *key = hash_key_by_number(sprite_hash, 0);

      hash_delete_entry(sprite_hash, key);
      qv_free(const_cast<void *>(key));
    }
    hash_free(sprite_hash);
    sprite_hash = nullptr;
  }

  for (struct specfile *sf : specfiles) {
    for (struct small_sprite *ss : sf->small_sprites) {
      qv_assert(ss->sprite == nullptr);
      // Cells come from qv_calloc and go to qv_free, while the specfile holds a vector and
      // therefore needs new and delete.
      qv_free(ss);
    }
    qv_free(sf->file_name);
    if (sf->big_sprite) {
      free_sprite(sf->big_sprite);
    }
    delete sf;
  }
  specfiles.clear();

  // Only the array is freed here; sprites obtained through load_sprite were already released with
  // the table.
  if (num_tiles_explode_unit > 0) {
    qv_free(sprites.explode.unit);
    sprites.explode.unit = nullptr;
    num_tiles_explode_unit = 0;
  }
}

void tilespec_free_toplevel(void)
{
  qv_free(city_names_font);
  city_names_font = nullptr;
  qv_free(city_productions_font_name);
  city_productions_font_name = nullptr;
  qv_free(main_intro_filename);
  main_intro_filename = nullptr;
  qv_free(minimap_intro_filename);
  minimap_intro_filename = nullptr;
}

// Replaces the tileset while the client runs. How much is rebuilt depends on the client state,
// read once at the start.
void tilespec_reread(const char *tileset)
{
  const enum client_states state = get_client_state();
  int center_x, center_y;

  freelog(LOG_NORMAL, "Loading tileset %s.", tileset);
  // The centre is noted before the tile sizes change and restored at the end, so the view stays on
  // the same spot.
  get_center_tile_mapcanvas(&center_x, &center_y);

  tilespec_free_tiles();
  tilespec_free_city_tiles(game.styles_count);
  tilespec_free_toplevel();

  tilespec_read_toplevel(tileset);
  tilespec_load_tiles();

  // In these two states the ruleset sprites are left for later; the caller of
  // tilespec_setup_ruleset_sprites must then run it.
  if (state == CLIENT_BOOT_STATE || state == CLIENT_PRE_GAME_STATE) {
    return;
  }

  tilespec_setup_ruleset_sprites();

  if (state < CLIENT_GAME_RUNNING_STATE) {
    return;
  }
  tileset_changed();
  center_tile_mapcanvas(center_x, center_y);
}

void tilespec_setup_ruleset_sprites(void)
{
  for (int id = T_FIRST; id < T_COUNT; id++) {
    tilespec_setup_tile_type(id);
  }
  for (int id = 0; id < game.num_unit_types; id++) {
    tilespec_setup_unit_type(id);
  }
  for (int id = 0; id < game.government_count; id++) {
    tilespec_setup_government(id);
  }
  for (int id = 0; id < game.nation_count; id++) {
    tilespec_setup_nation_flag(id);
  }
  for (int id = 0; id < game.num_impr_types; id++) {
    tilespec_setup_impr_type(id);
  }
  // Tech numbers may have gaps, so each is checked before its sprite is set up.
  for (int id = A_FIRST; id < game.num_tech_types; id++) {
    if (tech_exists(id)) {
      tilespec_setup_tech_type(id);
    }
  }
  // The per-style tables must be allocated before the loop fills them.
  tilespec_alloc_city_tiles(game.styles_count);
  for (int id = 0; id < game.styles_count; id++) {
    tilespec_setup_city_tiles(id);
  }
}

void tilespec_reread_callback(struct client_option *option)
{
  (void)option;
  qv_assert(default_tileset_name[0] != '\0');

  // A copy is needed because tilespec_fullname writes to default_tileset_name while still reading
  // the name it was given; passing the option itself would copy a buffer onto itself.
  char name[MAX_LEN_OPTION_STR];

  sz_strlcpy(name, default_tileset_name);
  tilespec_reread(name);
}
