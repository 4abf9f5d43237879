/* The random draws of the game's generator, as a test sees them: every
 * myrand(bound) is recorded as (bound, value), and a script may stand in
 * for the generator to force outcomes.
 *
 * The server's and the shared code's calls of myrand reach the recorder
 * through the linker (a wrap of myrand on every program that links
 * zyr_testserver); with no recorder alive they go straight to the
 * generator. */
#pragma once

#include <ostream>
#include <vector>

#include "rand.h"

struct Draw {
  RANDOM_TYPE bound;
  RANDOM_TYPE value;

  bool operator==(const Draw &other) const = default;
};

std::ostream &operator<<(std::ostream &os, const Draw &draw);

/* One at a time.  While alive every draw is recorded. */
class DrawRecorder {
public:
  /* Records the generator's draws; the generator runs as usual. */
  DrawRecorder();
  /* Replays the script instead of the generator, which does not advance:
   * each draw must ask for the scripted bound (a test failure otherwise)
   * and gets the scripted value.  Draws past the script fail the test and
   * come from the generator. */
  explicit DrawRecorder(std::vector<Draw> script);
  ~DrawRecorder();
  DrawRecorder(const DrawRecorder &) = delete;
  DrawRecorder &operator=(const DrawRecorder &) = delete;

  /* Every draw so far, scripted or not. */
  const std::vector<Draw> &draws() const { return draws_; }
  /* The bounds alone. */
  std::vector<RANDOM_TYPE> bounds() const;
  /* Whether every scripted draw has been asked for. */
  bool script_done() const { return next_ >= script_.size(); }

  /* Called for each draw (from the wrapper). */
  RANDOM_TYPE draw(RANDOM_TYPE bound);

private:
  std::vector<Draw> script_;
  bool scripted_ = false;
  size_t next_ = 0;
  std::vector<Draw> draws_;
};
