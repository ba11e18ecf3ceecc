#pragma once
// Components shaped like a worksheet (a page control with pages and panels) and a panel with a
// property of every kind, shared by the streaming tests.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/classes.h"
#include "platform/stream/collection.h"
#include "platform/stream/component.h"
#include "platform/stream/filer.h"
#include "platform/stream/streams.h"
#include "platform/stream/typinfo.h"

using TTestColor = int32_t;
constexpr TTestColor clTestBtnFace = static_cast<TTestColor>(0x8000000F);
constexpr TTestColor clTestWindowText = static_cast<TTestColor>(0x80000008);
constexpr TTestColor clTestRed = 0x0000FF;

// Counts live test components, so a failed read can be shown to free what it built.
class TTestControl : public TComponent {
    QV_CLASS(TTestControl, TComponent)
public:
    explicit TTestControl(TComponent* owner) : TComponent(owner) { ++Alive; }
    ~TTestControl() override { --Alive; }
    static inline int Alive = 0;

    int Left() const { return FLeft; }
    void SetLeft(int v) { FLeft = v; }
    int Top() const { return FTop; }
    void SetTop(int v) { FTop = v; }
    int Width() const { return FWidth; }
    void SetWidth(int v) { FWidth = v; }
    int Height() const { return FHeight; }
    void SetHeight(int v) { FHeight = v; }
    virtual bool IsBoundsStored() const { return true; }

    void Loaded() override;
    int LoadedCalls = 0;
    bool LoadedWhileLoading = false;
    bool ReadingAtLoaded = true;

private:
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 100;
    int FHeight = 100;
};

PUBLISHED(TTestControl, TComponent,
    PROPERTY("Left", &TTestControl::Left, &TTestControl::SetLeft, Stored(&TTestControl::IsBoundsStored)),
    PROPERTY("Top", &TTestControl::Top, &TTestControl::SetTop, Stored(&TTestControl::IsBoundsStored)),
    PROPERTY("Width", &TTestControl::Width, &TTestControl::SetWidth, Default(100)),
    PROPERTY("Height", &TTestControl::Height, &TTestControl::SetHeight, Default(100)));

class TQvPageControl : public TTestControl {
    QV_CLASS(TQvPageControl, TTestControl)
public:
    using TTestControl::TTestControl;
    std::string ProjectName() const { return FProjectName; }
    void SetProjectName(const std::string& v) { FProjectName = v; }
    std::string ProjectDescription() const { return FProjectDescription; }
    void SetProjectDescription(const std::string& v) { FProjectDescription = v; }
    std::string Author() const { return FAuthor; }
    void SetAuthor(const std::string& v) { FAuthor = v; }

private:
    std::string FProjectName, FProjectDescription, FAuthor;
};

PUBLISHED(TQvPageControl, TTestControl,
    PROPERTY("ProjectName", &TQvPageControl::ProjectName, &TQvPageControl::SetProjectName),
    PROPERTY("ProjectDescription", &TQvPageControl::ProjectDescription, &TQvPageControl::SetProjectDescription),
    PROPERTY("Author", &TQvPageControl::Author, &TQvPageControl::SetAuthor));

class TQvPanelTabPage : public TTestControl {
    QV_CLASS(TQvPanelTabPage, TTestControl)
public:
    using TTestControl::TTestControl;
    bool IsBoundsStored() const override { return false; }
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool v) { FShowGrid = v; }

private:
    std::string FCaption;
    bool FShowGrid = true;
};

PUBLISHED(TQvPanelTabPage, TTestControl,
    PROPERTY("Caption", &TQvPanelTabPage::Caption, &TQvPanelTabPage::SetCaption),
    PROPERTY("ShowGrid", &TQvPanelTabPage::ShowGrid, &TQvPanelTabPage::SetShowGrid, Default(true)));

enum TTestFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
QV_ENUM_IDENTS(TTestFontStyle, fsBold, fsItalic, fsUnderline, fsStrikeOut)
using TTestFontStyles = TSet<TTestFontStyle>;

class TTestFont : public TPersistent {
    QV_CLASS(TTestFont, TPersistent)
public:
    TTestColor Color() const { return FColor; }
    void SetColor(TTestColor v) { FColor = v; }
    TTestFontStyles Style() const { return FStyle; }
    void SetStyle(TTestFontStyles v) { FStyle = v; }
    int Size() const { return FSize; }
    void SetSize(int v) { FSize = v; }

private:
    TTestColor FColor = clTestWindowText;
    TTestFontStyles FStyle;
    int FSize = 8;
};

PUBLISHED(TTestFont, TPersistent,
    PROPERTY("Color", &TTestFont::Color, &TTestFont::SetColor, Idents("TTestColor")),
    PROPERTY("Size", &TTestFont::Size, &TTestFont::SetSize, Default(8)),
    PROPERTY("Style", &TTestFont::Style, &TTestFont::SetStyle));

// A panel with an ini text kept as a defined list of strings.
class TQvRkADPanel : public TTestControl {
    QV_CLASS(TQvRkADPanel, TTestControl)
public:
    using TTestControl::TTestControl;
    std::string ObjectDescription() const { return FObjectDescription; }
    void SetObjectDescription(const std::string& v) { FObjectDescription = v; }
    TTestFont* Font() const { return const_cast<TTestFont*>(&FFont); }
    TComponent* Partner() const { return FPartner; }
    void SetPartner(TComponent* v) { FPartner = v; }
    std::vector<std::string> Settings;

    void DefineProperties(TFiler* filer) override {
        TTestControl::DefineProperties(filer);
        filer->DefineProperty(
            "QvDataSourcePropertiesEx",
            [this](TReader& r) {
                Settings.clear();
                r.ReadListBegin();
                while (!r.EndOfList()) Settings.push_back(r.ReadString());
                r.ReadListEnd();
            },
            [this](TWriter& w) {
                w.WriteListBegin();
                for (const std::string& s : Settings) w.WriteString(s);
                w.WriteListEnd();
            },
            !Settings.empty());
    }

private:
    std::string FObjectDescription;
    TTestFont FFont;
    TComponent* FPartner = nullptr;
};

PUBLISHED(TQvRkADPanel, TTestControl,
    PROPERTY("ObjectDescription", &TQvRkADPanel::ObjectDescription, &TQvRkADPanel::SetObjectDescription),
    PROPERTY("Font", &TQvRkADPanel::Font, nullptr),
    PROPERTY("Partner", &TQvRkADPanel::Partner, &TQvRkADPanel::SetPartner));

// A panel with a reference to a source and a defined list of integers.
class TQvOscilloscope : public TTestControl {
    QV_CLASS(TQvOscilloscope, TTestControl)
public:
    using TTestControl::TTestControl;
    TQvRkADPanel* MeasureSource() const { return FMeasureSource; }
    void SetMeasureSource(TQvRkADPanel* v) { FMeasureSource = v; }
    std::vector<int> Channels;
    bool SourceSetAtLoaded = false;

    void Loaded() override {
        TTestControl::Loaded();
        SourceSetAtLoaded = FMeasureSource != nullptr;
    }

    void DefineProperties(TFiler* filer) override {
        TTestControl::DefineProperties(filer);
        filer->DefineProperty(
            "FakeQvOscilloscopeProperties",
            [this](TReader& r) {
                Channels.clear();
                r.ReadListBegin();
                while (!r.EndOfList()) Channels.push_back(r.ReadInteger());
                r.ReadListEnd();
            },
            [this](TWriter& w) {
                w.WriteListBegin();
                for (int c : Channels) w.WriteInteger(c);
                w.WriteListEnd();
            },
            !Channels.empty());
    }

private:
    TQvRkADPanel* FMeasureSource = nullptr;
};

PUBLISHED(TQvOscilloscope, TTestControl,
    PROPERTY("MeasureSource", &TQvOscilloscope::MeasureSource, &TQvOscilloscope::SetMeasureSource));

enum TTestMode { tmIdle, tmRun, tmHold };
QV_ENUM_IDENTS(TTestMode, tmIdle, tmRun, tmHold)
using TTestModes = TSet<TTestMode>;

class TTestItem : public TCollectionItem {
    QV_CLASS(TTestItem, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& v) { FCaption = v; }
    int Value() const { return FValue; }
    void SetValue(int v) { FValue = v; }
    TTestFont* Font() const { return const_cast<TTestFont*>(&FFont); }
    void Assign(const TPersistent* source) override {
        auto* item = dynamic_cast<const TTestItem*>(source);
        if (!item) return TCollectionItem::Assign(source);
        FCaption = item->FCaption;
        FValue = item->FValue;
    }

private:
    std::string FCaption;
    int FValue = 0;
    TTestFont FFont;
};

PUBLISHED(TTestItem, TCollectionItem,
    PROPERTY("Caption", &TTestItem::Caption, &TTestItem::SetCaption),
    PROPERTY("Value", &TTestItem::Value, &TTestItem::SetValue, Default(0)),
    PROPERTY("Font", &TTestItem::Font, nullptr));

// Every property kind, and defined properties of every value type.
class TTestKinds : public TTestControl {
    QV_CLASS(TTestKinds, TTestControl)
public:
    explicit TTestKinds(TComponent* owner) : TTestControl(owner) {}
    ~TTestKinds() override { DestroyComponents(); }

    int64_t Big() const { return FBig; }
    void SetBig(int64_t v) { FBig = v; }
    double Ratio() const { return FRatio; }
    void SetRatio(double v) { FRatio = v; }
    float Gain() const { return FGain; }
    void SetGain(float v) { FGain = v; }
    std::string Text() const { return FText; }
    void SetText(const std::string& v) { FText = v; }
    bool Active() const { return FActive; }
    void SetActive(bool v) { FActive = v; }
    TTestMode Mode() const { return FMode; }
    void SetMode(TTestMode v) { FMode = v; }
    TTestModes Modes() const { return FModes; }
    void SetModes(TTestModes v) { FModes = v; }
    TTestColor Color() const { return FColor; }
    void SetColor(TTestColor v) { FColor = v; }
    TTestControl* Buddy() const { return FBuddy; }
    void SetBuddy(TTestControl* v) {
        if (FBuddy) FBuddy->RemoveFreeNotification(this);
        FBuddy = v;
        if (FBuddy) FBuddy->FreeNotification(this);
    }
    TTestFont* Font() const { return const_cast<TTestFont*>(&FFont); }
    TCollection* Items() const { return const_cast<TCollection*>(&FItems); }
    TStringList* Lines() const { return const_cast<TStringList*>(&FLines); }

    std::vector<std::string> Names;
    std::vector<int64_t> Numbers;
    std::vector<double> Values;
    std::vector<float> Singles;
    std::vector<uint8_t> Blob;
    bool Flag = false;
    std::string Ident;

    void DefineProperties(TFiler* filer) override {
        TTestControl::DefineProperties(filer);
        filer->DefineProperty(
            "Names",
            [this](TReader& r) {
                r.ReadListBegin();
                while (!r.EndOfList()) Names.push_back(r.ReadString());
                r.ReadListEnd();
            },
            [this](TWriter& w) {
                w.WriteListBegin();
                for (auto& s : Names) w.WriteString(s);
                w.WriteListEnd();
            },
            !Names.empty());
        filer->DefineProperty(
            "Numbers",
            [this](TReader& r) {
                r.ReadListBegin();
                while (!r.EndOfList()) Numbers.push_back(r.ReadInt64());
                r.ReadListEnd();
            },
            [this](TWriter& w) {
                w.WriteListBegin();
                for (auto n : Numbers) w.WriteInt64(n);
                w.WriteListEnd();
            },
            !Numbers.empty());
        filer->DefineProperty(
            "Values",
            [this](TReader& r) {
                r.ReadListBegin();
                r.ReadListBegin();
                while (!r.EndOfList()) Values.push_back(r.ReadDouble());
                r.ReadListEnd();
                r.ReadListBegin();
                while (!r.EndOfList()) Singles.push_back(r.ReadSingle());
                r.ReadListEnd();
                Flag = r.ReadBoolean();
                Ident = r.ReadIdent();
                r.ReadListEnd();
            },
            [this](TWriter& w) {
                w.WriteListBegin();
                w.WriteListBegin();
                for (double d : Values) w.WriteDouble(d);
                w.WriteListEnd();
                w.WriteListBegin();
                for (float f : Singles) w.WriteSingle(f);
                w.WriteListEnd();
                w.WriteBoolean(Flag);
                w.WriteIdent(Ident);
                w.WriteListEnd();
            },
            !Values.empty());
        filer->DefineBinaryProperty(
            "Blob",
            [this](TStream& s) {
                Blob.resize(static_cast<size_t>(s.Size()));
                s.ReadBuffer(Blob.data(), s.Size());
            },
            [this](TStream& s) { s.WriteBuffer(Blob.data(), static_cast<int64_t>(Blob.size())); }, !Blob.empty());
    }

private:
    int64_t FBig = 0;
    double FRatio = 0;
    float FGain = 1;
    std::string FText;
    bool FActive = false;
    TTestMode FMode = tmIdle;
    TTestModes FModes;
    TTestColor FColor = clTestBtnFace;
    TTestControl* FBuddy = nullptr;
    TTestFont FFont;
    TCollection FItems{CollectionItemFactory<TTestItem>(), this};
    TStringList FLines;

protected:
    void Notification(TComponent* c, TOperation op) override {
        TTestControl::Notification(c, op);
        if (op == opRemove && c == FBuddy) FBuddy = nullptr;
    }
};

PUBLISHED(TTestKinds, TTestControl,
    PROPERTY("Big", &TTestKinds::Big, &TTestKinds::SetBig),
    PROPERTY("Ratio", &TTestKinds::Ratio, &TTestKinds::SetRatio),
    PROPERTY("Gain", &TTestKinds::Gain, &TTestKinds::SetGain, Default(1.0)),
    PROPERTY("Text", &TTestKinds::Text, &TTestKinds::SetText),
    PROPERTY("Active", &TTestKinds::Active, &TTestKinds::SetActive, Default(false)),
    PROPERTY("Mode", &TTestKinds::Mode, &TTestKinds::SetMode, Default(tmIdle)),
    PROPERTY("Modes", &TTestKinds::Modes, &TTestKinds::SetModes),
    PROPERTY("Color", &TTestKinds::Color, &TTestKinds::SetColor, Idents("TTestColor"), Default(clTestBtnFace)),
    PROPERTY("Buddy", &TTestKinds::Buddy, &TTestKinds::SetBuddy),
    PROPERTY("Font", &TTestKinds::Font, nullptr),
    PROPERTY("Items", &TTestKinds::Items, nullptr),
    PROPERTY("Lines", &TTestKinds::Lines, nullptr));

inline void TTestControl::Loaded() {
    LoadedWhileLoading = ComponentState().Contains(csLoading);
    ReadingAtLoaded = ComponentState().Contains(csReading);
    TComponent::Loaded();
    ++LoadedCalls;
}

// The colour identifiers of the tests, registered the way the graphics module registers its own.
inline bool TestColorToIdent(int32_t c, std::string& s) {
    if (c == clTestBtnFace) s = "clBtnFace";
    else if (c == clTestWindowText) s = "clWindowText";
    else if (c == clTestRed) s = "clRed";
    else return false;
    return true;
}
inline bool TestIdentToColor(const std::string& s, int32_t& c) {
    if (s == "clBtnFace") c = clTestBtnFace;
    else if (s == "clWindowText") c = clTestWindowText;
    else if (s == "clRed") c = clTestRed;
    else return false;
    return true;
}

inline void RegisterTestClasses() {
    for (TClass cls : {TTestControl::StaticClass(), TQvPageControl::StaticClass(), TQvPanelTabPage::StaticClass(),
                       TQvRkADPanel::StaticClass(), TQvOscilloscope::StaticClass(), TTestKinds::StaticClass()}) {
        RegisterClass(cls);
    }
    RegisterIntegerIdents<int32_t>("TTestColor", &TestColorToIdent, &TestIdentToColor);
}
