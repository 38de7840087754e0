#include "effectstab.h"

#include "bindingrow.h"
#include "configbinder.h"
#include "configparameters.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "effectsettings.h"
#include "flowlayout.h"
#include "frictiontunedialog.h"
#include "hiresmodewidget.h"
#include "hwtrimwidget.h"
#include "mappingchart.h"
#include "mappingdialog.h"
#include "parametercatalogue.h"
#include "tavikcomm.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLayout>
#include <QPushButton>

#include <array>
#include <vector>

namespace {

// An effect panel's ten values and the record's parameters they edit; rows are bound with
// the panel as root (control "" is the panel itself, the property names the panel value).
// Count: no parameter for that value.
using PanelParameters = std::array<ParamId, 10>;
// panelRows skips every slot holding kNone, so a panel with only some values bound gets rows for
// those alone.
constexpr ParamId kNone = ParamId::Count;

// Slot i pairs with kPanelProperties[i]. For example, the static-force array has kNone in slots 0
// to 7 and constant_fx and constant_fy in slots 8 and 9, giving two rows bound to deadband_pos_x
// and deadband_pos_y.
std::vector<BindingRow> panelRows(const PanelParameters &parameters)
{
    // The order must match TAVIK_CONDITION_PARAMETERS slot by slot: coef maps to gain, saturation
    // to saturation, and deadband_x and deadband_y to deadband_pos_x and deadband_pos_y.
    static const char *const kPanelProperties[10] = {"gain_pos_x", "gain_pos_y", "gain_neg_x",
        "gain_neg_y", "saturation_pos_x", "saturation_pos_y", "saturation_neg_x",
        "saturation_neg_y", "deadband_pos_x", "deadband_pos_y"};
    std::vector<BindingRow> rows;
    for (int i = 0; i < 10; ++i)
        if (parameters[size_t(i)] != kNone)
            rows.push_back({"", parameters[size_t(i)], false, kPanelProperties[i]});
    return rows;
}

// The ten values of a condition effect, named after the effect.
#define TAVIK_CONDITION_PARAMETERS(e)                                                              \
    PanelParameters                                                                                \
    {                                                                                              \
        ParamId::default_##e##_coef_pos_x, ParamId::default_##e##_coef_pos_y,                      \
            ParamId::default_##e##_coef_neg_x, ParamId::default_##e##_coef_neg_y,                  \
            ParamId::default_##e##_saturation_pos_x, ParamId::default_##e##_saturation_pos_y,      \
            ParamId::default_##e##_saturation_neg_x, ParamId::default_##e##_saturation_neg_y,      \
            ParamId::default_##e##_deadband_x, ParamId::default_##e##_deadband_y                   \
    }

// The order P, I, D is relied on: openFrictionTuning pairs kFrictionTerms[i] with spin_P, spin_I
// and spin_D by position.
const ParamId kFrictionTerms[] = {ParamId::frictionP, ParamId::frictionI, ParamId::frictionD};

// The range of a panel's group, from the catalogue row of its first field.
void setGroupRange(EffectSettings *panel, int group, ParamId field)
{
    const ParameterInfo &info = parameterInfo(field);
    // The catalogue limits are truncated to int, so a fractional bound loses its fraction.
    panel->setGroupMinimum(group, int(info.minimum));
    panel->setGroupMaximum(group, int(info.maximum));
}

const char kStickyTip[]
    = "<b>Sticky</b><p>Applications will not be able to change parameters for this effect</p>"
      "<p>Useful to override games when custom FFB solutions are used. Such as Hardware "
      "Trim.</p>If unsure keep this disabled.";

const char kRecenteringTip[]
    = "<b>Adaptive Recentering</b><p>Experimental feature that applies additional force (up to "
      "12% of total spring force) and will attempt to keep the stick centered as close to the "
      "center point as possible.</p>";

const char kRescaleTip[]
    = "<p>When this is checked, the device will report full axis excursion to the OS when the "
      "stick reaches the end-stop.</p><b>Note:</b> this setting is overriden when \"Axis "
      "Scaling\" feature is enabled.";

QString conditionTip(const char *name, const char *what)
{
    // %3 is the name lowercased, so "Spring" yields "...creates its own spring effect...".
    return QStringLiteral("<p><b>%1</b></p><p>%2</p><p><b>This effect is overridden when a game "
                          "creates its own %3 effect, unless Sticky is activated.</b></p>")
        .arg(QString::fromUtf8(name), QString::fromUtf8(what), QString::fromUtf8(name).toLower());
}

// The box's object name must equal the control name in a binding row in bindPanels, such as
// cb_sticky. The same name can appear on several panels because those rows are bound with each
// panel as root.
QCheckBox *addExtraBox(EffectSettings *panel, const char *name, const char *text, const char *tip)
{
    auto *box = new QCheckBox(QString::fromUtf8(text));
    box->setObjectName(QLatin1String(name));
    box->setToolTip(QString::fromUtf8(tip));
    panel->extraLayout()->addWidget(box);
    return box;
}

} // namespace

EffectsTab::EffectsTab(
    QWidget *contents, ConfigBinder *binder, TavikComm *comm, DataPacket *data, QObject *parent)
    : QObject(parent)
    , m_contents(contents)
    , m_binder(binder)
    , m_config(binder->config())
    , m_comm(comm)
    , m_data(data)
{
    auto *flow = new FlowLayout(-1, -1, -1);
    // A widget holds only one layout, and QWidget::setLayout refuses a new one while the old
    // remains, so the old layout is deleted first.
    delete m_contents->layout();
    m_contents->setLayout(flow);

    // Order of creation; the flow puts the trim panel after Endstops and the hi-res panel last.
    addPanel("effect_spring", QStringLiteral("Spring"), true);
    addPanel("effect_damper", QStringLiteral("Damper"), true);
    addPanel("effect_inertia", QStringLiteral("Inertia"), true);
    addPanel("effect_friction", QStringLiteral("Friction"), true);
    addPanel("effect_endstops", QStringLiteral("Endstops"), true);
    m_trim = new HWTrimWidget(m_data, m_contents);
    m_trim->setObjectName(QStringLiteral("hw_trim"));
    m_contents->layout()->addWidget(m_trim);
    addPanel("effect_static_force", QStringLiteral("Static Force"), false);
    addPanel("effect_breakout", QStringLiteral("Breakout Force (Experimental)"), true);
    addPanel("effect_balance_spring", QStringLiteral("Balance Spring"), true);
    addPanel("effect_axis_scaling", QStringLiteral("Axis Scaling"), true);
    m_hires = new HiresModeWidget(m_data, m_contents);
    m_hires->setObjectName(QStringLiteral("hires_mode"));
    m_contents->layout()->addWidget(m_hires);
    // configurePanels must run before bindPanels. It adds cb_sticky, cb_adaptive_recentering and
    // cb_rescale_axes, which bindPanels binds by name.
    configurePanels();
    bindPanels();
}

// The object name lets panel() find the panel later; m_panels keeps creation order for
// closeDialogs.
EffectSettings *EffectsTab::addPanel(const char *name, const QString &title, bool advanced)
{
    auto *panel = new EffectSettings(title, advanced, m_comm, m_contents);
    panel->setObjectName(QLatin1String(name));
    m_contents->layout()->addWidget(panel);
    m_panels.append(panel);
    return panel;
}

EffectSettings *EffectsTab::panel(const char *name) const
{
    // findChild searches recursively and returns null when nothing matches. Callers use the result
    // unchecked, so each name passed here must be one given to addPanel.
    return m_contents->findChild<EffectSettings *>(QLatin1String(name));
}

void EffectsTab::closeDialogs()
{
    for (EffectSettings *p : qAsConst(m_panels))
        p->closeMappingDialog();
}

void EffectsTab::configurePanels()
{
    EffectSettings *spring = panel("effect_spring");
    spring->hideFilter(true);
    spring->setToolTip(conditionTip("Spring", "Force proportional to displacement."));

    EffectSettings *damper = panel("effect_damper");
    damper->setGroupTitle(EffectSettings::GainGroup, QStringLiteral("Damping"));
    damper->hideFilter(true);
    damper->setToolTip(conditionTip("Damper", "Force proportional to velocity."));

    EffectSettings *inertia = panel("effect_inertia");
    inertia->setGroupTitle(EffectSettings::GainGroup, QStringLiteral("Mass"));
    inertia->hideFilter(true);
    inertia->setToolTip(conditionTip("Inertia", "Force proportional to acceleration."));

    EffectSettings *friction = panel("effect_friction");
    friction->hideFilter(true);
    // Friction keeps only its gain group. That group's range comes from
    // default_friction_coef_pos_x, and its tune button opens the P, I, D dialog instead of a
    // mapping dialog.
    friction->hideAdvanced(true);
    friction->hideSaturation(true);
    friction->hideDeadband(true);
    friction->showMappingButton(false);
    setGroupRange(friction, EffectSettings::GainGroup, ParamId::default_friction_coef_pos_x);
    friction->tuneButton()->show();
    friction->setToolTip(conditionTip("Friction", "Static and dynamic friction."));
    connect(friction->tuneButton(), &QPushButton::clicked, this, &EffectsTab::openFrictionTuning);

    EffectSettings *constant = panel("effect_static_force");
    constant->setGroupTitle(EffectSettings::DeadbandGroup, QStringLiteral("Force"));
    // With its own tip empty, a hover over that section passes the tooltip event up to the panel,
    // so the panel's Static Force tip shows there. If the section is absent, nothing changes.
    if (auto *deadband = constant->findChild<QWidget *>(QStringLiteral("deadband")))
        deadband->setToolTip(QString());
    constant->hideFilter(true);
    constant->hideSaturation(true);
    constant->hideGain(true);
    constant->showNegativeGain(false);
    constant->showMappingButton(false);
    constant->setToolTip(QStringLiteral(
        "<p><b>Static Force</b></p><p>A static constant force in a predefined direction. "
        "Useful to counterbalance a collective handle or a grip extension.</p>"));

    // Clears the gain section's tip for the same reason, so the panel-level tip shows over the
    // gain controls.
    const auto clearGainTip = [](EffectSettings *p) {
        if (auto *gain = p->findChild<QWidget *>(QStringLiteral("gain_section")))
            gain->setToolTip(QString());
    };

    EffectSettings *endstops = panel("effect_endstops");
    endstops->setGroupTitle(EffectSettings::GainGroup, QStringLiteral("Max Position"));
    // Endstops reuses the gain and saturation groups as Max Position and Endstop Power, and each
    // takes its range from its first endstop field.
    setGroupRange(endstops, EffectSettings::GainGroup, ParamId::endstop_pos_x);
    endstops->setGroupTitle(EffectSettings::SaturationGroup, QStringLiteral("Endstop Power"));
    setGroupRange(endstops, EffectSettings::SaturationGroup, ParamId::endstop_tq_pos_x);
    endstops->hideDeadband(true);
    endstops->hideFilter(true);
    endstops->showMappingButton(false);
    clearGainTip(endstops);
    endstops->setToolTip(QStringLiteral("<p><b>Endstops</b></p>A steep force is generated by "
                                        "the motors when the stick reaches a configured "
                                        "\"soft endstop\" point."));

    EffectSettings *breakout = panel("effect_breakout");
    breakout->hideAdvanced(true);
    breakout->hideFilter(true);
    breakout->hideSaturation(true);
    breakout->hideDeadband(true);
    breakout->showMappingButton(false);
    setGroupRange(breakout, EffectSettings::GainGroup, ParamId::breakout_pos_x);
    clearGainTip(breakout);
    breakout->setToolTip(QStringLiteral(
        "<p><b>Breakout force</b></p>Produce input only when specified force is exceeded"));

    EffectSettings *scaling = panel("effect_axis_scaling");
    scaling->setGroupTitle(EffectSettings::GainGroup, QStringLiteral("Maximum travel"));
    setGroupRange(scaling, EffectSettings::GainGroup, ParamId::scale_pos_x);
    scaling->hideFilter(true);
    scaling->hideDeadband(true);
    scaling->hideSaturation(true);
    scaling->hideAdvanced(true);
    scaling->showMappingButton(false);
    clearGainTip(scaling);
    scaling->setToolTip(QStringLiteral(
        "<p><b>Axis Scaling</b></p><p>This tool allows to customize the axis scaling</p><p>Full "
        "axis excursion will be reported to the OS when the stick reaches the predefined "
        "positions.</p>"));

    EffectSettings *balance = panel("effect_balance_spring");
    setGroupRange(balance, EffectSettings::GainGroup, ParamId::balance_spring_pos_x);
    balance->hideFilter(true);
    balance->hideSaturation(true);
    balance->hideDeadband(true);
    balance->hideAdvanced(true);
    balance->showMappingButton(false);
    balance->mappingDialog()->chartX()->setAxisTitles(
        QStringLiteral("Position"), QStringLiteral("Force"));
    balance->mappingDialog()->chartY()->setAxisTitles(
        QStringLiteral("Position"), QStringLiteral("Force"));
    balance->setToolTip(QStringLiteral("<p><b>Balance spring</b></p><p>Balance spring adds a "
                                       "small spring force to counteract grip weight</p>"));

    // Sticky goes on the four condition panels, Adaptive Recentering only on Spring and Rescale
    // axes only on Endstops; each object name matches a row in bindPanels.
    addExtraBox(spring, "cb_sticky", "Sticky \u2139\ufe0f", kStickyTip);
    addExtraBox(spring, "cb_adaptive_recentering", "Adaptive Recentering", kRecenteringTip);
    addExtraBox(damper, "cb_sticky", "Sticky \u2139\ufe0f", kStickyTip);
    addExtraBox(inertia, "cb_sticky", "Sticky \u2139\ufe0f", kStickyTip);
    addExtraBox(friction, "cb_sticky", "Sticky \u2139\ufe0f", kStickyTip);
    QCheckBox *rescale = addExtraBox(endstops, "cb_rescale_axes", "Rescale axes", kRescaleTip);

    // Axis Scaling overrides Rescale axes. A user enabling Axis Scaling also clears Rescale
    // axes; a received configuration only disables the box and keeps its value.
    const auto followScaling = [this, rescale](int state) {
        // Any state other than Unchecked counts as on. For example, if the user ticks Axis
        // Scaling, Rescale axes is greyed out and unticked. If a received configuration turns
        // scaling on while the binder is showing, the box is greyed out but keeps its stored
        // value.
        const bool scalingOn = state != Qt::Unchecked;
        rescale->setEnabled(!scalingOn);
        if (scalingOn && !m_binder->isShowing())
            rescale->setChecked(false);
    };
    // Nothing is applied at construction; the rescale box changes only once stateChanged fires.
    connect(scaling->enableBox(), &QCheckBox::stateChanged, this, followScaling);

    // The spring charts follow the stick.
    if (m_data) {
        MappingChart *x = spring->mappingDialog()->chartX();
        MappingChart *y = spring->mappingDialog()->chartY();
        connect(m_data, &DataPacket::xChanged, x,
            [x](int16_t v) { x->setCurrentValue(float(v) * 0.000244140625f); });
        connect(m_data, &DataPacket::yChanged, y,
            [y](int16_t v) { y->setCurrentValue(float(v) * 0.000244140625f); });
    }
}

void EffectsTab::bindPanels()
{
    // The macro expands to the ten default_<effect>_ ids, and none of them is kNone, so each
    // condition panel gets all ten rows.
    m_binder->bind(panel("effect_spring"), panelRows(TAVIK_CONDITION_PARAMETERS(spring)));
    m_binder->bind(panel("effect_damper"), panelRows(TAVIK_CONDITION_PARAMETERS(damper)));
    m_binder->bind(panel("effect_inertia"), panelRows(TAVIK_CONDITION_PARAMETERS(inertia)));
    m_binder->bind(panel("effect_friction"), panelRows(TAVIK_CONDITION_PARAMETERS(friction)));
    // Only the deadband slots are bound, because configurePanels retitled the static-force
    // deadband group as Force.
    m_binder->bind(panel("effect_static_force"),
        panelRows({kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, ParamId::constant_fx,
            ParamId::constant_fy}));
    // The gain slots fill Max Position and the saturation slots fill Endstop Power, matching the
    // titles set in configurePanels.
    m_binder->bind(panel("effect_endstops"),
        panelRows({ParamId::endstop_pos_x, ParamId::endstop_pos_y, ParamId::endstop_neg_x,
            ParamId::endstop_neg_y, ParamId::endstop_tq_pos_x, ParamId::endstop_tq_pos_y,
            ParamId::endstop_tq_neg_x, ParamId::endstop_tq_neg_y, kNone, kNone}));
    m_binder->bind(panel("effect_breakout"),
        panelRows({ParamId::breakout_pos_x, ParamId::breakout_pos_y, ParamId::breakout_neg_x,
            ParamId::breakout_neg_y, kNone, kNone, kNone, kNone, kNone, kNone}));
    m_binder->bind(panel("effect_axis_scaling"),
        panelRows({ParamId::scale_pos_x, ParamId::scale_pos_y, ParamId::scale_neg_x,
            ParamId::scale_neg_y, kNone, kNone, kNone, kNone, kNone, kNone}));
    m_binder->bind(panel("effect_balance_spring"),
        panelRows({ParamId::balance_spring_pos_x, ParamId::balance_spring_pos_y,
            ParamId::balance_spring_neg_x, ParamId::balance_spring_neg_y, kNone, kNone, kNone,
            kNone, kNone, kNone}));

    // Enable boxes and the extra boxes.
    static const BindingRow kSpring[] = {
        {"checkBox", ParamId::default_spring_en, true},
        {"cb_sticky", ParamId::override_spring_disable, true},
        {"cb_adaptive_recentering", ParamId::advanced_recentering, true},
    };
    static const BindingRow kDamper[] = {
        {"checkBox", ParamId::default_damper_en, true},
        {"cb_sticky", ParamId::override_damper_disable, true},
    };
    static const BindingRow kInertia[] = {
        {"checkBox", ParamId::default_inertia_en, true},
        {"cb_sticky", ParamId::override_inertia_disable, true},
    };
    static const BindingRow kFriction[] = {
        {"checkBox", ParamId::default_friction_en, true},
        {"cb_sticky", ParamId::override_friction_disable, true},
    };
    static const BindingRow kConstant[] = {{"checkBox", ParamId::const_enable, true}};
    static const BindingRow kEndstops[] = {
        {"checkBox", ParamId::endstop_enable, true},
        {"cb_rescale_axes", ParamId::endstop_scale_axis, true},
    };
    static const BindingRow kBreakout[] = {{"checkBox", ParamId::breakout_enable, true}};
    static const BindingRow kScaling[] = {{"checkBox", ParamId::axis_scale_enable, true}};
    static const BindingRow kBalance[] = {{"checkBox", ParamId::balance_spring_enabled, true}};
    m_binder->bind(panel("effect_spring"), kSpring);
    m_binder->bind(panel("effect_damper"), kDamper);
    m_binder->bind(panel("effect_inertia"), kInertia);
    m_binder->bind(panel("effect_friction"), kFriction);
    m_binder->bind(panel("effect_static_force"), kConstant);
    m_binder->bind(panel("effect_endstops"), kEndstops);
    m_binder->bind(panel("effect_breakout"), kBreakout);
    m_binder->bind(panel("effect_axis_scaling"), kScaling);
    m_binder->bind(panel("effect_balance_spring"), kBalance);

    // The trim panel and the hi-res panel.
    static const BindingRow kTrim[] = {
        {"cb_trim_enabled", ParamId::hw_trim_enabled, true},
        {"cb_override_trim", ParamId::hw_trim_override, true},
        {"l_trim_down", ParamId::trim_btn_dn, true, "value"},
        {"line_trim_up", ParamId::trim_btn_up, true, "value"},
        {"l_trim_left", ParamId::trim_btn_left, true, "value"},
        {"l_trim_right", ParamId::trim_btn_right, true, "value"},
        {"line_trim_reset", ParamId::trim_btn_reset, true, "value"},
        {"line_trim_release", ParamId::trim_btn_release, true, "value"},
    };
    // The rate box, bound as its own root: the widget hands it out.
    static const BindingRow kTrimRate[] = {{nullptr, ParamId::trim_rate, true}};
    // button_bind and the trim line rows bind through their "value" property rather than the
    // control's default one.
    static const BindingRow kHires[] = {
        {"cb_enabled", ParamId::hires_mode_enable, true},
        {"button_bind", ParamId::hires_mode_btn, true, "value"},
        {"spin_scale_factor", ParamId::hires_mode_scale, true},
    };
    m_binder->bind(m_trim, kTrim);
    m_binder->bind(m_trim->trimRateBox(), kTrimRate);
    m_binder->bind(m_hires, kHires);

    // Only Spring, Damper and Inertia get curve bindings; every other panel hides its mapping
    // button in configurePanels.
    bindGainMap(panel("effect_spring"), ParamId::spring_mapping, ParamId::spring_mapping_y,
        ParamId::separate_spring_mapping);
    bindGainMap(panel("effect_damper"), ParamId::damper_mapping, ParamId::damper_mapping_y,
        ParamId::separate_damper_mapping);
    bindGainMap(panel("effect_inertia"), ParamId::inertia_mapping, ParamId::inertia_mapping_y,
        ParamId::separate_inertia_mapping);

    // The friction terms are edited in their own dialog; the button that opens it shows them.
    for (ParamId term : kFrictionTerms)
        m_binder->addStandIn(panel("effect_friction")->tuneButton(), term);
}

void EffectsTab::bindGainMap(
    EffectSettings *panel, ParamId curveX, ParamId curveY, ParamId separate)
{
    MappingDialog *dialog = panel->mappingDialog();
    const BindingRow rows[] = {{"check_sep_axis", separate, true}};
    // The separate-axes box is bound with the mapping dialog as its root, like a panel control.
    m_binder->bind(dialog, rows);
    // The dialog is a window of its own: the panel's button stands for what it edits.
    if (QPushButton *button = panel->mappingButton()) {
        for (ParamId parameter : {curveX, curveY, separate})
            m_binder->addStandIn(button, parameter);
    }

    QCheckBox *separateBox = dialog->separateAxisBox();
    MappingChart *chartX = dialog->chartX();
    MappingChart *chartY = dialog->chartY();
    // The curves are not binding rows: chart signals and the config's parameterChanged are
    // connected directly below.
    const ConfigParameter *x = &configParameter(curveX);
    const ConfigParameter *y = &configParameter(curveY);

    // A chart's new curve goes to its own axis and, while the axes are not separate, to the
    // other one as well (after its own).
    DeviceConfig *config = m_config;
    // The separate box is read at each edit, not at connect time. For example, with it unchecked,
    // editing the X chart writes spring_mapping and then spring_mapping_y with the same curve.
    // Each write raises parameterChanged, which redraws the matching chart through show.
    const auto publish = [config, separateBox](const ConfigParameter *own,
                             const ConfigParameter *other, const DeviceMappingData &curve) {
        const QVariant value = QVariant::fromValue(curve);
        own->write(*config, value);
        if (!separateBox->isChecked())
            other->write(*config, value);
    };
    // QOverload selects the mappingChanged overload carrying a DeviceMappingData. The tab as
    // context object ends the connection when the tab is destroyed.
    connect(chartX, QOverload<DeviceMappingData>::of(&MappingChart::mappingChanged), this,
        [publish, x, y](const DeviceMappingData &curve) { publish(x, y, curve); });
    connect(chartY, QOverload<DeviceMappingData>::of(&MappingChart::mappingChanged), this,
        [publish, x, y](const DeviceMappingData &curve) { publish(y, x, curve); });

    // Showing a curve publishes nothing.
    const auto show = [config](MappingChart *chart, const ConfigParameter *curve) {
        chart->setMapping(curve->read(*config).value<DeviceMappingData>());
    };
    // Only changes to the two curve parameters redraw a chart; every other index is ignored. The
    // connection ends with chartX.
    connect(
        m_config, &BaseConfig::parameterChanged, chartX, [show, chartX, chartY, x, y](int index) {
            if (index == x->index)
                show(chartX, x);
            else if (index == y->index)
                show(chartY, y);
        });
    // Draws both charts from the current config, since parameterChanged reports only later
    // changes.
    show(chartX, x);
    show(chartY, y);
}

void EffectsTab::openFrictionTuning()
{
    // The dialog lives on the stack and is parented to the tab's window, so it is destroyed when
    // this method returns.
    FrictionTuneDialog dialog(m_config, m_contents->window());
    // Marked like the button while open (the stand-ins go with the dialog).
    const QList<QDoubleSpinBox *> spins {
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("spin_P")),
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("spin_I")),
        dialog.findChild<QDoubleSpinBox *>(QStringLiteral("spin_D"))};
    // Each spin box is paired by position with kFrictionTerms, so spin_P goes with frictionP.
    for (int i = 0; i < spins.size(); ++i)
        m_binder->addStandIn(spins.at(i), kFrictionTerms[i]);
    // Each apply sends the configuration through m_comm; without a comm nothing is sent.
    connect(&dialog, &TuneDialog::apply, this, [this] {
        if (m_comm)
            m_comm->sendConfig();
    });
    dialog.exec();
}
