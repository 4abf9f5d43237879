/*
 * zyrserver: the program entry: the command line, the banner and the
 * usage text.
 */
#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "game.h"
#include "log.h"
#include "meta.h"
#include "shared.h"
#include "srv_ai.h"
#include "srv_main.h"
#include "support.h"

/* This program is the server. */
bool is_server = true;

// Shown in the start banner only. The other address below is for the last line of the usage text.
#define ZYR_WEB_ADDRESS "http://zyr.invalid/"
#define ZYR_BUG_ADDRESS "bugs@zyr.invalid"

namespace {

/* Reads a decimal int the way the option texts are read: leading blanks,
 * an optional sign, then digits up to the first non-digit.  False when
 * no digit comes first. */
bool read_decimal(const char *text, int *value)
{
  // Trailing text is accepted, so "5556x" reads as 5556. Without a leading number the target keeps
  // its old value.
  return sscanf(text, "%d", value) == 1;
}

// Writes to stderr and returns; main decides when to exit. The list is kept by hand, so a new
// option in main needs a line here too.
void show_usage(const char *argv0)
{
  fprintf(stderr, "Usage: %s [option ...]\nValid options are:\n", argv0);
  fprintf(stderr, "  -b  --bind ADDR\tListen for clients on ADDR\n");
  fprintf(stderr, "  -d, --debug NUM\tSet debug log level (0 to 4, or "
                  "4:file1,min,max:...)\n");
  fprintf(stderr, "  -f, --file FILE\tLoad saved game FILE\n");
  fprintf(stderr, "  -g, --gamelog FILE\tUse FILE as game logfile\n");
  fprintf(stderr, "  -h, --help\t\tPrint a summary of the options\n");
  fprintf(stderr, "  -i, --info INFO\tExtra info for the metaserver\n");
  fprintf(stderr, "  -l, --log FILE\tUse FILE as logfile\n");
  fprintf(stderr, "  -m, --meta\t\tNotify metaserver and send server's "
                  "info\n");
  fprintf(stderr, "  -M, --Metaserver ADDR\tSet ADDR as metaserver "
                  "address\n");
  fprintf(stderr, "  -p, --port PORT\tListen for clients on port PORT\n");
  fprintf(stderr, "  -q, --quitidle TIME\tQuit if no players for TIME "
                  "seconds\n");
  fprintf(stderr, "  -r, --read FILE\tRead startup script FILE\n");
  fprintf(stderr, "  -v, --version\t\tPrint the version number\n");
  fprintf(stderr, "Report bugs to <%s>.\n", ZYR_BUG_ADDRESS);
}

} // namespace

// Reads the options into srvarg and then either prints and exits or hands over to srv_main.
// srv_init must run before the loop, so that the options are stored on top of its set-up.
int main(int argc, char *argv[])
{
  bool showhelp = false;
  bool showvers = false;
  char *option = nullptr;

  /* The computer players serve the server from before its set-up. */
  ai_install_server_hooks();
  srv_init();

  for (int inx = 1; inx < argc; inx++) {
    // get_option receives the address of inx so that it can step over a value given as a separate
    // argument. A null result sends the test on to the next branch.
    if ((option = get_option("--file", argv, &inx, argc))) {
      srvarg.load_filename = option;
    } else if (is_option("--help", argv[inx])) {
      showhelp = true;
      break;
    } else if ((option = get_option("--log", argv, &inx, argc))) {
      srvarg.log_filename = option;
    } else if ((option = get_option("--gamelog", argv, &inx, argc))) {
      srvarg.gamelog_filename = option;
    } else if (is_option("--nometa", argv[inx])) {
      fprintf(stderr,
              "Warning: the %s option is obsolete.  "
              "Use -m to enable the metaserver.\n",
              argv[inx]);
      // Unlike the bad values below, this does not leave the loop: the remaining options are still
      // read before the usage text appears.
      showhelp = true;
    } else if (is_option("--meta", argv[inx])) {
      srvarg.metaserver_no_send = false;
    } else if ((option = get_option("--Metaserver", argv, &inx, argc))) {
      sz_strlcpy(srvarg.metaserver_addr, option);
      // Splits the address that was just copied, so it has to follow the copy. Naming a metaserver
      // also turns reporting on.
      meta_addr_split();
      srvarg.metaserver_no_send = false;
    } else if ((option = get_option("--port", argv, &inx, argc))) {
      if (!read_decimal(option, &srvarg.port)) {
        showhelp = true;
        break;
      }
    } else if ((option = get_option("--bind", argv, &inx, argc))) {
      srvarg.bind_addr = option;
    } else if ((option = get_option("--read", argv, &inx, argc))) {
      srvarg.script_filename = option;
    } else if ((option = get_option("--quitidle", argv, &inx, argc))) {
      if (!read_decimal(option, &srvarg.quitidle)) {
        showhelp = true;
        break;
      }
    } else if ((option = get_option("--info", argv, &inx, argc))) {
      sz_strlcpy(srvarg.extra_metaserver_info, option);
    } else if ((option = get_option("--debug", argv, &inx, argc))) {
      srvarg.loglevel = log_parse_level_str(option);
      if (srvarg.loglevel == -1) {
        // Replaces the failure value -1, so the program does not go on with an invalid log level
        // until it exits.
        srvarg.loglevel = LOG_NORMAL;
        showhelp = true;
        break;
      }
    } else if (is_option("--version", argv[inx])) {
      showvers = true;
    } else {
      fprintf(stderr, "Error: unknown option '%s'\n", argv[inx]);
      showhelp = true;
      break;
    }
  }

  // Help wins over the version: with both given, the usage text is shown, and the banner before it
  // names the version anyway.
  if (showvers && !showhelp) {
    fprintf(stderr, "%s \n", quorvan_name_version());
    exit(EXIT_SUCCESS);
  }

  con_write(C_VERSION, "This is the server for %s", quorvan_name_version());
  con_write(C_COMMENT, "You can learn a lot about Quorvan at %s",
            ZYR_WEB_ADDRESS);

  if (showhelp) {
    show_usage(argv[0]);
    exit(EXIT_SUCCESS);
  }

  // Reached only for a real start, so the help and version texts are not subject to this check.
  dont_run_as_root(argv[0], "quorvan_server");
  srv_main();
}
