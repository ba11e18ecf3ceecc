#pragma once
// Gauges on a shown form for the tests: the pixels the window shows, how many of them a full repaint
// would change (0 after a sound partial repaint), and pictures for a person to look at.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/ui/application.h"
#include "platform/ui/forms.h"

class TGaugeForm {
public:
    TGaugeForm(int Width, int Height) {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(0, 0, Width, Height);
        Form.SetColor(clWhite);
        Form.Show();
    }

    // A gauge owned by the form, placed at Left, Top in Width x Height.
    template <class T>
    T* Add(int Left, int Top, int Width, int Height) {
        T* gauge = New<T>(&Form);
        gauge->SetParent(&Form);
        gauge->SetBounds(Left, Top, Width, Height);
        return gauge;
    }

    void Paint() { Application->ProcessMessages(); }

    std::vector<uint32_t> Pixels() const {
        const TPixelBuffer p = Form.WindowImage()->Pixels();
        std::vector<uint32_t> out;
        for (int y = 0; y < p.Height; ++y) out.insert(out.end(), p.Row(y), p.Row(y) + p.Width);
        return out;
    }

    // The colour at a client point of Control.
    TColor At(const TControl* Control, int X, int Y) const {
        const TPoint p = Control->ClientToScreen(TPoint{X, Y});
        const TPoint f = Form.ClientToScreen(TPoint{});
        return ColorToRGB(Form.WindowImage()->GetPixel(p.X - f.X, p.Y - f.Y));
    }

    // How many of Control's pixels are not Colour.
    int Other(const TControl* Control, TColor Colour) const {
        int n = 0;
        for (int y = 0; y < Control->Height(); ++y) {
            for (int x = 0; x < Control->Width(); ++x) n += At(Control, x, y) != ColorToRGB(Colour);
        }
        return n;
    }

    // How many pixels a full repaint changes of what is shown now.
    int ChangedByFullRepaint() {
        const std::vector<uint32_t> before = Pixels();
        Form.Invalidate();
        Paint();
        const std::vector<uint32_t> after = Pixels();
        int n = 0;
        for (size_t i = 0; i < before.size(); ++i) n += before[i] != after[i];
        return n;
    }

    bool Save(const std::string& Name) {
        std::filesystem::create_directories(QV_TEST_PICTURES);
        return TakeScreenshot(&Form, std::string(QV_TEST_PICTURES) + "/" + Name + ".png");
    }

    TForm Form{nullptr};
};
