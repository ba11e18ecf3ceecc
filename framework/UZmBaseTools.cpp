#include "framework/UZmBaseTools.h"

#include "framework/XqMeasIntfEx.h"
#include "platform/core/classes.h"

namespace {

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

void Collect(TComponent* Owner, TStringList* List, bool& Found) {
    for (int i = 0; i < Owner->ComponentCount(); ++i) {
        TComponent* c = Owner->Components(i);
        if (dynamic_cast<TQvMSSink*>(c)) {
            Found = true;
            const TQvMSSinkClass cls = FindQvMSSinkClass(c->ClassType());
            if (cls.Assigned()) AddParts(List, cls.GetDependencies());
        }
        if (c->ComponentCount() > 0) Collect(c, List, Found);
    }
}

}  // namespace

int GetAllPanelDependencies(TComponent* Root, TStringList*& List) {
    if (!Root) return 0;
    try {
        delete List;
    } catch (...) {
    }
    List = new TStringList;
    List->SetSorted(true);
    List->SetDuplicates(dupIgnore);
    bool found = false;
    try {
        Collect(Root, List, found);
    } catch (...) {
        delete List;
        List = nullptr;
        throw;
    }
    if (found) return List->Count();
    delete List;
    List = nullptr;
    return 0;
}
