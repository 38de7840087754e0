/*
 * Groups the hardware trim settings: six button-binding fields, an enable box, an override box and
 * a rate spin box. The constructor names the four direction fields for screen readers, applies the
 * enable box's starting state to the controls that depend on it, and then hands the telemetry
 * packet to every binding field. setTelemetry can swap that packet later. The accessors give the
 * owner the boxes to read and load.
 */
#include "hwtrimwidget.h"
#include "ui_hwtrimwidget.h"

#include "btnbindlineedit.h"

HWTrimWidget::HWTrimWidget(QWidget *parent)
    : HWTrimWidget(nullptr, parent)
{
}

HWTrimWidget::HWTrimWidget(DataPacket *telemetry, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::HWTrimWidget)
{
    ui->setupUi(this);
    // The four direction fields sit around the word "Trim", with no label each.
    ui->line_trim_up->setAccessibleName(QStringLiteral("Trim up button"));
    ui->l_trim_left->setAccessibleName(QStringLiteral("Trim left button"));
    ui->l_trim_right->setAccessibleName(QStringLiteral("Trim right button"));
    ui->l_trim_down->setAccessibleName(QStringLiteral("Trim down button"));
    // The slot is only tied to later changes, through the name-based connection that setupUi
    // makes, so the state the form starts with is applied here once.
    on_cb_trim_enabled_stateChanged(ui->cb_trim_enabled->checkState());
    setTelemetry(telemetry);
}

HWTrimWidget::~HWTrimWidget()
{
    delete ui;
}

void HWTrimWidget::setTelemetry(DataPacket *telemetry)
{
    for (BtnBindLineEdit *field : buttonFields())
        field->setTelemetry(telemetry);
}

QCheckBox *HWTrimWidget::trimEnabledBox() const
{
    return ui->cb_trim_enabled;
}

QCheckBox *HWTrimWidget::overrideTrimBox() const
{
    return ui->cb_override_trim;
}

QSpinBox *HWTrimWidget::trimRateBox() const
{
    return ui->sb_trim_rate;
}

QList<BtnBindLineEdit *> HWTrimWidget::buttonFields() const
{
    return {ui->line_trim_up, ui->l_trim_down, ui->l_trim_left, ui->l_trim_right,
        ui->line_trim_release, ui->line_trim_reset};
}

// Any state other than Unchecked, PartiallyChecked included, enables the frame of fields and the
// override box.
void HWTrimWidget::on_cb_trim_enabled_stateChanged(int state)
{
    const bool enabled = state != Qt::Unchecked;
    ui->frame->setEnabled(enabled);
    ui->cb_override_trim->setEnabled(enabled);
}
