#pragma once
// For the tests of the operator panels: the reference host with a worksheet whose panels are the
// test targets of the connection editors and the panels under test, and where pictures go.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "framework/XqControlSource.h"
#include "framework/XqHostConnection.h"
#include "framework/tests/ConnectionTestPanels.h"
#include "host/QvHost.h"
#include "platform/core/tests/scratchfile.h"
#include "platform/ui/application.h"
#include "platform/ui/extctrls.h"

namespace optest {

// The host's main form with one sheet that owns and shows the panels.
struct TOperatorHost {
    TFormMain Host{nullptr};
    TPanel* Sheet;
    TOperatorHost() {
        Host.SetBounds(0, 0, 480, 240);
        Sheet = New<TPanel>(&Host);
        Sheet->SetName("Worksheet");
        Sheet->SetParent(&Host);
        Sheet->SetAlign(alClient);
        Sheet->SetColor(clWhite);
    }
    template <class T>
    T* Add(const char* Name, const char* Description, int Left, int Top = 8) {
        T* panel = New<T>(Sheet);
        panel->SetName(Name);
        panel->SetParent(Sheet);
        panel->SetObjectDescription(Description);
        panel->SetLeft(Left);
        panel->SetTop(Top);
        return panel;
    }
    // A screenshot of the host in PICTURES/Name.png.
    bool Picture(const std::string& Name) {
        Host.Show();
        Application->ProcessMessages();
        std::filesystem::create_directories(QV_TEST_PICTURES);
        return TakeScreenshot(&Host, std::string(QV_TEST_PICTURES) + "/" + Name + ".png");
    }
};

// Loads a project from Text as the host opens a file, into Host; answers the text the host saves then.
inline std::string LoadProjectText(TFormMain& Host, const std::string& Text) {
    const std::filesystem::path file = ScratchFile("operator_project.qvx");
    std::ofstream(file, std::ios::binary) << Text;
    LoadProject(&Host, file.string());
    std::filesystem::remove(file);
    return ProjectText(&Host);
}

// What the host's three answers to an open page do: whether the page is written into its panel and
// whether it stays open.
struct TPagePress {
    void (TVentrelloConnection::*Press)();
    bool Written;
    bool StaysOpen;
};
inline const TPagePress PagePresses[] = {{&TVentrelloConnection::Apply, true, true},
                                         {&TVentrelloConnection::OK, true, false},
                                         {&TVentrelloConnection::Cancel, false, false}};

// The named property's handle of a panel (0 when it has none).
inline TXqPropertyHandle HandleOf(TXqControlSource* Panel, const std::string& Name) {
    TXqPropertyHandle h = 0;
    Panel->GetPropertyHandle(Name, h);
    return h;
}

inline Variant ValueOf(TXqControlSource* Panel, const std::string& Name) {
    Variant v;
    Panel->GetPropertyValue(HandleOf(Panel, Name), v);
    return v;
}

inline bool Write(TXqControlSource* Panel, const std::string& Name, const Variant& Value) {
    return Panel->SetPropertyValue(nullptr, HandleOf(Panel, Name), Value);
}

// Every user event a panel fires, as "handle/text".
struct TUserEventLog {
    TXqEventLink Link{nullptr};
    std::vector<std::string> Events;
    explicit TUserEventLog(TXqControlSource* Panel) {
        Link.OnEvent = [this](TObject*, uint32_t Handle, TXqEventClass Class, const std::string& Text) {
            if (Class == xqecUserEvent) Events.push_back(std::to_string(Handle) + "/" + Text);
        };
        Link.SetEventSource(Panel);
    }
};

// Counts the writes a panel's property gets (every write fires its updated event once); Then, when
// set, runs after each.
struct TWriteCount {
    TXqEventLink Link{nullptr};
    TXqPropertyHandle Handle;
    int Count = 0;
    std::function<void()> Then;
    TWriteCount(TXqControlSource* Panel, const std::string& Property) : Handle(HandleOf(Panel, Property)) {
        Link.OnEvent = [this](TObject*, uint32_t h, TXqEventClass c, const std::string&) {
            if (c != xqecControlSourceUpdated || h != Handle) return;
            ++Count;
            if (Then) Then();
        };
        Link.SetEventSource(Panel);
    }
};

// The description of a panel's user event of that name, or an empty text.
inline std::string UserEventDescription(TXqControlSource* Panel, const std::string& Name) {
    TXqDynArrayString names, descriptions;
    TXqDynArrayEventClass classes;
    Panel->EventGetEvents(names, descriptions, classes);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == Name && classes[i] == xqecUserEvent) return descriptions[i];
    }
    return "";
}

// The framework's debug lines while it lives.
struct TDebugLines {
    TXqEventLink Link{nullptr};
    std::vector<std::string> Lines;
    TDebugLines() {
        Link.OnEvent = [this](TObject*, uint32_t, TXqEventClass, const std::string& Text) { Lines.push_back(Text); };
        Link.SetEventSource(FDebugEventSource);
    }
};

}  // namespace optest
