/*
 * Binds form controls to DeviceConfig's Qt properties from tables of BindingRow. bind finds each
 * row's control under a root, picks its Kind, applies the catalogue's range and creates a
 * ConfigBinding owned by the binder. Each binding connects the control's change signal to
 * fromControl, which converts the control's value and writes the parameter. It also connects the
 * parameter's notify signal to toControl, which converts back and shows the value. ShowScope
 * raises a depth count while a value is being shown, and fromControl returns early while the
 * binder reports showing. A stored value outside its range is shown unclamped, with the range
 * widened and the widget marked, until a valid value returns.
 */
#include "configbinder.h"

#include "applog.h"
#include "configparameters.h"
#include "deviceconfig.h"
#include "idlistmodel.h"
#include "parametercatalogue.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMetaProperty>
#include <QSpinBox>
#include <QWidget>

#include <algorithm>

namespace BC = BindingConversions;

// Raises the binder's m_showDepth for the scope's lifetime and lowers it when the scope ends, so
// nested scopes balance.
class ShowScope
{
public:
    explicit ShowScope(ConfigBinder *binder)
        : m_binder(binder)
    {
        ++m_binder->m_showDepth;
    }
    ~ShowScope() { --m_binder->m_showDepth; }

private:
    ConfigBinder *m_binder;
};

// One bound row: slots without arguments, so any change signal can reach them.
class ConfigBinding : public QObject
{
    Q_OBJECT

public:
    // Chosen once per row by kindOf; it decides which signal is watched, how the value is read and
    // how it is shown.
    enum class Kind {
        Slider,
        SpinBox,
        DoubleSpinBox,
        CheckBox,
        Button,
        ComboBox,
        LineEdit,
        Property
    };

    // Parented to the binder, which deletes it. info is kept by reference, so the ParameterInfo
    // passed in must outlive the binding.
    ConfigBinding(ConfigBinder *binder, QObject *control, const QMetaProperty &parameter,
        const ParameterInfo &info, Conversion conversion, Kind kind,
        const QMetaProperty &controlProperty)
        : QObject(binder)
        , m_binder(binder)
        , m_control(control)
        , m_parameter(parameter)
        , m_info(info)
        , m_conversion(conversion)
        , m_kind(kind)
        , m_controlProperty(controlProperty)
    {
    }

    // The value the control stands for, converted to the parameter's type (nothing written).
    QVariant forwardValue() const;
    QObject *control() const { return m_control; }
    const QMetaProperty &parameter() const { return m_parameter; }
    const ParameterInfo &info() const { return m_info; }
    const char *controlPropertyName() const
    {
        return m_kind == Kind::Property ? m_controlProperty.name() : nullptr;
    }
    Conversion conversion() const { return m_conversion; }
    // Copied from the row by bind; when set, bind shows the record's value in the control straight
    // away.
    bool initial = false;
    // The control's widget manages its range itself.
    bool keepControlRange = false;
    // The form's range of a spin box (after the row's range was applied).
    double m_rangeMin = 0;
    // Both bounds are recorded by bind after applyRange. showInteger widens past them for an
    // out-of-range value, and restoreRange returns to them.
    double m_rangeMax = 0;

public Q_SLOTS:
    void fromControl();
    void toControl();

private:
    qint64 controlInteger() const;
    void showInteger(qint64 p);
    void showId(qint64 p);
    void writeParameter(const QVariant &value);
    void markValidity(qint64 p);
    void restoreRange(qint64 p);

    ConfigBinder *m_binder;
    QObject *m_control;
    QMetaProperty m_parameter;
    const ParameterInfo &m_info;
    // The marked widget's own tool tip and style while it is marked as out of range.
    QPointer<QWidget> m_marked;
    QString m_ownToolTip;
    QString m_ownStyle;
    Conversion m_conversion;
    Kind m_kind;
    QMetaProperty m_controlProperty;
};

namespace {

ConfigBinding::Kind kindOf(QObject *control, const char *controlProperty)
{
    using Kind = ConfigBinding::Kind;
    // An explicit property name wins over the widget's type.
    if (controlProperty)
        return Kind::Property;
    if (qobject_cast<QAbstractSlider *>(control))
        return Kind::Slider;
    if (qobject_cast<QSpinBox *>(control))
        return Kind::SpinBox;
    if (qobject_cast<QDoubleSpinBox *>(control))
        return Kind::DoubleSpinBox;
    // QCheckBox is tested before QAbstractButton, its base class; otherwise every check box would
    // be taken for a Button.
    if (qobject_cast<QCheckBox *>(control))
        return Kind::CheckBox;
    if (qobject_cast<QAbstractButton *>(control))
        return Kind::Button;
    if (qobject_cast<QComboBox *>(control))
        return Kind::ComboBox;
    if (qobject_cast<QLineEdit *>(control))
        return Kind::LineEdit;
    // Any other control is driven through a property: the row's, or "value".
    return Kind::Property;
}

// The change signal of the control that means "the user changed the value".
const char *signalOf(ConfigBinding::Kind kind, Conversion conversion)
{
    using Kind = ConfigBinding::Kind;
    switch (kind) {
    case Kind::Slider:
    case Kind::SpinBox:
        return SIGNAL(valueChanged(int));
    case Kind::DoubleSpinBox:
        return SIGNAL(valueChanged(double));
    case Kind::CheckBox:
        // State conversion needs stateChanged to see the partially checked state, which toggled
        // cannot report.
        return conversion == Conversion::State ? SIGNAL(stateChanged(int)) : SIGNAL(toggled(bool));
    case Kind::Button:
        return SIGNAL(toggled(bool));
    case Kind::ComboBox:
        return SIGNAL(currentIndexChanged(int));
    case Kind::LineEdit:
        return SIGNAL(textChanged(QString));
    case Kind::Property:
        // Property kind has no fixed signal; bind connects the property's notify signal instead.
        break;
    }
    return nullptr;
}

// How the binder converts between the control and the stored value; the conversions that
// controls make themselves (an effect panel's percent, a hexadecimal box) are "same" here.
Conversion bindingConversion(ParamConversion c)
{
    switch (c) {
    case ParamConversion::Not:
        return Conversion::Not;
    case ParamConversion::State:
        return Conversion::State;
    case ParamConversion::Tenths:
        return Conversion::Tenths;
    case ParamConversion::Fraction:
        return Conversion::Fraction;
    case ParamConversion::Percent:
        return Conversion::Percent;
    case ParamConversion::Id:
        return Conversion::Id;
    case ParamConversion::Text:
        return Conversion::Text;
    default:
        return Conversion::Same;
    }
}

// The catalogue's range, step, decimals and unit, in the control's units.
void applyRange(QObject *control, const ParameterInfo &info)
{
    // Check boxes and choice lists take no numeric range, and a parameter without a range leaves
    // the control's own.
    if (!info.hasRange() || info.isCheckBox() || info.choices != ParamChoices::None)
        return;
    const double minimum = info.toControl(info.minimum);
    const double maximum = info.toControl(info.maximum);
    if (auto *spin = qobject_cast<QSpinBox *>(control)) {
        spin->setRange(int(minimum), int(maximum));
        // An int step below 1, such as 0.5, would truncate to 0, so it is raised to 1.
        spin->setSingleStep(std::max(1, int(info.step)));
        spin->setSuffix(info.unit());
    } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(control)) {
        spin->setDecimals(info.decimals);
        spin->setRange(minimum, maximum);
        spin->setSingleStep(info.step);
        spin->setSuffix(info.unit());
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(control)) {
        slider->setRange(int(minimum), int(maximum));
    }
}

} // namespace

qint64 ConfigBinding::controlInteger() const
{
    switch (m_kind) {
    case Kind::Slider:
        return static_cast<QAbstractSlider *>(m_control)->value();
    case Kind::SpinBox:
        return static_cast<QSpinBox *>(m_control)->value();
    case Kind::DoubleSpinBox:
        // Truncated toward zero; the Tenths and Fraction paths in forwardValue read the double
        // directly.
        return qint64(static_cast<QDoubleSpinBox *>(m_control)->value());
    case Kind::CheckBox:
        if (m_conversion == Conversion::State)
            return static_cast<QCheckBox *>(m_control)->checkState();
        return static_cast<QAbstractButton *>(m_control)->isChecked() ? 1 : 0;
    case Kind::Button:
        return static_cast<QAbstractButton *>(m_control)->isChecked() ? 1 : 0;
    case Kind::ComboBox: {
        const auto *combo = static_cast<QComboBox *>(m_control);
        // The value is the item's user data, not its row; with no selection it is 0.
        return combo->currentIndex() < 0 ? 0 : combo->currentData(Qt::UserRole).toLongLong();
    }
    case Kind::LineEdit:
        // Text takes its own path in forwardValue, so this integer is not used for it.
        return 0;
    case Kind::Property:
        return m_controlProperty.read(m_control).toLongLong();
    }
    return 0;
}

QVariant ConfigBinding::forwardValue() const
{
    if (m_conversion == Conversion::Text) {
        auto *edit = qobject_cast<QLineEdit *>(m_control);
        // A Text binding on anything but a QLineEdit yields an invalid value, which writeParameter
        // logs and does not write.
        return edit ? QVariant::fromValue(BC::textFromControl(edit->text())) : QVariant();
    }
    qint64 p = 0;
    switch (m_conversion) {
    case Conversion::Same:
    case Conversion::Id:
        p = controlInteger();
        break;
    case Conversion::Not:
        p = BC::notFromChecked(controlInteger() != 0);
        break;
    case Conversion::State:
        p = BC::stateFromCheckState(int(controlInteger()));
        break;
    case Conversion::Tenths:
    case Conversion::Fraction: {
        const auto *spin = qobject_cast<QDoubleSpinBox *>(m_control);
        // Reading the double keeps the fraction that controlInteger would drop: 2.5 rather than 2.
        const double c = spin ? spin->value() : double(controlInteger());
        p = m_conversion == Conversion::Tenths ? BC::tenthsFromControl(c)
                                               : BC::fractionFromControl(c);
        break;
    }
    case Conversion::Percent:
        p = BC::percentFromControl(controlInteger());
        break;
    case Conversion::Text:
        break;
    }
    // Fitted to the parameter's integer type; a type that integerVariant does not list gives an
    // invalid QVariant and no write.
    return ConfigBinder::integerVariant(m_parameter.userType(), p);
}

void ConfigBinding::fromControl()
{
    // Ignores change signals caused by the binder itself while it shows a value, so a shown value
    // is never written back as a user's edit.
    if (m_binder->isShowing())
        return;
    const QVariant value = forwardValue();
    writeParameter(value);
    if (m_conversion == Conversion::Text) {
        // A typed name longer than 20 bytes is stored cut at a character; show what is stored.
        auto *edit = qobject_cast<QLineEdit *>(m_control);
        const QString stored = value.value<DeviceName>().toString();
        if (edit && stored != edit->text()) {
            // The scope keeps the corrected text's textChanged from writing the parameter again.
            const ShowScope showing(m_binder);
            edit->setText(stored);
        }
    }
}

void ConfigBinding::writeParameter(const QVariant &value)
{
    if (!value.isValid() || !m_parameter.write(m_binder->config(), value))
        qCWarning(lcApp) << "Binding of" << m_control->objectName() << "could not write"
                         << m_parameter.name();
}

void ConfigBinding::toControl()
{
    const ShowScope showing(m_binder);
    const QVariant value = m_parameter.read(m_binder->config());
    if (m_conversion == Conversion::Text) {
        if (auto *edit = qobject_cast<QLineEdit *>(m_control)) {
            const QString text = BC::textToControl(value.value<DeviceName>());
            if (edit->text() != text)
                edit->setText(text);
        }
        return;
    }
    const qint64 p = value.toLongLong();
    // Marking and the range restore run before the equality check, so they follow a change of
    // validity even when the control already shows the value.
    markValidity(p);
    restoreRange(p);
    // A control that already stands for the value is left alone: setting it again would
    // reformat the text the user is typing.
    if (forwardValue() == value)
        return;
    if (m_conversion == Conversion::Id)
        showId(p);
    else
        showInteger(p);
}

void ConfigBinding::markValidity(qint64 p)
{
    const bool valid = m_info.isValid(p);
    // In the common valid case, with nothing marked, no widget lookup is done.
    if (valid && !m_marked)
        return;
    // The field that shows the value: a panel's own field when the panel carries it.
    QWidget *widget = nullptr;
    if (m_kind == Kind::Property && m_controlProperty.name())
        widget = m_control->findChild<QWidget *>(QLatin1String(m_controlProperty.name()));
    if (!widget)
        widget = qobject_cast<QWidget *>(m_control);
    if (!widget)
        return;
    // The saved tool tip and style go back when the value is valid again, or when a different
    // field now shows it, before any new mark.
    if (m_marked && (valid || m_marked != widget)) {
        m_marked->setToolTip(m_ownToolTip);
        m_marked->setStyleSheet(m_ownStyle);
        m_marked->setProperty("outOfRange", false);
        m_marked = nullptr;
    }
    if (valid)
        return;
    if (!m_marked) {
        // Saved only on the first mark, so a repeated mark never records its own red border as the
        // widget's style.
        m_marked = widget;
        m_ownToolTip = widget->toolTip();
        m_ownStyle = widget->styleSheet();
    }
    const QString problem = m_info.choices != ParamChoices::None
        ? QStringLiteral("%1 is not one of the listed choices.").arg(m_info.displayText(p))
        : QStringLiteral("%1 is outside %2.").arg(m_info.displayText(p), m_info.rangeText());
    widget->setToolTip(QStringLiteral("%1: %2 It is shown as the base reports it and kept until "
                                      "you change it.")
                           .arg(m_info.label(), problem));
    widget->setProperty("outOfRange", true);
    const QString name = widget->objectName();
    // The rule uses an ID selector on the object name, so the border reaches only this widget. An
    // unnamed widget gets just the tool tip and the property.
    if (!name.isEmpty())
        widget->setStyleSheet(
            m_ownStyle + QStringLiteral(" #%1 { border: 2px solid rgb(208, 0, 0); }").arg(name));
}

// A range widened to show a value outside it returns to the control's own once the value is
// back inside (the user's edit, or a new value from the base).
void ConfigBinding::restoreRange(qint64 p)
{
    // An invalid value keeps the widened range that showInteger gave it.
    if (keepControlRange || !m_info.isValid(p))
        return;
    // Sliders return to the recorded range whenever it differs; spin boxes only when the recorded
    // range is non-empty.
    if (m_kind == Kind::Slider) {
        auto *slider = static_cast<QAbstractSlider *>(m_control);
        if (slider->minimum() != int(m_rangeMin) || slider->maximum() != int(m_rangeMax))
            slider->setRange(int(m_rangeMin), int(m_rangeMax));
    } else if (m_kind == Kind::SpinBox && m_rangeMin < m_rangeMax) {
        auto *spin = static_cast<QSpinBox *>(m_control);
        if (spin->minimum() != int(m_rangeMin) || spin->maximum() != int(m_rangeMax))
            spin->setRange(int(m_rangeMin), int(m_rangeMax));
    } else if (m_kind == Kind::DoubleSpinBox && m_rangeMin < m_rangeMax) {
        auto *spin = static_cast<QDoubleSpinBox *>(m_control);
        if (spin->minimum() != m_rangeMin || spin->maximum() != m_rangeMax)
            spin->setRange(m_rangeMin, m_rangeMax);
    }
}

void ConfigBinding::showInteger(qint64 p)
{
    switch (m_kind) {
    case Kind::Slider: {
        // Like a spin box, a slider shows a stored value outside its range as it is.
        auto *slider = static_cast<QAbstractSlider *>(m_control);
        const int c = int(p);
        // Example: with a range of 0..100, a stored 150 gives 0..150 showing 150. A later stored
        // 40 is valid, so restoreRange in toControl sets 0..100 again before the value is shown.
        slider->setRange(std::min(c, int(m_rangeMin)), std::max(c, int(m_rangeMax)));
        slider->setValue(c);
        return;
    }
    case Kind::SpinBox: {
        auto *spin = static_cast<QSpinBox *>(m_control);
        // Percent is converted here; otherwise the stored integer is shown as it is.
        const int c = int(m_conversion == Conversion::Percent ? BC::percentToControl(p) : p);
        // A stored value outside the form's range is shown as it is, not clamped; the range
        // returns to the form's once the value is back inside it.
        spin->setRange(std::min(c, int(m_rangeMin)), std::max(c, int(m_rangeMax)));
        spin->setValue(c);
        return;
    }
    case Kind::DoubleSpinBox: {
        auto *spin = static_cast<QDoubleSpinBox *>(m_control);
        double c = double(p);
        if (m_conversion == Conversion::Tenths)
            c = BC::tenthsToControl(p);
        else if (m_conversion == Conversion::Fraction)
            c = BC::fractionToControl(p);
        else if (m_conversion == Conversion::Percent)
            c = double(BC::percentToControl(p));
        spin->setRange(std::min(c, m_rangeMin), std::max(c, m_rangeMax));
        spin->setValue(c);
        return;
    }
    case Kind::CheckBox:
    case Kind::Button: {
        auto *button = static_cast<QAbstractButton *>(m_control);
        if (m_conversion == Conversion::Not)
            button->setChecked(BC::notToChecked(p));
        else if (m_conversion == Conversion::State)
            button->setChecked(BC::stateToChecked(p));
        else
            button->setChecked(p != 0);
        return;
    }
    case Kind::ComboBox:
        showId(p);
        return;
    case Kind::LineEdit:
        return;
    case Kind::Property: {
        // The stored integer is fitted to the control property's type, as forwardValue does for
        // the parameter's type.
        const QVariant v = ConfigBinder::integerVariant(m_controlProperty.userType(), p);
        if (!v.isValid() || !m_controlProperty.write(m_control, v))
            qCWarning(lcApp) << "Binding of" << m_parameter.name() << "could not show in"
                             << m_control->objectName();
        return;
    }
    }
}

void ConfigBinding::showId(qint64 p)
{
    auto *combo = qobject_cast<QComboBox *>(m_control);
    if (!combo)
        return;
    int row = combo->findData(QVariant(int(p)), Qt::UserRole);
    if (row < 0) {
        // An identifier this program does not know (a newer firmware's) is kept and shown as
        // such, never replaced by the first entry.
        const QString name = m_info.displayText(p);
        // An IdListModel gets the new row by replacing its whole list, and a last row named
        // "Unknown (…" is dropped first.
        if (auto *model = qobject_cast<IdListModel *>(combo->model())) {
            IdListModel::List list = model->list();
            // At most one such row: it stands for the value the record holds now.
            const int old = list.isEmpty() ? -1 : list.size() - 1;
            if (old >= 0 && list[old].name.startsWith(QLatin1String("Unknown (")))
                list.removeLast();
            list.append({name, int(p)});
            model->setList(list);
        } else {
            // A combo with any other model gets the row appended through addItem.
            combo->addItem(name, QVariant(int(p)));
        }
        // Looked up again now that the value has a row.
        row = combo->findData(QVariant(int(p)), Qt::UserRole);
    }
    combo->setCurrentIndex(row);
}

ConfigBinder::ConfigBinder(DeviceConfig *config, QObject *parent)
    : QObject(parent)
    , m_config(config)
{
}

QVariant ConfigBinder::integerVariant(int typeId, qint64 v)
{
    switch (typeId) {
    case QMetaType::Bool:
        // Any nonzero value is true.
        return QVariant::fromValue(v != 0);
    case QMetaType::UChar:
        // Narrowing keeps the low bits for unsigned types: 300 as unsigned char is 44, and -1 as
        // unsigned short is 65535.
        return QVariant::fromValue(static_cast<unsigned char>(v));
    case QMetaType::SChar:
        return QVariant::fromValue(static_cast<signed char>(v));
    case QMetaType::Char:
        return QVariant::fromValue(static_cast<char>(v));
    case QMetaType::Short:
        return QVariant::fromValue(static_cast<short>(v));
    case QMetaType::UShort:
        return QVariant::fromValue(static_cast<unsigned short>(v));
    case QMetaType::Int:
        return QVariant::fromValue(static_cast<int>(v));
    case QMetaType::UInt:
        return QVariant::fromValue(static_cast<unsigned int>(v));
    case QMetaType::Long:
        return QVariant::fromValue(static_cast<long>(v));
    case QMetaType::ULong:
        return QVariant::fromValue(static_cast<unsigned long>(v));
    case QMetaType::LongLong:
        return QVariant::fromValue(static_cast<long long>(v));
    case QMetaType::ULongLong:
        return QVariant::fromValue(static_cast<unsigned long long>(v));
    default:
        // Any other type, floating point included, gives an invalid QVariant, which callers treat
        // as cannot write.
        return QVariant();
    }
}

QList<ConfigBinder::BoundRow> ConfigBinder::rows() const
{
    QList<BoundRow> rows;
    for (QObject *o : m_bindings) {
        // m_bindings holds only the ConfigBinding objects that bind appends, so this cast holds.
        const auto *b = static_cast<const ConfigBinding *>(o);
        // controlPropertyName is null unless the kind is Property, which makes that field an empty
        // byte array.
        rows.append({b->control(), QByteArray(b->parameter().name()), b->info().id, b->conversion(),
            b->initial, QByteArray(b->controlPropertyName())});
    }
    return rows;
}

QVariant ConfigBinder::controlValue(int row) const
{
    // Rows follow the order that rows() lists; an index out of range gives an invalid QVariant.
    if (row < 0 || row >= m_bindings.size())
        return QVariant();
    return static_cast<const ConfigBinding *>(m_bindings.at(row))->forwardValue();
}

QObject *ConfigBinder::controlOf(ParamId parameter) const
{
    for (QObject *o : m_bindings) {
        const auto *b = static_cast<const ConfigBinding *>(o);
        // When several controls share a parameter, the first one bound is returned.
        if (b->info().id == parameter)
            return b->control();
    }
    return nullptr;
}

void ConfigBinder::addStandIn(QWidget *control, ParamId id)
{
    const char *parameter = configParameter(id).name;
    if (!control) {
        qCWarning(lcApp) << "Stand-in for" << parameter << "has no control";
        return;
    }
    // The destroyed handler is connected once per control, however often that control is added.
    const bool known = std::any_of(m_standIns.cbegin(), m_standIns.cend(),
        [control](const StandIn &s) { return s.control == control; });
    m_standIns.append({control, QByteArray(parameter)});
    if (!known) {
        connect(control, &QObject::destroyed, this, [this] {
            // Removes every entry whose control has gone, including duplicates of a control added
            // more than once.
            m_standIns.erase(std::remove_if(m_standIns.begin(), m_standIns.end(),
                                 [](const StandIn &s) { return s.control.isNull(); }),
                m_standIns.end());
            Q_EMIT bindingsChanged();
        });
    }
    Q_EMIT bindingsChanged();
}

int ConfigBinder::bind(QObject *root, const BindingRow *rows, int count)
{
    const QMetaObject *configMeta = m_config->metaObject();
    int bound = 0;
    for (int i = 0; i < count; ++i) {
        const BindingRow &row = rows[i];
        // A row with no control name, or an empty one, binds the root itself.
        QObject *control = (!row.control || !*row.control)
            ? root
            : root->findChild<QObject *>(QLatin1String(row.control));
        const ParameterInfo &info = parameterInfo(row.parameter);
        // The catalogue's name must be a property of DeviceConfig's meta-object; a row with an
        // unknown name is skipped.
        const int parameterIndex = configMeta->indexOfProperty(info.name);
        if (!control || parameterIndex < 0) {
            qCWarning(lcApp) << "Binding row" << row.control << info.name
                             << "has no control or no parameter";
            continue;
        }
        const Conversion conversion = bindingConversion(info.conversion);
        const QMetaProperty parameter = configMeta->property(parameterIndex);
        const ConfigBinding::Kind kind = kindOf(control, row.controlProperty);
        QMetaProperty controlProperty;
        if (kind == ConfigBinding::Kind::Property) {
            // A control that fell through to Property without a row property uses "value".
            const char *name = row.controlProperty ? row.controlProperty : "value";
            const int index = control->metaObject()->indexOfProperty(name);
            if (index < 0) {
                qCWarning(lcApp) << "Binding row" << row.control << "has no property" << name;
                continue;
            }
            controlProperty = control->metaObject()->property(index);
        }
        // Only typed widgets are ranged here, and not when the row keeps its control's own range.
        if (kind != ConfigBinding::Kind::Property && !row.keepControlRange)
            applyRange(control, info);

        auto *binding
            = new ConfigBinding(this, control, parameter, info, conversion, kind, controlProperty);
        const int fromSlot = binding->metaObject()->indexOfSlot("fromControl()");
        const int toSlot = binding->metaObject()->indexOfSlot("toControl()");
        bool ok = false;
        if (kind == ConfigBinding::Kind::Property) {
            // A property without a notify signal cannot report changes, so its row is dropped.
            ok = controlProperty.hasNotifySignal()
                && QObject::connect(control, controlProperty.notifySignal(), binding,
                    binding->metaObject()->method(fromSlot));
        } else {
            ok = QObject::connect(
                control, signalOf(kind, conversion), binding, SLOT(fromControl()));
        }
        // Both directions must connect; the config's notify signal drives toControl.
        ok = ok
            && QObject::connect(
                m_config, parameter.notifySignal(), binding, binding->metaObject()->method(toSlot));
        if (!ok) {
            qCWarning(lcApp) << "Binding row" << row.control << info.name
                             << "could not be connected";
            // Deleting the binding also drops any connection that did succeed.
            delete binding;
            continue;
        }
        binding->initial = row.initial;
        binding->keepControlRange = row.keepControlRange;
        // Read after applyRange, so this is the catalogue's range in control units, or the form's
        // own when no range was applied.
        if (auto *slider = qobject_cast<QAbstractSlider *>(control)) {
            binding->m_rangeMin = slider->minimum();
            binding->m_rangeMax = slider->maximum();
        } else if (auto *spin = qobject_cast<QSpinBox *>(control)) {
            binding->m_rangeMin = spin->minimum();
            binding->m_rangeMax = spin->maximum();
        } else if (auto *spin = qobject_cast<QDoubleSpinBox *>(control)) {
            binding->m_rangeMin = spin->minimum();
            binding->m_rangeMax = spin->maximum();
        }
        m_bindings.append(binding);
        // Shows the record's current value now, instead of waiting for its next change.
        if (row.initial)
            binding->toControl();
        ++bound;
    }
    // Listeners hear once per bind call, and only when at least one row was bound.
    if (bound)
        Q_EMIT bindingsChanged();
    return bound;
}

#include "configbinder.moc"
