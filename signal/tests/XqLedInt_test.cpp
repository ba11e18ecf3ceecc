/*
 * Drives the on/off lamp through its public calls: a reading passed to UpdateValue is compared
 * with a limit or a range and sets Value, and LampColor then tells which colour is showing.
 * Flashing adds a timer that may run only while the lamp is on; the tests call Flash() themselves
 * instead of waiting for it. Drawing is checked as points on a recording device and as pixels in a
 * bitmap that is also saved as a picture.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/pngimage.h"
#include "platform/gfx/recordingdevice.h"
#include "platform/stream/filer.h"
#include "platform/ui/timer.h"
#include "signal/XqLedInt.h"
#include "signal/XqMLSingleSinks.h"

namespace {
std::unique_ptr<TXqLedInt> MakeLed() { return std::unique_ptr<TXqLedInt>(New<TXqLedInt>(nullptr)); }
}  // namespace

TEST(XqLedInt, CreatedOffSixteenPixelsSquare) {
    auto led = MakeLed();
    EXPECT_EQ(led->Width(), 16);
    EXPECT_EQ(led->Height(), 16);
    EXPECT_FALSE(led->Value());
    EXPECT_EQ(led->LampColor(), clSilver);
    EXPECT_FALSE(led->FlashTimer()->Enabled());
    EXPECT_EQ(led->FlashTimer()->Interval(), 1000u);
    EXPECT_EQ(led->Version(), "7.0");
}

TEST(XqLedInt, CompareSwitchesTheLamp) {
    struct Case {
        TXqLEDCompare Compare;
        double Limit, Lower, Upper;
        float X;
        bool On;
    };
    // The edges decide these cases: cmpOver is strict, so 0.0 against limit 0 stays off and 0.001
    // lights, while the range includes its ends, so 2.0 within 1 to 2 is on.
    const Case cases[] = {
        {cmpOver, 0, 0, 0, 0.0f, false},   {cmpOver, 0, 0, 0, 0.001f, true},   {cmpUnder, 0, 0, 0, -0.5f, true},
        {cmpUnder, 0, 0, 0, 0.0f, false},  {cmpInRange, 0, 1, 2, 1.0f, true},  {cmpInRange, 0, 1, 2, 2.0f, true},
        {cmpInRange, 0, 1, 2, 2.5f, false}, {cmpOutOfRange, 0, 1, 2, 2.5f, true}, {cmpOutOfRange, 0, 1, 2, 1.5f, false},
    };
    for (const Case& c : cases) {
        auto led = MakeLed();
        led->SetCompare(c.Compare);
        led->SetLimit(c.Limit);
        led->SetRangeLower(c.Lower);
        led->SetRangeUpper(c.Upper);
        led->UpdateValue(c.X);
        EXPECT_EQ(led->Value(), c.On) << c.Compare << " " << c.X;
        EXPECT_EQ(led->LampColor(), c.On ? clRed : clSilver);
    }
}

TEST(XqLedInt, ChangingTheLimitReevaluatesTheLastValue) {
    auto led = MakeLed();
    led->UpdateValue(5);
    EXPECT_TRUE(led->Value());
    // No new reading arrives from here on: the LED has to remember 5 and test it again, first 5
    // over 6, then 5 under 6.
    led->SetLimit(6);
    EXPECT_FALSE(led->Value());
    led->SetCompare(cmpUnder);
    EXPECT_TRUE(led->Value());
}

TEST(XqLedInt, FlashingTogglesWhileOnAndStopsWhenSwitchedOff) {
    auto led = MakeLed();
    led->SetFlashing(true);
    EXPECT_FALSE(led->FlashTimer()->Enabled());
    led->SetValue(true);
    EXPECT_TRUE(led->FlashTimer()->Enabled());
    led->Flash();
    EXPECT_EQ(led->LampColor(), clSilver);
    led->Flash();
    EXPECT_EQ(led->LampColor(), clRed);
    // The third toggle leaves the lamp in its dark phase; switching off there has to stop the
    // timer, and a late Flash() must not light it.
    led->Flash();
    led->SetValue(false);
    EXPECT_FALSE(led->FlashTimer()->Enabled());
    EXPECT_EQ(led->LampColor(), clSilver);
    led->Flash();
    EXPECT_EQ(led->LampColor(), clSilver);

    led->SetValue(true);
    led->Flash();
    // Flashing ends in the dark phase, so the active colour has to come back, or a lamp that is on
    // would stay dark.
    led->SetFlashing(false);
    EXPECT_FALSE(led->FlashTimer()->Enabled());
    EXPECT_EQ(led->LampColor(), clRed);
}

TEST(XqLedInt, ColourChangesFollowTheLampState) {
    auto led = MakeLed();
    led->SetColorInactive(clGray);
    EXPECT_EQ(led->LampColor(), clGray);
    led->SetColorActive(clLime);
    EXPECT_EQ(led->LampColor(), clGray);
    led->SetValue(true);
    EXPECT_EQ(led->LampColor(), clLime);
}

TEST(XqLedInt, DesignTimeNeverFlashesAndLoadingStartsTheFlash) {
    auto designed = MakeLed();
    designed->SetDesigning(true);
    designed->SetFlashing(true);
    designed->SetValue(true);
    EXPECT_FALSE(designed->FlashTimer()->Enabled());

    // Streams name the link-fed LED; the loading is its base's.
    std::unique_ptr<TXqLed> led(New<TXqLed>(nullptr));
    led->SetFlashing(true);
    led->SetValue(true);
    led->SetName("Lamp");
    // Flashing and Value go out as text and come back in a new object, whose timer must run
    // although the test calls none of its setters.
    const std::string text = ComponentToText(led.get());
    std::unique_ptr<TComponent> read(ReadComponentFromText(text, nullptr));
    auto* copy = dynamic_cast<TXqLedInt*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Flashing());
    EXPECT_TRUE(copy->Value());
    EXPECT_TRUE(copy->FlashTimer()->Enabled());
}

TEST(XqLedInt, BothDoubleArrowsDrawTheSameDiamond) {
    auto led = MakeLed();
    led->SetBounds(0, 0, 20, 12);
    std::vector<TPoint> shapes[2];
    const TXqLedStyle styles[2] = {lesArrowLeftRight, lesArrowUpDown};
    for (int i = 0; i < 2; ++i) {
        TRecordingDevice device;
        TCanvas canvas(&device);
        led->SetStyle(styles[i]);
        led->LedPaint(&canvas);
        ASSERT_EQ(device.Records().size(), 1u);
        shapes[i] = device.Records()[0].Points;
    }
    EXPECT_EQ(shapes[0], shapes[1]);
    // For 20 by 12 the corners lie at half the size, 10 and 6, and at the last pixels, 19 and 11.
    EXPECT_EQ(shapes[0], (std::vector<TPoint>{{10, 0}, {19, 6}, {10, 11}, {0, 6}}));
}

TEST(XqLedInt, EveryStyleOnOffAndSizesToPng) {
    const int cell = 40;
    TBitmap bitmap;
    bitmap.SetSize(8 * cell, 2 * cell);
    bitmap.Canvas()->Brush()->SetColor(clBtnFace);
    bitmap.Canvas()->FillRect(TRect{0, 0, 8 * cell, 2 * cell});
    auto led = MakeLed();
    led->SetBounds(0, 0, 32, 24);
    for (int on = 0; on < 2; ++on) {
        led->SetValue(on == 1);
        for (int s = lesCircle; s <= lesArrowUpDown; ++s) {
            led->SetStyle(static_cast<TXqLedStyle>(s));
            // A control of 32 by 24 in a cell of 40 leaves 4 pixels at each side and 8 above and
            // below.
            bitmap.Canvas()->SetOrigin(TPoint{s * cell + 4, on * cell + 8});
            led->LedPaint(bitmap.Canvas());
        }
    }
    bitmap.Canvas()->SetOrigin(TPoint{});
    // The circle is centred in the wider control, with its highlight towards the top left.
    EXPECT_EQ(ColorToRGB(bitmap.Canvas()->Pixels(4 + 16, cell + 8 + 12)), clRed);
    // A circle 24 pixels across leaves (32 - 24) / 2 = 4 columns free on each side, so column 1
    // still shows the background.
    EXPECT_EQ(ColorToRGB(bitmap.Canvas()->Pixels(4 + 1, cell + 8 + 12)), ColorToRGB(clBtnFace));
    EXPECT_EQ(ColorToRGB(bitmap.Canvas()->Pixels(4 + 12, cell + 8 + 8)), clWhite);
    std::filesystem::create_directories(QV_TEST_PICTURES);
    SavePngFile(bitmap, std::string(QV_TEST_PICTURES) + "/led_styles.png");
}
