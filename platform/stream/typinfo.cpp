/*
 * Keeps a per-class registry of property descriptors and moves values between live objects and
 * their text or Variant form. Registration fills the registry; the first request for a class
 * merges its own table with its parent's and caches the result, so tables must be registered
 * before that. Calls that take a path resolve it to an object and a descriptor, then read through
 * the descriptor's getters or write, in most cases, through SetPropTextValue, where kinds and
 * ranges are checked. Component references travel as dotted names, searched from the instance's
 * own component outward through its owners.
 */
#include "platform/stream/typinfo.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

#include "platform/core/classes.h"
#include "platform/core/sysutils.h"
#include "platform/core/variant.h"
#include "platform/stream/collection.h"
#include "platform/stream/component.h"
#include "platform/stream/textform.h"

void RaiseInvalidPropertyValue() { throw EPropertyError("Invalid property value"); }

namespace {

// Two conversions for one kind of integer that has names. Each returns false when it knows no
// match, and the callers here then fall back to the plain number or reject the text.
struct TIdentKind {
    TIntToIdentFunc ToIdent;
    TIdentToIntFunc ToInt;
};

// Lists holds bare pointers into the vectors of Own, and a class's list also points into the
// tables of its ancestors. An entry of Own must therefore outlive every list built from it;
// nothing here erases or replaces one.
struct TTypeRegistry {
    // Recursive because GetPropList calls itself for the parent class while it already holds the
    // lock.
    std::recursive_mutex Lock;
    std::map<std::string, TIdentKind> IdentKinds;
    std::map<TClass, std::vector<TPropInfo> (*)()> Makers;
    std::map<TClass, std::unique_ptr<std::vector<TPropInfo>>> Own;  // built on first use
    std::map<TClass, std::unique_ptr<TPropList>> Lists;
};

// A function-local static is built on the first call, so registrations made during static
// initialisation work in whatever order the source files are initialised.
TTypeRegistry& Registry() {
    static TTypeRegistry r;
    return r;
}

// The pointer is used after the lock is released. That holds because map nodes do not move when
// others are inserted, and kinds are neither erased nor overwritten.
const TIdentKind* FindIdentKind(const std::string& name) {
    auto& r = Registry();
    std::lock_guard<std::recursive_mutex> g(r.Lock);
    auto it = r.IdentKinds.find(name);
    return it == r.IdentKinds.end() ? nullptr : &it->second;
}

// The component an object belongs to: itself, or the first component up its GetOwner chain.
TComponent* ContextComponent(const TObject* instance) {
    auto* p = dynamic_cast<const TPersistent*>(instance);
    while (p) {
        if (auto* c = dynamic_cast<const TComponent*>(p)) return const_cast<TComponent*>(c);
        p = p->GetOwner();
    }
    return nullptr;
}

// Walks "Font.Color" down nested objects to the object and property that hold the value.
std::pair<TObject*, const TPropInfo*> ResolvePath(TObject* instance, const std::string& path) {
    TObject* target = instance;
    size_t start = 0;
    for (;;) {
        const size_t dot = path.find('.', start);
        const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        const TPropInfo* info = GetPropInfo(target->ClassType(), name);
        if (!info) throw EPropertyError("Property " + path + " does not exist");
        if (dot == std::string::npos) return {target, info};
        TObject* next = GetNestedObject(target, info);
        if (!next) throw EPropertyError("Property " + path + " does not exist");
        target = next;
        start = dot + 1;
    }
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Enumerations and identifier integers

const std::string* TEnumIdents::NameOf(int64_t value) const {
    for (size_t i = 0; i < Values.size(); ++i) {
        if (Values[i] == value) return &Names[i];
    }
    return nullptr;
}

// Letter case is ignored. On a miss the output argument keeps what it held before.
bool TEnumIdents::ValueOf(const std::string& name, int64_t& value) const {
    for (size_t i = 0; i < Names.size(); ++i) {
        if (SameText(Names[i], name)) {
            value = Values[i];
            return true;
        }
    }
    return false;
}

// Names and values are matched by position, so the comma-separated names must be in the same order
// as the values. Each name is trimmed and loses everything up to its last "::".
TEnumIdents MakeEnumIdents(const char* names, std::vector<int64_t> values) {
    TEnumIdents idents;
    std::string all = names;
    size_t start = 0;
    // The test is <= so that a trailing comma still yields a last, empty name: "a,b," gives "a",
    // "b" and "".
    while (start <= all.size()) {
        const size_t comma = all.find(',', start);
        std::string name = Trim(all.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        const size_t scope = name.rfind("::");
        if (scope != std::string::npos) name.erase(0, scope + 2);  // TAlign::alTop -> alTop
        idents.Names.push_back(name);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    idents.Values = std::move(values);
    // Makes both lists equally long, which the index loops of NameOf and ValueOf rely on. With two
    // values, the empty third name of "a,b," is cut off here.
    idents.Names.resize(idents.Values.size());
    return idents;
}

// The first registration of a kind stays: emplace does nothing when the name is already there.
void RegisterIntegerIdentsFuncs(const std::string& kindName, TIntToIdentFunc toIdent, TIdentToIntFunc toInt) {
    auto& r = Registry();
    std::lock_guard<std::recursive_mutex> g(r.Lock);
    r.IdentKinds.emplace(kindName, TIdentKind{std::move(toIdent), std::move(toInt)});
}

bool IntToIdentByKind(const std::string& kindName, int64_t value, std::string& ident) {
    const TIdentKind* kind = FindIdentKind(kindName);
    return kind && kind->ToIdent(value, ident);
}

bool IdentToIntByKind(const std::string& kindName, const std::string& ident, int64_t& value) {
    const TIdentKind* kind = FindIdentKind(kindName);
    return kind && kind->ToInt(ident, value);
}

// ---------------------------------------------------------------------------------------------
// TPropInfo

bool TPropInfo::CanWrite() const {
    switch (Kind) {
        case tkFloat:
            return static_cast<bool>(SetFloat);
        case tkString:
            return static_cast<bool>(SetStr);
        case tkComponent:
            return static_cast<bool>(SetObject);
        case tkPersistent:
        case tkCollection:
        case tkStrings:
            return true;  // written into the object the getter answers
        default:
            return static_cast<bool>(SetOrd);
    }
}

// A stored function, when there is one, overrides the constant.
bool TPropInfo::IsStored(const TObject* instance) const {
    return StoredFunc ? StoredFunc(instance) : StoredConst;
}

// The rule differs by kind. An ordinal without a declared default never counts as default, even at
// 0, while a 64-bit integer or a float without one is compared with 0. Object kinds count as
// default when null, and collections and string lists also when empty.
bool TPropInfo::IsDefaultValue(const TObject* instance) const {
    switch (Kind) {
        case tkInteger:
        case tkBoolean:
        case tkEnumeration:
        case tkSet:
            return HasDefault && GetOrd(instance) == DefaultOrd;
        case tkInt64:
            return GetOrd(instance) == (HasDefault ? DefaultOrd : 0);
        case tkFloat:
            // The comparison is exact, and a NaN equals nothing, so a NaN value is never reported
            // as default.
            return GetFloat(instance) == (HasDefault ? DefaultFloat : 0.0);
        case tkString:
            return GetStr(instance) == DefaultStr;
        case tkComponent:
        case tkPersistent:
            return GetObject(instance) == nullptr;
        case tkCollection: {
            auto* c = static_cast<TCollection*>(GetObject(instance));
            return !c || c->Count() == 0;
        }
        case tkStrings: {
            auto* s = static_cast<TStrings*>(GetObject(instance));
            return !s || s->Count() == 0;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Tables

bool RegisterPublished(TClass cls, std::vector<TPropInfo> (*make)()) {
    auto& r = Registry();
    std::lock_guard<std::recursive_mutex> g(r.Lock);
    r.Makers.emplace(cls, make);
    return true;
}

// The result starts as a copy of the parent's list, so inherited properties come first and in the
// parent's order. The reference stays valid after the lock is released, because the list sits
// behind a unique_ptr that is not replaced once cached.
const TPropList& GetPropList(TClass cls) {
    auto& r = Registry();
    std::lock_guard<std::recursive_mutex> g(r.Lock);
    auto found = r.Lists.find(cls);
    if (found != r.Lists.end()) return *found->second;
    auto list = std::make_unique<TPropList>();
    if (cls->Parent) *list = GetPropList(cls->Parent);
    auto maker = r.Makers.find(cls);
    if (maker != r.Makers.end()) {
        auto own = std::make_unique<std::vector<TPropInfo>>(maker->second());
        for (const TPropInfo& p : *own) {
            auto same = std::find_if(list->begin(), list->end(),
                                     [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
            // A property published again takes the inherited one's place. With a parent list of
            // Left, Color and an own table of Color, Text, the result is Left, Color (the new
            // one), Text.
            if (same != list->end()) {
                *same = &p;
            } else {
                list->push_back(&p);
            }
        }
        // Moving the unique_ptr leaves the vector where it is, so the pointers just put into the
        // list stay good. Copying the vector instead would leave them dangling.
        r.Own[cls] = std::move(own);
    }
    return *(r.Lists[cls] = std::move(list));
}

const TPropInfo* GetPropInfo(TClass cls, const std::string& name) {
    for (const TPropInfo* p : GetPropList(cls)) {
        if (SameText(p->Name, name)) return p;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Values

TTextValue GetPropTextValue(const TObject* instance, const TPropInfo* prop) {
    switch (prop->Kind) {
        case tkInteger:
        case tkInt64: {
            const int64_t n = prop->GetOrd(instance);
            std::string ident;
            // An integer that its kind cannot name is written as a number.
            if (!prop->IdentKind.empty() && IntToIdentByKind(prop->IdentKind, n, ident)) return TextIdent(ident);
            return TextInteger(n);
        }
        case tkBoolean:
            return TextBoolean(prop->GetOrd(instance) != 0);
        case tkEnumeration: {
            const int64_t n = prop->GetOrd(instance);
            const std::string* name = prop->Enum->NameOf(n);
            return name ? TextIdent(*name) : TextInteger(n);
        }
        case tkSet: {
            const auto bits = static_cast<uint64_t>(prop->GetOrd(instance));
            TTextValue v;
            v.Type = vaSet;
            for (size_t i = 0; i < prop->Enum->Values.size(); ++i) {
                const int64_t e = prop->Enum->Values[i];
                // Element values are bit numbers: with elements 0, 1 and 2, an ordinal of 5
                // (binary 101) yields the names of 0 and 2. Names come out in table order, and a
                // bit without an element is left out.
                if (e >= 0 && e < 64 && (bits >> e) & 1) v.Elements.push_back(prop->Enum->Names[i]);
            }
            return v;
        }
        case tkFloat:
            return TextFloat(prop->GetFloat(instance), prop->Single);
        case tkString:
            return TextString(prop->GetStr(instance));
        case tkComponent: {
            auto* target = dynamic_cast<TComponent*>(prop->GetObject(instance));
            if (!target) return TextIdent("nil");
            return TextIdent(ComponentReferenceName(ContextComponent(instance), target));
        }
        case tkPersistent:
        case tkCollection:
        case tkStrings:
            break;
    }
    return TTextValue{};
}

// Checks the value fully before it calls the setter, so a rejected value leaves the property as it
// was. The object kinds pass CanWrite but are refused at the end, since their content is not
// assigned as one value.
void SetPropTextValue(TObject* instance, const TPropInfo* prop, const TTextValue& value) {
    if (!prop->CanWrite()) throw EPropertyError("Property " + prop->Name + " is read-only");
    switch (prop->Kind) {
        case tkInteger:
        case tkInt64: {
            int64_t n = value.Int;
            if (value.Type == vaIdent) {
                if (prop->IdentKind.empty() || !IdentToIntByKind(prop->IdentKind, value.Text, n)) RaiseInvalidPropertyValue();
            } else if (value.Type != vaInt && value.Type != vaInt64) {
                RaiseInvalidPropertyValue();
            }
            // Applies to named values too, as n may have come from an identifier.
            if (n < prop->MinValue || n > prop->MaxValue) throw EPropertyError("Integer out of range");
            prop->SetOrd(instance, n);
            return;
        }
        case tkBoolean:
            if (value.Type != vaTrue && value.Type != vaFalse) RaiseInvalidPropertyValue();
            prop->SetOrd(instance, value.Type == vaTrue ? 1 : 0);
            return;
        case tkEnumeration: {
            int64_t n = value.Int;
            const TEnumIdents& e = *prop->Enum;
            // A number is accepted only when the table has a name for it; an identifier is looked
            // up without regard to case.
            const bool ok = value.Type == vaIdent ? e.ValueOf(value.Text, n)
                                                  : value.Type == vaInt && e.NameOf(n) != nullptr;
            if (!ok) RaiseInvalidPropertyValue();
            prop->SetOrd(instance, n);
            return;
        }
        case tkSet: {
            if (value.Type != vaSet) RaiseInvalidPropertyValue();
            uint64_t bits = 0;
            for (const std::string& name : value.Elements) {
                int64_t n = 0;
                // One unknown name, or one whose value does not fit a 64-bit mask, rejects the
                // whole set. Elements 0 and 3 give 1 | 8 = 9.
                if (!prop->Enum->ValueOf(name, n) || n < 0 || n >= 64) RaiseInvalidPropertyValue();
                bits |= uint64_t{1} << n;
            }
            prop->SetOrd(instance, static_cast<int64_t>(bits));
            return;
        }
        case tkFloat: {
            double d = 0;
            if (value.Type == vaInt || value.Type == vaInt64) {
                d = static_cast<double>(value.Int);
            } else if (value.Type == vaExtended && prop->Single) {
                float f = 0;
                // Parses the number as written straight to single. Going through the double first
                // would round twice and could end on a neighbouring single.
                if (!TextFormToSingle(value.Text, f)) RaiseInvalidPropertyValue();
                d = f;
            } else if (value.Type == vaExtended) {
                d = value.Float;
            } else if (value.Type != vaIdent || !TextFormToFloat(value.Text, d)) {
                RaiseInvalidPropertyValue();
            }
            // Integers and identifiers reach this point as doubles, so a Single property still has
            // to be narrowed here. An integer such as 16777217 has no exact single.
            if (prop->Single) {
                float single = 0;
                if (!TryDoubleToSingle(d, single)) throw EPropertyError("Floating point value out of range");
                d = single;
            }
            prop->SetFloat(instance, d);
            return;
        }
        case tkString:
            if (value.Type != vaString) RaiseInvalidPropertyValue();
            prop->SetStr(instance, value.Text);
            return;
        case tkComponent: {
            TComponent* target = nullptr;
            if (value.Type == vaIdent) {
                target = FindReferencedComponent(ContextComponent(instance), value.Text);
                // The name must resolve from the instance's own component outward, and the
                // component found must be of the property's declared class or a descendant. Only
                // nil clears the reference; a name that is not found is an error.
                if (!target || !target->InheritsFrom(prop->ObjectClass)) RaiseInvalidPropertyValue();
            } else if (value.Type != vaNil) {
                RaiseInvalidPropertyValue();
            }
            prop->SetObject(instance, target);
            return;
        }
        case tkPersistent:
        case tkCollection:
        case tkStrings:
            break;
    }
    RaiseInvalidPropertyValue();
}

namespace {
// The text value of the property `info` of `target`, which `path` named.
std::string TargetText(const TObject* target, const TPropInfo* info, const std::string& path) {
    switch (info->Kind) {
        case tkString:
            return info->GetStr(target);
        case tkStrings: {
            auto* strings = static_cast<TStrings*>(info->GetObject(target));
            return strings ? strings->Text() : "";
        }
        case tkComponent: {
            auto* c = dynamic_cast<TComponent*>(info->GetObject(target));
            return c ? ComponentReferenceName(ContextComponent(target), c) : "";
        }
        case tkPersistent:
        case tkCollection:
            throw EPropertyError("Property " + path + " has no text value");
        default:
            return FormatTextValue(GetPropTextValue(target, info));
    }
}

// The counterpart of TargetText: string text is taken as it stands and needs no quoting, while
// numbers, identifiers and sets are parsed. String lists are filled in place, without passing
// through SetPropTextValue.
void SetTargetText(TObject* target, const TPropInfo* info, const std::string& path, const std::string& text) {
    switch (info->Kind) {
        case tkString:
            SetPropTextValue(target, info, TextString(text));
            return;
        case tkStrings: {
            auto* strings = static_cast<TStrings*>(info->GetObject(target));
            if (strings) strings->SetText(text);
            return;
        }
        case tkComponent:
            // Blank text clears the reference, which matches the empty text TargetText gives for
            // null.
            SetPropTextValue(target, info, Trim(text).empty() ? TextIdent("nil") : TextIdent(Trim(text)));
            return;
        case tkPersistent:
        case tkCollection:
            throw EPropertyError("Property " + path + " has no text value");
        default:
            break;
    }
    TTextValue value;
    try {
        value = ParseTextValue(text);
    } catch (const EReadError&) {
        // Only text that cannot be parsed becomes EConvertError. The assignment below stands
        // outside the try, so a well-formed value of the wrong type or range still raises
        // EPropertyError.
        throw EConvertError("'" + text + "' is not a valid value for " + path);
    }
    SetPropTextValue(target, info, value);
}
}  // namespace

std::string GetPropText(const TObject* instance, const std::string& path) {
    // The const_cast only serves the shared path walk, which reads through getters and changes
    // nothing.
    auto [target, info] = ResolvePath(const_cast<TObject*>(instance), path);
    return TargetText(target, info, path);
}

void SetPropText(TObject* instance, const std::string& path, const std::string& text) {
    auto [target, info] = ResolvePath(instance, path);
    SetTargetText(target, info, path, text);
}

// Enumerations and sets come back as text, not as ordinals, and so do strings, string lists and
// references. Persistent objects and collections raise EPropertyError.
Variant GetPropValue(const TObject* instance, const std::string& path) {
    auto [target, info] = ResolvePath(const_cast<TObject*>(instance), path);
    switch (info->Kind) {
        case tkInteger:
        case tkInt64: {
            const int64_t n = info->GetOrd(target);
            // A tkInteger beyond the signed 32-bit range, such as 4294967295, is returned as a
            // 64-bit value instead of being cut. A tkInt64 property gives the 64-bit type whatever
            // its size.
            if (info->Kind == tkInteger && n >= INT32_MIN && n <= INT32_MAX) return Variant(static_cast<int>(n));
            return Variant(static_cast<long long>(n));
        }
        case tkBoolean:
            return Variant(info->GetOrd(target) != 0);
        case tkFloat:
            return info->Single ? Variant(static_cast<float>(info->GetFloat(target))) : Variant(info->GetFloat(target));
        default:
            return Variant(TargetText(target, info, path));
    }
}

void SetPropValue(TObject* instance, const std::string& path, const Variant& value) {
    auto [target, info] = ResolvePath(instance, path);
    switch (info->Kind) {
        case tkInteger:
        case tkInt64:
        case tkEnumeration:
            // A string leaves the switch and is parsed as text below, so an integer or enumeration
            // can also be set by its identifier. Other variants are taken as numbers.
            if (VarIsStr(value)) break;
            SetPropTextValue(target, info, TextInteger(value.AsInt64()));
            return;
        case tkBoolean:
            SetPropTextValue(target, info, TextBoolean(value.AsBoolean()));
            return;
        case tkFloat:
            if (VarIsStr(value)) break;
            SetPropTextValue(target, info, TextFloat(value.AsDouble(), info->Single));
            return;
        case tkString:
            SetPropTextValue(target, info, TextString(value.AsString()));
            return;
        default:
            break;
    }
    SetTargetText(target, info, path, value.AsString());
}

// Calls the setters directly, past the checks of SetPropTextValue, so the caller must pass a
// property that has a setter. Object kinds raise EPropertyError.
void SetOtherPropValue(TObject* instance, const TPropInfo* prop) {
    switch (prop->Kind) {
        case tkFloat: {
            const double now = prop->GetFloat(instance);
            prop->SetFloat(instance, std::isfinite(now) ? now + 1 : 0);
            return;
        }
        case tkString:
            prop->SetStr(instance, prop->GetStr(instance) + "x");
            return;
        case tkBoolean:
            prop->SetOrd(instance, prop->GetOrd(instance) == 0 ? 1 : 0);
            return;
        case tkEnumeration: {
            const int64_t now = prop->GetOrd(instance);
            const auto& values = prop->Enum->Values;
            const auto other = std::find_if(values.begin(), values.end(), [now](int64_t v) { return v != now; });
            // If the table offers no value other than the current one, the property is left alone
            // and no error is raised.
            if (other != values.end()) prop->SetOrd(instance, *other);
            return;
        }
        case tkSet: {
            const auto& values = prop->Enum->Values;
            const auto element = std::find_if(values.begin(), values.end(), [](int64_t v) { return v >= 0 && v < 64; });
            // Flips the first element that fits the mask and keeps the other bits: with element 0
            // first, 5 becomes 4 and 4 becomes 5.
            if (element != values.end()) prop->SetOrd(instance, prop->GetOrd(instance) ^ (int64_t{1} << *element));
            return;
        }
        case tkInteger:
        case tkInt64: {
            const int64_t now = prop->GetOrd(instance);
            // Steps down at the upper bound: with a MaxValue of 255, 254 becomes 255 and 255
            // becomes 254.
            prop->SetOrd(instance, now < prop->MaxValue ? now + 1 : now - 1);
            return;
        }
        case tkComponent:
        case tkPersistent:
        case tkCollection:
        case tkStrings:
            break;
    }
    throw EPropertyError("Property " + prop->Name + " has no plain value");
}

TPersistent* GetNestedObject(const TObject* instance, const TPropInfo* prop) {
    if (prop->Kind != tkPersistent && prop->Kind != tkComponent) return nullptr;
    TObject* value = prop->GetObject(instance);
    // A component property usually refers to an independent component, which is not part of this
    // object. Only an owned subcomponent counts as nested, so a dotted property path cannot wander
    // into another component through a plain reference.
    if (prop->Kind == tkComponent && !IsOwnedSubComponent(dynamic_cast<const TComponent*>(instance), value)) {
        return nullptr;
    }
    return dynamic_cast<TPersistent*>(value);
}

// ---------------------------------------------------------------------------------------------
// References

TComponent* FindReferencedComponent(TComponent* context, const std::string& path) {
    std::vector<std::string> names;
    for (size_t start = 0;;) {
        const size_t dot = path.find('.', start);
        names.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (names.back().empty()) return nullptr;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    for (TComponent* level = context; level; level = level->Owner()) {
        TComponent* c = level->FindComponent(names[0]);
        // A component owned by the level takes precedence over the level's own name.
        if (!c && SameText(level->Name(), names[0])) c = level;
        // If a later part is missing, c becomes null and the search goes on at the next owner; a
        // match of the first name alone does not end it.
        for (size_t i = 1; c && i < names.size(); ++i) c = c->FindComponent(names[i]);
        if (c) return c;
    }
    return nullptr;
}

// Builds the shortest path from the nearest level that owns the target, directly or through
// others. If Form1 is that level and owns Panel1, which owns Edit1, the names are gathered as
// Edit1, Panel1 and joined in reverse to "Panel1.Edit1". An unnamed component on the way makes the
// result empty.
std::string ComponentReferenceName(TComponent* context, TComponent* target) {
    if (!target || target->Name().empty()) return "";
    for (TComponent* level = context; level; level = level->Owner()) {
        std::vector<const std::string*> names;
        TComponent* c = target;
        for (; c && c != level; c = c->Owner()) names.push_back(&c->Name());
        // The climb ran past the last owner without meeting this level, so the target is not below
        // it; try the next one out.
        if (c != level) continue;
        if (names.empty()) names.push_back(&target->Name());  // the level itself
        std::string path;
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            if ((*it)->empty()) return "";
            if (!path.empty()) path += '.';
            path += **it;
        }
        // Reads the path back, because a component of the same name nearer to the context could
        // catch it first. An empty result is given instead of a name that would resolve to a
        // different component.
        return FindReferencedComponent(context, path) == target ? path : "";
    }
    return "";
}
