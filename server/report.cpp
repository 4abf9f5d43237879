/*
 * report: PLACEHOLDER bodies until the reports are written: nothing is
 * answered.
 */
#include "report.h"

void report_wonders_of_the_world(struct conn_list *dest)
{
  (void) dest;
}

void report_top_five_cities(struct conn_list *dest)
{
  (void) dest;
}

void report_demographics(struct connection *pconn)
{
  (void) pconn;
}

/* ---- added with the turn loop ------------------------------------------- */

#include "rand.h"

/* PLACEHOLDER until the reports are written.  The draw of the historian's
 * name (one of eight) is kept so that the game's random sequence is the
 * same once the report is real. */
void historian_generic(int which_news)
{
  (void) which_news;
  (void) myrand(8);
}

/* ---- added with the operator commands ----------------------------------- */

#include <cstring>

#include "events.h"
#include "log.h"
#include "packets.h"
#include "support.h"

void page_conn_etype(struct conn_list *dest, const char *caption,
                     const char *headline, const char *lines, int event)
{
  struct packet_generic_message genmsg = {};
  int len = my_snprintf(genmsg.message, sizeof(genmsg.message), "%s\n%s\n%s",
                        caption, headline, lines);

  if (len < 0) {
    freelog(LOG_ERROR, "Message truncated in page_conn_etype()!");
  }
  genmsg.x = -1;
  genmsg.y = -1;
  genmsg.event = event;
  lsend_packet_generic_message(dest, PACKET_PAGE_MSG, &genmsg);
}

void page_conn(struct conn_list *dest, const char *caption,
               const char *headline, const char *lines)
{
  page_conn_etype(dest, caption, headline, lines, E_REPORT);
}

bool is_valid_demography(const char *demography, const char **error_message)
{
  /* The nine row keys, then the three column letters. */
  static const char valid[] = "NASRLPEMOqrb";

  for (const char *c = demography; *c != '\0'; c++) {
    if (!strchr(valid, *c)) {
      *error_message = "Demography string contains invalid characters. "
                       "Try \"help demography\".";
      return false;
    }
  }
  return true;
}
