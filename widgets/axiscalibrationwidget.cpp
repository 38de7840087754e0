/*
 * Implements the calibration row. Raw axis values arrive through _setValue, and the label shows
 * them at most once per pacer frame; while the calibrate button is checked, each value also widens
 * the min and max spin boxes. Stored limits come in through _setMinValue and _setMaxValue, which
 * go through showInBox, so a value outside the setLimits range widens that box's range instead of
 * being clamped. Centring and reset only call setValue on the boxes; the boxes' valueChanged
 * signals are forwarded as minValueChanged and maxValueChanged, and that is how every box change
 * reaches the owner.
 */
#include "axiscalibrationwidget.h"
#include "ui_axiscalibrationwidget.h"

#include "framepacer.h"
#include "widgetslog.h"

#include <QSpinBox>

#include <algorithm>

AxisCalibrationWidget::AxisCalibrationWidget(QWidget *parent)
    : AxisCalibrationWidget(QStringLiteral("Calibration"), parent)
{
}

AxisCalibrationWidget::AxisCalibrationWidget(const QString &title, QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::AxisCalibrationWidget)
    , m_pacer(new FramePacer(this, this))
{
    ui->setupUi(this);
    m_pacer->setInterval(kNumberIntervalMs);
    connect(m_pacer, &FramePacer::frame, this, &AxisCalibrationWidget::showRawValue);
    ui->l_axis_name->setText(title);
    // These stay hidden until showCenterButton or setDefaults shows them, so a row without
    // defaults offers no reset.
    ui->b_center->hide();
    ui->b_reset->hide();

    connect(ui->brake_cal, &QPushButton::clicked, this, &AxisCalibrationWidget::onCalibrate);
    connect(ui->b_center, &QPushButton::clicked, this, &AxisCalibrationWidget::onCenter);
    connect(ui->b_reset, &QPushButton::clicked, this, &AxisCalibrationWidget::onReset);
    // Forwarding the box signals directly means changes made by calibration, centring or reset
    // notify the owner just as typed edits do.
    connect(ui->brake_min, QOverload<int>::of(&QSpinBox::valueChanged), this,
        &AxisCalibrationWidget::minValueChanged);
    connect(ui->brake_max, QOverload<int>::of(&QSpinBox::valueChanged), this,
        &AxisCalibrationWidget::maxValueChanged);
}

AxisCalibrationWidget::~AxisCalibrationWidget()
{
    delete ui;
}

QString AxisCalibrationWidget::title() const
{
    return ui->l_axis_name->text();
}

void AxisCalibrationWidget::setTitle(const QString &title)
{
    ui->l_axis_name->setText(title);
}

QSpinBox *AxisCalibrationWidget::minBox() const
{
    return ui->brake_min;
}

QSpinBox *AxisCalibrationWidget::maxBox() const
{
    return ui->brake_max;
}

int AxisCalibrationWidget::minValue() const
{
    return ui->brake_min->value();
}

int AxisCalibrationWidget::maxValue() const
{
    return ui->brake_max->value();
}

bool AxisCalibrationWidget::isCalibrating() const
{
    return ui->brake_cal->isChecked();
}

void AxisCalibrationWidget::setDefaults(uint16_t min, uint16_t max)
{
    m_defaultMin = min;
    m_defaultMax = max;
    ui->b_reset->show();
}

void AxisCalibrationWidget::setLimits(int lo, int hi)
{
    m_limitLo = lo;
    m_limitHi = hi;
    // Each box keeps its current value: its range is widened to include that value when needed.
    applyLimits(ui->brake_max, ui->brake_max->value());
    applyLimits(ui->brake_min, ui->brake_min->value());
}

void AxisCalibrationWidget::showCenterButton(bool show)
{
    ui->b_center->setVisible(show);
}

void AxisCalibrationWidget::applyLimits(QSpinBox *box, int keep)
{
    // For example, limits 0..1000 with a box showing 1200 give a range of 0..1200, and an info
    // line is logged.
    const int hi = std::max(m_limitHi, keep);
    const int lo = std::min(m_limitLo, keep);
    if (hi != m_limitHi || lo != m_limitLo)
        qCInfo(lcWidgets).noquote() << title() << box->objectName() << "shows" << keep
                                    << "outside its limits" << m_limitLo << ".." << m_limitHi;
    // Maximum first: the box never clamps the value it is about to show.
    box->setMaximum(hi);
    box->setMinimum(lo);
}

void AxisCalibrationWidget::showInBox(QSpinBox *box, int v)
{
    // Widen first so neither the old nor the new value is ever clamped, then narrow back to
    // the limits around the value now shown.
    box->setMaximum(std::max(box->maximum(), v));
    box->setMinimum(std::min(box->minimum(), v));
    box->setValue(v);
    applyLimits(box, v);
}

void AxisCalibrationWidget::_setValue(int v)
{
    // m_raw keeps only the low 16 bits, which centring uses: -1 becomes 65535 there, while the
    // label still shows -1 from m_rawShown.
    m_raw = uint16_t(v);
    m_rawShown = v;
    // Telemetry calls this once per message: the number shows at a readable pace, and a
    // hidden row shows the latest one when it appears.
    m_pacer->request();
    // Outside calibration the boxes are left alone.
    if (!ui->brake_cal->isChecked())
        return;
    // A value past the current extremes moves the minimum down or the maximum up; the box's own
    // range still clamps what setValue stores.
    if (v < ui->brake_min->value())
        ui->brake_min->setValue(v);
    if (v > ui->brake_max->value())
        ui->brake_max->setValue(v);
}

void AxisCalibrationWidget::showRawValue()
{
    ui->l_axis_val->setText(QString::number(m_rawShown));
}

void AxisCalibrationWidget::_setMinValue(int v)
{
    showInBox(ui->brake_min, v);
}

void AxisCalibrationWidget::_setMaxValue(int v)
{
    showInBox(ui->brake_max, v);
}

void AxisCalibrationWidget::onCalibrate(bool checked)
{
    // The sweep that follows learns the range from scratch.
    if (!checked)
        return;
    // Both boxes collapse onto the current raw value, so the first values of the sweep set the
    // range.
    ui->brake_max->setValue(m_raw);
    ui->brake_min->setValue(m_raw);
}

void AxisCalibrationWidget::onCenter()
{
    const int min = ui->brake_min->value();
    const int max = ui->brake_max->value();
    // Shifts the range so its midpoint lands on the raw value: min 100, max 300 and raw 250 give
    // an offset of 250 - 200 = 50 and a range of 150..350. The integer division rounds the
    // midpoint toward zero.
    const int offset = int(m_raw) - (min + max) / 2;
    qCDebug(lcWidgets).noquote() << title() << "centre offset" << offset;
    ui->brake_max->setValue(max + offset);
    ui->brake_min->setValue(min + offset);
}

void AxisCalibrationWidget::onReset()
{
    // Restores the values given to setDefaults; both are zero if it was never called.
    ui->brake_min->setValue(m_defaultMin);
    ui->brake_max->setValue(m_defaultMax);
}
