/* City report columns: the 33 columns of the city report, their show
 * flags, titles and cell formatters. */
#pragma once

struct city;

struct city_report_spec {
  bool show; /* whether the column is displayed */
  int width; /* in characters; negative: left-aligned */
  int space; /* blanks before the column */
  const char *title1;
  const char *title2;
  const char *explanation;
  const char *(*func)(const struct city *pcity);
  const char *tagname; /* options file key after "client.city_report_" */
};

extern struct city_report_spec city_report_specs[];

#define NUM_CREPORT_COLS 33

void init_city_report_data(void);
int num_city_report_spec(void);
bool *city_report_spec_show_ptr(int i);
const char *city_report_spec_tagname(int i);
/* Comparison of two cell texts for sorting. */
int cityrepfield_compare(const char *field1, const char *field2);
