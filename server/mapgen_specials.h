/*
 * mapgen_specials: the resource specials and huts sprinkled over a newly
 * made map.
 */
#pragma once

/* Gives land and coastal ocean a resource with chance prob per thousand,
 * never two within one tile of each other; sets map.have_specials. */
void add_specials(int prob);

/* Places up to number huts, never two within three tiles of each other
 * and never on ocean. */
void make_huts(int number);
