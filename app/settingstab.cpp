/*
 * Builds the Settings tab's widgets in code, inside layouts that it looks up by object name in the
 * tab's form. ConfigBinder binds those widgets to DeviceConfig parameters, again by object name.
 * The constructor's order matters. The build steps create the named widgets, and buildCalibration
 * fills the grid row numbers and the extra-widget layout that buildPotsGripHats records. bindRows
 * then finds widgets by the names in kSettingsRows. connectRules looks them up once more to wire
 * visibility, enabling and labels. DataPacket feeds live raw readings into the calibration
 * widgets, and DeviceConfig's grip type picks which grip rows are shown.
 */
#include "settingstab.h"

#include "applog.h"
#include "axiscalibrationwidget.h"
#include "bindingrow.h"
#include "btnbindlineedit.h"
#include "configbinder.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "gamecontrollerpanel.h"
#include "idlistmodel.h"
#include "paddedspinbox.h"
#include "settingslists.h"
#include "tavikcomm.h"
#include "themecolors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>

namespace {

// Gains: slider, percent label, row caption (and its object name where the form names it).
struct GainRow
{
    const char *caption;
    const char *captionName;
    const char *slider;
    const char *percentLabel;
};

// Laid out in table order, one grid row each (0 to 7). The audio row is built and bound but hidden
// later in buildGains.
const GainRow kGainRows[] = {
    {"Master Gain", "label_master_caption", "slider_master_gain", "label_master_gain"},
    {"Audio Gain", "audio_lbl", "slider_audio", "label_audio"},
    {"Periodic Effects", "label_2", "slider_effects", "label_effects"},
    {"Spring", "label_spring_caption", "slider_spring", "label_spring"},
    {"Damper", "label_damper_caption", "slider_damper", "label_damper"},
    {"Inertia", "label_inertia_caption", "slider_inertia", "label_inertia"},
    {"Friction", "label_friction_caption", "slider_friction", "label_friction"},
    {"Constant", "label_33", "slider_constant", "label_constant"},
};

// Each object name here must match a widget made by the build steps or kGainRows. bindRows hands
// the whole table to the binder in a single call on the tab.
const BindingRow kSettingsRows[] = {
    {"slider_master_gain", ParamId::master_gain, false},
    {"slider_audio", ParamId::audio_gain, false},
    {"slider_effects", ParamId::effects_gain, false},
    {"slider_spring", ParamId::global_spring_gain, false},
    {"slider_damper", ParamId::global_damper_gain, false},
    {"slider_inertia", ParamId::global_inertia_gain, false},
    {"slider_friction", ParamId::global_friction_gain, false},
    {"slider_constant", ParamId::global_constantf_gain, true},

    {"cb_pot1", ParamId::pot_1_func, false},
    {"cb_pot2", ParamId::pot_2_func, false},
    {"cb_grip", ParamId::grip_type, false},
    {"cb_hats_4w_1", ParamId::hats_fourway_1, true},
    {"cb_hats_4w_2", ParamId::hats_fourway_2, true},
    {"cb_hats_4w_3", ParamId::hats_fourway_3, true},
    {"cb_hats_4w_4", ParamId::hats_fourway_4, true},
    {"cb_hats_btn_1", ParamId::hats_as_buttons_1, true},
    {"cb_hats_btn_2", ParamId::hats_as_buttons_2, true},
    {"cb_hats_btn_3", ParamId::hats_as_buttons_3, true},
    {"cb_hats_btn_4", ParamId::hats_as_buttons_4, true},

    {"spin_max_current", ParamId::max_drive_current, true},
    {"spin_max_psu_current", ParamId::max_psu_current, true},
    {"b_link_damping", ParamId::separate_xy_damping_comp, true},
    {"spin_neutral_damping_comp", ParamId::neutral_damping_comp, false},
    {"spin_neutral_damping_comp_y", ParamId::neutral_damping_comp_y, false},
    {"spin_spring_damper_gain", ParamId::spring_prop_damper_gain, false},
    {"spin_periodic_lpf", ParamId::periodic_lpf_hz, true},
    {"spin_const_lpf", ParamId::constant_lpf_hz, true},
    {"spin_spring_lpf", ParamId::spring_lpf_hz, true},
    {"spin_damper_lpf", ParamId::damper_lpf_hz, true},
    {"spin_inertia_lpf", ParamId::inertia_lpf_hz, true},
    {"spin_frict_lpf", ParamId::friction_lpf_hz, true},
    {"spin_accel_pi_gain", ParamId::acc_tracker_gain, true},
    {"cb_buzzer", ParamId::buzzer_enable, true},
    {"cb_usb_suspend", ParamId::usb_suspend_dis, true},
    {"ln_device_name", ParamId::device_name, false},
    {"spin_pid", ParamId::usb_pid, true},
    {"ln_config_name", ParamId::config_name, false},

    {"spin_x_min", ParamId::x_angle_min, false},
    {"spin_x_max", ParamId::x_angle_max, false},
    {"spin_y_min", ParamId::y_angle_min, false},
    {"spin_y_max", ParamId::y_angle_max, false},
    {"spin_x_comp", ParamId::axis_force_comp_x, true},
    {"spin_y_comp", ParamId::axis_force_comp_y, true},
    {"check_x_invert", ParamId::x_input_invert, false},
    {"check_y_invert", ParamId::y_input_invert, false},
    {"check_disable_x", ParamId::x_disable, true},
    {"check_disable_y", ParamId::y_disable, true},
    {"cb_swap_axes", ParamId::swap_xy, true},
};

const char kFlexCompTip[]
    = "<html><head/><body><p><b>Force (flex) compensation</b></p><p>Compensates the flex of the "
      "mechanics under load, so the stick reaches its full range with a strong spring.</p>"
      "<p>Tuning:</p><ol><li>Calibrate the axis.</li><li>Move the stick to an edge.</li>"
      "<li>Raise the spring force.</li><li>Watch the axis creep toward the centre.</li>"
      "<li>Raise the compensation until the axis stays at its maximum with and without load."
      "</li></ol><p>Typical values: about 190 for X and 100 for Y.</p></body></html>";

const char kDampingCompTip[]
    = "<html><head/><body><p><b>Natural damping compensation</b> works like power steering: "
      "it removes part of the mechanism's own damping.</p><p><b>Warning:</b> too much "
      "compensation can make the motors rotate freely and damage equipment or cause injury."
      "</p></body></html>";

// The name is optional; a label without one can't be found by findChild later.
QLabel *addLabel(
    QGridLayout *grid, const QString &text, int row, int column, const char *name = nullptr)
{
    auto *label = new QLabel(text);
    if (name)
        label->setObjectName(QLatin1String(name));
    grid->addWidget(label, row, column);
    return label;
}

// Creates a widget with no parent and gives it the object name the binding tables and findChild
// rely on; it is parented once added to a layout.
template<typename T> T *named(const char *name)
{
    auto *w = new T;
    w->setObjectName(QLatin1String(name));
    return w;
}

} // namespace

SettingsTab::SettingsTab(
    QWidget *tab, ConfigBinder *binder, TavikComm *comm, DataPacket *data, QObject *parent)
    : QObject(parent)
    , m_tab(tab)
    , m_binder(binder)
    , m_config(binder->config())
    , m_comm(comm)
    , m_data(data)
    , m_controllerPanel(GameControllerPanel::create())
{
    // A layout missing from the form quietly skips that section. Later lookups of its widgets then
    // return null and are skipped too.
    if (auto *grid = m_tab->findChild<QGridLayout *>(QStringLiteral("gridLayout_2")))
        buildGains(grid);
    if (auto *column = m_tab->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_frame_2")))
        buildPotsGripHats(column);
    if (auto *grid = m_tab->findChild<QGridLayout *>(QStringLiteral("gridLayout_expert")))
        buildExpert(grid);
    if (auto *grid = m_tab->findChild<QGridLayout *>(QStringLiteral("gridLayout_axes")))
        buildAxes(grid);
    // Must follow buildPotsGripHats, which sets m_potGrid, m_potCalibrationRow and m_extraWidgets.
    buildCalibration();
    // Runs after all builds, because the binder finds each widget by the name given above.
    bindRows();
    // Last, so each rule's first update sees the bound widgets and the current config.
    connectRules();
    m_tab->installEventFilter(this);
}

// The event is only observed, never consumed; it always goes on to the base class.
bool SettingsTab::eventFilter(QObject *watched, QEvent *event)
{
    // The out-of-range centre's colour depends on the appearance.
    if (watched == m_tab && event->type() == QEvent::ApplicationPaletteChange)
        updateAxisLabels();
    return QObject::eventFilter(watched, event);
}

SettingsTab::~SettingsTab() = default;

template<typename T> T *SettingsTab::child(const char *name) const
{
    return m_tab->findChild<T *>(QLatin1String(name));
}

// Widgets are returned in registration order; a grip type with no registered widgets gives an
// empty list.
QList<QWidget *> SettingsTab::gripWidgets(int gripType) const
{
    QList<QWidget *> widgets;
    for (const auto &entry : m_gripWidgets)
        if (entry.first == gripType)
            widgets.append(entry.second);
    return widgets;
}

void SettingsTab::buildGains(QGridLayout *grid)
{
    int row = 0;
    for (const GainRow &gain : kGainRows) {
        addLabel(grid, QString::fromUtf8(gain.caption), row, 0, gain.captionName);
        auto *slider = named<QSlider>(gain.slider);
        slider->setOrientation(Qt::Horizontal);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setTickInterval(10);
        grid->addWidget(slider, row, 1);
        auto *percent = addLabel(grid, QStringLiteral("0%"), row, 2, gain.percentLabel);
        // At least as wide as "100%", so the column doesn't shift as the value moves between one,
        // two and three digits.
        percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")));
        percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The label follows the slider; for example, 75 becomes "75%".
        connect(slider, &QSlider::valueChanged, percent,
            [percent](int v) { percent->setText(QString::asprintf("%d%%", v)); });
        ++row;
    }
    // Hidden rather than left out, so its binding row still finds a widget.
    for (const char *name : {"slider_audio", "label_audio", "audio_lbl"})
        if (auto *w = m_tab->findChild<QWidget *>(QLatin1String(name)))
            w->hide();

    const auto tip = [this](const char *name, const QString &text) {
        if (auto *w = child<QWidget>(name))
            w->setToolTip(text);
    };
    for (const auto &kind :
        {std::pair {"slider_spring", "spring"}, std::pair {"slider_damper", "damper"},
            std::pair {"slider_inertia", "inertia"}, std::pair {"slider_friction", "friction"}}) {
        // QString::arg fills both %1 markers, so "spring" reads "for spring effects" and "the
        // spring effect".
        tip(kind.first,
            QStringLiteral("<html><head/><body><p>Global gain adjustment for %1 effects.</p>"
                           "<p>The gain also applies to the %1 effect listed in the Effects "
                           "tab.</p></body></html>")
                .arg(QLatin1String(kind.second)));
    }
    tip("slider_master_gain",
        QStringLiteral("<html><head/><body><p>Master gain (\"volume\") sent to the motors. It is "
                       "applied after all other slider gains.</p><p><img "
                       "src=\":/img/gains.svg\"/></p></body></html>"));
    tip("slider_effects",
        QStringLiteral("<html><head/><body><p>Adjusts the strength of periodic effects (sine, "
                       "square, rumble and the like).</p><p><img "
                       "src=\":/img/periodic.svg\"/></p></body></html>"));
    tip("slider_constant",
        QStringLiteral("<html><head/><body><p>Global gain of constant-force effects: forces "
                       "of a fixed strength and direction that games send, such as the "
                       "stick loading of a flight model.</p></body></html>"));
}

void SettingsTab::buildPotsGripHats(QVBoxLayout *column)
{
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout_pots"));
    // Inserted at index 1 of the column, right after its first item.
    column->insertLayout(1, grid);

    int row = 0;
    // The lambda captures row by reference and advances it, so consecutive calls fill consecutive
    // rows.
    const auto addCombo
        = [&](const char *caption, const char *name, const IdListModel::List &list) {
              addLabel(grid, QString::fromUtf8(caption), row, 0);
              auto *combo = named<QComboBox>(name);
              // Each combo box has its own rows: an unknown identifier shown in one must not
              // appear in the other.
              combo->setModel(new IdListModel(list, combo));
              combo->setModelColumn(IdListModel::NameColumn);
              grid->addWidget(combo, row, 1, 1, 4);
              ++row;
              return combo;
          };
    m_potGrid = grid;
    addCombo("Pot#1 Function", "cb_pot1", potFunctionList());
    // One row is left empty after each pot combo for the calibration widget that buildCalibration
    // places later. The result is pot 1 on row 0 with its calibration on row 1, pot 2 on row 2
    // with row 3, grip on row 4, extra widgets on row 5, the hat rows on 6 and 7, and the button
    // on row 8.
    m_potCalibrationRow[0] = row++;
    addCombo("Pot#2 Function", "cb_pot2", potFunctionList());
    m_potCalibrationRow[1] = row++;
    auto *grip = addCombo("Grip Type", "cb_grip", gripTypeList());
    grip->setToolTip(QStringLiteral("Grip Profile Selection"));

    // Holds the grip-specific calibration rows and the scroll frame, which are added in
    // buildCalibration.
    m_extraWidgets = new QVBoxLayout;
    m_extraWidgets->setObjectName(QStringLiteral("extra_widgets"));
    m_extraWidgets->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(m_extraWidgets, row++, 0, 1, 5);

    const auto addHats = [&](const char *caption, const char *prefix) {
        addLabel(grid, QString::fromUtf8(caption), row, 0);
        for (int hat = 1; hat <= 4; ++hat) {
            auto *box = new QCheckBox(QStringLiteral("Hat %1").arg(hat));
            // Names such as "cb_hats_4w_3" match kSettingsRows; the hats go in columns 1 to 4.
            box->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(hat));
            grid->addWidget(box, row, hat);
        }
        ++row;
    };
    addHats("4-Way Hats:", "cb_hats_4w_");
    addHats("Hats as Buttons:", "cb_hats_btn_");

    auto *joycpl = new QPushButton(QStringLiteral("Game Controller Settings"));
    joycpl->setObjectName(QStringLiteral("b_joycpl"));
    joycpl->setToolTip(QStringLiteral("Open Game Controller Settings in Control Panel"));
    grid->addWidget(joycpl, row++, 0, 1, 5, Qt::AlignLeft);
    grid->setColumnStretch(4, 1);
}

void SettingsTab::buildExpert(QGridLayout *grid)
{
    // The form holds the title and the two name fields; the rows go in the order of the
    // expert settings, names included.
    QWidget *deviceLabel = child<QWidget>("label_device_name");
    QWidget *deviceName = child<QWidget>("ln_device_name");
    QWidget *configLabel = child<QWidget>("label_config_name");
    QWidget *configName = child<QWidget>("ln_config_name");
    QLayoutItem *spacer = nullptr;
    // Searches from the end and takes only the last spacer; takeAt removes it from the grid so it
    // can go back below the rebuilt rows.
    for (int i = grid->count() - 1; i >= 0; --i) {
        if (grid->itemAt(i)->spacerItem()) {
            spacer = grid->takeAt(i);
            break;
        }
    }
    // removeWidget only unplaces these widgets; they stay alive and parented and are placed again
    // further down.
    for (QWidget *w : {deviceLabel, deviceName, configLabel, configName})
        if (w)
            grid->removeWidget(w);
    if (auto *title = child<QLabel>("label_expert_title"))
        title->setText(QStringLiteral("<b>Expert Settings</b>"));

    int row = 1;
    // caption does not advance row and place does, so each caption–place pair fills one grid row.
    const auto caption = [&](const char *text, const char *tip = nullptr) {
        auto *label = addLabel(grid, QString::fromUtf8(text), row, 0);
        if (tip)
            label->setToolTip(QString::fromUtf8(tip));
        return label;
    };
    const auto place = [&](QWidget *w, int span = 1) {
        grid->addWidget(w, row, 1, 1, span);
        ++row;
        return w;
    };

    caption("Max Motor Current", "Max drive current @ 100% force");
    place(named<QSpinBox>("spin_max_current"))
        ->setToolTip(QStringLiteral("Max motor current at 100% force"));
    caption("Max PSU Current",
        "Limits the current drawn from the power supply. A faint vibration is felt when the "
        "limit is reached.");
    place(named<QDoubleSpinBox>("spin_max_psu_current"))
        ->setToolTip(QStringLiteral("Max current power supply can deliver"));

    // This caption has no place call: the row holds a layout, so row is advanced by hand at
    // addLayout.
    caption("Natural Damping\nCompensation");
    {
        auto *box = new QHBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        auto *link = named<QPushButton>("b_link_damping");
        link->setCheckable(true);
        link->setIcon(QIcon(QStringLiteral(":/link-symbolic.svg")));
        link->setMaximumSize(20, 20);
        link->setToolTip(QStringLiteral("Link X and Y damping compensation"));
        box->addWidget(link);
        for (const char *name : {"spin_neutral_damping_comp", "spin_neutral_damping_comp_y"}) {
            auto *spin = named<QSpinBox>(name);
            spin->setAccessibleName(QStringLiteral("Natural damping compensation %1")
                                        .arg(name[std::strlen(name) - 1] == 'y' ? 'Y' : 'X'));
            spin->setStyleSheet(QStringLiteral("font-family: mono;"));
            spin->setToolTip(QString::fromUtf8(kDampingCompTip));
            box->addWidget(spin, 1);
        }
        grid->addLayout(box, row++, 1);
    }
    caption("Spring strength\nproportional damping");
    place(named<QSpinBox>("spin_spring_damper_gain"))
        ->setToolTip(QStringLiteral("As the spring gain increases, also increase damping to "
                                    "keep the system stable. Default 25%"));
    caption("Periodic Effects LPF");
    place(named<QSpinBox>("spin_periodic_lpf"));
    caption("Constant Force LPF");
    place(named<QDoubleSpinBox>("spin_const_lpf"));
    caption("Spring Force LPF");
    place(named<QDoubleSpinBox>("spin_spring_lpf"));
    caption("Damper Force LPF");
    place(named<QDoubleSpinBox>("spin_damper_lpf"));
    caption("Inertia Force LPF");
    place(named<QDoubleSpinBox>("spin_inertia_lpf"));
    caption("Friction Force LPF");
    place(named<QDoubleSpinBox>("spin_frict_lpf"));
    caption("Accel PI Gain",
        "Stability of the acceleration estimation loop of the inertia effect. Default 10, "
        "I = 0.25\u00b7P\u00b2");
    place(named<QSpinBox>("spin_accel_pi_gain"));
    caption("Buzzer", "Toggle the on-board sounder");
    place(named<QCheckBox>("cb_buzzer"));
    caption("Enable Suspend", "Suspend motors when USB enters suspended state");
    place(named<QCheckBox>("cb_usb_suspend"));

    // The name field returns only when both its label and its field were found; place then
    // advances the row.
    if (deviceLabel && deviceName) {
        grid->addWidget(deviceLabel, row, 0);
        place(deviceName);
    }
    caption("USB Product ID");
    {
        auto *pid = new PaddedSpinBox;
        pid->setObjectName(QStringLiteral("spin_pid"));
        // The product ID is shown and entered in hexadecimal, within the set range.
        pid->setDisplayIntegerBase(16);
        pid->setRange(0x2050, 0x2055);
        place(pid);
    }
    if (configLabel && configName) {
        grid->addWidget(configLabel, row, 0);
        place(configName);
    }
    // The spacer goes back last, spanning both columns below every row.
    if (spacer)
        grid->addItem(spacer, row, 0, 1, 2);
}

void SettingsTab::buildAxes(QGridLayout *grid)
{
    struct Axis
    {
        const char *caption;
        const char *min;
        const char *max;
        const char *comp;
        const char *invert;
        const char *invertText;
        const char *disable;
        const char *center;
        const char *range;
        const char *rangeTip;
    };
    const Axis axes[] = {
        {"<b>X:</b> min", "spin_x_min", "spin_x_max", "spin_x_comp", "check_x_invert",
            "Axis Invert", "check_disable_x", "l_center_x", "l_range_x", "Logical Axis Range"},
        {"<b>Y:</b> min", "spin_y_min", "spin_y_max", "spin_y_comp", "check_y_invert",
            "Axis invert", "check_disable_y", "l_center_y", "l_range_y", "Logical axis range"},
    };
    int row = 0;
    // Each axis fills columns 0 to 11 of its own row: caption, min, "max", max, "Force Comp.:",
    // comp, invert, disable, "C:", centre, "R:", range.
    for (const Axis &axis : axes) {
        int col = 0;
        addLabel(grid, QString::fromUtf8(axis.caption), row, col++);
        auto *min = named<QSpinBox>(axis.min);
        min->setMinimumWidth(90);
        grid->addWidget(min, row, col++);
        addLabel(grid, QStringLiteral("max"), row, col++);
        auto *max = named<QSpinBox>(axis.max);
        max->setMinimumWidth(90);
        grid->addWidget(max, row, col++);
        addLabel(grid, QStringLiteral("Force Comp.:"), row, col++);
        auto *comp = named<QSpinBox>(axis.comp);
        comp->setToolTip(QString::fromUtf8(kFlexCompTip));
        grid->addWidget(comp, row, col++);
        auto *invert = new QCheckBox(QString::fromUtf8(axis.invertText));
        invert->setObjectName(QLatin1String(axis.invert));
        grid->addWidget(invert, row, col++);
        auto *disable = new QCheckBox(QStringLiteral("Disable Axis"));
        disable->setObjectName(QLatin1String(axis.disable));
        grid->addWidget(disable, row, col++);
        addLabel(grid, QStringLiteral("C:"), row, col++);
        // The centre and range labels start as "0000" until updateAxisLabels fills them.
        auto *center = addLabel(grid, QStringLiteral("0000"), row, col++, axis.center);
        center->setToolTip(QStringLiteral("Motor Center Raw Value"));
        addLabel(grid, QStringLiteral("R:"), row, col++);
        auto *range = addLabel(grid, QStringLiteral("0000"), row, col++, axis.range);
        range->setToolTip(QString::fromUtf8(axis.rangeTip));
        ++row;
    }
    auto *swap = new QCheckBox(QStringLiteral("Swap"));
    swap->setObjectName(QStringLiteral("cb_swap_axes"));
    swap->setAccessibleName(QStringLiteral("Swap X and Y axes"));
    // The swap box spans both axis rows in column 12; column 13 takes the spare width, and the
    // note below spans all 14 columns.
    grid->addWidget(swap, 0, 12, 2, 1);
    grid->setColumnStretch(13, 1);

    auto *note = new QLabel(QStringLiteral(
        "<html><head/><body><p>Center value is recommended to be around 2048 when axis is "
        "physically centered<br/>to ensure proper home position when powering the motors."
        "</p></body></html>"));
    note->setObjectName(QStringLiteral("label_35"));
    note->setTextFormat(Qt::RichText);
    grid->addWidget(note, row, 0, 1, 14);
}

namespace {

// One calibration row for a grip: the grip type that shows it, its title and object name, the
// DataPacket signal that carries the axis's raw reading, and the two parameters holding its
// calibrated ends.
struct GripAxis
{
    int grip;
    const char *title;
    const char *name;
    void (DataPacket::*raw)(uint16_t);
    ParamId min;
    ParamId max;
    bool centerButton;
};

// The calibration rows each grip shows below the grip type. The T-50CM2 brake and the WarBrd
// twist edit the same two fields, as the base reads them for both grips.
const GripAxis kGripAxes[] = {
    {6, "Twist Axis", "cal_alpha_twist", &DataPacket::aux_axis_4Changed,
        ParamId::alpha_twist_axis_cal_min, ParamId::alpha_twist_axis_cal_max, true},
    {6, "Brake Axis", "cal_alpha_brake", &DataPacket::aux_axis_1Changed,
        ParamId::alpha_brake_axis_cal_min, ParamId::alpha_brake_axis_cal_max, false},
    {6, "Thumb X", "cal_alpha_thumb_x", &DataPacket::aux_axis_2Changed,
        ParamId::alpha_thumb_x_axis_cal_min, ParamId::alpha_thumb_x_axis_cal_max, true},
    {6, "Thumb Y", "cal_alpha_thumb_y", &DataPacket::aux_axis_3Changed,
        ParamId::alpha_thumb_y_axis_cal_min, ParamId::alpha_thumb_y_axis_cal_max, true},
    {1, "Brake Axis", "cal_t50_brake", &DataPacket::aux_axis_1Changed, ParamId::t50_axis_cal_min,
        ParamId::t50_axis_cal_max, false},
    {5, "Twist Axis", "cal_warbrd_twist", &DataPacket::aux_axis_1Changed, ParamId::t50_axis_cal_min,
        ParamId::t50_axis_cal_max, true},
    {7, "Twist Axis", "cal_vfx_twist", &DataPacket::aux_axis_4Changed,
        ParamId::vfx_twist_axis_cal_min, ParamId::vfx_twist_axis_cal_max, true},
    {7, "Thumb Axis", "cal_vfx_thumb", &DataPacket::aux_axis_2Changed,
        ParamId::vfx_thumb_axis_cal_min, ParamId::vfx_thumb_axis_cal_max, true},
    {7, "Brake Axis", "cal_vfx_brake", &DataPacket::aux_axis_1Changed,
        ParamId::vfx_brake_axis_cal_min, ParamId::vfx_brake_axis_cal_max, false},
};

// The grip type of the first four rows; it also tags the scroll-axis frame.
constexpr int kAlphaGrip = 6;

struct PotCalibration
{
    const char *name;
    const char *title;
    void (DataPacket::*raw)(uint16_t);
    ParamId min;
    ParamId max;
};

// Indexed 0 and 1 in step with m_potCalibrationRow.
const PotCalibration kPotCalibrations[] = {
    {"pot_1_cal", "Pot#1 Axis", &DataPacket::pot_1Changed, ParamId::pot_1_cal_min,
        ParamId::pot_1_cal_max},
    {"pot_2_cal", "Pot#2 Axis", &DataPacket::pot_2Changed, ParamId::pot_2_cal_min,
        ParamId::pot_2_cal_max},
};

} // namespace

// Every calibration widget reuses the inner names brake_min and brake_max, so this one pair of
// rows binds any axis to its own two parameters.
void SettingsTab::bindCalibration(AxisCalibrationWidget *widget, ParamId min, ParamId max)
{
    // The widget limits its two boxes itself.
    const BindingRow rows[] = {
        {"brake_min", min, true, nullptr, true},
        {"brake_max", max, true, nullptr, true},
    };
    m_binder->bind(widget, rows);
}

void SettingsTab::buildCalibration()
{
    // The pots' calibration rows, shown below their function when it is an axis.
    for (int i = 0; i < 2; ++i) {
        const PotCalibration &pot = kPotCalibrations[i];
        auto *cal = new AxisCalibrationWidget(QString::fromUtf8(pot.title));
        cal->setObjectName(QLatin1String(pot.name));
        cal->hide();
        // Defaults and limits both span 0 to 4095 for the raw pot reading.
        cal->setDefaults(0, 4095);
        cal->setLimits(0, 4095);
        // Without the pot grid, the widget is still made and bound but never placed.
        if (m_potGrid)
            m_potGrid->addWidget(cal, m_potCalibrationRow[i], 0, 1, 5);
        // Live raw readings go into the widget as they arrive; without a DataPacket it shows none.
        if (m_data)
            connect(m_data, pot.raw, cal, &AxisCalibrationWidget::_setValue);
        bindCalibration(cal, pot.min, pot.max);
    }

    // Without the extra-widget layout, neither the grip rows nor the scroll frame are made; the
    // pot rows above already exist.
    if (!m_extraWidgets)
        return;
    for (const GripAxis &axis : kGripAxes) {
        auto *cal = new AxisCalibrationWidget(QString::fromUtf8(axis.title));
        cal->setObjectName(QLatin1String(axis.name));
        cal->showCenterButton(axis.centerButton);
        cal->hide();
        m_extraWidgets->addWidget(cal);
        if (m_data)
            connect(m_data, axis.raw, cal, &AxisCalibrationWidget::_setValue);
        bindCalibration(cal, axis.min, axis.max);
        // Each row is recorded with its grip type, so updateGripWidgets can show it only for that
        // grip.
        m_gripWidgets.append({axis.grip, cal});
    }

    // The scroll axis of the Alpha+Prime grip: its reset button and rate.
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("frame"));
    frame->setStyleSheet(QStringLiteral(
        "QFrame#frame {\n  border: 1px solid rgb(200, 200, 200);\n  border-radius: 6px;\n}"));
    auto *row = new QHBoxLayout(frame);
    const QMargins margins = row->contentsMargins();
    // Only the horizontal margins shrink to 4; the vertical ones stay as the style sets them.
    row->setContentsMargins(4, margins.top(), 4, margins.bottom());
    row->addWidget(new QLabel(QStringLiteral("Scroll Axis Reset Button:")));
    auto *reset = new BtnBindLineEdit(m_data);
    reset->setObjectName(QStringLiteral("line_scroll_reset"));
    row->addWidget(reset);
    row->addWidget(new QLabel(QStringLiteral("Scroll rate:")));
    row->addWidget(named<QSpinBox>("spin_scroll_rate"));
    row->addStretch();
    frame->hide();
    m_extraWidgets->addWidget(frame);
    // Registered under kAlphaGrip, so it appears and disappears with that grip's rows.
    m_gripWidgets.append({kAlphaGrip, frame});
    const BindingRow rows[] = {
        {"line_scroll_reset", ParamId::alpha_scroll_axis_reset_button, true, "value"},
        {"spin_scroll_rate", ParamId::alpha_scroll_axis_gain, true},
    };
    // Bound on the frame, where both named children live.
    m_binder->bind(frame, rows);
}

void SettingsTab::bindRows()
{
    m_binder->bind(m_tab, kSettingsRows);
}

void SettingsTab::connectRules()
{
    // Pot calibration follows the pot's function, whoever chose it.
    for (const auto &pot :
        {std::pair {"cb_pot1", "pot_1_cal"}, std::pair {"cb_pot2", "pot_2_cal"}}) {
        auto *combo = child<QComboBox>(pot.first);
        QWidget *calibration = child<QWidget>(pot.second);
        // A missing combo skips the pot; a missing calibration widget is handled in
        // updatePotCalibration.
        if (!combo)
            continue;
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this, combo, calibration] { updatePotCalibration(combo, calibration); });
        // Called once now, so the visibility matches the current function before any change.
        updatePotCalibration(combo, calibration);
    }

    // Only the user's choice of a grip is sent at once; a received grip type is not.
    if (auto *grip = child<QComboBox>("cb_grip"))
        connect(grip, QOverload<int>::of(&QComboBox::activated), this, [this] {
            // With no comm object, choosing a grip only updates the widgets.
            if (m_comm)
                m_comm->sendConfig();
        });
    // The grip rows follow the config rather than the combo, so a grip type received from the
    // device shows its rows too.
    connect(m_config, &DeviceConfig::grip_typeChanged, this,
        [this](uint8_t type) { updateGripWidgets(type); });
    updateGripWidgets(m_config->grip_type());

    connect(m_config, &DeviceConfig::separate_xy_damping_compChanged, this,
        &SettingsTab::updateDampingCompLayout);
    updateDampingCompLayout();

    // A change in any of the four boxes recomputes the labels of both axes.
    for (const char *name : {"spin_x_min", "spin_y_min", "spin_x_max", "spin_y_max"})
        if (auto *spin = child<QSpinBox>(name))
            connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &SettingsTab::updateAxisLabels);
    updateAxisLabels();

    // The config's disable flags drive the enabling, so received values apply as well as clicks.
    connect(m_config, &DeviceConfig::x_disableChanged, this,
        [this](uint8_t v) { setAxisDisabled(false, v != 0); });
    connect(m_config, &DeviceConfig::y_disableChanged, this,
        [this](uint8_t v) { setAxisDisabled(true, v != 0); });
    setAxisDisabled(false, m_config->x_disable() != 0);
    setAxisDisabled(true, m_config->y_disable() != 0);

    if (auto *joycpl = child<QPushButton>("b_joycpl")) {
        // The button is shown only where the game controller panel can be opened.
        joycpl->setVisible(m_controllerPanel->isAvailable());
        connect(joycpl, &QPushButton::pressed, this, [this] { m_controllerPanel->open(); });
    }
}

void SettingsTab::updatePotCalibration(QComboBox *combo, QWidget *calibration)
{
    if (!calibration)
        return;
    // With no current item (index -1) the function counts as 0; otherwise it is the row's UserRole
    // data as an int.
    const int id = combo->currentIndex() < 0 ? 0 : combo->currentData(Qt::UserRole).toInt();
    calibration->setVisible(isPotAxisFunction(id));
}

void SettingsTab::updateGripWidgets(int gripType)
{
    // Each registered widget is shown only for its own grip; a grip type with no entries hides
    // them all.
    for (const auto &entry : qAsConst(m_gripWidgets))
        entry.second->setVisible(entry.first == gripType);
}

void SettingsTab::updateDampingCompLayout()
{
    const bool separate = m_config->separate_xy_damping_comp() != 0;
    auto *x = child<QSpinBox>("spin_neutral_damping_comp");
    auto *y = child<QSpinBox>("spin_neutral_damping_comp_y");
    if (!x || !y)
        return;
    x->setPrefix(separate ? QStringLiteral("X:") : QString());
    y->setPrefix(separate ? QStringLiteral("Y:") : QString());
    // When linked, only the X box shows and it carries no prefix; when separate, both show, marked
    // X: and Y:.
    y->setVisible(separate);
}

void SettingsTab::updateAxisLabels()
{
    struct Labels
    {
        const char *min, *max, *center, *range;
    };
    for (const Labels &l : {Labels {"spin_x_min", "spin_x_max", "l_center_x", "l_range_x"},
             Labels {"spin_y_min", "spin_y_max", "l_center_y", "l_range_y"}}) {
        auto *min = child<QSpinBox>(l.min);
        auto *max = child<QSpinBox>(l.max);
        auto *center = child<QLabel>(l.center);
        auto *range = child<QLabel>(l.range);
        if (!min || !max || !center || !range)
            continue;
        // The integer mean of min and max: min 500 with max 3700 gives "2100" in the normal
        // colour, while min 0 with max 1800 gives "0900" in red, being under 1000.
        const int c = (max->value() + min->value()) / 2;
        center->setText(QString::asprintf("%04d", c));
        // Red on a light window; a lighter red keeps the warning readable on a dark one.
        const QString red = ThemeColors::isDark() ? QStringLiteral("color: #ff8080;")
                                                  : QStringLiteral("color: red;");
        center->setStyleSheet(c < 1000 || c > 3200 ? red : QString());
        // Range is the absolute difference, so swapped ends still read positive: min 3700 with max
        // 500 shows "3200".
        range->setText(QString::asprintf("%04d", std::abs(max->value() - min->value())));
    }
}

void SettingsTab::setAxisDisabled(bool yAxis, bool disabled)
{
    // Only max, min and invert are disabled; the compensation box and the disable box itself stay
    // usable.
    static const char *const kX[] = {"spin_x_max", "spin_x_min", "check_x_invert"};
    static const char *const kY[] = {"spin_y_max", "spin_y_min", "check_y_invert"};
    for (const char *name : yAxis ? kY : kX)
        if (auto *w = child<QWidget>(name))
            w->setEnabled(!disabled);
}
