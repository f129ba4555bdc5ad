// A fresh test volume seen through the fault-injecting file system, and a scripted operator;
// every test ends with no enumeration left open.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/FaultFileSystem.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestVolume.h"

namespace tessaline::testing {

class VolumeTest : public ::testing::Test {
  protected:
    void TearDown() override {
        EXPECT_EQ(fs.OpenEnumerations(), 0);
        EXPECT_EQ(fs.BadCloses(), 0);
    }

    TestVolume volume;
    FaultFileSystem fs{volume.fs()};
    ScriptedOperator op;
};

}  // namespace tessaline::testing
