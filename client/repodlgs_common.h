/* Report dialogs model: updates wait while the reports are frozen. */
#pragma once

void report_dialogs_freeze(void);
void report_dialogs_thaw(void);
void report_dialogs_force_thaw(void);
bool is_report_dialogs_frozen(void);

/* A row of the economy report: how many of a kind we keep, the upkeep of
 * one and of all. */
struct improvement_entry {
  int type;
  int count;
  int cost;
  int total_cost;
};

struct unit_entry {
  int type;
  int count;
  int cost;
  int total_cost;
};

/* The improvements (wonders aside) our cities keep; entries has room for
 * every improvement type.  total_cost holds their upkeep (none under
 * anarchy), total_income the taxes and the coinage made. */
void get_economy_report_data(struct improvement_entry *entries,
                             int *num_entries_used, int *total_cost,
                             int *total_income);
/* The unit types with gold upkeep our cities support, added to the
 * caller's counters; entries has room for every unit type. */
void get_economy_report_units_data(struct unit_entry *entries,
                                   int *num_entries_used, int *total_cost);
