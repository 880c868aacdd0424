/*
 * Keeps the ownership tree of components. A component adds itself to its owner's list when it is
 * built. Destroying it first deletes everything it owns, last first, then takes it out of the
 * owner's list and calls Notification on each sibling that remains. FindComponent compares names
 * after ASCII upper-casing, and SetName uses it to refuse a name a sibling already has.
 */
#include "Component.h"

#include <algorithm>

#include "rtl/SysUtils.h"

TObject::~TObject() = default;

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    if (owner_) {
        auto& list = owner_->components_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // The loop walks a copy of the list, so a Notification that adds or removes siblings
        // cannot invalidate it.
        for (TComponent* sibling : std::vector<TComponent*>(list))
            sibling->Notification(this, opRemove);
    }
}

void TComponent::Notification(TComponent*, TOperation) {}

void TComponent::DestroyComponents() {
    // The loop tests empty() instead of iterating, because each delete shrinks components_ from
    // inside the child's destructor.
    while (!components_.empty()) {
        TComponent* last = components_.back();
        delete last;  // its destructor removes it from components_
    }
}

void TComponent::SetName(const AnsiString& name) {
    if (owner_ && !name.empty()) {
        TComponent* other = owner_->FindComponent(name);
        // Giving a component its own current name again, even in another letter case, passes
        // because the match found is the component itself.
        if (other && other != this) {
            throw EComponentError("A component named " + name + " already exists");
        }
    }
    name_ = name;
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
    if (name.empty()) return nullptr;
    const AnsiString wanted = UpperCase(name);
    for (TComponent* c : components_) {
        if (UpperCase(c->name_) == wanted) return c;
    }
    return nullptr;
}

bool TComponent::SetProperty(const std::string&, const TPropValue&, TReader&) { return false; }

void TComponent::Loaded() { loading_ = false; }
