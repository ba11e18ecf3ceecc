/*
 * Collects the module files needed by the panels in an ownership tree. PanelsOf gathers the
 * panels, and GetAllPanelDependencies looks up each one's class and merges its comma-separated
 * dependency text into one list through AddParts.
 */
#include "framework/UZmBaseTools.h"

#include "framework/XqMeasIntfEx.h"
#include "platform/core/classes.h"

namespace {

// Empty parts are dropped: "a,,b" adds just "a" and "b".
void AddParts(TStringList* List, const std::string& Text) {
    size_t start = 0;
    while (start <= Text.size()) {
        const size_t comma = Text.find(',', start);
        const size_t end = comma == std::string::npos ? Text.size() : comma;
        if (end > start) List->Add(Text.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
}

}  // namespace

std::vector<TQvMSSink*> PanelsOf(TComponent* Root) {
    std::vector<TQvMSSink*> panels;
    if (!Root) return panels;
    for (int i = 0; i < Root->ComponentCount(); ++i) {
        TComponent* c = Root->Components(i);
        if (auto* panel = dynamic_cast<TQvMSSink*>(c)) panels.push_back(panel);
        // The recursion also enters components that are not panels, since they may own some.
        for (TQvMSSink* inner : PanelsOf(c)) panels.push_back(inner);
    }
    return panels;
}

int GetAllPanelDependencies(TComponent* Root, TStringList*& List) {
    if (!Root) return 0;
    delete List;
    List = new TStringList;
    List->SetSorted(true);
    List->SetDuplicates(dupIgnore);
    bool found = false;
    try {
        for (TQvMSSink* panel : PanelsOf(Root)) {
            found = true;
            const TQvMSSinkClass cls = FindQvMSSinkClass(panel->ClassType());
            if (cls.Assigned()) AddParts(List, cls.GetDependencies());
        }
    } catch (...) {
        // The caller's pointer must not be left on a freed list when the exception moves on.
        delete List;
        List = nullptr;
        throw;
    }
    if (found) return List->Count();
    delete List;
    List = nullptr;
    return 0;
}
