// Reads a form description into a form. The description is a small text in
// the class library's form-file syntax, UTF-8 in the source:
//
//   object frmmain: Tfrmmain
//     Caption = '登录窗口'          strings in '...' ('' is a quote, #nnn a code point)
//     BorderIcons = [biSystemMenu]  sets; integers; True/False; identifiers
//     Font.Height = -11             dotted properties
//     OnCreate = FormCreate         events bound to published methods by name
//     object ipadd: TEdit ... end   nested components, created by class name
//   end
//
// Components are made through a registry of classes, properties are set by
// name and published fields are bound by component name. An unknown class,
// property, method or field, a handler of the wrong signature or a syntax
// error raises EReadError naming the place.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "rtl/Component.h"
#include "rtl/Streaming.h"

class TCustomForm;

using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

// Makes class_name known to the reader; the standard controls are known already.
void RegisterComponentClass(const std::string& class_name, TComponentFactory factory);

template <class C>
void RegisterClass(const std::string& class_name) {
    RegisterComponentClass(class_name, [](TComponent* owner) { return new C(owner); });
}

void ReadFormDescription(TCustomForm& form, std::string_view description,
                         const TPublished& published);
