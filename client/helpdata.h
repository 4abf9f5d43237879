/* Help data: the help topics read from the help file and the generated
 * lists and texts of the current ruleset. */
#pragma once

#include <cstddef>

enum help_page_type {
  HELP_ANY = 0,
  HELP_TEXT = 1,
  HELP_UNIT = 2,
  HELP_IMPROVEMENT = 3,
  HELP_WONDER = 4,
  HELP_TECH = 5,
  HELP_TERRAIN = 6,
  HELP_GOVERNMENT = 7,
  HELP_LAST = 8
};

struct help_item {
  char *topic;
  char *text;
  enum help_page_type type;
};

extern const char *const help_type_names[HELP_LAST];

#define LONG_BUFFER_SIZE 64000
/* The shared buffer in which help texts and pages are composed. */
extern char long_buffer[LONG_BUFFER_SIZE];

void boot_help_texts(void);
void free_help_texts(void);

int num_help_items(void);
const struct help_item *get_help_item(int pos);
const struct help_item *
get_help_item_spec(const char *name, enum help_page_type htype, int *pos);
void help_iter_start(void);
const struct help_item *help_iter_next(void);

/* The generators write at most bufsz bytes (the text is cut when it does
 * not fit). */
void helptext_improvement(char *buf, size_t bufsz, int which,
                          const char *user_text);
void helptext_wonder(char *buf, size_t bufsz, int which,
                     const char *user_text);
void helptext_unit(char *buf, size_t bufsz, int i, const char *user_text);
void helptext_tech(char *buf, size_t bufsz, int i, const char *user_text);
void helptext_terrain(char *buf, size_t bufsz, int i, const char *user_text);
void helptext_government(char *buf, size_t bufsz, int i,
                         const char *user_text);
const char *helptext_unit_upkeep_str(int i);

/* The order of topics within a generated category. */
int help_item_compar(const char *topic1, const char *topic2);
