/* The default rules as the server's loader reads them, and a text of
 * every ruleset field that travels to clients, to compare the client's
 * tables with the server's. */
#pragma once

#include <string>

/* Loads the default ruleset with the server's loader (the data path must
 * lead to data/). */
void load_default_rules();
struct conn_list;

/* The loaded rules as the server sends them at game start. */
void send_rules_to(struct conn_list *dest);
/* Every field of the ruleset tables that travels to clients, as text. */
std::string dump_rules();
