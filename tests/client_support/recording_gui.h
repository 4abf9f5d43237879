/*
 * A GUI for tests: it implements every function of the client's GUI
 * interface by logging the call, answers the questions with settable
 * values, and hands out fake sprites that remember where they were cut
 * from.  The client core runs on it without a display.
 */
#pragma once

#include <functional>
#include <string>
#include <vector>

struct packet_authentication_request;
struct packet_nations_used;

/* A fake image: a sheet (loaded from a file) or a cell cut from one. */
struct Sprite {
  std::string file;     /* the sheet's file */
  int sheet_width = -1; /* the sheet's size, -1 when unknown */
  int sheet_height = -1;
  int x = 0, y = 0;            /* the cell's rectangle in the sheet */
  int width = -1, height = -1; /* -1: the whole sheet */
  bool is_sheet = true;
};

/* The canvas a GUI draws on; the recording GUI has none to draw. */
struct canvas_store {
  int dummy = 0;
};

namespace recgui {

/* Every call, in order, as "name(arguments)". */
std::vector<std::string> &calls();
void clear_calls();
/* How many calls begin with the text. */
int count(const std::string &prefix);
/* The chat output lines (real_append_output_window). */
std::vector<std::string> &output();

/* A cut made by crop_sprite. */
struct Crop {
  std::string file;
  int x, y, width, height;
  int sheet_width, sheet_height;
};
std::vector<Crop> &crops();
/* Sprites handed out and not freed yet. */
int live_sprites();
/* Sheets loaded by load_gfxfile so far. */
std::vector<std::string> &loaded_files();

/* Answers of the questions. */
extern bool isometric_supported;
extern bool overhead_supported;
extern bool meswin_open;
extern bool city_dialog_open;
extern bool diplomat_dialog_open;
extern bool caravan_dialog_open;

/* Hooks for tests and the headless client (none by default). */
extern std::function<void(struct packet_authentication_request *)>
    on_authentication_request;
extern std::function<void()> on_races_dialog;
extern std::function<void(struct packet_nations_used *)> on_races_toggles;
extern std::function<void(int argc, char **argv)> on_ui_main;
/* Called with each logged call, after it is logged. */
extern std::function<void(const std::string &call)> on_call;

/* Forgets every call, crop and hook, and restores the answers. */
void reset();

} // namespace recgui
