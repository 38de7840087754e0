#pragma once
// The configurator's end of the message protocol with the base: commands out, received
// messages dispatched by their type byte into the telemetry record, the configuration
// record, the effect list, device text and the data log.

#include "serialportmanager.h"
#include "wireformat.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QString>

#include <cstdint>

class DataPacket;
class DeviceConfig;
class EffectListModel;

class TavikComm : public SerialPortManager
{
    Q_OBJECT
    Q_PROPERTY(DataPacket *dataPacket READ dataPacket CONSTANT)
    // False after the base sent a configuration image of an incompatible version, until a
    // compatible one arrives; no configuration is sent meanwhile.
    Q_PROPERTY(bool configCompatible READ isConfigCompatible NOTIFY configCompatibleChanged)

public:
    static constexpr int kSpiReplyTimeoutMs = 100;
    static constexpr int kMaxSpiWrite = 255;

    TavikComm(DeviceConfig *config, DataPacket *dataPacket, EffectListModel *effects);
    ~TavikComm() override;

    DataPacket *dataPacket() const { return m_dataPacket; }
    bool isConfigCompatible() const { return m_configCompatible; }

    // The data log's file name (default "samples.csv" in the working directory).
    void setSampleFileName(const QString &fileName) { m_sampleFileName = fileName; }
    QString sampleFileName() const { return m_sampleFileName; }
    // Multiplies the calibration sweep's waits (default 1.0; tests shorten the sweep).
    void setCalibrationTimeScale(double scale);
    bool isCalibrating() const { return m_calibrating; }
    // Settings the calibration sweep sends: per axis one to settle and eleven to measure.
    static constexpr int kCalibrationSteps = 24;
    // True while the data log's file is open (samples are being written).
    bool isSampleFileOpen() const { return m_sampleFile.isOpen(); }

    // Least squares fit of y on x in single precision; false when there are no points or no
    // spread in x (the fit is undefined then).
    static bool fitLine(const float *x, const float *y, int n, float *slope, float *intercept);

    using SerialPortManager::sendPacket;

Q_SIGNALS:
    void dataPacketReceived();
    void configReceived();
    void textDataReceived(QString data);
    void configCompatibleChanged(bool compatible);
    // A received configuration image was refused; reason is a short text for the status line.
    void configRefused(QString reason);
    // The calibration sweep is about to send setting step (1..kCalibrationSteps).
    void calibrationProgress(int step, int steps, QString description);
    // A fit of the sweep: axis 'X' or 'Y', slope per full deflection and intercept.
    void calibrationFitted(QChar axis, double slope, double intercept);
    // The sweep ended; completed is false when it was cancelled.
    void calibrationFinished(bool completed);
    // The record's configuration went to the base (Apply, Store, or any other sender), so the
    // base now runs what the record holds (a closed port drops it, as every command).
    void configSent();
    // The base was told to store what it runs (after a Store, whose values were sent first).
    void configStored();
    // Writing the data log failed (a full disk, a removed medium): logging has stopped, the
    // base was told to stop sampling, and the file holds only what was written before. reason
    // is the system's text.
    void sampleLogFailed(QString reason);

public Q_SLOTS:
    bool sendConfig();
    bool getConfig();
    bool getStoredConfig();
    bool resetConfig();
    bool storeConfig();
    void setFanPower(bool enable);
    void resetMotors();
    void startSampling();
    // False when the last samples could not be written (sampleLogFailed was emitted).
    bool stopSampling();
    void startAutoCalibration();
    // Ends a running sweep at its current wait; no further settings are sent.
    void cancelAutoCalibration();

    QByteArray spiRead(int n, int flags);
    QByteArray spiWrite(const QByteArray &data, int flags);
    QByteArray spiTransfer(int n, const QByteArray &data);
    qint64 sendPacket(const QByteArray &payload);

protected:
    void handlePacket(uint8_t *data, int length) override;
    // Shows the modal warning box titled "Error" through the installed LinkPrompts.
    virtual void showConfigError(const QString &text, bool richText);

private:
    void onConnectedChanged(bool connected);
    void handleText(const uint8_t *data, int length);
    void handleConfig(const uint8_t *data, int length);
    void handleSample(const uint8_t *data, int length);
    void failSampleLog();
    void handleFirmwareVersion(const uint8_t *data, int length);
    void setConfigCompatible(bool compatible);
    void send(std::initializer_list<uint8_t> bytes);
    void sendCalibrationPoint(int16_t x, int16_t y);
    void wait(int ms);
    bool calibrateAxis(bool yAxis);

    DeviceConfig *m_config;
    DataPacket *m_dataPacket;
    EffectListModel *m_effects;

    QFile m_sampleFile;
    QString m_sampleFileName = QStringLiteral("samples.csv");
    // Time stamp extension of the data log; survives stop and start.
    uint16_t m_lastSampleTime = 0;
    uint32_t m_sampleTime = 0;

    bool m_configCompatible = true;
    bool m_errorBoxOpen = false;
    bool m_calibrating = false;
    bool m_calibrationCancelled = false;
    int m_calibrationStep = 0;
    QEventLoop *m_calibrationWait = nullptr;
    double m_calibrationTimeScale = 1.0;
};
