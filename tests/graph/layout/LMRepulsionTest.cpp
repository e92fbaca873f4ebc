#include "graph/layout/LMRepulsion.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

// The layout's suites run once for every kernel the build machine runs, each forced through
// LUMORA_LAYOUT_KERNEL (tests/CMakeLists.txt): this test makes sure that the forced kernel is
// the one used, and not a silent fallback on a processor without it.
TEST(LMRepulsion, UsesTheKernelItWasAskedFor)
{
    const QStringList available = LMRepulsion::availableKernels();
    ASSERT_FALSE(available.isEmpty());
    EXPECT_EQ(available.first().toStdString(), "scalar");
    const std::string inUse = LMRepulsion::kernelInUse().toStdString();
    const std::string asked = qEnvironmentVariable("LUMORA_LAYOUT_KERNEL").toStdString();
    if (asked.empty()) {
        EXPECT_EQ(inUse, available.last().toStdString()) << "the widest kernel by default";
    } else {
        EXPECT_EQ(inUse, asked) << "this processor runs only " << available.join(QLatin1Char(' ')).toStdString();
    }
}

} // namespace
} // namespace lumora
