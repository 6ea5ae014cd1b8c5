// Readable failure messages for analysis records in the tests.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "analysis/analysis.hpp"

namespace qv::analysis {

inline void PrintTo(const AiResponse& r, std::ostream* out) {
  *out << "{summary " << ::testing::PrintToString(r.summary) << ", tags " << ::testing::PrintToString(r.tags)
       << ", entities " << ::testing::PrintToString(r.entities) << ", connections "
       << ::testing::PrintToString(r.connections) << "}";
}

}  // namespace qv::analysis
