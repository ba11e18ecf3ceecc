#include "platform/stream/filer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/core/classes.h"
#include "platform/core/exception.h"
#include "platform/core/sysutils.h"
#include "platform/stream/collection.h"
#include "platform/stream/component.h"
#include "platform/stream/streams.h"
#include "platform/stream/typinfo.h"

namespace {
// A read error that already names its line; other errors raised while reading get the line added.
QV_EXCEPTION(ELineReadError, EReadError)

[[noreturn]] void FailOnLine(int line, const std::string& message) {
    throw ELineReadError("Line " + std::to_string(line) + ": " + message);
}

std::string Label(const TComponent* c) { return c->Name().empty() ? c->ClassName() : c->Name(); }
}  // namespace

// What a new object of a class holds before a reader sets anything in it: a load starts from these
// values, so the writer leaves a value out only where the new object holds that same value (and the
// property's default lets it go), never where the constructor or the moment (today's date) gives
// another. Learnt once per class on an object made for the purpose and kept as values: the object goes
// at once, so its timers, windows and registrations do not outlive the look. It is made as a reader
// makes a root, without owner or parent; what a child that a reader makes takes from its parent (a
// font that follows the parent's) is a value the new object does not store itself, and such a value
// is no measure of what a load gives, nor is anything of a class that cannot be made: both are written.
struct TFreshObject {
    std::map<const TPropInfo*, std::string> Values;                   // plain values as they are written
    std::map<const TPropInfo*, std::unique_ptr<TFreshObject>> Parts;  // nested objects; a new item of each collection
    std::set<const TPropInfo*> StartEmpty;                            // string lists and collections without entries
    // The earlier values whose setting moves a value (a caption that follows a description): a reader
    // sets them first, so what a new object holds is no measure once one of them is written.
    std::map<const TPropInfo*, std::vector<const TPropInfo*>> Follows;

    // Whether the instance's Value of Prop comes back from a load when it is left out.
    bool LeavesOut(const TObject* Instance, const TPropInfo* Prop, const TTextValue& Value) const {
        const auto held = Values.find(Prop);
        if (!Prop->IsDefaultValue(Instance) || held == Values.end() || held->second != FormatTextValue(Value)) {
            return false;
        }
        const auto followed = Follows.find(Prop);
        return followed == Follows.end() ||
               std::none_of(followed->second.begin(), followed->second.end(), [&](const TPropInfo* earlier) {
                   return earlier->IsStored(Instance) && !LeavesOut(Instance, earlier, GetPropTextValue(Instance, earlier));
               });
    }
    bool Empty(const TPropInfo* Prop) const { return StartEmpty.contains(Prop); }
    const TFreshObject* Part(const TPropInfo* Prop) const {
        const auto it = Parts.find(Prop);
        return it == Parts.end() ? nullptr : it->second.get();
    }
};

namespace {
// Records what Object holds into Fresh. A collection's new item is learnt after every value of the
// object, since making it changes the collection: Items gets the collections still to do.
void Learn(TPersistent* Object, TFreshObject& Fresh, std::vector<std::pair<TCollection*, TFreshObject*>>& Items) {
    for (const TPropInfo* p : GetPropList(Object->ClassType())) {
        if (!p->IsStored(Object)) continue;
        if (TPersistent* nested = GetNestedObject(Object, p)) {
            auto& part = Fresh.Parts[p] = std::make_unique<TFreshObject>();
            Learn(nested, *part, Items);
            continue;
        }
        switch (p->Kind) {
            case tkStrings: {
                const auto* strings = static_cast<const TStrings*>(p->GetObject(Object));
                if (strings && strings->Count() == 0) Fresh.StartEmpty.insert(p);
                break;
            }
            case tkCollection: {
                auto* collection = static_cast<TCollection*>(p->GetObject(Object));
                if (!collection) break;
                if (collection->Count() == 0) Fresh.StartEmpty.insert(p);
                Items.emplace_back(collection, (Fresh.Parts[p] = std::make_unique<TFreshObject>()).get());
                break;
            }
            case tkComponent:
            case tkPersistent:
                break;
            default:
                Fresh.Values.emplace(p, FormatTextValue(GetPropTextValue(Object, p)));
        }
    }
}

// Which values follow which in Object and, after it, in its nested objects and items: each value, in
// the order a reader sets them, is set once to another, and the later values that changed with it
// follow it. Spoils the object, so it comes after everything else was learnt of it.
void LearnFollowers(TPersistent* Object, TFreshObject& Fresh) {
    std::vector<std::pair<const TPropInfo*, std::string>> values;
    for (const TPropInfo* p : GetPropList(Object->ClassType())) {
        if (Fresh.Values.contains(p)) values.emplace_back(p, FormatTextValue(GetPropTextValue(Object, p)));
    }
    for (size_t i = 0; i < values.size(); ++i) {
        const TPropInfo* earlier = values[i].first;
        if (!earlier->CanWrite()) continue;
        try {
            SetOtherPropValue(Object, earlier);
        } catch (const Exception&) {
            continue;
        }
        for (size_t j = i + 1; j < values.size(); ++j) {
            std::string now = FormatTextValue(GetPropTextValue(Object, values[j].first));
            if (now == values[j].second) continue;
            Fresh.Follows[values[j].first].push_back(earlier);
            values[j].second = std::move(now);
        }
    }
    // Nested objects and items as they are now: a setting may have replaced them.
    for (const auto& [p, part] : Fresh.Parts) {
        if (p->Kind == tkCollection) {
            auto* collection = static_cast<TCollection*>(p->GetObject(Object));
            if (collection && collection->Count() > 0) LearnFollowers(collection->Items(0), *part);
        } else if (TPersistent* nested = GetNestedObject(Object, p)) {
            LearnFollowers(nested, *part);
        }
    }
}

// The values of a new object of Class; nullptr when none can be made.
std::unique_ptr<TFreshObject> Probe(TClass Class) {
    if (!Class->Create) return nullptr;
    try {
        const std::unique_ptr<TObject> probe(Class->Create(nullptr));
        auto* object = dynamic_cast<TPersistent*>(probe.get());
        if (!object) return nullptr;
        auto fresh = std::make_unique<TFreshObject>();
        std::vector<std::pair<TCollection*, TFreshObject*>> items;
        Learn(object, *fresh, items);
        // Each item as a reader makes it: the first one added to the cleared collection.
        while (!items.empty()) {
            const auto [collection, item] = items.back();
            items.pop_back();
            collection->Clear();
            Learn(collection->Add(), *item, items);
        }
        LearnFollowers(object, *fresh);
        return fresh;
    } catch (const Exception&) {
        return nullptr;
    }
}

// The probe of each class, made on the first write of it. The object is made outside the lock, so a
// constructor that itself writes a component does not wait on it; two threads that make the first
// probe of a class at once keep the first.
const TFreshObject* FreshObjectOf(TClass Class) {
    static std::mutex lock;
    static std::map<TClass, std::unique_ptr<const TFreshObject>> known;
    {
        const std::lock_guard guard(lock);
        if (const auto it = known.find(Class); it != known.end()) return it->second.get();
    }
    std::unique_ptr<const TFreshObject> fresh = Probe(Class);
    const std::lock_guard guard(lock);
    return known.emplace(Class, std::move(fresh)).first->second.get();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// TWriter

TTextObject TWriter::WriteRootComponent(TComponent* Root) {
    if (!Root) throw EWriteError("No component to write");
    FRoot = Root;
    TTextObject tree;
    WriteComponent(Root, tree);
    return tree;
}

void TWriter::WriteComponent(TComponent* Instance, TTextObject& Node) {
    Node.Name = Instance->Name();
    Node.ClassName = Instance->ClassName();
    Node.Header = Instance->FComponentState.Contains(csInline) ? ohInline : ohObject;
    TTextObject* object = FObject;
    TComponent* component = FComponent;
    std::vector<TTextProperty>* properties = FProperties;
    std::string prefix = std::move(FPrefix);
    const TFreshObject* fresh = FFresh;
    FObject = &Node;
    FComponent = Instance;
    FProperties = &Node.Properties;
    FPrefix.clear();
    FFresh = FreshObjectOf(Instance->ClassType());
    const bool wasWriting = Instance->FComponentState.Contains(csWriting);
    Instance->FComponentState.Include(csWriting);
    auto restore = [&] {
        if (!wasWriting) Instance->FComponentState.Exclude(csWriting);
        FObject = object;
        FComponent = component;
        FProperties = properties;
        FPrefix = std::move(prefix);
        FFresh = fresh;
    };
    try {
        Instance->WriteState(*this);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TWriter::WriteData(TComponent* Instance) {
    WriteProperties(Instance);
    Instance->GetChildren(
        [this](TComponent* child) {
            FObject->Children.emplace_back();
            WriteComponent(child, FObject->Children.back());
        },
        FRoot);
}

void TWriter::WriteProperties(TPersistent* Instance) {
    for (const TPropInfo* p : GetPropList(Instance->ClassType())) WritePublished(Instance, p);
    Instance->DefineProperties(this);
}

void TWriter::WritePublished(TPersistent* Instance, const TPropInfo* Prop) {
    if (!Prop->IsStored(Instance)) return;
    if (TPersistent* nested = GetNestedObject(Instance, Prop)) {
        const std::string prefix = FPrefix;
        const TFreshObject* fresh = FFresh;
        FPrefix += Prop->Name + ".";
        FFresh = fresh ? fresh->Part(Prop) : nullptr;
        WriteProperties(nested);
        FPrefix = prefix;
        FFresh = fresh;
        return;
    }
    switch (Prop->Kind) {

        case tkStrings: {
            auto* strings = static_cast<TStrings*>(Prop->GetObject(Instance));
            if (!strings || (strings->Count() == 0 && FFresh && FFresh->Empty(Prop))) return;
            TTextValue list;
            list.Type = vaList;
            for (int i = 0; i < strings->Count(); ++i) list.List.push_back(TextString(strings->Strings(i)));
            AddProperty(Prop->Name + ".Strings", std::move(list));
            return;
        }
        case tkCollection: {
            auto* collection = static_cast<TCollection*>(Prop->GetObject(Instance));
            if (!collection || (collection->Count() == 0 && FFresh && FFresh->Empty(Prop))) return;
            AddProperty(Prop->Name, CollectionValue(collection, FFresh ? FFresh->Part(Prop) : nullptr));
            return;
        }
        case tkPersistent:
            return;
        case tkComponent: {
            auto* target = dynamic_cast<TComponent*>(Prop->GetObject(Instance));
            if (!target || !Prop->CanWrite()) return;
            const std::string name = ComponentReferenceName(FComponent, target);
            if (!name.empty()) AddProperty(Prop->Name, TextIdent(name));
            return;
        }
        default: {
            if (!Prop->CanWrite()) return;
            TTextValue value = GetPropTextValue(Instance, Prop);
            if (FFresh && FFresh->LeavesOut(Instance, Prop, value)) return;
            AddProperty(Prop->Name, std::move(value));
            return;
        }
    }
}

TTextValue TWriter::CollectionValue(TCollection* Collection, const TFreshObject* FreshItem) {
    TTextValue value;
    value.Type = vaCollection;
    std::vector<TTextProperty>* properties = FProperties;
    const std::string prefix = FPrefix;
    const TFreshObject* fresh = FFresh;
    for (int i = 0; i < Collection->Count(); ++i) {
        value.Items.emplace_back();
        FProperties = &value.Items.back().Properties;
        FPrefix.clear();
        FFresh = FreshItem;
        WriteProperties(Collection->Items(i));
    }
    FProperties = properties;
    FPrefix = prefix;
    FFresh = fresh;
    return value;
}

void TWriter::AddProperty(const std::string& Name, TTextValue Value) {
    FProperties->push_back(TTextProperty{FPrefix + Name, std::move(Value), 0});
}

void TWriter::AddValue(TTextValue Value) {
    if (FValues.empty()) throw EWriteError("No defined property is being written");
    FValues.back()->push_back(std::move(Value));
}

void TWriter::DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                             bool HasData) {
    if (!HasData || !WriteData) return;
    std::vector<TTextValue> values;
    const size_t depth = FValues.size();
    FValues.push_back(&values);
    try {
        WriteData(*this);
    } catch (...) {
        FValues.resize(depth);
        throw;
    }
    const bool balanced = FValues.size() == depth + 1;
    FValues.resize(depth);
    if (!balanced) throw EWriteError("Property " + FPrefix + Name + " leaves a list open");
    if (values.size() != 1) throw EWriteError("Property " + FPrefix + Name + " must write exactly one value");
    AddProperty(Name, std::move(values[0]));
}

void TWriter::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                   const TStreamProc& WriteData, bool HasData) {
    if (!HasData || !WriteData) return;
    TMemoryStream stream;
    WriteData(stream);
    TTextValue value;
    value.Type = vaBinary;
    value.Binary.assign(stream.Memory(), stream.Memory() + stream.Size());
    AddProperty(Name, std::move(value));
}

void TWriter::WriteListBegin() {
    TTextValue list;
    list.Type = vaList;
    AddValue(std::move(list));
    FValues.push_back(&FValues.back()->back().List);
}

void TWriter::WriteListEnd() {
    if (FValues.size() < 2) throw EWriteError("WriteListEnd without WriteListBegin");
    FValues.pop_back();
}

void TWriter::WriteInteger(int64_t Value) { AddValue(TextInteger(Value)); }
void TWriter::WriteFloat(double Value) { AddValue(TextFloat(Value)); }
void TWriter::WriteSingle(float Value) { AddValue(TextFloat(Value, true)); }
void TWriter::WriteString(const std::string& Value) { AddValue(TextString(Value)); }
void TWriter::WriteBoolean(bool Value) { AddValue(TextBoolean(Value)); }
void TWriter::WriteIdent(const std::string& Ident) {
    if (!IsTextFormIdent(Ident, true)) throw EWriteError("'" + Ident + "' is not an identifier");
    AddValue(TextIdent(Ident));
}
// A defined property's collection has no new item to hold its items against: they are written whole.
void TWriter::WriteCollection(TCollection* Value) { AddValue(CollectionValue(Value, nullptr)); }

// ---------------------------------------------------------------------------------------------
// TReader

TComponent* TReader::ReadRootComponent(TComponent* Root, TComponent* Owner) {
    FOwner = Owner;
    FParent = nullptr;
    try {
        TComponent* result = ReadComponent(FTree, Root);
        FixupReferences();
        for (TComponent* c : FLoaded) c->Loaded();
        FLoaded.clear();
        FCreated.clear();
        return result;
    } catch (...) {
        // What stays (the given root, its subcomponents) is no longer loading.
        for (TComponent* c : FLoaded) {
            c->FComponentState.Exclude(csLoading);
            c->FComponentState.Exclude(csReading);
        }
        // Owners are created before what they own: freeing backwards frees each component once.
        for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) delete *it;
        FCreated.clear();
        FLoaded.clear();
        FFixups.clear();
        throw;
    }
}

TComponent* TReader::ReadComponent(const TTextObject& Node, TComponent* Existing) {
    // An inherited object is one its owner already has (its order index is not needed here).
    if (!Existing && Node.Header == ohInherited && !Node.Name.empty()) {
        const TComponent* owner = FParent ? FParent->GetChildOwner() : FOwner;
        if (owner) Existing = owner->FindComponent(Node.Name);
    }
    TComponent* instance = Existing;
    if (!instance) {
        TClass cls = GetClass(Node.ClassName);
        if (!cls) FailOnLine(Node.Line, "Class " + Node.ClassName + " not found");
        if (!cls->InheritsFrom(TComponent::StaticClass()) || !cls->Create) {
            FailOnLine(Node.Line, "Class " + Node.ClassName + " is not a component that can be created");
        }
        TComponent* owner = FParent ? FParent->GetChildOwner() : FOwner;
        TObject* made = nullptr;
        try {
            made = cls->Create(owner);
        } catch (const Exception& e) {
            FailOnLine(Node.Line, "Error creating " + Node.ClassName + ": " + e.Message());
        }
        instance = dynamic_cast<TComponent*>(made);
        if (!instance) {
            delete made;
            FailOnLine(Node.Line, "Class " + Node.ClassName + " is not a component that can be created");
        }
        FCreated.push_back(instance);
        if (Node.Header == ohInline) instance->FComponentState.Include(csInline);
    } else if (!SameText(Existing->ClassName(), Node.ClassName)) {
        TClass named = GetClass(Node.ClassName);
        if (!named || !Existing->InheritsFrom(named)) {
            FailOnLine(Node.Line, "Class " + Node.ClassName + " does not match " + Existing->ClassName());
        }
    }
    instance->FComponentState.Include(csLoading);
    instance->FComponentState.Include(csReading);
    FLoaded.push_back(instance);
    try {
        if (!Node.Name.empty() && instance->Name() != Node.Name) instance->SetName(Node.Name);
        if (FParent) instance->SetParentComponent(FParent);
    } catch (const Exception& e) {
        FailOnLine(Node.Line, e.Message());
    }
    const TTextObject* node = FNode;
    TComponent* component = FComponent;
    FNode = &Node;
    FComponent = instance;
    instance->ReadState(*this);
    FNode = node;
    FComponent = component;
    instance->FComponentState.Exclude(csReading);
    return instance;
}

void TReader::ReadData(TComponent* Instance) {
    if (!FNode || Instance != FComponent) throw EReadError("ReadData outside the reading of its component");
    FPathBase = Label(Instance);
    for (const TTextProperty& p : FNode->Properties) ReadProperty(Instance, p);
    TComponent* parent = FParent;
    FParent = Instance;
    for (const TTextObject& child : FNode->Children) ReadComponent(child, nullptr);
    FParent = parent;
}

void TReader::ReadProperty(TPersistent* Instance, const TTextProperty& Prop) {
    FLine = Prop.Line ? Prop.Line : Prop.Value.Line;
    FPath = FPathBase + "." + Prop.Name;
    try {
        TPersistent* target = Instance;
        std::string rest = Prop.Name;
        for (size_t dot; (dot = rest.find('.')) != std::string::npos;) {
            const TPropInfo* info = GetPropInfo(target->ClassType(), rest.substr(0, dot));
            if (!info) break;
            const std::string tail = rest.substr(dot + 1);
            if (info->Kind == tkStrings && SameText(tail, "Strings")) {
                auto* strings = static_cast<TStrings*>(info->GetObject(target));
                if (!strings || Prop.Value.Type != vaList) RaiseInvalidPropertyValue();
                for (const TTextValue& item : Prop.Value.List) {
                    if (item.Type != vaString) RaiseInvalidPropertyValue();
                }
                strings->Clear();
                for (const TTextValue& item : Prop.Value.List) strings->Add(item.Text);
                return;
            }
            TPersistent* nested = GetNestedObject(target, info);
            if (!nested) break;
            auto* sub = dynamic_cast<TComponent*>(nested);
            if (sub && !sub->FComponentState.Contains(csLoading)) {
                sub->FComponentState.Include(csLoading);
                FLoaded.push_back(sub);
            }
            target = nested;
            rest = tail;
        }
        const TPropInfo* info = rest.find('.') == std::string::npos ? GetPropInfo(target->ClassType(), rest) : nullptr;
        if (info) {
            ReadPublished(target, info, Prop.Value);
        } else {
            RunDefined(target, rest, Prop.Value);
        }
    } catch (const ELineReadError&) {
        throw;
    } catch (const Exception& e) {
        FailOnLine(FLine, "Error reading " + FPath + ": " + e.Message());
    }
}

void TReader::ReadPublished(TPersistent* Instance, const TPropInfo* Info, const TTextValue& Value) {
    switch (Info->Kind) {
        case tkComponent:
            if (Value.Type == vaIdent) {
                if (!Info->CanWrite()) throw EPropertyError("Property " + Info->Name + " is read-only");
                FFixups.push_back(TFixup{Instance, Info, FComponent, Value.Text, FPath, FLine});
            } else {
                SetPropTextValue(Instance, Info, Value);
            }
            return;
        case tkCollection:
            ReadCollectionValue(static_cast<TCollection*>(Info->GetObject(Instance)), Value);
            return;
        case tkPersistent:
        case tkStrings:
            RaiseInvalidPropertyValue();
        default:
            SetPropTextValue(Instance, Info, Value);
    }
}

void TReader::ReadCollectionValue(TCollection* Collection, const TTextValue& Value) {
    if (!Collection || Value.Type != vaCollection) RaiseInvalidPropertyValue();
    // References still waiting for items that are about to go are dropped with them.
    for (int i = 0; i < Collection->Count(); ++i) {
        TObject* item = Collection->Items(i);
        std::erase_if(FFixups, [item](const TFixup& f) { return f.Instance == item; });
    }
    const std::string base = FPath;
    const std::string pathBase = FPathBase;
    Collection->BeginUpdate();
    try {
        Collection->Clear();
        for (size_t i = 0; i < Value.Items.size(); ++i) {
            TCollectionItem* item = Collection->Add();
            FPathBase = base + "[" + std::to_string(i) + "]";
            for (const TTextProperty& p : Value.Items[i].Properties) ReadProperty(item, p);
        }
    } catch (...) {
        Collection->EndUpdate();
        throw;
    }
    FPathBase = pathBase;
    FPath = base;
    Collection->EndUpdate();
}

void TReader::RunDefined(TPersistent* Instance, const std::string& Name, const TTextValue& Value) {
    const std::string* name = FDefinedName;
    const TTextValue* value = FDefinedValue;
    const bool found = FDefinedFound;
    FDefinedName = &Name;
    FDefinedValue = &Value;
    FDefinedFound = false;
    Instance->DefineProperties(this);
    const bool ok = FDefinedFound;
    FDefinedName = name;
    FDefinedValue = value;
    FDefinedFound = found;
    if (!ok) throw EPropertyError("Property " + Name + " does not exist");
}

void TReader::RunDefinedProc(const std::function<void()>& Proc, bool Binary) {
    FDefinedFound = true;
    if ((FDefinedValue->Type == vaBinary) != Binary) RaiseInvalidPropertyValue();
    const size_t base = FCursorBase;
    FCursors.push_back(TCursor{FDefinedValue, 1, 0});
    FCursorBase = FCursors.size();
    Proc();
    const bool complete = FCursors.size() == FCursorBase && FCursors.back().Index == 1;
    FCursors.resize(FCursorBase - 1);
    FCursorBase = base;
    if (!complete) throw EPropertyError("Property value not read completely");
}

void TReader::DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                             bool HasData) {
    if (!FDefinedName || FDefinedFound || !ReadData || !SameText(Name, *FDefinedName)) return;
    RunDefinedProc([&] { ReadData(*this); }, false);
}

void TReader::DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                   const TStreamProc& WriteData, bool HasData) {
    if (!FDefinedName || FDefinedFound || !ReadData || !SameText(Name, *FDefinedName)) return;
    RunDefinedProc(
                   [&] {
                       const TTextValue& v = NextOf({vaBinary});
                       TMemoryStream stream;
                       stream.WriteBuffer(v.Binary.data(), static_cast<int64_t>(v.Binary.size()));
                       stream.SetPosition(0);
                       ReadData(stream);
                   },
                   true);
}

void TReader::FixupReferences() {
    for (const TFixup& f : FFixups) {
        TComponent* target = FindReferencedComponent(f.Context, f.Reference);
        if (!target) FailOnLine(f.Line, "Error reading " + f.Path + ": Component " + f.Reference + " not found");
        if (!target->InheritsFrom(f.Prop->ObjectClass)) {
            FailOnLine(f.Line, "Error reading " + f.Path + ": " + f.Reference + " is not a " + f.Prop->ObjectClass->Name);
        }
        try {
            f.Prop->SetObject(f.Instance, target);
        } catch (const Exception& e) {
            FailOnLine(f.Line, "Error reading " + f.Path + ": " + e.Message());
        }
    }
    FFixups.clear();
}

const TTextValue* TReader::Peek() const {
    if (FCursorBase == 0 || FCursors.empty()) return nullptr;
    const TCursor& c = FCursors.back();
    return c.Index < c.Count ? &c.Values[c.Index] : nullptr;
}

const TTextValue& TReader::NextOf(std::initializer_list<TValueType> Types) {
    const TTextValue* v = Peek();
    if (!v || std::find(Types.begin(), Types.end(), v->Type) == Types.end()) RaiseInvalidPropertyValue();
    ++FCursors.back().Index;
    return *v;
}

TValueType TReader::NextValue() const {
    const TTextValue* v = Peek();
    return v ? v->Type : vaNull;
}

void TReader::ReadListBegin() {
    const TTextValue& v = NextOf({vaList});
    FCursors.push_back(TCursor{v.List.data(), v.List.size(), 0});
}

void TReader::ReadListEnd() {
    if (FCursors.size() <= FCursorBase || FCursors.back().Index != FCursors.back().Count) RaiseInvalidPropertyValue();
    FCursors.pop_back();
}

int TReader::ReadInteger() { return static_cast<int>(NextOf({vaInt}).Int); }

int64_t TReader::ReadInt64() { return NextOf({vaInt, vaInt64}).Int; }

double TReader::ReadFloat() {
    const TTextValue* v = Peek();
    double d = 0;
    if (v && v->Type == vaIdent && TextFormToFloat(v->Text, d)) {
        ++FCursors.back().Index;
        return d;
    }
    const TTextValue& n = NextOf({vaExtended, vaInt, vaInt64});
    return n.Type == vaExtended ? n.Float : static_cast<double>(n.Int);
}

float TReader::ReadSingle() {
    const TTextValue* v = Peek();
    float f = 0;
    if (v && (v->Type == vaIdent || v->Type == vaExtended) && TextFormToSingle(v->Text, f)) {
        ++FCursors.back().Index;
        return f;
    }
    return static_cast<float>(NextOf({vaInt, vaInt64}).Int);
}

std::string TReader::ReadString() { return NextOf({vaString}).Text; }

bool TReader::ReadBoolean() { return NextOf({vaTrue, vaFalse}).Type == vaTrue; }

std::string TReader::ReadIdent() { return NextOf({vaIdent, vaTrue, vaFalse, vaNil}).Text; }

void TReader::ReadCollection(TCollection* Value) { ReadCollectionValue(Value, NextOf({vaCollection})); }

void TReader::SkipValue() {
    NextOf({vaList, vaInt, vaInt64, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet, vaCollection,
            vaNil});
}

// ---------------------------------------------------------------------------------------------

std::string ComponentToText(TComponent* Instance) {
    TWriter writer;
    return FormatTextObject(writer.WriteRootComponent(Instance));
}

void WriteComponentToText(TComponent* Instance, std::string& Text) { Text = ComponentToText(Instance); }

TComponent* ReadComponentFromText(const std::string& Text, TComponent* Owner) {
    const TTextObject tree = ParseTextObject(Text);
    TReader reader(tree);
    return reader.ReadRootComponent(nullptr, Owner);
}

void ReadComponentTextInto(const std::string& Text, TComponent* Root) {
    if (!Root) throw EReadError("No component to read into");
    const TTextObject tree = ParseTextObject(Text);
    TReader reader(tree);
    reader.ReadRootComponent(Root, Root->Owner());
}
