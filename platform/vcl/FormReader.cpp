/*
 * Builds a form's components from a parsed description tree. ReadFormDescription registers the
 * standard classes once, parses the text and hands the tree to a FormReader. The reader names the
 * form and sets its properties. For each nested node it creates a component owned by the form,
 * binds its published field, attaches it to a parent window or menu, sets its properties and then
 * reads its own children. Properties that name another component are queued and resolved only
 * after the whole tree exists. Loaded then runs on every created component and last on the form.
 */
#include "FormReader.h"

#include <mutex>
#include <set>

#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FormParser.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace {

// The component library's own classes, made known before the first description
// is read unless registered otherwise already. Listed here rather than
// registered from each file: static libraries drop objects that nothing
// references, and their registrations with them.
template <class C>
void Standard(const std::string& class_name) {
    // A class already registered under this name is left as it is, so an earlier registration
    // takes precedence over the standard one.
    if (!FindComponentClass(class_name)) RegisterClass<C>(class_name);
}

void RegisterStandardClasses() {
    static std::once_flag once;
    // call_once makes the registration run a single time, however many descriptions are read and
    // from whichever thread.
    std::call_once(once, [] {
        Standard<TGroupBox>("TGroupBox");
        Standard<TLabel>("TLabel");
        Standard<TEdit>("TEdit");
        Standard<TButton>("TButton");
        Standard<TLabeledEdit>("TLabeledEdit");
        Standard<TPopupMenu>("TPopupMenu");
        Standard<TMenuItem>("TMenuItem");
        Standard<TTimer>("TTimer");
        Standard<TSaveDialog>("TSaveDialog");
    });
}

[[noreturn]] void Fail(int line, const std::string& what) {
    throw EReadError("Line " + std::to_string(line) + ": " + what);
}

class FormReader : public TReader {
  public:
    FormReader(TCustomForm& form, const TPublished& published)
        : form_(form), published_(published) {}

    void Read(const vcl::FormNode& root) {
        BeginLoading(&form_);
        form_.SetName(UniqueRootName(root.name));
        ApplyProperties(&form_, root, root.name);
        ReadChildren(&form_, root, root.name);
        // Runs only after the whole tree is read, so a declared field with no component of the
        // same name is caught. The message carries no line number, because no node exists for it.
        for (const auto& [name, setter] : published_.Fields()) {
            if (!bound_.count(name)) {
                throw EReadError("Field " + root.name + "." + name +
                                 " does not have a corresponding component");
            }
        }
        // Fixups are resolved here, not while properties are set, so a property may name a
        // component that appears later in the description. The form's own name is matched before
        // its components.
        for (const PendingFixup& f : fixups_) {
            TComponent* target = f.name == form_.Name() ? &form_ : form_.FindComponent(f.name);
            if (!target)
                Fail(f.line, "Error reading " + f.where + ": component " + f.name + " not found");
            try {
                f.apply(target);
            } catch (const Exception& e) {
                Fail(f.line, "Error reading " + f.where + ": " + e.Message());
            }
        }
        // Loaded runs in creation order, which is depth-first and parent before child, and on the
        // form last.
        for (TComponent* c : created_) c->Loaded();
        form_.Loaded();
    }

    void Fixup(const TPropValue& value, std::function<void(TComponent*)> apply) override {
        // where_ still holds the path of the property being applied, because Fixup is only called
        // from inside SetProperty during ApplyProperties.
        fixups_.push_back({value.AsIdent(), value.line, where_, std::move(apply)});
    }

  protected:
    const TPublishedMethod* FindMethod(const std::string& name) const override {
        return published_.FindMethod(name);
    }

  private:
    // A second window of the same class is named Name_1, Name_2, ...
    std::string UniqueRootName(const std::string& name) const {
        TComponent* owner = form_.Owner();
        if (!owner) return name;
        std::string candidate = name;
        // The form keeps a name it already holds in the owner. Otherwise suffixes are tried in
        // turn: if the owner holds frmmain and frmmain_1, the result is frmmain_2.
        for (int i = 1;
             owner->FindComponent(candidate) && owner->FindComponent(candidate) != &form_; ++i) {
            candidate = name + "_" + std::to_string(i);
        }
        return candidate;
    }

    struct PendingFixup {
        std::string name;
        int line;
        std::string where;
        std::function<void(TComponent*)> apply;
    };

    void ApplyProperties(TComponent* component, const vcl::FormNode& node,
                         const std::string& path) {
        for (const auto& [name, value] : node.properties) {
            where_ = path + "." + name;
            bool known;
            try {
                // SetProperty returns false for a name it does not know. Conversion errors it
                // throws are rethrown with the line and the property path.
                known = component->SetProperty(name, value, *this);
            } catch (const Exception& e) {
                Fail(value.line, "Error reading " + where_ + ": " + e.Message());
            }
            if (!known)
                Fail(value.line,
                     "Error reading " + where_ + ": Property " + name + " does not exist");
        }
    }

    void ReadChildren(TComponent* parent, const vcl::FormNode& node, const std::string& path) {
        for (const vcl::FormNode& child : node.children) {
            TComponentFactory factory = FindComponentClass(child.class_name);
            if (!factory) Fail(child.line, "Class " + child.class_name + " not found");
            // Every component is owned by the form, however deeply it is nested. Nesting only
            // decides the parent window or menu.
            TComponent* component = factory(&form_);
            BeginLoading(component);
            created_.push_back(component);
            try {
                component->SetName(child.name);
            } catch (const Exception& e) {
                Fail(child.line, e.Message());
            }
            // The field is bound before any property is set. A component whose name has no
            // published field is an error.
            BindField(child, component);
            // Only controls need a windowed parent. Non-visual components such as timers, dialogs
            // and menus are only owned by the form.
            if (auto* control = dynamic_cast<TControl*>(component)) {
                auto* parent_control = dynamic_cast<TWinControl*>(parent);
                if (!parent_control) {
                    Fail(child.line, "Control " + child.name + " has no parent window");
                }
                control->SetParent(parent_control);
            }
            if (auto* item = dynamic_cast<TMenuItem*>(component)) AddMenuItem(child, parent, item);
            const std::string child_path = path + "." + child.name;
            // A component's properties are applied before its children are read.
            ApplyProperties(component, child, child_path);
            ReadChildren(component, child, child_path);
        }
    }

    // A menu item nested in a menu or in another item, in description order.
    void AddMenuItem(const vcl::FormNode& child, TComponent* parent, TMenuItem* item) {
        if (auto* menu = dynamic_cast<TPopupMenu*>(parent)) {
            menu->Items()->Add(item);
        } else if (auto* above = dynamic_cast<TMenuItem*>(parent)) {
            above->Add(item);
        } else {
            Fail(child.line, "Menu item " + child.name + " has no menu");
        }
    }

    void BindField(const vcl::FormNode& child, TComponent* component) {
        auto it = published_.Fields().find(child.name);
        if (it == published_.Fields().end()) {
            Fail(child.line,
                 "Component " + form_.Name() + "." + child.name + " has no published field");
        }
        try {
            it->second(component);
        } catch (const Exception& e) {
            Fail(child.line, e.Message());
        }
        // Recorded for the check in Read that every published field was bound.
        bound_.insert(child.name);
    }

    TCustomForm& form_;
    const TPublished& published_;
    std::vector<TComponent*> created_;
    std::set<std::string> bound_;
    std::vector<PendingFixup> fixups_;
    std::string where_;
};

}  // namespace

void ReadFormDescription(TCustomForm& form, std::string_view description,
                         const TPublished& published) {
    RegisterStandardClasses();
    FormReader(form, published).Read(vcl::ParseFormDescription(description));
}
