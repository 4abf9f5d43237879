/* The draw recorder (draws.h) and the wrapper the linker puts in front of
 * the generator. */
#include "draws.h"

#include <gtest/gtest.h>

#include <utility>

/* The linker wraps the generator's own symbol (myrand(unsigned int)),
 * so the wrapper and the original carry that name with its prefixes. */
extern "C" RANDOM_TYPE __real__Z6myrandj(RANDOM_TYPE size);
extern "C" RANDOM_TYPE __wrap__Z6myrandj(RANDOM_TYPE size);

namespace {

DrawRecorder *active = nullptr;

} // namespace

std::ostream &operator<<(std::ostream &os, const Draw &draw)
{
  return os << "(" << draw.bound << ", " << draw.value << ")";
}

/* Every myrand call of the programs that link with the wrap. */
RANDOM_TYPE __wrap__Z6myrandj(RANDOM_TYPE size)
{
  return active ? active->draw(size) : __real__Z6myrandj(size);
}

DrawRecorder::DrawRecorder()
{
  if (active) {
    ADD_FAILURE() << "a draw recorder is already recording";
  }
  active = this;
}

DrawRecorder::DrawRecorder(std::vector<Draw> script)
    : script_(std::move(script)), scripted_(true)
{
  if (active) {
    ADD_FAILURE() << "a draw recorder is already recording";
  }
  active = this;
}

DrawRecorder::~DrawRecorder()
{
  if (active == this) {
    active = nullptr;
  }
}

std::vector<RANDOM_TYPE> DrawRecorder::bounds() const
{
  std::vector<RANDOM_TYPE> out;

  for (const Draw &d : draws_) {
    out.push_back(d.bound);
  }
  return out;
}

RANDOM_TYPE DrawRecorder::draw(RANDOM_TYPE bound)
{
  RANDOM_TYPE value;

  if (scripted_ && next_ < script_.size()) {
    const Draw &want = script_[next_];

    EXPECT_EQ(bound, want.bound) << "scripted draw " << next_;
    value = want.value;
    next_++;
  } else {
    if (scripted_) {
      ADD_FAILURE() << "draw " << draws_.size() << " with bound " << bound
                    << " is past the script";
    }
    value = __real__Z6myrandj(bound);
  }
  draws_.push_back({bound, value});
  return value;
}
