#pragma once
// Names the instances of a parameterised test after the `name` field of their case, so that
// test lists read "Cases/Suite.Test/Chinese" instead of "Cases/Suite.Test/2".

#include <gtest/gtest.h>

#include <string>

namespace testsupport {

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

}  // namespace testsupport
