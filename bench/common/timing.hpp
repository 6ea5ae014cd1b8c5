// Timing and reporting helpers shared by the benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace qv::bench {

// The median wall time of `runs` calls of `f`, in seconds.
template <class F>
double median_seconds(int runs, F f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Prints the median and 99th percentile of the intervals between `arrivals`, in
// milliseconds, as one line "ROUNDTRIP {...}" that the benchmark's driver reads.
inline void print_roundtrip(const std::vector<std::chrono::steady_clock::time_point>& arrivals) {
  std::vector<double> intervals;
  for (std::size_t i = 1; i < arrivals.size(); ++i)
    intervals.push_back(std::chrono::duration<double, std::milli>(arrivals[i] - arrivals[i - 1]).count());
  std::sort(intervals.begin(), intervals.end());
  std::printf("ROUNDTRIP {\"median_ms\": %.4f, \"p99_ms\": %.4f}\n", intervals[intervals.size() / 2],
              intervals[intervals.size() * 99 / 100]);
  std::fflush(stdout);
}

// Prints "  LABEL RATIO (goal: at most GOAL): ok" (or MISSED); whether the goal is met.
inline bool print_ratio(const char* label, double ratio, double goal) {
  const bool met = ratio <= goal;
  std::printf("  %s %.3f (goal: at most %.1f): %s\n", label, ratio, goal, met ? "ok" : "MISSED");
  return met;
}

}  // namespace qv::bench
