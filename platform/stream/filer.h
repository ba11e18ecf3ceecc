#pragma once
// Streaming components in the text form: TWriter turns a component tree into text, TReader builds
// one from text (references fixed up after the whole text is read, then Loaded on every component).
// Classes add state beyond their published properties in DefineProperties:
//
//     void TMyPanel::DefineProperties(TFiler* Filer) {
//         TBase::DefineProperties(Filer);
//         Filer->DefineProperty("Settings", [this](TReader& r) { ReadSettings(r); },
//                               [this](TWriter& w) { WriteSettings(w); }, !FSettings.empty());
//     }
//     void TMyPanel::WriteSettings(TWriter& w) {
//         w.WriteListBegin();
//         for (auto& s : FSettings) w.WriteString(s);
//         w.WriteListEnd();
//     }
//     void TMyPanel::ReadSettings(TReader& r) {
//         r.ReadListBegin();
//         while (!r.EndOfList()) FSettings.push_back(r.ReadString());
//         r.ReadListEnd();
//     }
//
// A defined property holds one value: a number, string, identifier, Boolean, a list of values, a
// collection, or binary data (DefineBinaryProperty, read and written through a TStream).
//
// A published value is left out only where it is the property's default and a new object of the
// class holds it too (so its constructor may give any value, and the declared default may be wrong),
// and no value written before it moves it when it is set; the writer learns this once per class from
// an object it makes for the purpose (filer.cpp).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/stream/textform.h"

class TStream;
class TPersistent;
class TComponent;
class TCollection;
struct TPropInfo;
struct TFreshObject;
class TReader;
class TWriter;

using TReaderProc = std::function<void(TReader& Reader)>;
using TWriterProc = std::function<void(TWriter& Writer)>;
using TStreamProc = std::function<void(TStream& Stream)>;

class TFiler : public TObject {
    QV_CLASS(TFiler, TObject)
public:
    // HasData: whether the property is written at all (a reader ignores it).
    virtual void DefineProperty(const std::string& Name, const TReaderProc& ReadData,
                                const TWriterProc& WriteData, bool HasData) = 0;
    virtual void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                                      const TStreamProc& WriteData, bool HasData) = 0;
    TComponent* Root() const { return FRoot; }

protected:
    TComponent* FRoot = nullptr;
};

class TWriter : public TFiler {
    QV_CLASS(TWriter, TFiler)
public:
    // The text-form tree of Root, its properties and, through WriteState, its children.
    TTextObject WriteRootComponent(TComponent* Root);
    // What TComponent::WriteState does: the component's properties, then its children.
    void WriteData(TComponent* Instance);

    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

    // Values of a defined property.
    void WriteListBegin();
    void WriteListEnd();
    void WriteInteger(int64_t Value);
    void WriteInt64(int64_t Value) { WriteInteger(Value); }
    void WriteFloat(double Value);
    void WriteDouble(double Value) { WriteFloat(Value); }
    void WriteSingle(float Value);
    void WriteString(const std::string& Value);
    void WriteBoolean(bool Value);
    void WriteIdent(const std::string& Ident);
    void WriteCollection(TCollection* Value);

private:
    void WriteComponent(TComponent* Instance, TTextObject& Node);
    void WriteProperties(TPersistent* Instance);
    void WritePublished(TPersistent* Instance, const TPropInfo* Prop);
    TTextValue CollectionValue(TCollection* Collection, const TFreshObject* FreshItem);
    void AddValue(TTextValue Value);
    void AddProperty(const std::string& Name, TTextValue Value);

    TTextObject* FObject = nullptr;                 // the object being written
    TComponent* FComponent = nullptr;               // its component: references are named from it
    std::vector<TTextProperty>* FProperties = nullptr;  // where properties go (object or item)
    std::string FPrefix;                            // "Font." inside a nested object
    const TFreshObject* FFresh = nullptr;           // what a new object holds there; nullptr: nothing known
    std::vector<std::vector<TTextValue>*> FValues;  // open value containers of a defined property
};

class TReader : public TFiler {
    QV_CLASS(TReader, TFiler)
public:
    explicit TReader(const TTextObject& Tree) : FTree(Tree) {}

    // Reads the tree into Root, or, when Root is nullptr, into a new component of the tree's class
    // owned by Owner. On any error everything this reader created is freed and EReadError names
    // the line.
    TComponent* ReadRootComponent(TComponent* Root, TComponent* Owner);
    // What TComponent::ReadState does: the component's properties, then its children.
    void ReadData(TComponent* Instance);
    TComponent* Owner() const { return FOwner; }
    TComponent* Parent() const { return FParent; }

    void DefineProperty(const std::string& Name, const TReaderProc& ReadData, const TWriterProc& WriteData,
                        bool HasData) override;
    void DefineBinaryProperty(const std::string& Name, const TStreamProc& ReadData,
                              const TStreamProc& WriteData, bool HasData) override;

    // Values of a defined property; a value of another type raises EReadError.
    TValueType NextValue() const;  // vaNull at the end of a list
    bool EndOfList() const { return NextValue() == vaNull; }
    void ReadListBegin();
    void ReadListEnd();
    int ReadInteger();
    int64_t ReadInt64();
    double ReadFloat();
    double ReadDouble() { return ReadFloat(); }
    float ReadSingle();
    std::string ReadString();
    bool ReadBoolean();
    std::string ReadIdent();
    void ReadCollection(TCollection* Value);
    void SkipValue();

private:
    struct TCursor {
        const TTextValue* Values;
        size_t Count;
        size_t Index;
    };
    struct TFixup {
        TObject* Instance;
        const TPropInfo* Prop;
        TComponent* Context;
        std::string Reference;
        std::string Path;
        int Line;
    };

    TComponent* ReadComponent(const TTextObject& Node, TComponent* Existing);
    void ReadProperty(TPersistent* Instance, const TTextProperty& Prop);
    void ReadPublished(TPersistent* Instance, const TPropInfo* Info, const TTextValue& Value);
    void ReadCollectionValue(TCollection* Collection, const TTextValue& Value);
    void RunDefined(TPersistent* Instance, const std::string& Name, const TTextValue& Value);
    void RunDefinedProc(const std::function<void()>& Proc, bool Binary);
    void FixupReferences();
    const TTextValue* Peek() const;
    const TTextValue& NextOf(std::initializer_list<TValueType> Types);

    const TTextObject& FTree;
    TComponent* FOwner = nullptr;
    TComponent* FParent = nullptr;
    const TTextObject* FNode = nullptr;  // the object being read
    TComponent* FComponent = nullptr;    // its component
    std::string FPathBase;               // "Scope1", or "Scope1.Columns[2]" inside a collection item
    std::string FPath;                   // "Scope1.Font.Color" of the property being read, for errors
    int FLine = 0;
    // defined property being looked for, and whether it was found
    const std::string* FDefinedName = nullptr;
    const TTextValue* FDefinedValue = nullptr;
    bool FDefinedFound = false;
    std::vector<TCursor> FCursors;  // the defined property's value, and the lists opened in it
    size_t FCursorBase = 0;
    std::vector<TComponent*> FCreated;
    std::vector<TComponent*> FLoaded;
    std::vector<TFixup> FFixups;
};

// Entry points. The text has CR LF line ends when written and may have any when read.
std::string ComponentToText(TComponent* Instance);
void WriteComponentToText(TComponent* Instance, std::string& Text);
// A new component of the class the text names (registered with RegisterClass), owned by Owner.
TComponent* ReadComponentFromText(const std::string& Text, TComponent* Owner);
// Reads the text into an existing component of the class the text names.
void ReadComponentTextInto(const std::string& Text, TComponent* Root);
