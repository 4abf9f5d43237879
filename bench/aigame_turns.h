/*
 * What the computer-player game benchmarks read from a game's result.
 */
#pragma once

#include "ai_game.h"

/* Milliseconds of server CPU of the turn: the server's own measure of
 * each turn's end and the next one's start (the computer players' whole
 * work and the turn's rules), averaged over the turn and its two
 * neighbours, as single turns vary with what happens in them; -1 when the
 * game did not get there. */
inline double aigame_turn_ms(const e2e::AiGameResult &r, int turn)
{
  if (turn < 1 || static_cast<size_t>(turn + 1) >= r.turn_seconds.size()) {
    return -1.0;
  }
  const double sum = r.turn_seconds[turn - 1] + r.turn_seconds[turn]
                     + r.turn_seconds[turn + 1];

  return sum * 1000.0 / 3.0;
}

/* The benchmarks' game: seed 7, the given players and map, played to the
 * turn and five turns beyond, no clients. */
inline e2e::AiGameOptions aigame_bench_options(int players, int xsize,
                                               int ysize, int turn)
{
  e2e::AiGameOptions o;

  o.seed = 7;
  o.players = players;
  o.xsize = xsize;
  o.ysize = ysize;
  o.turns = turn + 5;
  o.timeout_ms = 60 * 60 * 1000;
  o.no_observer = true;
  return o;
}
