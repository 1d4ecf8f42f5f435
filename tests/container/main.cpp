/*
 * Runs the container tests with the library initialised once before them all and finalised after.
 */
#include <gtest/gtest.h>

#include "container/hhfs.h"

namespace {
class ContainerUnit : public ::testing::Environment {
public:
    void SetUp() override { hhfs::HHFS_Initialize(); }
    void TearDown() override { hhfs::HHFS_Finalize(); }
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new ContainerUnit);
    return RUN_ALL_TESTS();
}
