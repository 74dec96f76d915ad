// Names the cases of a parameterised suite after their own name field, so a failing row
// reads as what it is ("Lw82NoAck") rather than as its index.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

struct ParamName {
  template <class Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace testsupport
