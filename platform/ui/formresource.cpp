/*
 * Fills a form from its component text and finds its controls by name, reporting a failed load or
 * lookup as an EReadError that names the form's class.
 */
#include "platform/ui/formresource.h"

#include "platform/core/exception.h"
#include "platform/stream/component.h"
#include "platform/stream/filer.h"

void LoadFormResource(TComponent* Form, const TFormResource& Resource) {
    try {
        ReadComponentTextInto(Resource.Text, Form);
    } catch (const Exception& e) {
        throw EReadError("Form " + Form->ClassName() + " (" + Resource.FileName + "): " + e.Message());
    }
}

TComponent* FindFormComponent(const TComponent* Form, const std::string& Name, TClass Class) {
    TComponent* found = Form->FindComponent(Name);
    // The class check is what makes the static_cast in FormComponent valid.
    if (!found || !found->InheritsFrom(Class)) {
        throw EReadError("Form " + Form->ClassName() + " has no " + Class->Name + " named " + Name);
    }
    return found;
}
