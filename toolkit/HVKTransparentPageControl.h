#pragma once
// A page control on the framed container: its tabs are buttons laid out along one side, and its sheets
// are ordered by a page index of their own, independent of the order in which they were added. Sheets
// can hide their tab, be unavailable, or be tool tabs without a button; one sheet can be shown for a
// while and then left again.
#include <string>
#include <vector>

#include "platform/ui/comctrls.h"
#include "toolkit/HVKTransparentControl.h"
#include "toolkit/HVKTransparentTypes.h"

class THVKTransparentPageControl;
class TReader;

enum TUserPagePositions { uppHead, uppTail };

class THVKTransparentTabSheet : public THVKTransparentControl {
    QV_CLASS(THVKTransparentTabSheet, THVKTransparentControl)
public:
    explicit THVKTransparentTabSheet(TComponent* AOwner);
    ~THVKTransparentTabSheet() override;

    bool IsToolTab() const { return FIsToolTab; }
    void SetIsToolTab(bool Value) { FIsToolTab = Value; }
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool Value);
    // An unavailable sheet shows no tab and takes no place in the tab order.
    bool TabAvaible() const { return FTabAvaible; }
    void SetTabAvaible(bool Value);
    int PageIndex() const { return FPageIndex; }
    void SetPageIndex(int Value);
    THVKTransparentPageControl* PageControl() const { return FPageControl; }
    // Leaves the old control and becomes a page of the new one.
    void SetPageControl(THVKTransparentPageControl* Control);
    THVKTransparentPageButton* Button() const { return FButton; }
    void SetButton(THVKTransparentPageButton* Button);

    // Aligned to the client while the parent is a page control.
    void SetParent(TWinControl* AParent) override;
    // A sheet read inside a page control becomes one of its pages.
    void ReadState(TReader& Reader) override;

protected:
    void TextChanged() override;

private:
    friend class THVKTransparentPageControl;
    bool Designing() const;
    bool FIsToolTab = false;
    bool FTabVisible = true;
    bool FTabAvaible = true;
    int FPageIndex = 0;
    THVKTransparentPageControl* FPageControl = nullptr;
    THVKTransparentPageButton* FButton = nullptr;
};

class THVKTransparentPageControl : public THVKTransparentControl {
    QV_CLASS(THVKTransparentPageControl, THVKTransparentControl)
public:
    explicit THVKTransparentPageControl(TComponent* AOwner);
    ~THVKTransparentPageControl() override;

    // Given to every sheet, and to the sheets added later.
    TControlBorderStyle TabSheetControlBorderStyle() const { return FTabSheetControlBorderStyle; }
    void SetTabSheetControlBorderStyle(TControlBorderStyle Value);
    int ButtonHeight() const { return FButtonHeight; }
    void SetButtonHeight(int Value);
    int ButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    int ActivePageIndex() const { return FActivePageIndex; }
    // Shows the sheet with page index P (the first sheet when none has it) and hides the one shown.
    void SetActivePageIndex(int P);
    // A design aid: setting it adds a page.
    bool NewTab() const { return false; }
    void SetNewTab(bool Value);
    TTabPosition TabPosition() const { return FTabPosition; }
    void SetTabPosition(TTabPosition Value);
    THVKButtonOrientation TabButtonOrientation() const { return FTabButtonOrientation; }
    void SetTabButtonOrientation(THVKButtonOrientation Value);

    THVKTransparentTabSheet* AddPage(const std::string& Caption);
    // Base + "0", or Base followed by the first Count for which the control's owner has no such component.
    virtual std::string FindUniqueName(const std::string& Base, int& Count);
    void InsertPage(THVKTransparentTabSheet* Sheet);
    void RemovePage(THVKTransparentTabSheet* Sheet);
    // Frees the active sheet; the next sheet in page order shows, else the one before it.
    void DeletePage();
    // The sheet with page index P, else the first sheet; nullptr without sheets.
    THVKTransparentTabSheet* GetPage(int P) const;
    int GetPageCount() const { return static_cast<int>(FSheets.size()); }
    int IndexFromPageIndex(int P) const;
    int OrderPosFromPageIndex(int P) const;
    int GetNextPageIndex() const;
    int GetPreviousPageIndex() const;
    void NextPage();
    void PreviousPage();
    void MoveTabDown();
    void MoveTabUp();
    void SetTempPage(THVKTransparentTabSheet* Sheet);
    void ResetTempPage();
    void AddUserPage(const std::string& Caption, THVKTransparentTabSheet* Sheet, TUserPagePositions Position);
    // Places the tab buttons along the tab side by the order of their sheets.
    void LayoutButtons();

    void SetParent(TWinControl* AParent) override;
    void AdjustClientRect(TRect& Rect) override;

protected:
    void Click() override {}
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Resize() override;
    bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;

private:
    friend class THVKTransparentTabSheet;
    bool Designing() const;
    bool InOrder(const THVKTransparentTabSheet* Sheet) const;
    // The sheet in page order after (or before) page index P, or nullptr.
    THVKTransparentTabSheet* Neighbour(int P, bool After, const THVKTransparentTabSheet* Skip) const;
    void ButtonClicked(TObject* Sender);
    void SwapWith(THVKTransparentTabSheet* Other);
    void SizeButtons();

    TControlBorderStyle FTabSheetControlBorderStyle = cbsFrameIn;
    int FButtonHeight = 24;
    int FButtonWidth = 100;
    int FActivePageIndex = 0;
    TTabPosition FTabPosition = tpLeft;
    THVKButtonOrientation FTabButtonOrientation = boHorizontal;
    std::vector<THVKTransparentTabSheet*> FSheets;
    THVKTransparentTabSheet* FTempPredecessor = nullptr;
};
