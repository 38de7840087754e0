/*
 * Widens the configuration's X and Y angle limits to the extremes of the raw telemetry seen while
 * a checkable button is on. Checking it shows a modal notice, saves master gain and sets it to
 * zero, sends the configuration, and sets each axis's min and max to the current raw reading.
 * Every raw_x or raw_y change then lowers min or raises max. Unchecking, finish() or destruction
 * mid-sweep clears m_sweeping, the one flag every slot checks, and restores the saved master gain;
 * the new limits stay in the configuration unsent.
 */
#include "autocalibration.h"

#include "datapacket.h"
#include "deviceconfig.h"
#include "tavikcomm.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QStatusBar>

// Parented to the button, so it is destroyed together with it.
AutoCalibration::AutoCalibration(QAbstractButton *button, DeviceConfig *config, TavikComm *comm,
    DataPacket *data, QStatusBar *statusBar, QWidget *dialogParent)
    : QObject(button)
    , m_button(button)
    , m_config(config)
    , m_comm(comm)
    , m_data(data)
    , m_statusBar(statusBar)
    , m_dialogParent(dialogParent)
{
    connect(button, &QAbstractButton::toggled, this, &AutoCalibration::onToggled);
    // Every raw position counts, however fast telemetry comes: this is data, not drawing.
    connect(m_data, &DataPacket::raw_xChanged, this, &AutoCalibration::widenX);
    connect(m_data, &DataPacket::raw_yChanged, this, &AutoCalibration::widenY);
}

AutoCalibration::~AutoCalibration()
{
    if (m_sweeping)
        finish();
}

void AutoCalibration::onToggled(bool checked)
{
    // A toggle that matches the current state changes nothing, such as a second check while
    // already sweeping.
    if (checked == m_sweeping)
        return;
    if (checked) {
        start();
        return;
    }
    m_sweeping = false;
    if (m_statusBar)
        m_statusBar->showMessage(
            QStringLiteral(
                "Autocalibrate finished. Apply Settings or Store Settings to use the new "
                "calibration!"),
            5000);
    // Only the gain is put back; the widened limits stay in the configuration.
    m_config->set_master_gain(m_savedMasterGain);
}

void AutoCalibration::start()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("Starting autocalibration"),
        QStringLiteral("Before starting calibration, Master Gain will be set to 0.\n\nOnce "
                       "calibration starts move x and y axes to full min and max "
                       "deflection.\n\nTo undo, uncheck \"Auto Calibrate\" and click \"Load "
                       "Settings\"\n\nTo confirm new calibration uncheck \"Auto "
                       "Calibrate\" and click \"Store Settings\""),
        QMessageBox::Ok, m_dialogParent);
    box.setObjectName(QLatin1String(kInfoBoxName));
    box.exec();

    m_savedMasterGain = m_config->master_gain();
    // The setter is skipped when gain is already zero; either way the saved value comes back on
    // stop.
    if (m_savedMasterGain != 0)
        m_config->set_master_gain(0);
    m_comm->sendConfig();

    const int16_t rawX = m_data->raw_x();
    const int16_t rawY = m_data->raw_y();
    // Both limits start at the current reading, so any movement widens one of them: raw X 120
    // gives min = max = 120, and a later 90 lowers min to 90.
    m_config->set_x_angle_max(rawX);
    m_config->set_x_angle_min(rawX);
    m_config->set_y_angle_max(rawY);
    m_config->set_y_angle_min(rawY);
    m_sweeping = true;
    if (m_statusBar)
        m_statusBar->showMessage(QStringLiteral(
            "Autocalibrate in progress! Move all axes to their max and min positions."));
}

void AutoCalibration::widenX()
{
    if (!m_sweeping)
        return;
    const int16_t raw = m_data->raw_x();
    // Strict comparisons leave the limits alone when a reading equals them.
    if (raw < m_config->x_angle_min())
        m_config->set_x_angle_min(raw);
    if (m_config->x_angle_max() < raw)
        m_config->set_x_angle_max(raw);
}

void AutoCalibration::widenY()
{
    if (!m_sweeping)
        return;
    const int16_t raw = m_data->raw_y();
    if (raw < m_config->y_angle_min())
        m_config->set_y_angle_min(raw);
    if (m_config->y_angle_max() < raw)
        m_config->set_y_angle_max(raw);
}

void AutoCalibration::finish()
{
    if (!m_sweeping)
        return;
    // Unchecking emits toggled(false), which runs onToggled's end; the recheck returns when that
    // already cleared the flag, and otherwise the gain is restored here.
    if (m_button && m_button->isChecked()) {
        // Releasing the button runs the normal end (message and master gain).
        m_button->setChecked(false);
        if (!m_sweeping)
            return;
    }
    m_sweeping = false;
    m_config->set_master_gain(m_savedMasterGain);
}
