/*
 * Records drawing calls instead of showing them and turns the records into lines, texts and
 * rectangles that a test can compare. A test draws on Canvas, which passes the calls to Device;
 * the query methods then walk the device's records afresh on each call, so they also see what was
 * drawn since the last one.
 */
#pragma once
// What the chart's drawing tests read back from the recording device: two-point lines, texts and
// rectangles.
#include <cmath>
#include <string>
#include <vector>

#include "platform/gfx/canvas.h"
#include "platform/gfx/recordingdevice.h"

struct TRecordedLine {
    TPoint From, To;
    bool Vertical() const { return From.X == To.X; }
    bool Horizontal() const { return From.Y == To.Y; }
};

struct TRecordedText {
    int X, Y;
    std::string Text;
    TFontData Font;
};

// Device has to stay declared before Canvas, which takes its address: it is then built first and
// destroyed last.
struct TRecordingCanvas {
    TRecordingDevice Device{2000, 2000};
    TCanvas Canvas{&Device};

    // Every segment of every poly-line and poly-polyline, in drawing order.
    std::vector<TRecordedLine> Lines() const {
        std::vector<TRecordedLine> lines;
        for (const TDrawRecord& r : Device.Records()) {
            if (r.Kind == "Polyline") {
                for (size_t i = 1; i < r.Points.size(); ++i) lines.push_back({r.Points[i - 1], r.Points[i]});
            } else if (r.Kind == "PolyPolyline") {
                // Index of the current figure's first point. With counts 3 and 2, points 0 to 2
                // give two segments and points 3 and 4 one; no segment joins 2 to 3.
                size_t at = 0;
                for (int n : r.Counts) {
                    for (int i = 1; i < n; ++i) lines.push_back({r.Points[at + i - 1], r.Points[at + i]});
                    at += static_cast<size_t>(n);
                }
            }
        }
        return lines;
    }
    int Count(bool vertical) const {
        int n = 0;
        // Slanting lines count for neither direction, nor do segments of zero length, which are
        // both vertical and horizontal.
        for (const TRecordedLine& l : Lines()) n += vertical ? l.Vertical() && !l.Horizontal() : l.Horizontal() && !l.Vertical();
        return n;
    }
    std::vector<TRecordedText> Texts() const {
        std::vector<TRecordedText> texts;
        for (const TDrawRecord& r : Device.Records()) {
            if (r.Kind == "TextOut") texts.push_back({r.Points[0].X, r.Points[0].Y, r.Text, r.Font});
        }
        return texts;
    }
    std::vector<std::string> TextStrings() const {
        std::vector<std::string> out;
        for (const TRecordedText& t : Texts()) out.push_back(t.Text);
        return out;
    }
    std::vector<TDrawRecord> Records(const std::string& kind) const {
        std::vector<TDrawRecord> out;
        for (const TDrawRecord& r : Device.Records()) {
            if (r.Kind == kind) out.push_back(r);
        }
        return out;
    }
};
