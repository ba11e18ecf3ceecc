#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/exception.h"
#include "platform/gfx/canvas.h"
#include "platform/gfx/graphics.h"
#include "platform/gfx/rasterdevice.h"
#include "platform/stream/filer.h"
#include "platform/ui/application.h"
#include "platform/ui/comctrls.h"
#include "platform/ui/extctrls.h"
#include "platform/ui/forms.h"
#include "platform/ui/input.h"

namespace {

// A custom control that logs what reaches it.
class TProbe : public TCustomControl {
public:
    explicit TProbe(TComponent* owner) : TCustomControl(owner) {}
    std::vector<std::string> Log;
    int Paints = 0;
    TColor Fill = clRed;

protected:
    void Paint() override {
        ++Paints;
        Canvas()->Brush()->SetColor(Fill);
        Canvas()->FillRect(ClientRect());
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
        Log.push_back("down " + std::to_string(b) + " " + std::to_string(s.Bits()) + " " + std::to_string(x) + "," +
                      std::to_string(y));
        TCustomControl::MouseDown(b, s, x, y);
    }
    void MouseUp(TMouseButton b, TShiftState s, int x, int y) override {
        Log.push_back("up " + std::to_string(b) + " " + std::to_string(s.Bits()) + " " + std::to_string(x) + "," +
                      std::to_string(y));
        TCustomControl::MouseUp(b, s, x, y);
    }
    void MouseMove(TShiftState s, int x, int y) override {
        Log.push_back("move " + std::to_string(s.Bits()) + " " + std::to_string(x) + "," + std::to_string(y));
    }
    void DblClick() override { Log.push_back("dblclick"); }
};

template <class T>
T* Put(TWinControl* parent, int l, int t, int w, int h) {
    auto* c = new T(parent);
    c->SetParent(parent);
    c->SetBounds(l, t, w, h);
    return c;
}

struct ShownForm {
    TForm Form{nullptr};
    ShownForm() {
        Form.SetBorderStyle(bsNone);
        Form.SetBounds(100, 50, 200, 150);
        Form.SetColor(clWhite);
        Form.Show();
        Application->ProcessMessages();
    }
    TColor Pixel(int x, int y) { return ColorToRGB(Form.WindowImage()->GetPixel(x, y)); }
};

uint64_t Bits(std::initializer_list<TShiftStateFlag> f) { return TShiftState(f).Bits(); }

}  // namespace

TEST(Controls, SetBoundsAsksCanResizeAndARefusedSizeStillMoves) {
    TPanel p(nullptr);
    p.SetBounds(0, 0, 50, 40);
    p.OnCanResize = [](TObject*, int& w, int& h, bool& resize) {
        resize = w >= 30;
        h = std::max(h, 20);
    };
    p.SetBounds(5, 6, 10, 10);
    EXPECT_EQ(p.BoundsRect(), Bounds(5, 6, 50, 40));
    p.SetBounds(5, 6, 60, 5);
    EXPECT_EQ(p.BoundsRect(), Bounds(5, 6, 60, 20));
    p.Constraints.MinWidth = 100;
    p.SetWidth(70);
    EXPECT_EQ(p.Width(), 100);
}

TEST(Controls, AlignAndAnchorsLayOutTheChildren) {
    TPanel parent(nullptr);
    parent.SetBevelOuter(bvNone);
    parent.SetBounds(0, 0, 200, 100);
    auto* top = Put<TPanel>(&parent, 0, 0, 10, 20);
    auto* bottom = Put<TPanel>(&parent, 0, 0, 10, 15);
    auto* left = Put<TPanel>(&parent, 0, 0, 30, 10);
    auto* client = Put<TPanel>(&parent, 0, 0, 10, 10);
    auto* anchored = Put<TPanel>(&parent, 150, 60, 40, 30);
    anchored->SetAnchors(TAnchors{akRight, akBottom});
    auto* stretched = Put<TPanel>(&parent, 100, 25, 50, 10);
    stretched->SetAnchors(TAnchors{akLeft, akRight, akTop});
    top->SetAlign(alTop);
    bottom->SetAlign(alBottom);
    left->SetAlign(alLeft);
    client->SetAlign(alClient);
    EXPECT_EQ(top->BoundsRect(), Bounds(0, 0, 200, 20));
    EXPECT_EQ(bottom->BoundsRect(), Bounds(0, 85, 200, 15));
    EXPECT_EQ(left->BoundsRect(), Bounds(0, 20, 30, 65));
    EXPECT_EQ(client->BoundsRect(), Bounds(30, 20, 170, 65));
    parent.SetBounds(0, 0, 300, 200);
    EXPECT_EQ(client->BoundsRect(), Bounds(30, 20, 270, 165));
    EXPECT_EQ(anchored->BoundsRect(), Bounds(250, 160, 40, 30));
    EXPECT_EQ(stretched->BoundsRect(), Bounds(100, 25, 150, 10));
}

TEST(Controls, ParentColorAndFontFollowUntilSet) {
    TPanel parent(nullptr);
    auto* child = Put<TPanel>(&parent, 0, 0, 10, 10);
    child->SetParentColor(true);
    parent.SetColor(clAqua);
    EXPECT_EQ(child->Color(), clAqua);
    parent.Font()->SetHeight(-20);
    EXPECT_EQ(child->Font()->Height(), -20);
    EXPECT_TRUE(child->ParentFont());
    child->Font()->SetHeight(-9);
    EXPECT_FALSE(child->ParentFont());
    parent.Font()->SetHeight(-30);
    EXPECT_EQ(child->Font()->Height(), -9);
    child->SetColor(clLime);
    EXPECT_FALSE(child->ParentColor());
    parent.SetColor(clRed);
    EXPECT_EQ(child->Color(), clLime);
    EXPECT_THROW(parent.SetParent(child), EInvalidOperation);
}

TEST(Controls, ClientToScreenCountsTheFormFrame) {
    TForm form(nullptr);
    form.SetBorderStyle(bsSingle);
    form.SetBounds(100, 200, 300, 200);
    auto* p = Put<TPanel>(&form, 10, 20, 50, 50);
    const TPoint off = form.ClientOffset();
    EXPECT_EQ(off, (TPoint{3, 23}));
    EXPECT_EQ(form.ClientWidth(), 294);
    EXPECT_EQ(p->ClientToScreen(TPoint{1, 2}), (TPoint{100 + 3 + 10 + 1, 200 + 23 + 20 + 2}));
    EXPECT_EQ(p->ScreenToClient(TPoint{114, 245}), (TPoint{1, 2}));
}

TEST(Controls, PaintingFollowsZOrderAndInvalidRectangles) {
    ShownForm s;
    auto* a = Put<TProbe>(&s.Form, 10, 10, 50, 50);
    auto* b = Put<TProbe>(&s.Form, 30, 30, 50, 50);
    b->Fill = clBlue;
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(40, 40), clBlue);
    EXPECT_EQ(s.Pixel(15, 15), clRed);
    EXPECT_EQ(s.Pixel(5, 5), clWhite);
    a->BringToFront();
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(40, 40), clRed);
    EXPECT_EQ(s.Form.ControlAtPos(TPoint{40, 40}, false), a);
    // A rectangle outside b leaves b unpainted.
    const int before = b->Paints;
    s.Form.InvalidateRect(Bounds(150, 100, 10, 10));
    Application->ProcessMessages();
    EXPECT_EQ(b->Paints, before);
    b->InvalidateRect(Bounds(45, 45, 5, 5));
    Application->ProcessMessages();
    EXPECT_EQ(b->Paints, before + 1);
    b->Hide();
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(75, 75), clWhite);
}

TEST(Controls, AWindowWithTheTransparentStyleKeepsWhatIsBeneathIt) {
    ShownForm s;
    auto* back = Put<TProbe>(&s.Form, 10, 10, 100, 100);
    auto* glass = Put<TCustomControl>(&s.Form, 40, 40, 30, 30);
    glass->SetColor(clYellow);
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(50, 50), clYellow);
    SetWindowLong(glass->Handle(), GWL_EXSTYLE, GetWindowLong(glass->Handle(), GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    glass->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(50, 50), clRed);
    back->Fill = clBlue;
    back->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(50, 50), clBlue);
    SetWindowLong(glass->Handle(), GWL_EXSTYLE, GetWindowLong(glass->Handle(), GWL_EXSTYLE) & ~WS_EX_TRANSPARENT);
    glass->Invalidate();
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(50, 50), clYellow);
}

TEST(Controls, WindowRegionsClipPaintingAndHitTests) {
    ShownForm s;
    auto* p = Put<TProbe>(&s.Form, 20, 20, 100, 100);
    // A triangle filled by the winding rule; right and bottom edges excluded.
    const TPoint tri[3] = {{0, 0}, {100, 0}, {0, 100}};
    TRegion shape = TRegion::FromPolygon(tri, 3, fmWinding);
    ASSERT_EQ(SetWindowRgn(p->Handle(), &shape, true), 1);
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(25, 25), clRed);
    EXPECT_EQ(s.Pixel(110, 110), clWhite);
    SimulateMouseDown(p, mbLeft, TShiftState{}, 90, 90);  // outside the region: the form takes it
    EXPECT_EQ(GetCaptureControl(), &s.Form);
    SimulateMouseUp(p, mbLeft, TShiftState{}, 90, 90);
    EXPECT_TRUE(p->Log.empty());
    SimulateMouseDown(p, mbLeft, TShiftState{}, 5, 5);
    EXPECT_EQ(p->Log.size(), 1u);
    SimulateMouseUp(p, mbLeft, TShiftState{}, 5, 5);
    SetWindowRgn(p->Handle(), nullptr, true);
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(110, 110), clRed);
    EXPECT_EQ(SetWindowRgn(nullptr, nullptr, false), 0);
}

TEST(Controls, MouseInputCarriesExactShiftStatesAndCaptures) {
    ShownForm s;
    auto* p = Put<TProbe>(&s.Form, 10, 10, 50, 50);
    int clicks = 0;
    p->OnClick = [&](TObject*) { ++clicks; };
    SimulateMouseDown(p, mbLeft, TShiftState{ssShift}, 5, 6);
    EXPECT_TRUE(p->MouseCapture());
    SimulateMouseMove(p, TShiftState{ssShift, ssLeft}, 100, 6);  // outside, but captured
    SimulateMouseUp(p, mbLeft, TShiftState{ssShift}, 100, 6);
    EXPECT_FALSE(p->MouseCapture());
    EXPECT_EQ(clicks, 0);  // released outside: no click
    SimulateClick(p, mbLeft, TShiftState{}, 1, 1);
    EXPECT_EQ(clicks, 1);
    SimulateMouseDown(p, mbRight, TShiftState{ssCtrl, ssAlt}, 2, 3);
    const std::vector<std::string> expected = {
        "down 0 " + std::to_string(Bits({ssShift, ssLeft})) + " 5,6",
        "move " + std::to_string(Bits({ssShift, ssLeft})) + " 100,6",
        "up 0 " + std::to_string(Bits({ssShift})) + " 100,6",
        "down 0 " + std::to_string(Bits({ssLeft})) + " 1,1",
        "up 0 0 1,1",
        "down 1 " + std::to_string(Bits({ssCtrl, ssAlt, ssRight})) + " 2,3",
    };
    EXPECT_EQ(p->Log, expected);
    SimulateMouseUp(p, mbRight, TShiftState{}, 2, 3);
    p->Log.clear();
    SimulateDoubleClick(p, mbLeft, TShiftState{}, 4, 4);
    ASSERT_EQ(p->Log.size(), 5u);
    EXPECT_EQ(p->Log[2], "dblclick");
    EXPECT_EQ(clicks, 2);  // the second press's release is no click
    EXPECT_EQ(p->Log[3], "down 0 " + std::to_string(Bits({ssLeft, ssDouble})) + " 4,4");
    p->SetEnabled(false);
    p->Log.clear();
    SimulateClick(p, mbLeft, TShiftState{}, 4, 4);
    EXPECT_TRUE(p->Log.empty());
}

TEST(Controls, MouseEnterLeaveAndWheel) {
    ShownForm s;
    auto* a = Put<TProbe>(&s.Form, 0, 0, 50, 50);
    auto* b = Put<TProbe>(&s.Form, 60, 0, 50, 50);
    std::vector<std::string> events;
    a->OnMouseEnter = [&](TObject*) { events.push_back("enter a"); };
    a->OnMouseLeave = [&](TObject*) { events.push_back("leave a"); };
    b->OnMouseEnter = [&](TObject*) { events.push_back("enter b"); };
    SimulateMouseMove(a, TShiftState{}, 5, 5);
    SimulateMouseMove(a, TShiftState{}, 6, 5);
    SimulateMouseMove(b, TShiftState{}, 5, 5);
    EXPECT_EQ(events, (std::vector<std::string>{"enter a", "leave a", "enter b"}));
    int delta = 0;
    b->OnMouseWheel = [&](TObject*, TShiftState, int d, TPoint, bool& handled) {
        delta = d;
        handled = true;
    };
    EXPECT_TRUE(SimulateMouseWheel(b, TShiftState{}, -120, 5, 5));
    EXPECT_EQ(delta, -120);
    EXPECT_FALSE(SimulateMouseWheel(a, TShiftState{}, 120, 5, 5));
}

TEST(Controls, KeysGoThroughKeyPreviewAndFocusMovesWithTab) {
    ShownForm s;
    auto* a = Put<TProbe>(&s.Form, 0, 0, 50, 50);
    auto* b = Put<TProbe>(&s.Form, 60, 0, 50, 50);
    a->SetTabStop(true);
    b->SetTabStop(true);
    std::vector<std::string> log;
    s.Form.SetKeyPreview(true);
    s.Form.OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) {
        log.push_back("form " + std::to_string(key));
        if (key == 'X') key = 0;
    };
    a->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState shift) {
        log.push_back("a " + std::to_string(key) + (shift.Contains(ssCtrl) ? " ctrl" : ""));
    };
    a->OnExit = [&](TObject*) { log.push_back("exit a"); };
    b->OnEnter = [&](TObject*) { log.push_back("enter b"); };
    a->SetFocus();
    EXPECT_TRUE(a->Focused());
    EXPECT_EQ(s.Form.ActiveControl(), a);
    SimulateKeyDown(nullptr, 'A', TShiftState{ssCtrl});
    SimulateKeyDown(nullptr, 'X', TShiftState{});
    SimulateKeyDown(nullptr, VK_TAB, TShiftState{});
    EXPECT_TRUE(b->Focused());
    EXPECT_EQ(log, (std::vector<std::string>{"form 65", "a 65 ctrl", "form 88", "form 9", "a 9", "exit a",
                                             "enter b"}));
    b->SetEnabled(false);
    EXPECT_FALSE(b->CanFocus());
    EXPECT_EQ(FocusedControl(), nullptr);
    EXPECT_THROW(b->SetFocus(), EInvalidOperation);
}

TEST(Controls, PerformGoesThroughAReplaceableWindowProc) {
    TPanel p(nullptr);
    std::vector<UINT> seen;
    TWndMethod old = p.WindowProc;
    p.WindowProc = [&](TMessage& m) {
        seen.push_back(m.Msg);
        if (m.Msg == WM_USER + 5) m.Result = 77;
        else old(m);
    };
    EXPECT_EQ(p.Perform(WM_USER + 5, 0, 0), 77);
    HWND wnd = p.Handle();
    EXPECT_EQ(GetClassName(wnd), "TPanel");
    EXPECT_EQ(FindControl(wnd), &p);
    EXPECT_EQ(SendMessage(wnd, WM_USER + 5, 0, 0), 77);
    EXPECT_EQ(seen.size(), 2u);
    TPanel named(nullptr);
    named.SetWindowClassName("TFormMain");
    named.SetCaption("Host");
    const HWND created = named.Handle();
    EXPECT_EQ(FindWindow("TFormMain", "Host"), created);
}

TEST(Controls, AFailingPaintIsReportedAndTheOthersStillPaint) {
    ShownForm s;
    auto* box = Put<TPaintBox>(&s.Form, 0, 0, 20, 20);
    box->OnPaint = [](TObject*) { throw EConvertError("paint failed"); };
    auto* p = Put<TProbe>(&s.Form, 30, 0, 20, 20);
    std::string reported;
    Application->OnException = [&](TObject*, const Exception& e) { reported = e.Message(); };
    Application->ProcessMessages();
    Application->OnException = nullptr;
    EXPECT_EQ(reported, "paint failed");
    EXPECT_EQ(s.Pixel(35, 5), clRed);
    EXPECT_GE(p->Paints, 1);
}

TEST(Controls, ACanvasOutsidePaintDrawsIntoTheWindowImage) {
    ShownForm s;
    auto* box = Put<TPaintBox>(&s.Form, 40, 40, 20, 20);
    Application->ProcessMessages();
    box->Canvas()->Brush()->SetColor(clGreen);
    box->Canvas()->FillRect(Bounds(-10, -10, 100, 100));  // clipped to the box
    EXPECT_EQ(s.Pixel(45, 45), clGreen);
    EXPECT_EQ(s.Pixel(39, 45), clWhite);
    EXPECT_EQ(s.Pixel(60, 45), clWhite);
}

TEST(Controls, AFreedControlLeavesNoPixelsBehind) {
    ShownForm s;
    auto* p = Put<TProbe>(&s.Form, 10, 10, 20, 20);
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(15, 15), clRed);
    delete p;
    Application->ProcessMessages();
    EXPECT_EQ(s.Pixel(15, 15), clWhite);
}

TEST(Controls, AnAutomaticDragDropsOnTheControlThatAccepts) {
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 300, 200);
    auto* source = new TPanel(&form);
    source->SetParent(&form);
    source->SetBounds(10, 10, 50, 50);
    source->SetDragMode(dmAutomatic);
    auto* target = new TPanel(&form);
    target->SetParent(&form);
    target->SetBounds(100, 10, 50, 50);
    auto* refusing = new TPanel(&form);
    refusing->SetParent(&form);
    refusing->SetBounds(200, 10, 50, 50);
    form.Show();
    std::vector<std::string> log;
    int downs = 0;
    source->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { ++downs; };
    target->OnDragOver = [&](TObject*, TObject* Source, int X, int Y, TDragState State, bool& Accept) {
        log.push_back("over " + std::to_string(State) + " " + std::to_string(X) + "," + std::to_string(Y));
        Accept = Source == source;
    };
    target->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
        EXPECT_EQ(Source, source);
        log.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
    };
    refusing->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = false; };
    TObject* endTarget = source;
    source->OnEndDrag = [&](TObject*, TObject* Target, int, int) { endTarget = Target; };

    SimulateMouseDown(source, mbLeft, {}, 5, 5);
    EXPECT_TRUE(source->Dragging());
    EXPECT_EQ(downs, 0);  // the press started the drag instead
    SimulateMouseMove(source, TShiftState{ssLeft}, 100, 10);  // over the target at (10, 10)
    SimulateMouseMove(source, TShiftState{ssLeft}, 102, 12);
    SimulateMouseUp(source, mbLeft, {}, 102, 12);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(endTarget, target);
    EXPECT_EQ(log, (std::vector<std::string>{"over 0 10,10", "over 2 12,12", "over 2 12,12", "drop 12,12"}));

    // Dropped where nobody accepts: no drop, and the end names no target.
    log.clear();
    SimulateMouseDown(source, mbLeft, {}, 5, 5);
    SimulateMouseMove(source, TShiftState{ssLeft}, 100, 10);
    SimulateMouseMove(source, TShiftState{ssLeft}, 200, 10);
    SimulateMouseUp(source, mbLeft, {}, 200, 10);
    EXPECT_EQ(endTarget, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"over 0 10,10", "over 1 110,10"}));
    EXPECT_EQ(GetCaptureControl(), nullptr);
}

TEST(Controls, GeometryNearTheIntegerLimitsIsLimitedNotOverflowed) {
    constexpr int kMax = 2147483647;
    for (const char* name : {"ub_child_bounds.txt", "ub_panel_borderwidth.txt", "ub_anchor_left.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream in(std::string(QV_TEST_DATA) + "/" + name, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TForm form(nullptr);
        form.SetBorderStyle(bsNone);
        form.SetBounds(0, 0, 200, 150);
        form.Show();
        auto* panel = dynamic_cast<TPanel*>(ReadComponentFromText(text, &form));
        ASSERT_NE(panel, nullptr);
        panel->SetParent(&form);
        auto* filler = Put<TPanel>(panel, 0, 0, 10, 10);
        filler->SetAlign(alClient);
        panel->SetBounds(10, 10, 120, 90);
        Application->ProcessMessages();
        panel->SetBounds(0, 0, 180, 140);  // anchors follow
        Application->ProcessMessages();
        SimulateMouseDown(&form, mbLeft, {}, 50, 50);
        SimulateMouseUp(&form, mbLeft, {}, 50, 50);
        for (int i = 0; i < panel->ControlCount(); ++i) {
            const TControl* c = panel->Controls(i);
            EXPECT_LE(std::abs(c->Left()), MaxControlCoord);
            EXPECT_LE(c->Width(), MaxControlCoord);
            EXPECT_GE(c->Width(), 0);
            EXPECT_EQ(c->BoundsRect().Right, c->Left() + c->Width());
        }
        EXPECT_LE(panel->BorderWidth(), MaxControlCoord);
        EXPECT_GE(filler->Width(), 0);
        EXPECT_GE(filler->Height(), 0);
    }
    // A bevel as wide as an int allows fills the panel at once.
    TForm form(nullptr);
    form.SetBorderStyle(bsNone);
    form.SetBounds(0, 0, 100, 80);
    form.Show();
    auto* bevelled = Put<TPanel>(&form, 0, 0, 100, 80);
    bevelled->SetBevelWidth(kMax);
    EXPECT_EQ(bevelled->BevelWidth(), MaxControlCoord);
    Application->ProcessMessages();
    for (const TPoint p : {TPoint{0, 0}, TPoint{50, 40}, TPoint{99, 79}}) {
        const TColor pixel = ColorToRGB(form.WindowImage()->GetPixel(p.X, p.Y));
        EXPECT_TRUE(pixel == ColorToRGB(clBtnHighlight) || pixel == ColorToRGB(clBtnShadow)) << p.X << "," << p.Y;
    }
    // Rectangles of any coordinates saturate.
    EXPECT_EQ(Bounds(2147483000, 0, 2147483000, 10).Right, kMax);
    EXPECT_EQ(Rect(-kMax - 1, 0, kMax, 1).Width(), kMax);
    EXPECT_EQ(OffsetRect(Rect(0, 0, kMax, 1), TPoint{5, 0}).Right, kMax);
}

namespace {
// A windowed control that logs the changes of its showing state.
class TShowingProbe : public TCustomControl {
public:
    TShowingProbe(TComponent* owner, std::string name, std::vector<std::string>* log)
        : TCustomControl(owner), FName(std::move(name)), FLog(log) {}

protected:
    void ShowingChanged() override { FLog->push_back(FName + (Showing() ? " shows" : " hides")); }

private:
    std::string FName;
    std::vector<std::string>* FLog;
};
}  // namespace

TEST(Controls, ShowingChangesReachEveryWindowedControlBelow) {
    std::vector<std::string> log;
    TForm form(nullptr);
    auto* pages = new TPageControl(&form);
    pages->SetParent(&form);
    auto* first = new TTabSheet(&form);
    first->SetPageControl(pages);
    auto* second = new TTabSheet(&form);
    second->SetPageControl(pages);
    auto* outer = new TShowingProbe(&form, "outer", &log);
    outer->SetParent(second);
    auto* inner = new TShowingProbe(&form, "inner", &log);
    inner->SetParent(outer);
    EXPECT_TRUE(log.empty());  // nothing shows yet
    form.Show();
    EXPECT_TRUE(log.empty());  // its page is not the active one
    pages->SetActivePage(second);
    EXPECT_EQ(log, (std::vector<std::string>{"inner shows", "outer shows"}));
    log.clear();
    form.Hide();
    EXPECT_EQ(log, (std::vector<std::string>{"outer hides", "inner hides"}));
    log.clear();
    form.Show();
    pages->SetActivePage(first);
    inner->SetParent(first);  // a new parent that shows
    outer->SetVisible(true);  // no change: not showing before or after
    EXPECT_EQ(log, (std::vector<std::string>{"inner shows", "outer shows", "outer hides", "inner hides",
                                             "inner shows"}));
}
