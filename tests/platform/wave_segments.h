#pragma once
// Measures recorded square waves: the samples of one part of a recording, silent or sounding,
// and its sign changes, which give the tone's frequency.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace veluna {

struct Segment {
  size_t length;   // samples
  int crossings;   // sign changes inside the segment
  bool silent;
};

inline Segment Measure(const std::vector<int>& samples, size_t from, size_t length) {
  Segment segment{length, 0, true};
  for (size_t i = from; i < from + length && i < samples.size(); ++i) {
    if (samples[i] != 0) segment.silent = false;
    if (i > from && (samples[i] > 0) != (samples[i - 1] > 0)) ++segment.crossings;
  }
  return segment;
}

// What a part of a recording should be: its length in samples, the sign changes of its tone.
struct ExpectedSegment {
  size_t length;
  int crossings;
  bool silent;
};

// The recording is made of exactly these parts, one after the other.
inline void ExpectSegments(const std::vector<int>& samples, const std::vector<ExpectedSegment>& expected) {
  size_t total = 0;
  for (const ExpectedSegment& e : expected) total += e.length;
  ASSERT_EQ(samples.size(), total);
  size_t at = 0;
  for (const ExpectedSegment& e : expected) {
    Segment got = Measure(samples, at, e.length);
    EXPECT_EQ(got.silent, e.silent) << "at " << at;
    EXPECT_NEAR(got.crossings, e.crossings, 2) << "at " << at;
    at += e.length;
  }
}

}  // namespace veluna
