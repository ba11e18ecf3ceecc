#include "platform/gfx/recordingdevice.h"

#include <gtest/gtest.h>

#include "platform/gfx/canvas.h"

TEST(RecordingDevice, FixedTextMetrics) {
    TRecordingDevice device;
    TCanvas canvas(&device);
    canvas.Font()->SetHeight(-10);
    EXPECT_EQ(canvas.TextExtent("abc"), (TSize{18, 12}));
    canvas.Font()->SetHeight(-11);  // 6.6 -> 7 per character, 13.2 -> 14 per line
    EXPECT_EQ(canvas.TextExtent("abcd"), (TSize{28, 14}));
    EXPECT_EQ(canvas.TextWidth("\xC3\xA9t\xC3\xA9"), 21);  // three characters in UTF-8
    EXPECT_EQ(canvas.TextExtent(""), (TSize{0, 14}));
    device.SetFailTextExtent(true);
    EXPECT_THROW(canvas.TextWidth("x"), EInvalidOperation);
}

TEST(RecordingDevice, LogsPrimitivesWithStateInDeviceCoordinates) {
    TRecordingDevice device;
    TCanvas canvas(&device);
    canvas.SetOrigin(Point(100, 200));
    canvas.Pen()->SetColor(clRed);
    canvas.Pen()->SetMode(pmXor);
    canvas.Brush()->SetColor(clBlue);
    canvas.IntersectClipRect(Rect(0, 0, 50, 50));
    canvas.SetFillMode(fmWinding);
    const TPoint pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const int counts[] = {4};
    canvas.PolyPolygon(pts, counts, 1);
    canvas.MoveTo(1, 2);
    canvas.LineTo(3, 4);
    canvas.Rectangle(1, 2, 3, 4);
    canvas.Pie(0, 0, 10, 10, 10, 5, 5, 0);
    canvas.TextOut(5, 6, "Hi");
    ASSERT_EQ(device.Records().size(), 5u);
    const TDrawRecord& poly = device.Records()[0];
    EXPECT_EQ(poly.Kind, "PolyPolygon");
    EXPECT_EQ(poly.Points[2], Point(110, 210));
    EXPECT_EQ(poly.Counts, std::vector<int>{4});
    EXPECT_EQ(poly.Pen.Color, clRed);
    EXPECT_EQ(poly.Pen.Mode, pmXor);
    EXPECT_EQ(poly.Brush.Color, clBlue);
    EXPECT_EQ(poly.FillMode, fmWinding);
    ASSERT_TRUE(poly.Clip.has_value());
    EXPECT_EQ(poly.Clip->Bounds(), Rect(100, 200, 150, 250));
    const TDrawRecord& line = device.Records()[1];
    EXPECT_EQ(line.Kind, "Polyline");
    EXPECT_EQ(line.Points, (std::vector<TPoint>{{101, 202}, {103, 204}}));
    EXPECT_EQ(device.Records()[2].Rect, Rect(101, 202, 103, 204));
    EXPECT_EQ(device.Records()[3].Kind, "Pie");
    EXPECT_EQ(device.Records()[3].Points[0], Point(110, 205));
    const TDrawRecord& text = device.Records()[4];
    EXPECT_EQ(text.Kind, "TextOut");
    EXPECT_EQ(text.Text, "Hi");
    EXPECT_EQ(text.Rect, Rect(105, 206, 105 + 14, 206 + 14));
    EXPECT_TRUE(text.Opaque);
}

TEST(RecordingDevice, DrawTextLaysOutExactly) {
    TRecordingDevice device;
    TCanvas canvas(&device);
    canvas.Font()->SetHeight(-10);  // 6 pixels a character, 12 a line
    TRect r = Rect(0, 0, 60, 100);
    EXPECT_EQ(canvas.DrawText("aaa bbb ccc", r, DT_WORDBREAK | DT_CENTER), 24);
    ASSERT_EQ(device.Records().size(), 2u);
    EXPECT_EQ(device.Records()[0].Text, "aaa bbb");
    EXPECT_EQ(device.Records()[0].Points[0], Point((60 - 42) / 2, 0));
    EXPECT_EQ(device.Records()[1].Text, "ccc");
    EXPECT_EQ(device.Records()[1].Points[0], Point((60 - 18) / 2, 12));
    ASSERT_TRUE(device.Records()[1].Clip.has_value());
    EXPECT_EQ(device.Records()[1].Clip->Bounds(), Rect(0, 0, 60, 100));
    device.Clear();

    r = Rect(0, 0, 40, 30);
    canvas.DrawText("abcdefghij", r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_RIGHT | DT_VCENTER);
    ASSERT_EQ(device.Records().size(), 1u);
    EXPECT_EQ(device.Records()[0].Text, "abc...");
    EXPECT_EQ(device.Records()[0].Points[0], Point(40 - 36, (30 - 12) / 2));
    device.Clear();

    r = Rect(10, 10, 200, 10);
    EXPECT_EQ(canvas.DrawText("one\r\ntwo three", r, DT_CALCRECT), 24);
    EXPECT_EQ(r, Rect(10, 10, 10 + 54, 34));
    EXPECT_TRUE(device.Records().empty());
    r = Rect(0, 0, 100, 20);
    canvas.DrawText("&File", r, DT_SINGLELINE);
    ASSERT_EQ(device.Records().size(), 2u);  // the text, then the underline of "F"
    EXPECT_EQ(device.Records()[0].Text, "File");
    EXPECT_EQ(device.Records()[1].Kind, "FillRect");
    EXPECT_EQ(device.Records()[1].Rect.Left, 0);
    EXPECT_EQ(device.Records()[1].Rect.Right, 6);
}

TEST(RecordingDevice, PolyPolylineTakesThePointsOfItsCountsOnly) {
    TRecordingDevice device;
    TCanvas canvas(&device);
    canvas.SetOrigin(Point(1, 1));
    const TPoint pts[] = {{0, 0}, {5, 0}, {5, 5}, {9, 9}, {7, 7}};
    const int counts[] = {2, -3, 1};  // a negative count takes no points
    canvas.PolyPolyline(pts, counts, 3);
    ASSERT_EQ(device.Records().size(), 1u);
    const std::vector<TPoint> want = {{1, 1}, {6, 1}, {6, 6}};
    EXPECT_EQ(device.Records()[0].Points, want);
    EXPECT_EQ(device.Records()[0].Counts, (std::vector<int>{2, -3, 1}));
    EXPECT_EQ(PointCount(counts, 3), 3);
    EXPECT_EQ(PointCount(counts, 0), 0);
}
