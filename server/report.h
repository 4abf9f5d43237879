/*
 * report: the page reports (the five greatest cities, the wonders of the
 * world, demographics, the historians' rankings), the page-message
 * helpers, and the value functions the final scores share with the
 * demographics.
 */
#pragma once

#include <string>

#include "connection.h"

struct city;
struct player;

void report_wonders_of_the_world(struct conn_list *dest);
void report_top_five_cities(struct conn_list *dest);
void report_demographics(struct connection *pconn);

/* The historians' rankings, published in turn by the history report. */
enum historian_type {
  HISTORIAN_RICHEST = 0,
  HISTORIAN_ADVANCED = 1,
  HISTORIAN_MILITARY = 2,
  HISTORIAN_HAPPIEST = 3,
  HISTORIAN_LARGEST = 4,
  HISTORIAN_LAST = 5
};

/* A historian's ranking of the living players to all game connections;
 * one draw of myrand(8) picks the historian. */
void historian_generic(int which_news);

/* The word of a rank index (0 is the best): "Magnificent" ... "Useless". */
const char *historian_rank_word(int rank);

/* "(1st)", "(2nd)", "(111st)" ... for n >= 1. */
const char *number_to_ordinal_string(int n);

/* The number of wonders in the city. */
int nr_wonders(const struct city *pcity);

/* Values of the score record shared by the demographics and the final
 * scores: research speed and literacy in percent, military service in
 * months. */
int get_research(const struct player *pplayer);
int get_literacy(const struct player *pplayer);
int get_mil_service(const struct player *pplayer);

/* Appends printf-style text to a report body. */
void report_appendf(std::string &body, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

/* One PACKET_PAGE_MSG ("caption\nheadline\nbody", cut to the message
 * size) to every connection of dest, without position. */
void page_conn_etype(struct conn_list *dest, const char *caption,
                     const char *headline, const char *lines, int event);
/* The same with the event E_REPORT. */
void page_conn(struct conn_list *dest, const char *caption,
               const char *headline, const char *lines);
/* Validator of the setting demography: only row keys and column letters;
 * otherwise *error_message says why. */
bool is_valid_demography(const char *demography, const char **error_message);
