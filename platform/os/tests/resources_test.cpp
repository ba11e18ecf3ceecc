#include "platform/os/resources.h"

#include <gtest/gtest.h>

TEST(Resources, ModulesKeepTheirOwnResourcesAndNamesIgnoreCase) {
    const TResourceModule a = ResourceModule("resources_test_a");
    const TResourceModule b = ResourceModule("resources_test_b");
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(ResourceModule("RESOURCES_TEST_A"), a);

    RegisterResource(a, RT_BITMAP, "TMyPanel", {1, 2, 3});
    std::vector<uint8_t> data;
    ASSERT_TRUE(FindResource(a, "bitmap", "TMYPANEL", data));
    EXPECT_EQ(data, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(FindResource(b, RT_BITMAP, "TMyPanel", data));
    EXPECT_TRUE(data.empty());
    EXPECT_FALSE(FindResource(a, "RCDATA", "TMyPanel", data));

    RegisterResource(a, RT_BITMAP, "tmypanel", {9});
    ASSERT_TRUE(FindResource(a, RT_BITMAP, "TMyPanel", data));
    EXPECT_EQ(data, (std::vector<uint8_t>{9}));
}

TEST(Resources, UnknownModulesFindNothing) {
    std::vector<uint8_t> data{7};
    EXPECT_FALSE(FindResource(0, RT_BITMAP, "X", data));
    EXPECT_TRUE(data.empty());
    RegisterResource(static_cast<TResourceModule>(1u << 30), RT_BITMAP, "X", {1});
    EXPECT_FALSE(FindResource(static_cast<TResourceModule>(1u << 30), RT_BITMAP, "X", data));
}
