#pragma once
// One two-way binding between a control and a configuration parameter, written as data: the
// tabs list their controls as tables of these rows and the binder wires them. What the
// parameter means (conversion, range, step, decimals, unit) comes from the parameter catalogue.

#include "bindingconversions.h"
#include "paramid.h"

struct BindingRow
{
    // Object name of the control, a descendant of the root the row is bound under; empty or
    // null for the root itself.
    const char *control;
    ParamId parameter;
    // Copy the parameter's value into the control right after binding.
    bool initial;
    // Property of the control that carries the value, for controls that are not standard Qt
    // widgets (an effect panel's "gain_pos_x", a bind field's "value"); null for the usual one.
    // Such a control converts and limits the value itself.
    const char *controlProperty = nullptr;
    // The control keeps the range its widget gives it (a calibration widget's boxes, which
    // limit each other).
    bool keepControlRange = false;
};
