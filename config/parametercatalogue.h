#pragma once
// What a parameter means to a person: its label as the window shows it, how the control shows
// the stored value, the valid range, step, decimals, unit and choices. One row per parameter in
// parameterinfo.def, beside parameters.def. Every text that shows a parameter (the controls'
// ranges, Compare, History, undo and revert texts, tooltips, --diff, the import checks) reads it
// from here.

#include "paramid.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>
#include <vector>

// How a control shows a stored value p.
enum class ParamConversion {
    Same, // the value as it is
    Not, // a box that is checked when the flag is 0
    State, // a box checked when the flag is not 0 (any check state but unchecked stores 1)
    Tenths, // p / 10 shown
    Fraction, // p / 255 shown
    Percent, // (p x 100 + 2048) / 4096 shown, integer
    Id, // the name of the choice whose identifier is p
    Text, // a 20-byte name
    PercentOfFull, // 100 / maximum x p shown (an effect panel's field, maximum = 100 %)
    Hundredths, // p / 100 shown
    Hex, // hexadecimal, upper case, padded to the width of the maximum
    Button, // a button number; 0 is none
};

enum class ParamChoices { None, PotFunction, GripType };

// A (name, identifier) row of a choice list, in the order the combo box shows them.
using ParamChoice = std::pair<QString, int>;

struct ParameterInfo
{
    ParamId id;
    const char *name; // the JSON key and property name
    const char *labelText; // UTF-8
    ParamConversion conversion;
    qint64 minimum; // stored values; minimum == maximum: no range (curves, names, maps)
    qint64 maximum;
    double step; // in shown units
    int decimals;
    const char *unitText; // the control's suffix, exactly as shown (" Hz", "%")
    ParamChoices choices;

    QString label() const { return QString::fromUtf8(labelText); }
    QString unit() const { return QString::fromUtf8(unitText); }
    bool hasRange() const { return minimum < maximum; }
    // Shown by a check box: on/off.
    bool isCheckBox() const
    {
        return conversion == ParamConversion::Not || conversion == ParamConversion::State
            || (conversion == ParamConversion::Same && minimum == 0 && maximum == 1);
    }
    // Within the range and, for a choice, one of the choices. Values without a range are
    // always valid.
    bool isValid(qint64 raw) const;
    // The number the control holds for a stored value (check boxes: 1 checked, 0 not).
    double toControl(qint64 raw) const;
    // The stored value for a number the control holds (rounded as the control's conversion
    // rounds); not clamped.
    qint64 fromControl(double control) const;
    // The control's text for a stored value, without prefix: "50 Hz", "12.5%", "Disabled",
    // "on"/"off" for a check box (its checked state), "Unknown (42)" for an unlisted choice.
    QString displayText(qint64 raw) const;
    // The number alone, as the control shows it ("12.5", "2050"), without unit.
    QString numberText(qint64 raw) const;
    // "0..100%", "0.0..25.0 Hz", "one of the listed choices"; empty without a range.
    QString rangeText() const;
    // "Master Gain 250 is outside 0..100%"; empty when the value is valid.
    QString problem(qint64 raw) const;
};

const ParameterInfo &parameterInfo(ParamId id);
// index must be in 0..kConfigParameterCount-1.
const ParameterInfo &parameterInfo(int index);
inline QString parameterLabel(ParamId id)
{
    return parameterInfo(id).label();
}

// The pot function and grip type lists, once.
const std::vector<ParamChoice> &paramChoiceList(ParamChoices choices);
// The choice's name, or "Unknown (id)" as the combo box shows an unlisted identifier.
QString paramChoiceName(ParamChoices choices, qint64 id);
// Pot functions that make the pot an axis, whose calibration is then shown.
bool isPotAxisFunction(int id);

// One message for the values of a file outside their range: the first problem and how many
// more there are.
QString describeRangeProblems(const QStringList &problems);
