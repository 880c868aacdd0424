// The registry of component classes that form descriptions name: each layer
// registers its own classes (the component library its controls, the data
// layer its data components, the grid its grid), and the form reader makes
// components by class name without knowing the layers above it.
#pragma once

#include <functional>
#include <string>

#include "rtl/Component.h"

using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

// Makes class_name known; a later registration of the same name replaces it.
void RegisterComponentClass(const std::string& class_name, TComponentFactory factory);

template <class C>
void RegisterClass(const std::string& class_name) {
    RegisterComponentClass(class_name, [](TComponent* owner) { return new C(owner); });
}

// The factory of a registered class; empty when none is registered.
TComponentFactory FindComponentClass(const std::string& class_name);
