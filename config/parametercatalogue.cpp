/*
 * Builds the per-parameter descriptions from parameterinfo.def into a compile-time table, checked
 * against parameters.def, and answers questions about it. Each lookup by ParamId or index returns
 * a row whose toControl/fromControl convert between the stored value and the number a control
 * holds. numberText, displayText, rangeText and problem build every shown text on top of those
 * conversions. The pot function and grip type choice lists live here too, and both validity checks
 * and choice names read them.
 */
#include "parametercatalogue.h"

#include "configparameters.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Each row's fields follow the macro's argument order; the array's size is fixed by
// kConfigParameterCount.
constexpr std::array<ParameterInfo, kConfigParameterCount> kInfo = {{
#define TAVIK_PARAM_INFO(name, label, conversion, minimum, maximum, step, decimals, unit, choices) \
    {ParamId::name, #name, label, ParamConversion::conversion, minimum, maximum, step, decimals,   \
        unit, ParamChoices::choices},
#include "parameterinfo.def"
}};

// parameterinfo.def must follow parameters.def line by line.
constexpr bool followsParameterList()
{
    // Each TAVIK_PARAM line expands to one comparison against the next row, so the first
    // out-of-order name makes the whole check false.
    int i = 0;
#define TAVIK_PARAM(name, kind, offset, bit)                                                       \
    if (kInfo[size_t(i++)].id != ParamId::name)                                                    \
        return false;
#include "parameters.def"
    // Also fails when parameters.def holds fewer names than the table has rows.
    return i == kConfigParameterCount;
}
// Evaluated at compile time, so a mismatched ordering stops the build rather than mislabelling
// parameters at run time.
static_assert(
    followsParameterList(), "parameterinfo.def must list parameters.def's names in order");

// Rounds halves away from zero, as the controls' conversions do.
qint64 roundAway(double v)
{
    // llround takes halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    return qint64(std::llround(v));
}

QString formatNumber(double v, int decimals)
{
    // Uses the default locale, so the decimal point follows the user's settings; group separators
    // are dropped so that 2050 does not show as "2,050".
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // A small negative value that rounds to zero shows as the controls show it: without "-".
    QString text = locale.toString(v + 0.0, 'f', decimals);
    const QString minus(locale.negativeSign()); // a QChar in Qt 5, a QString in Qt 6
    // The sign is dropped only when every digit is zero: -0.04 with one decimal gives "-0.0" and
    // becomes "0.0", but "-0.1" keeps its sign.
    if (text.startsWith(minus) && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
            return !c.isDigit() || c == QLatin1Char('0');
        }))
        text.remove(0, minus.size());
    return text;
}

} // namespace

const ParameterInfo &parameterInfo(ParamId id)
{
    return kInfo[size_t(paramIndex(id))];
}

const ParameterInfo &parameterInfo(int index)
{
    Q_ASSERT(index >= 0 && index < kConfigParameterCount);
    return kInfo[size_t(index)];
}

bool ParameterInfo::isValid(qint64 raw) const
{
    // A choice list takes precedence over the range: only listed identifiers are valid, whatever
    // minimum and maximum say.
    if (choices != ParamChoices::None) {
        for (const ParamChoice &c : paramChoiceList(choices))
            if (c.second == raw)
                return true;
        return false;
    }
    return !hasRange() || (raw >= minimum && raw <= maximum);
}

double ParameterInfo::toControl(qint64 raw) const
{
    switch (conversion) {
    case ParamConversion::Not:
        return raw == 0 ? 1 : 0;
    case ParamConversion::State:
        return raw != 0 ? 1 : 0;
    case ParamConversion::Tenths:
        return double(float(raw) / 10.0f);
    case ParamConversion::Fraction:
        return double(float(raw) / 255.0f);
    case ParamConversion::Percent:
        // Integer division truncates after adding half of 4096: raw 2048 gives 206848 / 4096 = 50.
        return double((raw * 100 + 2048) / 4096);
    case ParamConversion::PercentOfFull:
        // With maximum 200, raw 50 shows as 25; a non-positive maximum shows the raw value
        // unchanged.
        return maximum > 0 ? 100.0 / double(maximum) * double(raw) : double(raw);
    case ParamConversion::Hundredths:
        return double(raw) / 100.0;
    default:
        return double(raw);
    }
}

qint64 ParameterInfo::fromControl(double c) const
{
    switch (conversion) {
    case ParamConversion::Not:
        return c != 0 ? 0 : 1;
    case ParamConversion::State:
        return c != 0 ? 1 : 0;
    case ParamConversion::Tenths:
        return roundAway(c * 10.0);
    case ParamConversion::Fraction:
        return roundAway(c * 255.0);
    case ParamConversion::Percent:
        // Inverse of the Percent display, with the control value truncated to an integer first: 50
        // gives (204800 + 50) / 100 = 2048.
        return (qint64(c) * 4096 + 50) / 100;
    case ParamConversion::PercentOfFull:
        // With maximum 200, a control value of 25 stores 200 x 25 / 100 = 50.
        return roundAway(double(maximum) * c / 100.0);
    case ParamConversion::Hundredths:
        return roundAway(c * 100.0);
    default:
        return roundAway(c);
    }
}

QString ParameterInfo::numberText(qint64 raw) const
{
    if (isCheckBox())
        return toControl(raw) != 0 ? QStringLiteral("on") : QStringLiteral("off");
    switch (conversion) {
    case ParamConversion::Hex: {
        // The pad width is the number of hex digits in the maximum: a maximum of 255 pads raw 10
        // to "0A".
        const int width = int(QString::number(maximum, 16).size());
        return QStringLiteral("%1").arg(raw, width, 16, QLatin1Char('0')).toUpper();
    }
    case ParamConversion::Id:
        return paramChoiceName(choices, raw);
    case ParamConversion::Button:
        return raw == 0 ? QStringLiteral("none") : QString::number(raw);
    default:
        return formatNumber(toControl(raw), decimals);
    }
}

QString ParameterInfo::displayText(qint64 raw) const
{
    if (isCheckBox() || conversion == ParamConversion::Id)
        return numberText(raw);
    return numberText(raw) + unit();
}

QString ParameterInfo::rangeText() const
{
    if (choices != ParamChoices::None)
        return QStringLiteral("one of the listed choices");
    if (!hasRange())
        return QString();
    if (isCheckBox())
        return QStringLiteral("0..1");
    return QStringLiteral("%1..%2%3").arg(numberText(minimum), numberText(maximum), unit());
}

QString ParameterInfo::problem(qint64 raw) const
{
    if (isValid(raw))
        return QString();
    if (choices != ParamChoices::None)
        return QStringLiteral("%1 %2 is not one of the listed choices").arg(label()).arg(raw);
    // Check boxes show the raw number here because "on"/"off" would hide which out-of-range value
    // was stored.
    QString value = isCheckBox() ? QString::number(raw) : numberText(raw);
    // A stored value that shows as a number inside the range (percent rounds) names itself.
    if (conversion != ParamConversion::Same && conversion != ParamConversion::Hex)
        value += QStringLiteral(" (stored %1)").arg(raw);
    // For a Percent row with raw 4200 and maximum 4096 the value reads "103 (stored 4200)".
    return QStringLiteral("%1 %2 is outside %3").arg(label(), value, rangeText());
}

const std::vector<ParamChoice> &paramChoiceList(ParamChoices choices)
{
    static const std::vector<ParamChoice> kNone;
    // Function-local statics are built on the first call and shared by every later call.
    static const std::vector<ParamChoice> kPotFunctions = {
        {QStringLiteral("Disabled"), 0},
        {QStringLiteral("Master Gain"), 1},
        {QStringLiteral("Periodic Effects Gain"), 11},
        {QStringLiteral("Spring Gain"), 12},
        {QStringLiteral("Inertia Gain"), 14},
        {QStringLiteral("Damper Gain"), 13},
        {QStringLiteral("Friction Gain"), 15},
        {QStringLiteral("Constant Force Gain"), 17},
        {QStringLiteral("Trim X"), 18},
        {QStringLiteral("Trim Y"), 19},
        {QStringLiteral("Axis: Slider"), 16},
        {QStringLiteral("Axis: Z"), 20},
        {QStringLiteral("Axis: Rx"), 21},
        {QStringLiteral("Axis: Ry"), 22},
        {QStringLiteral("Axis: Rz"), 23},
    };
    static const std::vector<ParamChoice> kGripTypes = {
        {QStringLiteral("Generic Grip"), 0},
        {QStringLiteral("Generic Grip (64 Button, Realsimulator)"), 3},
        {QStringLiteral("Generic Grip (Debug)"), 4},
        {QStringLiteral("Tavik Shift-Register"), 2},
        {QStringLiteral("VPC T-50CM2"), 1},
        {QStringLiteral("VPC Constellation Alpha+Prime"), 6},
        {QStringLiteral("VPC WarBrd"), 5},
        {QStringLiteral("VPC V.F.X"), 7},
        {QStringLiteral("WinWing Adapter"), 8},
        {QStringLiteral("Loopback"), 9},
        {QStringLiteral("Disabled"), 10},
    };
    switch (choices) {
    case ParamChoices::PotFunction:
        return kPotFunctions;
    case ParamChoices::GripType:
        return kGripTypes;
    case ParamChoices::None:
        break;
    }
    return kNone;
}

QString paramChoiceName(ParamChoices choices, qint64 id)
{
    for (const ParamChoice &c : paramChoiceList(choices))
        if (c.second == id)
            return c.first;
    return QStringLiteral("Unknown (%1)").arg(id);
}

// These identifiers are the "Axis:" entries of the pot function list above.
bool isPotAxisFunction(int id)
{
    return id == 16 || (id >= 20 && id <= 23);
}

QString describeRangeProblems(const QStringList &problems)
{
    if (problems.isEmpty())
        return QString();
    if (problems.size() == 1)
        return problems.first();
    // Three problems give "first problem (and 2 more values outside their range)".
    return QStringLiteral("%1 (and %2 more values outside their range)")
        .arg(problems.first())
        .arg(problems.size() - 1);
}
