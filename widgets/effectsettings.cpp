/*
 * Edits one effect's relay values through a table of spin-box fields, each tied to one property
 * index and to up to two partner fields reached through a lock button. A user edit enters
 * onFieldEdited, which copies the value to checked partners and stores it through setValueAt.
 * setValueAt also serves the generated setters: it updates the shown field and emits the
 * property's change signal through emitChanged. Values arriving from setters start a zero-delay
 * single-shot timer whose updateLinks unchecks every link whose fields differ, and an edit runs
 * any pending check first. The gain-map dialog is built on first request and sends the
 * configuration on Apply while a comm object is alive.
 */
#include "effectsettings.h"

#include "section.h"
#include "spinboxslider.h"
#include "tavikcomm.h"
#include "themecolors.h"
#include "ui_effectsettings.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

EffectSettings::EffectSettings(
    const QString &title, bool advanced, TavikComm *comm, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::EffectSettings>())
    , m_title(title)
    , m_comm(comm)
{
    ui->setupUi(this);
    ui->b_tune->hide();
    setStyleSheet(QStringLiteral("font-size: 10pt;"));
    // The panel's title starts the screen-reader names of its controls ("Spring ...").
    setAccessibleName(title);

    if (advanced) {
        // Only this branch creates the Section, with the designer's adv_layout as its body, so
        // m_advanced stays null otherwise and hideAdvanced checks it before use.
        m_advanced = new Section(tr("Advanced"), 50, ui->frame);
        ui->l_frame->addWidget(m_advanced);
        m_advanced->setBodyLayout(ui->adv_layout);
    }

    // Field table: which property each field edits and which fields its links copy to.
    auto add = [this](SpinBoxSlider *spin, Value value, int lockPartner, int xyPartner,
                   QAbstractButton *lock, QAbstractButton *xyLock) {
        m_fields.append({spin, value, lockPartner, xyPartner, lock, xyLock});
    };
    // Partners are indices into m_fields, so the order of these calls fixes them: gain_pos_x is
    // field 0, its "±" partner 2 is gain_neg_x and its XY partner 1 is gain_pos_y. Deadband has no
    // "±" link, hence -1 and a null lock.
    add(ui->gain_pos_x, GainPosX, 2, 1, ui->gain_lock, ui->gain_xylock);
    add(ui->gain_pos_y, GainPosY, 3, 0, ui->gain_lock, ui->gain_xylock);
    add(ui->gain_neg_x, GainNegX, 0, 3, ui->gain_lock, ui->gain_xylock);
    add(ui->gain_neg_y, GainNegY, 1, 2, ui->gain_lock, ui->gain_xylock);
    add(ui->saturation_pos_x, SaturationPosX, 6, 5, ui->saturation_lock, ui->saturation_xylock);
    add(ui->saturation_pos_y, SaturationPosY, 7, 4, ui->saturation_lock, ui->saturation_xylock);
    add(ui->saturation_neg_x, SaturationNegX, 4, 7, ui->saturation_lock, ui->saturation_xylock);
    add(ui->saturation_neg_y, SaturationNegY, 5, 6, ui->saturation_lock, ui->saturation_xylock);
    add(ui->deadband_pos_x, DeadbandPosX, -1, 9, nullptr, ui->deadband_xylock);
    add(ui->deadband_pos_y, DeadbandPosY, -1, 8, nullptr, ui->deadband_xylock);

    // Values with no field keep -1, so setValueAt only stores and emits them.
    m_fieldOfValue.fill(-1);
    for (int i = 0; i < m_fields.size(); ++i) {
        const Field &field = m_fields.at(i);
        m_fieldOfValue[field.value] = i;
        // Default range of every field; setGroupMinimum and setGroupMaximum change it per group
        // afterwards.
        field.spin->setMinimumRaw(-4096);
        field.spin->setMaximumRaw(4096);
        connect(field.spin, &SpinBoxSlider::valueChanged, this,
            [this, i](int value) { onFieldEdited(i, value); });
    }

    // A zero-interval single shot fires once control returns to the event loop, and starting it
    // again while active only restarts it, so a run of setter calls in one pass gives a single
    // updateLinks.
    m_linkCheck.setSingleShot(true);
    m_linkCheck.setInterval(0);
    connect(&m_linkCheck, &QTimer::timeout, this, &EffectSettings::updateLinks);

    connect(ui->button_mapping, &QPushButton::clicked, this, [this] {
        MappingDialog *dialog = mappingDialog();
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    });
    // Any state but unchecked enables the blocks, since setBlocksEnabled tests state != 0.
    connect(ui->checkBox, &QCheckBox::stateChanged, this, &EffectSettings::setBlocksEnabled);

    applyFieldColours();

    // Every panel starts with its blocks disabled until its enable box is checked.
    setBlocksEnabled(0);
    ui->checkBox->setText(title);
}

EffectSettings::~EffectSettings() = default;

MappingDialog *EffectSettings::mappingDialog()
{
    if (!m_mappingDialog) {
        // Held by the panel's unique_ptr with no Qt parent, so it is a top-level window destroyed
        // together with the panel.
        m_mappingDialog = std::make_unique<MappingDialog>();
        m_mappingDialog->setWindowTitle(m_title + tr(" Mapping"));
        // A window of its own: it must not keep the program running once the main window
        // has closed.
        m_mappingDialog->setAttribute(Qt::WA_QuitOnClose, false);
        connect(m_mappingDialog.get(), &MappingDialog::onApply, this, [this] {
            // m_comm is a QPointer, so a comm object destroyed in the meantime reads as null and
            // nothing is sent.
            if (m_comm)
                m_comm->sendConfig();
        });
    }
    return m_mappingDialog.get();
}

void EffectSettings::closeMappingDialog()
{
    if (m_mappingDialog)
        m_mappingDialog->close();
}

void EffectSettings::setBlocksEnabled(int state)
{
    const bool enabled = state != 0;
    for (QWidget *w : {static_cast<QWidget *>(ui->label_x), static_cast<QWidget *>(ui->label_y),
             ui->gain_section, ui->saturation_section, ui->deadband})
        w->setEnabled(enabled);
}

void EffectSettings::setValueAt(Value index, int16_t value)
{
    // An unchanged value stops here: no display update, no timer restart and no change signal.
    if (m_values[index] == value)
        return;
    m_values[index] = value;
    const int field = m_fieldOfValue[index];
    if (field >= 0) {
        m_fields.at(field).spin->showValue(value);
        // A value that did not come from an edit here: judge the links once the rest of the
        // configuration it belongs to has arrived.
        if (m_editDepth == 0)
            m_linkCheck.start();
    }
    // Emitted for every stored change, whether it came from an edit or a setter.
    emitChanged(index, value);
}

void EffectSettings::emitChanged(Value index, int16_t value)
{
    // The cases are generated from effectrelays.def, the same list that builds the Value enum and
    // the signals, so each property index maps to its own signal.
    switch (index) {
#define TAVIK_EFFECT_RELAY(name, index)                                                            \
    case index:                                                                                    \
        Q_EMIT name##Changed(value);                                                               \
        break;
#include "effectrelays.def"
#undef TAVIK_EFFECT_RELAY
    // ValueCount is not a property; naming it keeps every enumerator handled in the switch.
    case ValueCount:
        break;
    }
}

void EffectSettings::onFieldEdited(int fieldIndex, int raw)
{
    // A pending link check runs before the edit, so links over values that arrived different are
    // released before they could copy this value onto their partners.
    if (m_linkCheck.isActive())
        updateLinks();
    const Field field = m_fields.at(fieldIndex);
    // Clamped to the int16_t range of the properties: a raw 40000 would be stored as 32767.
    const auto value = static_cast<int16_t>(std::clamp<int>(
        raw, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    if (value == m_values[field.value])
        return;
    // While m_editDepth is above zero, setValueAt does not start the link check, so the partner
    // writes below, and any edits they report back, count as part of this edit rather than as
    // values arriving from outside.
    ++m_editDepth;
    if (field.lock && field.lock->isChecked() && field.lockPartner >= 0)
        m_fields.at(field.lockPartner).spin->setValue(value);
    if (field.xyLock && field.xyLock->isChecked() && field.xyPartner >= 0)
        m_fields.at(field.xyPartner).spin->setValue(value);
    setValueAt(field.value, value);
    --m_editDepth;
}

void EffectSettings::updateLinks()
{
    // Stopped first, because this may run directly from onFieldEdited while the timer is still
    // pending.
    m_linkCheck.stop();
    const auto &v = m_values;
    auto judge = [&v](Value px, Value py, Value nx, Value ny, QAbstractButton *lock,
                     QAbstractButton *xyLock) {
        // The "±" link is released when either axis differs between directions, the XY link when
        // either direction differs between axes. For example pos X 100, pos Y 100, neg X 100, neg
        // Y 80 releases both, since neg Y differs from pos Y and from neg X. Links are only
        // unchecked here, never checked.
        if (v[px] != v[nx] || v[py] != v[ny])
            lock->setChecked(false);
        if (v[px] != v[py] || v[nx] != v[ny])
            xyLock->setChecked(false);
    };
    judge(GainPosX, GainPosY, GainNegX, GainNegY, ui->gain_lock, ui->gain_xylock);
    judge(SaturationPosX, SaturationPosY, SaturationNegX, SaturationNegY, ui->saturation_lock,
        ui->saturation_xylock);
    // Deadband has only the XY link, over its two fields.
    if (v[DeadbandPosX] != v[DeadbandPosY])
        ui->deadband_xylock->setChecked(false);
}

void EffectSettings::hideAdvanced(bool hide)
{
    if (m_advanced)
        m_advanced->setVisible(!hide);
}

void EffectSettings::hideSaturation(bool hide)
{
    ui->saturation_section->setVisible(!hide);
}

void EffectSettings::hideDeadband(bool hide)
{
    for (QWidget *w :
        {static_cast<QWidget *>(ui->deadband_xylock), static_cast<QWidget *>(ui->deadband_pos_x),
            static_cast<QWidget *>(ui->deadband_pos_y), static_cast<QWidget *>(ui->deadband_label)})
        w->setVisible(!hide);
    // The empty block would still take its layout spacing.
    ui->deadband->setVisible(!hide);
}

void EffectSettings::hideGain(bool hide)
{
    ui->gain_section->setVisible(!hide);
}

void EffectSettings::hideFilter(bool hide)
{
    ui->spin_filter->setVisible(!hide);
    ui->label_filter->setVisible(!hide);
    ui->filter->setVisible(!hide);
}

void EffectSettings::showMappingButton(bool show)
{
    ui->button_mapping->setVisible(show);
}

void EffectSettings::showNegativeGain(bool v)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->gain_neg_x),
             static_cast<QWidget *>(ui->gain_neg_y), static_cast<QWidget *>(ui->gain_xylock),
             static_cast<QWidget *>(ui->gain_lock), static_cast<QWidget *>(ui->gain_chain)})
        w->setVisible(v);
    // The links follow v: when shown they start checked, and when hidden they are unchecked, so
    // edits to the positive fields no longer reach the hidden negative ones.
    ui->gain_lock->setChecked(v);
    ui->gain_xylock->setChecked(v);
}

QList<SpinBoxSlider *> EffectSettings::groupFields(int group) const
{
    switch (group) {
    case GainGroup:
        return {ui->gain_pos_x, ui->gain_pos_y, ui->gain_neg_x, ui->gain_neg_y};
    case SaturationGroup:
        return {
            ui->saturation_pos_x, ui->saturation_pos_y, ui->saturation_neg_x, ui->saturation_neg_y};
    case DeadbandGroup:
        return {ui->deadband_pos_x, ui->deadband_pos_y};
    // Unknown group numbers give an empty list, so setGroupMinimum and setGroupMaximum then change
    // nothing.
    default:
        return {};
    }
}

void EffectSettings::setGroupMinimum(int group, int raw)
{
    const auto fields = groupFields(group);
    for (SpinBoxSlider *spin : fields)
        spin->setMinimumRaw(raw);
}

void EffectSettings::setGroupMaximum(int group, int raw)
{
    const auto fields = groupFields(group);
    for (SpinBoxSlider *spin : fields)
        spin->setMaximumRaw(raw);
}

void EffectSettings::setGroupTitle(int group, const QString &text)
{
    switch (group) {
    case GainGroup:
        ui->label_gain->setText(text);
        break;
    case SaturationGroup:
        ui->saturation_label->setText(text);
        break;
    case DeadbandGroup:
        ui->deadband_label->setText(text);
        break;
    default:
        break;
    }
}

QCheckBox *EffectSettings::enableBox() const
{
    return ui->checkBox;
}

QPushButton *EffectSettings::mappingButton() const
{
    return ui->button_mapping;
}

QPushButton *EffectSettings::tuneButton() const
{
    return ui->b_tune;
}

QDoubleSpinBox *EffectSettings::filterBox() const
{
    return ui->spin_filter;
}

QLayout *EffectSettings::extraLayout() const
{
    return ui->l_extra_1;
}

QLayout *EffectSettings::buttonsLayout() const
{
    return ui->l_buttons;
}

void EffectSettings::applyFieldColours()
{
    // Pale red for the negative direction, pale green for the positive one; on a dark palette
    // deep shades of the same hues, under the palette's light text.
    const bool dark = ThemeColors::isDark();
    // The :enabled selector leaves disabled fields with their default look; the deadband fields
    // get no colour here.
    const QString negativeStyle = dark
        ? QStringLiteral("QDoubleSpinBox:enabled { background-color: rgb(92,40,40); } ")
        : QStringLiteral("QDoubleSpinBox:enabled { background-color: rgb(255,235,235); } ");
    const QString positiveStyle = dark
        ? QStringLiteral("QDoubleSpinBox:enabled { background-color: rgb(36,78,36); } ")
        : QStringLiteral("QDoubleSpinBox:enabled { background-color: rgb(235,255,235); } ");
    for (SpinBoxSlider *spin :
        {ui->gain_neg_x, ui->gain_neg_y, ui->saturation_neg_x, ui->saturation_neg_y})
        spin->setStyleSheet(negativeStyle);
    for (SpinBoxSlider *spin :
        {ui->gain_pos_x, ui->gain_pos_y, ui->saturation_pos_x, ui->saturation_pos_y})
        spin->setStyleSheet(positiveStyle);
}

void EffectSettings::changeEvent(QEvent *event)
{
    // Re-run on a palette switch so the shades follow ThemeColors::isDark().
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyFieldColours();
    QWidget::changeEvent(event);
}
