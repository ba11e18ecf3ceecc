#include "toolkit/UQvProjectInfo.h"

#include <gtest/gtest.h>

#include "platform/stream/filer.h"

TEST(QvProjectInfo, VirtualPageSizeIsStreamedWhenNotTheDefault) {
    TQvProjectInfo info(nullptr);
    EXPECT_EQ(info.VirtualWidth(), 1024);
    EXPECT_EQ(info.VirtualHeight(), 768);
    EXPECT_EQ(ComponentToText(&info).find("Virtual"), std::string::npos);
    info.SetVirtualWidth(1280);
    const std::string text = ComponentToText(&info);
    TQvProjectInfo copy(nullptr);
    ReadComponentTextInto(text, &copy);
    EXPECT_EQ(copy.VirtualWidth(), 1280);
    EXPECT_EQ(copy.VirtualHeight(), 768);
}
