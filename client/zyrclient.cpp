/* The client program's spine: start-up, states, dispatch, request senders
 * and the half-second tick. */
#include "zyrclient.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>

#include "agents.h"
#include "attribute_store.h"
#include "audio.h"
#include "capstr.h"
#include "chatline_common.h"
#include "citydlg_g.h"
#include "cityrepdata.h"
#include "climisc.h"
#include "clinet.h"
#include "clitext.h"
#include "cm.h"
#include "cma_core.h"
#include "connectdlg_g.h"
#include "control.h"
#include "datafile.h"
#include "dialogs_g.h"
#include "diplodlg_g.h"
#include "diptreaty.h"
#include "game.h"
#include "goto.h"
#include "gui_main_g.h"
#include "helpdata.h"
#include "log.h"
#include "mapctrl_common.h"
#include "mapview_g.h"
#include "menu_g.h"
#include "messagewin_common.h"
#include "netintf.h"
#include "options.h"
#include "packet_handler.h"
#include "packhand.h"
#include "rand.h"
#include "shared.h"
#include "support.h"
#include "tech.h"
#include "tilespec.h"
#include "unittype.h"

/* This program is the client: the shared code asks. */
bool is_server = false;

/* Closed: no socket. */
struct connection aconnection = [] {
  struct connection pc = {};

  pc.sock = -1;
  return pc;
}();

// The strings from here to metaserver start empty, which stands for "not given". The command line
// may fill them first, and client_main then puts a default into those still empty, so a value from
// the command line wins over a default.
char tileset_name[MAX_LEN_RUN_VALUE] = "";
char sound_plugin_name[MAX_LEN_RUN_VALUE] = "";
char sound_set_name[MAX_LEN_RUN_VALUE] = "";
char server_host[MAX_LEN_RUN_VALUE] = "";
char user_name[MAX_LEN_RUN_VALUE] = "";
char metaserver[MAX_LEN_RUN_VALUE] = "";
// An int has no empty value, so -1 marks a port not given. client_main replaces it with
// default_server_port after the options are loaded.
int server_port = -1;
bool auto_connect = false;
char password[MAX_LEN_NAME] = "";

// Set when send_turn_done is refused while agents are still busy, and cleared when the turn end
// really goes out.
bool waiting_for_end_turn = false;
bool turn_done_sent = false;
// Counted down by real_timer_callback on every second tick, and never taken below zero there.
int seconds_to_turndone = 0;

const char *const client_string = "gui-gtk-2.0";

namespace {

// Changed only through set_client_state. The boot state also tells that function that no game has
// been set up yet, so there is none to free.
enum client_states client_state = CLIENT_BOOT_STATE;
/* The game is to be freed and set up again once the open wait unwinds. */
bool game_reset_pending = false;

void print_usage(const char *argv0)
{
  fprintf(stderr, "Usage: %s [option ...]\nValid options are:\n", argv0);
  fprintf(stderr, "  -a, --autoconnect\tSkip connect dialog\n");
  fprintf(stderr, "  -d, --debug NUM\tSet debug log level (0 to 4, or "
                  "4:file1,min,max:...)\n");
  fprintf(stderr, "  -h, --help\t\tPrint a summary of the options\n");
  fprintf(stderr, "  -l, --log FILE\tUse FILE as logfile\n");
  fprintf(stderr, "  -m, --meta HOST\tConnect to the metaserver at HOST\n");
  fprintf(stderr, "  -n, --name NAME\tUse NAME as name\n");
  fprintf(stderr, "  -p, --port PORT\tConnect to server port PORT\n");
  fprintf(stderr, "  -P, --Plugin PLUGIN\tUse PLUGIN for sound output %s\n",
          audio_get_all_plugin_names());
  fprintf(stderr, "  -s, --server HOST\tConnect to the server at HOST\n");
  fprintf(stderr, "  -S, --Sound FILE\tRead sound tags from FILE\n");
  fprintf(stderr, "  -t, --tiles FILE\tUse data file FILE.tilespec for "
                  "tiles\n");
  fprintf(stderr, "  -v, --version\t\tPrint the version number\n");
  fprintf(stderr,
          "      --\t\tPass any following options to the UI.\n"
          "\t\t\tTry \"%s -- --help\" for more.\n",
          argv0);
}

// N is deduced from the destination array, so the copy is bounded by its real size. A plain char
// pointer does not compile here, which keeps a pointer's size from being taken for the buffer's.
template <size_t N> void copy_value(char (&dest)[N], const char *value)
{
  mystrlcpy(dest, value, N);
}

// Fills only an empty buffer. An option given as an empty string therefore counts as not given and
// gets the default too.
template <size_t N> void fill_default(char (&dest)[N], const char *value)
{
  if (dest[0] == '\0') {
    mystrlcpy(dest, value, N);
  }
}

} // namespace

// Returns -1 when start-up should go on, otherwise the status to exit with. On -1 it has also
// rewritten argc and argv, so that only the program name and the words after "--" remain for the
// UI. The early returns leave both as they were.
int client_parse_command_line(int *argc, char **argv,
                              struct client_arguments *args)
{
  int i = 1;
  char *option = nullptr;

  // Without a "--" the start stays at the end of argv, so the copying loop below moves nothing and
  // argc becomes 1.
  args->ui_argv_start = *argc;
  while (i < *argc) {
    if (is_option("--help", argv[i])) {
      print_usage(argv[0]);
      return EXIT_SUCCESS;
    } else if (is_option("--version", argv[i])) {
      fprintf(stderr, "%s %s\n", quorvan_name_version(), client_string);
      return EXIT_SUCCESS;
    } else if ((option = get_option("--log", argv, &i, *argc))) {
      copy_value(args->logfile, option);
    } else if ((option = get_option("--name", argv, &i, *argc))) {
      copy_value(user_name, option);
    } else if ((option = get_option("--meta", argv, &i, *argc))) {
      copy_value(metaserver, option);
    } else if ((option = get_option("--Sound", argv, &i, *argc))) {
      copy_value(sound_set_name, option);
    } else if ((option = get_option("--Plugin", argv, &i, *argc))) {
      copy_value(sound_plugin_name, option);
    } else if ((option = get_option("--port", argv, &i, *argc))) {
      // Text that does not begin with a number fails the whole parse rather than falling back to
      // the default port.
      if (sscanf(option, "%d", &server_port) != 1) {
        return EXIT_FAILURE;
      }
    } else if ((option = get_option("--server", argv, &i, *argc))) {
      copy_value(server_host, option);
    } else if (is_option("--autoconnect", argv[i])) {
      auto_connect = true;
    } else if ((option = get_option("--debug", argv, &i, *argc))) {
      args->loglevel = log_parse_level_str(option);
      if (args->loglevel == -1) {
        return EXIT_FAILURE;
      }
    } else if ((option = get_option("--tiles", argv, &i, *argc))) {
      copy_value(tileset_name, option);
    } else if (strcmp("--", argv[i]) == 0) {
      // This may equal argc when "--" is the last word; the UI then gets no words of its own.
      args->ui_argv_start = i + 1;
      break;
    } else {
      fprintf(stderr, "Unrecognized option: \"%s\"\n", argv[i]);
      return EXIT_FAILURE;
    }
    i++;
  }

  /* The words after "--" follow the program name. */
  int out = 1;

  // The copy can be done in place because j starts at 2 or later after a "--", so out stays behind
  // it and no word is overwritten before it is read. With "client -a -- --help", argc is 4 and the
  // start is 3: "--help" moves to argv[1], argc becomes 2 and argv[2] becomes null.
  for (int j = args->ui_argv_start; j < *argc; j++) {
    argv[out++] = argv[j];
  }
  *argc = out;
  // Keeps the C convention that argv[argc] is a null pointer, which code scanning argv may rely
  // on.
  argv[out] = nullptr;
  return -1;
}

// Sets up what client_main needs before the defaults are applied. The connection lists are
// initialised before the network, and default_user_name and the general options are in place
// before client_main reads the default_ values.
void client_init_core(void)
{
  copy_value(default_user_name, user_username());
  conn_list_init(&game.all_connections);
  conn_list_init(&game.est_connections);
  conn_list_init(&game.game_connections);

  ui_init();
  my_init_network();
  init_messages_where();
  init_city_report_data();
  load_general_options();
}

void client_main(int argc, char *argv[])
{
  struct client_arguments args;

  // Both calls precede the parsing because --help ends the program from inside it, and print_usage
  // asks the audio code for its plugin names.
  init_nls();
  audio_init();

  const int status = client_parse_command_line(&argc, argv, &args);

  // EXIT_SUCCESS is 0, so the test has to include zero: --help and --version stop here as well as
  // errors. Only -1 passes.
  if (status >= 0) {
    exit(status);
  }

  dont_run_as_root(argv[0], "quorvan_client");
  log_init(args.logfile[0] != '\0' ? args.logfile : nullptr, args.loglevel,
           nullptr);

  client_init_core();

  // These must follow client_init_core, which loads the general options, and come before the
  // tileset, sound and UI start that use the results.
  fill_default(tileset_name, default_tileset_name);
  fill_default(sound_set_name, default_sound_set_name);
  fill_default(sound_plugin_name, default_sound_plugin_name);
  fill_default(server_host, default_server_host);
  fill_default(user_name, default_user_name);
  fill_default(metaserver, default_metaserver);
  if (server_port == -1) {
    server_port = default_server_port;
  }

  mysrand(static_cast<unsigned int>(time(nullptr)));
  boot_help_texts();
  tilespec_read_toplevel(tileset_name);
  audio_real_init(sound_set_name, sound_plugin_name);
  audio_play_music("music_start", nullptr);

  ui_main(argc, argv);

  // The order matters from here on. Attributes are flushed before the network goes down and before
  // client_game_free releases them, and the connections are unlinked while the lists in game still
  // exist.
  attribute_flush();
  client_remove_all_cli_conn();
  my_shutdown_network();
  client_game_free();
  exit(EXIT_SUCCESS);
}

/* ---- dispatch --------------------------------------------------------- */

namespace {

void handle_server_shutdown(void)
{
  freelog(LOG_VERBOSE, "server shutdown");
}

void handle_conn_ping(void)
{
  send_packet_generic_empty(&aconnection, PACKET_CONN_PONG);
}

void handle_select_nation_ok(void)
{
  handle_select_nation(nullptr);
}

/* Calls the handler of one type with its record. */
typedef void (*client_handler_fn)(void *packet);

/* The table entry of a handler of records R (nullptr: none) of a type
 * sent in direction Dir. */
template <class R, packet_list::packet_direction Dir, auto Handler>
constexpr client_handler_fn entry_of()
{
  // Makes a wrong row in the packet list a compile error: a type sent only from client to server
  // must have nullptr in its client column.
  static_assert(Dir != packet_list::CS
                    || std::is_null_pointer_v<decltype(Handler)>,
                "the client handles a type that only it sends");
  // A type without a client handler gets a null entry, which handle_packet_input reports as
  // unknown.
  if constexpr (std::is_null_pointer_v<decltype(Handler)>) {
    return nullptr;
  } else {
    // Handler is a template argument, so the lambda captures nothing and can convert to a plain
    // function pointer for the table.
    return [](void *packet) { packet_handler::call<R>(Handler, packet); };
  }
}

/* Indexed by packet type: the client column of packet_list.def. */
constexpr client_handler_fn client_handlers[PACKET_LAST] = {
#define PACKET(name, number, record, dir, server_handler, client_handler)     \
  entry_of<packet_list::record, packet_list::dir, client_handler>(),
#include "packet_list.def"
};

} // namespace

// Takes over the packet and frees it once the handler returns, so a handler must copy whatever it
// wants to keep beyond the call.
void handle_packet_input(void *packet, int type)
{
  // The range test comes before the indexing, as type may be any int. The table is filled by
  // position, and its macro ignores the number column, so the rows of the packet list have to
  // stand in type order.
  const client_handler_fn handler =
      type >= 0 && type < PACKET_LAST ? client_handlers[type] : nullptr;

  if (handler) {
    handler(packet);
  } else {
    freelog(LOG_ERROR, "Received unknown packet (type %d) from server!", type);
  }

  // A type in range but without a handler is logged above and still freed here. For a type out of
  // range there is no valid packet_type to free it by.
  if (type >= 0 && type < PACKET_LAST) {
    free_packet(static_cast<enum packet_type>(type), packet);
  }
}

// The transition work runs only when the state really changes, but the connect step and the final
// updates run on every call. Setting the pre-game state again while unconnected therefore brings
// the connect dialog up again.
void set_client_state(enum client_states newstate)
{
  const enum client_states oldstate = client_state;

  // Done before client_state changes, so the releases still run under the old state.
  if (newstate == CLIENT_GAME_OVER_STATE && game.player_ptr) {
    /* The governor lets go of every city at the end of the game. */
    city_list_iterate(game.player_ptr->cities, pcity) {
      if (cma_is_city_under_agent(pcity, nullptr)) {
        cma_release_city(pcity);
      }
    } city_list_iterate_end;
  }

  if (client_state != newstate) {
    // Runs once on leaving the pre-game state, whichever way is taken. Going from pre-game through
    // nation selection to the running game does it at the first step only.
    if (client_state == CLIENT_PRE_GAME_STATE
        && (newstate == CLIENT_SELECT_RACE_STATE
            || newstate == CLIENT_GAME_RUNNING_STATE)) {
      translate_data_names();
      audio_stop();
    }

    // Stored before the work below, so that functions called from there see the new state through
    // get_client_state.
    client_state = newstate;

    if (client_state == CLIENT_GAME_RUNNING_STATE) {
      load_ruleset_specific_options();
      create_event(-1, -1, E_GAME_START, "Game started.");
      // There may be no player of our own, so research is updated only if there is one.
      if (game.player_ptr) {
        update_research(game.player_ptr);
      }
      role_unit_precalcs();
      boot_help_texts();
      update_unit_focus();
    }

    if (client_state == CLIENT_PRE_GAME_STATE) {
      // Dialogs and the unit focus refer to game data, so they are closed and dropped before
      // client_game_free can take that data away.
      popdown_all_city_dialogs();
      popdown_all_game_dialogs();
      close_all_diplomacy_dialogs();
      set_unit_focus(nullptr);
      clear_notify_window();
      if (clinet_wait_depth() > 0) {
        /* A handler waits inside a nested dispatch: the game state it
         * looks at goes only when the wait has unwound. */
        game_reset_pending =
            game_reset_pending || oldstate != CLIENT_BOOT_STATE;
      } else {
        // Coming from the boot state there is no earlier game, so the set-up runs without a free
        // before it.
        if (oldstate != CLIENT_BOOT_STATE) {
          client_game_free();
        }
        client_game_init();
      }
    }

    update_menus();
  }

  if (!aconnection.established && client_state == CLIENT_PRE_GAME_STATE) {
    gui_server_connect();
    if (auto_connect) {
      // auto_connect stays true until server_autoconnect returns. If the pre-game state is set
      // again before that, both states are equal here and the program ends instead of trying over
      // and over.
      if (oldstate == CLIENT_PRE_GAME_STATE
          && newstate == CLIENT_PRE_GAME_STATE) {
        freelog(LOG_NORMAL,
                "There was an error while auto connecting; aborting.");
        exit(EXIT_FAILURE);
      }
      server_autoconnect();
      // One automatic attempt only: later returns to the pre-game state just show the connect
      // dialog.
      auto_connect = false;
    }
  }

  update_turn_done_button_state();
  update_conn_list_dialog();
}

// Carries out the reset that set_client_state put off. It does nothing while any wait is still
// open, so it has to be called again after the outermost one ends.
void client_game_reset_if_pending(void)
{
  if (game_reset_pending && clinet_wait_depth() == 0) {
    // Cleared first, so that a call made during the free or the set-up does not start a second
    // reset.
    game_reset_pending = false;
    client_game_free();
    client_game_init();
  }
}

enum client_states get_client_state(void)
{
  return client_state;
}

void client_game_init(void)
{
  /* game_init sets the protocol's capability string and the governor's
   * caches up through these. */
  game_install_program_hooks({init_our_capability, cm_init, cm_free});
  game_init();
  /* "None" is known to every player from the start, as in the server;
   * the research rules rely on it. */
  for (struct player &pplayer : game.players) {
    pplayer.research.inventions[A_NONE].state = TECH_KNOWN;
  }
  attribute_init();
  agents_init();
  target_government_init();
  reset_turn_done_button_state();
}

// Undoes client_game_init and drops what was built for the game. game_free has to come last, since
// the steps before it still read the style count, the players and their cities.
void client_game_free(void)
{
  free_client_goto();
  free_help_texts();
  attribute_free();
  agents_free();
  tilespec_free_city_tiles(game.styles_count);
  /* The units an investigation showed are not part of the world. */
  for (int i = 0; i < MAX_NUM_PLAYER_SLOTS; i++) {
    city_list_iterate(game.players[i].cities, pcity) {
      city_free_info_units(pcity);
    } city_list_iterate_end;
  }
  game_free();
}

// Unlinks the connection from each list before deleting it, so that no list keeps a dangling
// pointer. The caller must not use pconn afterwards.
void client_remove_cli_conn(struct connection *pconn)
{
  if (pconn->player) {
    conn_list_unlink(&pconn->player->connections, pconn);
  }
  conn_list_unlink(&game.all_connections, pconn);
  conn_list_unlink(&game.est_connections, pconn);
  conn_list_unlink(&game.game_connections, pconn);
  // aconnection is a global object, not one made with new, so it must never reach the delete
  // below.
  qv_assert(pconn != &aconnection);
  delete pconn;
}

void client_remove_all_cli_conn(void)
{
  // Each call removes the first entry from the list, so fetching entry 0 again always gives the
  // next one and the loop ends. Walking the list with an iterator would step over links that are
  // being removed.
  while (conn_list_size(&game.all_connections) > 0) {
    client_remove_cli_conn(conn_list_get(&game.all_connections, 0));
  }
}

void user_ended_turn(void)
{
  send_turn_done();
}

// Sends only while the turn done button is active. Otherwise nothing goes out, and the wish to end
// the turn is remembered only if agents are the ones still working.
void send_turn_done(void)
{
  freelog(LOG_DEBUG, "send_turn_done() turn_done_button_state=%d",
          get_turn_done_button_state());

  if (!get_turn_done_button_state()) {
    if (agents_busy()) {
      waiting_for_end_turn = true;
    }
    return;
  }

  waiting_for_end_turn = false;
  // Set before update_turn_done_button_state is called at the end, so the button is judged with
  // the turn already sent.
  turn_done_sent = true;
  attribute_flush();

  struct packet_generic_message gen_packet = {};

  gen_packet.message[0] = '\0';
  gen_packet.x = -1;
  gen_packet.y = -1;
  gen_packet.event = -1;
  send_packet_generic_message(&aconnection, PACKET_TURN_DONE, &gen_packet);

  update_turn_done_button_state();
}

// Tells the server the unit's state as the client has it. The record starts zeroed, so a field
// added to packet_unit_info goes out as zero until it is copied here.
int send_unit_info(struct unit *punit)
{
  struct packet_unit_info info = {};

  info.id = punit->id;
  info.owner = punit->owner;
  info.x = punit->x;
  info.y = punit->y;
  info.homecity = punit->homecity;
  info.veteran = punit->veteran;
  info.type = punit->type;
  info.movesleft = punit->moves_left;
  info.activity = punit->activity;
  info.activity_target = punit->activity_target;
  info.occupy = punit->occupy;
  info.done_moving = punit->done_moving;
  /* The rest is the server's to say. */
  info.hp = 0;
  info.activity_count = 0;
  info.unhappiness = 0;
  info.upkeep = 0;
  info.upkeep_food = 0;
  info.upkeep_gold = 0;
  info.fuel = 0;
  info.goto_dest_x = 0;
  info.goto_dest_y = 0;
  info.ai = false;
  info.paradropped = false;
  info.connecting = false;
  info.carried = false;
  return send_packet_unit_info(&aconnection, &info);
}

// The tile asked for is taken from the unit's own x and y, as there is no destination argument.
// The caller has to pass a unit that already holds the wanted position, unlike with
// send_goto_unit.
int send_move_unit(struct unit *punit)
{
  struct packet_move_unit move = {};

  move.x = punit->x;
  move.y = punit->y;
  move.unid = punit->id;
  return send_packet_move_unit(&aconnection, &move);
}

int send_goto_unit(struct unit *punit, int dest_x, int dest_y)
{
  struct packet_unit_request req = {};

  req.unit_id = punit->id;
  // The request record is shared by several unit requests; a goto needs only the unit and the
  // tile, so the city and name get filler values.
  req.city_id = -1;
  req.x = dest_x;
  req.y = dest_y;
  req.name[0] = '\0';
  return send_packet_unit_request(&aconnection, &req, PACKET_UNIT_GOTO_TILE);
}

int send_report_request(int type)
{
  struct packet_generic_integer pa = {};

  pa.value = type;
  return send_packet_generic_integer(&aconnection, PACKET_REPORT_REQUEST, &pa);
}

int send_attribute_block_request(void)
{
  // The packet type alone carries the request, so the record stays zeroed.
  struct packet_player_request packet = {};

  return send_packet_player_request(&aconnection, &packet,
                                    PACKET_PLAYER_ATTRIBUTE_BLOCK);
}

int send_chat(const char *message)
{
  struct packet_generic_message apacket = {};

  /* At most 1526 bytes, cut before a character that would not fit. */
  utf8_strlcpy_max(apacket.message, message, MAX_LEN_MSG - 10);
  apacket.x = -1;
  apacket.y = -1;
  apacket.event = 0;
  return send_packet_generic_message(&aconnection, PACKET_CHAT_MSG, &apacket);
}

// Other packets may be handled inside this wait, so units, cities and states can have changed when
// it returns, and callers should look them up again. Freeing the game is put off until the wait
// has unwound.
void wait_till_request_got_processed(int request_id)
{
  input_from_server_till_request_got_processed(aconnection.sock, request_id);
}

bool client_is_observer(void)
{
  return aconnection.established && aconnection.observer;
}

bool can_client_issue_orders(void)
{
  return !client_is_observer()
         && get_client_state() == CLIENT_GAME_RUNNING_STATE;
}

// The null test comes first because could_meet_with_player is given our own player. Observers and
// finished games are ruled out by the last test.
bool can_meet_with_player(struct player *pplayer)
{
  return game.player_ptr && could_meet_with_player(game.player_ptr, pplayer)
         && can_client_issue_orders();
}

// Unlike can_meet_with_player this does not ask for the right to give orders, so it can still hold
// after the game is over.
bool can_intel_with_player(struct player *pplayer)
{
  return game.player_ptr && could_intel_with_player(game.player_ptr, pplayer);
}

// Looking around stays possible after the game is over, while can_client_issue_orders is already
// false then.
bool can_client_change_view(void)
{
  return get_client_state() == CLIENT_GAME_RUNNING_STATE
         || get_client_state() == CLIENT_GAME_OVER_STATE;
}

void real_timer_callback(void)
{
  // Kept between calls: half-second ticks alternate it, so the countdown below moves once a
  // second.
  static bool flip = false;

  if (get_client_state() != CLIENT_GAME_RUNNING_STATE) {
    return;
  }

  struct player *me = game.player_ptr;

  // Our own player is alive, connected and not done here, so the loop counts us among the pending.
  // With three such players of whom two are done, done is 2 and pending is 1, and that one must be
  // us.
  if (me && me->is_connected && me->is_alive && !me->turn_done) {
    int done = 0, pending = 0;

    players_iterate(pplayer) {
      if (pplayer->is_alive && pplayer->is_connected) {
        if (pplayer->turn_done) {
          done++;
        } else {
          pending++;
        }
      }
    } players_iterate_end;

    // At least one other must have finished: a player alone in the game has done 0 and pending 1
    // and is not prompted.
    if (pending == 1 && done >= 1) {
      /* Only we are left. */
      update_turn_done_button(false);
    }
  }

  blink_active_unit();

  if (flip) {
    // Called before the decrement, so the label is updated while the count still has its old
    // value.
    update_timeout_label();
    if (seconds_to_turndone > 0) {
      seconds_to_turndone--;
    } else {
      // Brings a negative count back to zero.
      seconds_to_turndone = 0;
    }
  }

  flip = !flip;
}

/* Ids belong to the server: nothing to release here. */
void dealloc_id(int id)
{
  (void)id;
}
