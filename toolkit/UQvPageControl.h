/*
 * Declares a page control whose settings live in private fields, reached through getter and setter
 * pairs that the table at the end binds to property names. A value arriving through that table
 * passes the same setter as one set from code, so range checks and copying apply to both. Most
 * setters just store their value; the active page index is the exception, as it may be postponed
 * during loading or turned down by a callback. Listeners are held in shared records so that they
 * can be removed while a change is being announced.
 */
#pragma once
// The host's worksheet: a page control whose pages carry the panels and which also carries the
// project's information (name, description, author, version, dependencies, distribution settings,
// grid and virtual page size) as published, streamed properties. Any number of listeners hear when
// the user changes the page.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/classes.h"  // the published Dependencies needs the whole class
#include "platform/core/method.h"
#include "platform/gfx/picture.h"  // the published LogoImage and DistributionIcon need the whole classes
#include "platform/ui/comctrls.h"

// May refuse a change of the active page to NewPageIndex.
using TNotifyActivePageChangeEventFunc = std::function<bool(TObject* Sender, int NewPageIndex)>;

// The control owns its picture, its icon and its four lists. Their getters return plain pointers
// into it, which callers must not delete or use after the control is gone.
class TQvPageControl : public TPageControl {
    QV_CLASS(TQvPageControl, TPageControl)
public:
    explicit TQvPageControl(TComponent* AOwner);
    ~TQvPageControl() override;

    // Values of 0 or less are ignored.
    int VirtualWidth() const { return FVirtualWidth; }
    // An ignored value leaves the earlier width in force: after 800, setting 0 or -5 still reads
    // back 800.
    void SetVirtualWidth(int Value);
    int VirtualHeight() const { return FVirtualHeight; }
    void SetVirtualHeight(int Value);
    bool RuntimeMode() const { return FRuntimeMode; }
    // Only stores the flag; nothing else in the control reacts to the switch at this point.
    void SetRuntimeMode(bool Value) { FRuntimeMode = Value; }
    // Values outside 1..2000 are ignored.
    int GridSizeX() const { return FGridSizeX; }
    // Both limits are themselves accepted. Starting from 10, a value of 2000 is taken, while 0 or
    // 2001 leaves 10, so code that divides by the grid size never meets a zero.
    void SetGridSizeX(int Value);
    int GridSizeY() const { return FGridSizeY; }
    void SetGridSizeY(int Value);
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool Value) { FShowGrid = Value; }
    bool SnapToGrid() const { return FSnapToGrid; }
    // Independent of ShowGrid: snapping can be on while the grid is hidden, and neither setter
    // touches the other.
    void SetSnapToGrid(bool Value) { FSnapToGrid = Value; }
    TColor BkgColor() const { return FBkgColor; }
    // Only stores the colour; no repaint is requested here.
    void SetBkgColor(TColor Value) { FBkgColor = Value; }
    const std::string& VersionInfo() const { return FVersionInfo; }
    void SetVersionInfo(const std::string& Value) { FVersionInfo = Value; }
    // Never null: the picture is created with the control and later assignments copy into that
    // same object.
    TPicture* LogoImage() const { return FLogoImage.get(); }
    void SetLogoImage(const TPicture* Value);  // copies
    const std::string& Reserved2() const { return FReserved2; }
    void SetReserved2(const std::string& Value) { FReserved2 = Value; }
    const std::string& Author() const { return FAuthor; }
    void SetAuthor(const std::string& Value) { FAuthor = Value; }
    const std::string& Company() const { return FCompany; }
    void SetCompany(const std::string& Value) { FCompany = Value; }
    const std::string& Copyright() const { return FCopyright; }
    void SetCopyright(const std::string& Value) { FCopyright = Value; }
    const std::string& ProjectName() const { return FProjectName; }
    void SetProjectName(const std::string& Value) { FProjectName = Value; }
    const std::string& ProjectDescription() const { return FProjectDescription; }
    void SetProjectDescription(const std::string& Value) { FProjectDescription = Value; }
    const std::string& Contact() const { return FContact; }
    void SetContact(const std::string& Value) { FContact = Value; }

    // While the control is being loaded the index is only remembered, and applied once loading has
    // finished. Otherwise the page changes when the index is a page's, differs from the active one
    // and OnActivePageIndexChanged, when assigned, agrees.
    int ActivePageIndex() const { return TPageControl::ActivePageIndex(); }
    // With three pages and page 0 active, index 2 is put to the callback and then applied, while
    // -1, 3 and 0 return without asking it. A refused or ignored index raises no error, so a
    // caller that needs to know must read ActivePageIndex afterwards.
    void SetActivePageIndex(int Value);
    // Called before the switch, so ActivePageIndex still gives the old page inside it. Returning
    // false keeps that page; with no callback assigned, nothing can refuse. It is also asked about
    // the index remembered from loading if it is assigned by then.
    TNotifyActivePageChangeEventFunc OnActivePageIndexChanged;

    // The four version numbers are stored separately from the VersionInfo text. No setter updates
    // the others, so code that changes one must keep them in step itself.
    int VersionMajor() const { return FVersionMajor; }
    void SetVersionMajor(int Value) { FVersionMajor = Value; }
    int VersionMinor() const { return FVersionMinor; }
    void SetVersionMinor(int Value) { FVersionMinor = Value; }
    int VersionRelease() const { return FVersionRelease; }
    void SetVersionRelease(int Value) { FVersionRelease = Value; }
    int VersionBuild() const { return FVersionBuild; }
    void SetVersionBuild(int Value) { FVersionBuild = Value; }
    const std::string& QvZmVersion() const { return FQvZmVersion; }
    void SetQvZmVersion(const std::string& Value) { FQvZmVersion = Value; }

    // Each setter copies into the list of its own name.
    TStrings* AutoDependencies() const;
    // Passing null empties the list. Changes made through the pointer from AutoDependencies act on
    // the same list without passing this setter.
    void SetAutoDependencies(const TStrings* Value);
    TStrings* Dependencies() const;
    void SetDependencies(const TStrings* Value);
    TStrings* UserDependencies() const;
    void SetUserDependencies(const TStrings* Value);
    TStrings* UnusedDependencies() const;
    void SetUnusedDependencies(const TStrings* Value);

    const std::string& DistributionDestinationFolder() const { return FDistributionDestinationFolder; }
    void SetDistributionDestinationFolder(const std::string& Value) { FDistributionDestinationFolder = Value; }
    const std::string& DistributionProgramGroup() const { return FDistributionProgramGroup; }
    void SetDistributionProgramGroup(const std::string& Value) { FDistributionProgramGroup = Value; }
    const std::string& DistributionTitleBar() const { return FDistributionTitleBar; }
    void SetDistributionTitleBar(const std::string& Value) { FDistributionTitleBar = Value; }
    // Do not keep this pointer across SetDistributionIcon: a null argument there destroys the
    // current icon and puts another object in its place.
    TIcon* DistributionIcon() const { return FDistributionIcon.get(); }
    void SetDistributionIcon(const TIcon* Value);  // copies
    bool DistributionDesktopIcon() const { return FDistributionDesktopIcon; }
    void SetDistributionDesktopIcon(bool Value) { FDistributionDesktopIcon = Value; }
    // Any integer is accepted and kept as it is, so code that picks a case by it must cope with
    // unknown values.
    int DeviceExchangeMethod() const { return FDeviceExchangeMethod; }
    void SetDeviceExchangeMethod(int Value) { FDeviceExchangeMethod = Value; }

    // Listeners of page changes, called in registration order after OnChange.
    void AddOnchangeEvent(const TNotifyMethod& Handler);
    // Removes the first registration of exactly this handler (the same method of the same object).
    void DeleteOnchangeEvent(const TNotifyMethod& Handler);

protected:
    // Must keep calling the inherited version, which raises OnChange; the listeners follow once
    // that returns.
    void Change() override;
    // Applies the index remembered during loading at most once, because the memory is emptied
    // before the index is set.
    void Loaded() override;

private:
    // One registration. It lives on the heap and is shared, so the list and any copy of it see the
    // same Deleted mark.
    struct TListener {
        TNotifyMethod Handler;
        // Goes from false to true once, when the registration is removed; a handler added again
        // gets a new record.
        bool Deleted = false;
    };

    // The two sizes have no initialiser here because the constructor takes them from the screen. A
    // project without stored sizes therefore depends on the machine that opens it.
    int FVirtualWidth;
    int FVirtualHeight;
    bool FRuntimeMode = false;
    // Initial values bypass the setters, so a new starting size must itself lie within 1..2000.
    int FGridSizeX = 10;
    int FGridSizeY = 10;
    bool FShowGrid = true;
    bool FSnapToGrid = true;
    TColor FBkgColor = clBtnFace;
    std::string FVersionInfo;
    std::unique_ptr<TPicture> FLogoImage;
    std::string FReserved2;
    std::string FAuthor;
    std::string FCompany;
    std::string FCopyright;
    std::string FProjectName;
    std::string FProjectDescription;
    std::string FContact;
    int FVersionMajor = 0;
    int FVersionMinor = 0;
    int FVersionRelease = 0;
    int FVersionBuild = 0;
    std::string FQvZmVersion;
    // Four separate lists, created with the control and never replaced. Nothing in this class
    // moves or compares names between them.
    std::unique_ptr<TStringList> FAutoDependencies;
    std::unique_ptr<TStringList> FDependencies;
    std::unique_ptr<TStringList> FUserDependencies;
    std::unique_ptr<TStringList> FUnusedDependencies;
    std::string FDistributionDestinationFolder;
    std::string FDistributionProgramGroup;
    std::string FDistributionTitleBar;
    std::unique_ptr<TIcon> FDistributionIcon;
    bool FDistributionDesktopIcon = true;
    int FDeviceExchangeMethod = 0;
    // Shared so that Change can walk a copy while a listener deletes registrations.
    std::vector<std::shared_ptr<TListener>> FListeners;
    // Empty means that no index was set during loading. A special number would not do, since 0 is
    // a real page and -1 could itself be stored; the latter is later dropped by the range check.
    std::optional<int> FLoadingPageIndex;
};

// The quoted names are part of the stored project format, so renaming one cuts off projects
// already saved. Each Default must equal the value a new control starts with, because a property
// at its default is left out of the stream: were FDistributionDesktopIcon to start as false, a
// project saved with true would load as false. AutoDependencies is marked Stored(false) and is not
// written at all. ActivePageIndex needs no particular place in the table, since loading only
// remembers it.
PUBLISHED(TQvPageControl, TPageControl,
    PROPERTY("VirtualWidth", &TQvPageControl::VirtualWidth, &TQvPageControl::SetVirtualWidth),
    PROPERTY("VirtualHeight", &TQvPageControl::VirtualHeight, &TQvPageControl::SetVirtualHeight),
    PROPERTY("RuntimeMode", &TQvPageControl::RuntimeMode, &TQvPageControl::SetRuntimeMode),
    PROPERTY("GridSizeX", &TQvPageControl::GridSizeX, &TQvPageControl::SetGridSizeX),
    PROPERTY("GridSizeY", &TQvPageControl::GridSizeY, &TQvPageControl::SetGridSizeY),
    PROPERTY("ShowGrid", &TQvPageControl::ShowGrid, &TQvPageControl::SetShowGrid),
    PROPERTY("SnapToGrid", &TQvPageControl::SnapToGrid, &TQvPageControl::SetSnapToGrid),
    PROPERTY("BkgColor", &TQvPageControl::BkgColor, &TQvPageControl::SetBkgColor, Idents("TColor"),
             Default(clBtnFace)),
    PROPERTY("VersionInfo", &TQvPageControl::VersionInfo, &TQvPageControl::SetVersionInfo),
    PROPERTY("LogoImage", &TQvPageControl::LogoImage, &TQvPageControl::SetLogoImage),
    PROPERTY("Reserved2", &TQvPageControl::Reserved2, &TQvPageControl::SetReserved2),
    PROPERTY("Author", &TQvPageControl::Author, &TQvPageControl::SetAuthor),
    PROPERTY("Company", &TQvPageControl::Company, &TQvPageControl::SetCompany),
    PROPERTY("Copyright", &TQvPageControl::Copyright, &TQvPageControl::SetCopyright),
    PROPERTY("ProjectName", &TQvPageControl::ProjectName, &TQvPageControl::SetProjectName),
    PROPERTY("ProjectDescription", &TQvPageControl::ProjectDescription, &TQvPageControl::SetProjectDescription),
    PROPERTY("Contact", &TQvPageControl::Contact, &TQvPageControl::SetContact),
    PROPERTY("ActivePageIndex", &TQvPageControl::ActivePageIndex, &TQvPageControl::SetActivePageIndex),
    PROPERTY("VersionMajor", &TQvPageControl::VersionMajor, &TQvPageControl::SetVersionMajor, Default(0)),
    PROPERTY("VersionMinor", &TQvPageControl::VersionMinor, &TQvPageControl::SetVersionMinor, Default(0)),
    PROPERTY("VersionRelease", &TQvPageControl::VersionRelease, &TQvPageControl::SetVersionRelease, Default(0)),
    PROPERTY("VersionBuild", &TQvPageControl::VersionBuild, &TQvPageControl::SetVersionBuild, Default(0)),
    PROPERTY("QvZmVersion", &TQvPageControl::QvZmVersion, &TQvPageControl::SetQvZmVersion),
    PROPERTY("AutoDependencies", &TQvPageControl::AutoDependencies, &TQvPageControl::SetAutoDependencies,
             Stored(false)),
    PROPERTY("Dependencies", &TQvPageControl::Dependencies, &TQvPageControl::SetDependencies),
    PROPERTY("UserDependencies", &TQvPageControl::UserDependencies, &TQvPageControl::SetUserDependencies),
    PROPERTY("UnusedDependencies", &TQvPageControl::UnusedDependencies, &TQvPageControl::SetUnusedDependencies),
    PROPERTY("TabPosition", &TQvPageControl::TabPosition, &TQvPageControl::SetTabPosition, Default(tpTop)),
    PROPERTY("DistributionDestinationFolder", &TQvPageControl::DistributionDestinationFolder,
             &TQvPageControl::SetDistributionDestinationFolder),
    PROPERTY("DistributionProgramGroup", &TQvPageControl::DistributionProgramGroup,
             &TQvPageControl::SetDistributionProgramGroup),
    PROPERTY("DistributionTitleBar", &TQvPageControl::DistributionTitleBar, &TQvPageControl::SetDistributionTitleBar),
    PROPERTY("DistributionIcon", &TQvPageControl::DistributionIcon, &TQvPageControl::SetDistributionIcon),
    PROPERTY("DistributionDesktopIcon", &TQvPageControl::DistributionDesktopIcon,
             &TQvPageControl::SetDistributionDesktopIcon, Default(true)),
    PROPERTY("DeviceExchangeMethod", &TQvPageControl::DeviceExchangeMethod, &TQvPageControl::SetDeviceExchangeMethod,
             Default(0)));
