/*
 * Writes integer values into a label, either at once or, once a pacer is set, held back so that
 * only the latest value presented before the pacer's next frame is written. present() stores the
 * value and asks the pacer for a frame, and the frame handler then writes it unless the binding is
 * blanked.
 */
#include "signallabelbinding.h"

#include "framepacer.h"

#include <QLabel>

SignalLabelBinding::SignalLabelBinding(const QString &propertyName, QLabel *label)
    : m_propertyName(propertyName)
    , m_label(label)
{
}

void SignalLabelBinding::setPacer(FramePacer *pacer)
{
    // Drops the old pacer's connections so that frames from a replaced pacer no longer write this
    // label.
    if (m_pacer)
        disconnect(m_pacer, nullptr, this, nullptr);
    m_pacer = pacer;
    if (!m_pacer)
        return;
    connect(m_pacer, &FramePacer::frame, this, [this] {
        if (!m_hasPending || m_blank)
            return;
        m_hasPending = false;
        showValue(m_pendingValue);
    });
    // Clears the pointer when the pacer is destroyed, so that present() falls back to writing
    // values at once.
    connect(m_pacer, &QObject::destroyed, this, [this] { m_pacer = nullptr; });
}

void SignalLabelBinding::setBlank(bool blank)
{
    if (blank == m_blank)
        return;
    m_blank = blank;
    // Any value still pending is dropped, so unblanking shows the next value presented rather than
    // an old one.
    m_hasPending = false;
    if (m_blank && m_label)
        m_label->setText(QStringLiteral("-"));
}

void SignalLabelBinding::present(int value)
{
    if (m_blank)
        return;
    if (!m_pacer) {
        showValue(value);
        return;
    }
    m_pendingValue = value;
    m_hasPending = true;
    m_pacer->request();
}

void SignalLabelBinding::valueChanged(int value)
{
    present(value);
}

void SignalLabelBinding::valueChanged(int16_t value)
{
    present(static_cast<int>(value));
}

void SignalLabelBinding::valueChanged(uint16_t value)
{
    present(static_cast<int>(value));
}

void SignalLabelBinding::showValue(int value)
{
    // The width of four counts the sign: 7 shows as 0007 and -7 as -007.
    if (m_label)
        m_label->setText(QString::asprintf("%04d", value));
}
