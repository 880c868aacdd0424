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
// Components are made through the registry of classes (rtl/ClassRegistry.h;
// the standard controls are known to it once a description is read, the data
// components once the data layer has registered them), properties are set by
// name and published fields are bound by component name. An unknown class,
// property, method or field, a handler of the wrong signature or a syntax
// error raises EReadError naming the place.
#pragma once

#include <string_view>

#include "rtl/ClassRegistry.h"
#include "rtl/Component.h"
#include "rtl/Streaming.h"

class TCustomForm;

void ReadFormDescription(TCustomForm& form, std::string_view description,
                         const TPublished& published);
