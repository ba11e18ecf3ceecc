#pragma once
// A form's layout as data: its controls and their properties in the component text form, kept in a
// form file (Unit.form) beside the unit and built into the unit's library as the resource UnitForm
// (qv_forms in cmake/qv.cmake). The form's constructor loads it and then finds its controls by name
// to attach its handlers, as the class library binds a form's resource to its class:
//
//     QV_FORM_RESOURCE(UFormExample);
//     TFormExample::TFormExample(TComponent* AOwner) : TForm(AOwner) {
//         LoadFormResource(this, UFormExampleForm);
//         BindFormField(this, BTNOk, "BTNOk");
//         BTNOk->OnClick = [this](TObject* s) { BTNOkClick(s); };
//     }
//
// The text's root object is the form itself; each nested object is a control of the class it names
// (from the class registry), owned by the form and parented by the object it stands in. A form that
// builds on another's layout loads its own text after the base class has loaded its one, naming
// what the base made with "inherited".
#include <string>

#include "platform/core/exception.h"
#include "platform/core/object.h"

class TComponent;

struct TFormResource {
    const char* FileName;  // as in the source tree, for errors
    const char* Text;
};

// Declares the resource that qv_forms builds from Unit.form.
#define QV_FORM_RESOURCE(Unit) extern const TFormResource Unit##Form

// Reads the resource into Form. An unknown class or property, a value the property refuses or text
// that is no component text raises EReadError naming the form's class, the file and the line.
void LoadFormResource(TComponent* Form, const TFormResource& Resource);

// The component of Form named Name, of class Class or one derived from it; raises EReadError naming
// the form when it has none.
TComponent* FindFormComponent(const TComponent* Form, const std::string& Name, TClass Class);
template <class T>
T* FormComponent(const TComponent* Form, const std::string& Name) {
    return static_cast<T*>(FindFormComponent(Form, Name, T::StaticClass()));
}
// Sets a form's field to its component of that name.
template <class T>
void BindFormField(const TComponent* Form, T*& Field, const std::string& Name) {
    Field = FormComponent<T>(Form, Name);
}
