// No value a user gives a plain published property of a panel of each class the host lists, of the
// worksheet or of a page is lost by leaving it out of a save: set to the declared default where a new
// object holds another value, and to another value than the new object's, each comes back from a
// save and a load, or else the save states it (and the class replaces it itself as it loads). A panel
// of any class that a user disabled comes back disabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "examples/tests/ExampleFiles.h"
#include "framework/XqMeasIntfEx.h"
#include "host/QvHost.h"
#include "platform/core/exception.h"
#include "platform/stream/textform.h"
#include "platform/stream/typinfo.h"
#include "platform/ui/forms.h"
#include "toolkit/UQvPageControl.h"

using namespace examples;

namespace {

// A plain value of an object (nested objects' values too, by dotted path), and whether the object
// and every object above it in the path store it.
struct TPlain {
    std::string Path;
    TObject* Target;
    const TPropInfo* Prop;
    bool Stored;
};

void PlainValues(TObject* Object, const std::string& Prefix, bool Stored, std::vector<TPlain>& Out) {
    for (const TPropInfo* p : GetPropList(Object->ClassType())) {
        const bool stored = Stored && p->IsStored(Object);
        if (TPersistent* nested = GetNestedObject(Object, p)) {
            PlainValues(nested, Prefix + p->Name + ".", stored, Out);
            continue;
        }
        switch (p->Kind) {
            case tkComponent:
            case tkPersistent:
            case tkCollection:
            case tkStrings:
                continue;
            default:
                // Not one declared never stored (a component's name, a font's size beside its height).
                if (p->CanWrite() && (p->StoredConst || p->StoredFunc)) Out.push_back({Prefix + p->Name, Object, p, stored});
        }
    }
}

std::vector<TPlain> PlainValues(TObject* Object) {
    std::vector<TPlain> values;
    PlainValues(Object, "", true, values);
    return values;
}

TPlain PlainValue(TObject* Object, const std::string& Path) {
    for (const TPlain& v : PlainValues(Object)) {
        if (v.Path == Path) return v;
    }
    ADD_FAILURE() << Object->ClassName() << " has no value " << Path;
    return {Path, nullptr, nullptr, false};
}

// The value the writer may leave out: the declared default, or the kind's empty value where there is
// none. False for an ordinal without a default, which is always written.
bool SetDefault(TObject* Target, const TPropInfo* Prop) {
    switch (Prop->Kind) {
        case tkFloat:
            Prop->SetFloat(Target, Prop->DefaultFloat);
            return true;
        case tkString:
            Prop->SetStr(Target, Prop->DefaultStr);
            return true;
        case tkInt64:
            Prop->SetOrd(Target, Prop->DefaultOrd);
            return true;
        default:
            if (Prop->HasDefault) Prop->SetOrd(Target, Prop->DefaultOrd);
            return Prop->HasDefault;
    }
}

bool SetOther(TObject* Target, const TPropInfo* Prop) {
    SetOtherPropValue(Target, Prop);
    return true;
}

struct TValueCase {
    std::string Path;
    const char* What;
    bool (*Set)(TObject* Target, const TPropInfo* Prop);
};

// A project of Count objects of one kind, and how to find the object K of it in the host.
struct TSheet {
    std::string What;
    std::function<std::string(int Count)> Project;
    std::function<TComponent*(TFormMain& Host, int K)> Object;
    bool OnePerProject;  // the worksheet: a project holds one
};

void Load(TFormMain& Host, const std::string& Text) {
    const std::string file = ScratchFile("values.qvx");
    std::ofstream(file, std::ios::binary) << Text;
    LoadProject(&Host, file);
}

// Whether the object of that name in the tree states the value.
bool States(const TTextObject& Node, const std::string& Name, const std::string& Path) {
    if (Node.Name == Name) {
        return std::any_of(Node.Properties.begin(), Node.Properties.end(),
                           [&](const TTextProperty& p) { return p.Name == Path; });
    }
    return std::any_of(Node.Children.begin(), Node.Children.end(),
                       [&](const TTextObject& child) { return States(child, Name, Path); });
}

// Loads projects of as many objects as there are values to set, sets one value in each object, saves
// and loads the save: each value comes back, or the saved text states it. Answers how many values
// were set.
int ExpectValuesReadBack(const TSheet& Sheet) {
    std::vector<TValueCase> cases;
    {
        TFormMain host(nullptr);
        Load(host, Sheet.Project(1));
        for (const TPlain& v : PlainValues(Sheet.Object(host, 0))) {
            cases.push_back({v.Path, "the default", &SetDefault});
            cases.push_back({v.Path, "another value", &SetOther});
        }
    }
    int set = 0;
    const size_t batch = Sheet.OnePerProject ? 1 : cases.size();
    for (size_t first = 0; first < cases.size(); first += batch) {
        const int count = static_cast<int>(std::min(cases.size() - first, batch));
        TFormMain host(nullptr);
        Load(host, Sheet.Project(count));
        std::vector<std::optional<std::string>> expected(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            const TValueCase& c = cases[first + static_cast<size_t>(k)];
            TComponent* object = Sheet.Object(host, k);
            const std::string before = GetPropText(object, c.Path);
            const TPlain value = PlainValue(object, c.Path);
            try {
                if (!value.Prop || !c.Set(value.Target, value.Prop)) continue;
            } catch (const Exception&) {
                continue;  // a value the property refuses
            }
            // Only a value the object took and stores.
            if (GetPropText(object, c.Path) == before || !PlainValue(object, c.Path).Stored) continue;
            expected[static_cast<size_t>(k)] = GetPropText(object, c.Path);
            ++set;
        }
        const std::string saved = ProjectText(&host);
        const TTextObject tree = ParseTextObject(saved);
        TFormMain again(nullptr);
        Load(again, saved);
        for (int k = 0; k < count; ++k) {
            const TValueCase& c = cases[first + static_cast<size_t>(k)];
            const std::optional<std::string>& value = expected[static_cast<size_t>(k)];
            if (!value) continue;
            TComponent* object = Sheet.Object(again, k);
            if (!object) {
                ADD_FAILURE() << Sheet.What << " " << k << " is not read back";
                continue;
            }
            const std::string held = GetPropText(object, c.Path);
            // A value the text states and the class replaces as it loads is the class's own doing.
            EXPECT_TRUE(held == *value || States(tree, object->Name(), c.Path))
                << Sheet.What << "." << c.Path << " set to " << c.What << " '" << *value
                << "' is left out and reads back as '" << held << "'";
        }
    }
    return set;
}

// The names of the classes the host program lists from the plug-in folder.
std::set<std::string> HostListedClasses() {
    std::string out;
    EXPECT_EQ(Shell(std::string("'") + QV_HOST_PROGRAM + "' classes --plugins '" + QV_PLUGIN_DIR + "'", out), 0)
        << out;
    std::set<std::string> names;
    std::istringstream lines(out);
    std::string header;
    std::getline(lines, header);
    for (std::string line; std::getline(lines, line);) names.insert(line.substr(0, line.find('\t')));
    return names;
}

const char* const WorksheetHead = "object Worksheet: TQvPageControl\n";

TEST(PanelValues, NoValueAUserSetsIsLostByLeavingItOutOfASave) {
    // The classes linked here are those the host lists.
    std::set<std::string> classes;
    for (const std::string& line : ListPanelClasses()) classes.insert(line.substr(0, line.find('\t')));
    ASSERT_EQ(classes, HostListedClasses());

    std::vector<TSheet> sheets;
    for (const std::string& cls : classes) {
        sheets.push_back({cls,
                          [cls](int Count) {
                              std::string text = std::string(WorksheetHead) + "  object Page1: TQvPanelTabPage\n";
                              for (int k = 0; k < Count; ++k)
                                  text += "    object P" + std::to_string(k) + ": " + cls + "\n    end\n";
                              return text + "  end\nend\n";
                          },
                          [](TFormMain& Host, int K) { return Host.Worksheet()->FindComponent("P" + std::to_string(K)); },
                          false});
    }
    sheets.push_back({"TQvPanelTabPage",
                      [](int Count) {
                          std::string text = WorksheetHead;
                          for (int k = 0; k < Count; ++k)
                              text += "  object Page" + std::to_string(k) + ": TQvPanelTabPage\n  end\n";
                          return text + "end\n";
                      },
                      [](TFormMain& Host, int K) { return Host.Worksheet()->FindComponent("Page" + std::to_string(K)); },
                      false});
    sheets.push_back({"TQvPageControl",
                      [](int) { return std::string(WorksheetHead) + "  object Page1: TQvPanelTabPage\n  end\nend\n"; },
                      [](TFormMain& Host, int) -> TComponent* { return Host.Worksheet(); }, true});
    for (const TSheet& sheet : sheets) {
        // Most values of every class are the user's to set, so the test says something about each.
        EXPECT_GT(ExpectValuesReadBack(sheet), 20) << sheet.What;
        if (HasFatalFailure()) return;
    }
}

// The panels of a worksheet that are enabled, or hold a control of their own that is: none, for a
// worksheet of disabled panels.
std::vector<std::string> EnabledParts(TFormMain& Host) {
    std::vector<std::string> enabled;
    TComponent* sheet = Host.Worksheet();
    for (int i = 0; i < sheet->ComponentCount(); ++i) {
        auto* panel = dynamic_cast<TQvMSSink*>(sheet->Components(i));
        if (!panel) continue;
        TXqPropertyHandle h = 0;
        Variant state;
        if (panel->PanelEnabled() || !panel->GetPropertyHandle("PanelEnable", h) || !panel->GetPropertyValue(h, state) ||
            state.AsInteger() != 0) {
            enabled.push_back(panel->ClassName());
        }
        // What disabling a panel reaches: the controls on it, but no form or panel.
        for (int c = 0; c < panel->ControlCount(); ++c) {
            TControl* child = panel->Controls(c);
            if (child->Enabled() && !dynamic_cast<TCustomForm*>(child) && !dynamic_cast<TQvMSSink*>(child))
                enabled.push_back(panel->ClassName() + " " + child->ClassName());
        }
    }
    return enabled;
}

TEST(PanelValues, ADisabledPanelOfEveryClassStaysDisabledThroughASaveAndALoad) {
    const std::set<std::string> classes = HostListedClasses();
    ASSERT_FALSE(classes.empty());
    std::string text = std::string(WorksheetHead) + "  object Page1: TQvPanelTabPage\n";
    for (const std::string& cls : classes) text += "    object " + cls.substr(1) + ": " + cls + "\n    end\n";
    text += "  end\nend\n";
    std::string saved;
    {
        TFormMain host(nullptr);
        Load(host, text);
        for (const std::string& cls : classes) {
            auto* panel = dynamic_cast<TQvMSSink*>(host.Worksheet()->FindComponent(cls.substr(1)));
            ASSERT_NE(panel, nullptr) << cls;
            TXqPropertyHandle h = 0;
            ASSERT_TRUE(panel->GetPropertyHandle("PanelEnable", h)) << cls;
            panel->SetPropertyValue(nullptr, h, "Disabled");
        }
        saved = ProjectText(&host);
    }
    TFormMain host(nullptr);
    Load(host, saved);
    EXPECT_EQ(EnabledParts(host), std::vector<std::string>{});
    EXPECT_EQ(ProjectText(&host), saved);

    // The host program, over the plug-ins it loads, keeps them disabled too.
    const std::string in = ScratchFile("disabled.qvx");
    const std::string out = ScratchFile("disabled-resaved.qvx");
    std::ofstream(in, std::ios::binary) << saved;
    std::string said;
    ASSERT_EQ(Shell(std::string("'") + QV_HOST_PROGRAM + "' resave '" + in + "' '" + out + "' --plugins '" +
                        QV_PLUGIN_DIR + "'",
                    said),
              0)
        << said;
    EXPECT_EQ(ReadFile(out), saved);
}

}  // namespace
