/*
 * Drives the debug tab. Text from the device and the console's own messages are timestamped,
 * capped per line and per message, and queued in m_pending. FramePacer then triggers flush, which
 * adds the queued text to the view in one insert. Typed commands are parsed by DebugCommand and
 * run as SPI transfers, reads or a file flash, all through TavikComm. A guard flag stops a second
 * command from starting while one is still running. The tab's buttons start and stop sample
 * logging, reset motors, test fans and open the calibration sweep dialog. Each button is optional.
 */
#include "debugconsole.h"

#include "applog.h"
#include "calibrationsweepdialog.h"
#include "commandhistory.h"
#include "debugcommand.h"
#include "framepacer.h"
#include "tavikcomm.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace {

// A flash_ww file is a small text of SPI lines; anything larger is not one.
constexpr qint64 kMaxFlashFileSize = 4 * 1024 * 1024;

} // namespace

DebugConsole::DebugConsole(const Widgets &widgets, TavikComm *comm, QObject *parent)
    : QObject(parent)
    , m_ui(widgets)
    , m_comm(comm)
    , m_clock([] { return QTime::currentTime(); })
{
    if (m_ui.cmdline)
        m_history = new CommandHistory(m_ui.cmdline);
    QTextBrowser *text = m_ui.text;
    // A long session keeps the last lines only, and a read-only log needs no undo history.
    text->document()->setMaximumBlockCount(kMaxLines);
    text->document()->setUndoRedoEnabled(false);
    text->setContextMenuPolicy(Qt::CustomContextMenu);
    m_pacer = new FramePacer(text, this);
    connect(m_pacer, &FramePacer::frame, this, &DebugConsole::flush);
    connect(text, &QWidget::customContextMenuRequested, this, &DebugConsole::showContextMenu);

    connect(m_comm, &TavikComm::textDataReceived, this, &DebugConsole::appendDeviceText);

    if (m_ui.resetMotors)
        connect(m_ui.resetMotors, &QPushButton::clicked, m_comm, &TavikComm::resetMotors);
    if (m_ui.testFans)
        connect(m_ui.testFans, &QPushButton::clicked, m_comm, &TavikComm::setFanPower);
    if (m_ui.logData)
        connect(m_ui.logData, &QPushButton::toggled, this, &DebugConsole::onLogDataToggled);
    connect(m_comm, &TavikComm::sampleLogFailed, this, &DebugConsole::onSampleLogFailed);
    if (m_ui.forceSweep)
        connect(m_ui.forceSweep, &QPushButton::clicked, this, &DebugConsole::startForceSweep);
}

// Appended where a line or message is cut. appendDeviceText detects an earlier cut by checking
// whether the view's last line ends with this mark.
QString DebugConsole::cutMark()
{
    return QStringLiteral(" [\u2026 cut]");
}

void DebugConsole::appendDeviceText(const QString &text)
{
    // With nothing queued, line length and cut state come from the view's last line. Clearing or
    // trimming the view may have changed it since the last count.
    if (m_pending.isEmpty()) {
        // The view may have been cleared or trimmed since the last frame: its last line says
        // where the next text starts.
        const QString last = m_ui.text->document()->lastBlock().text();
        m_lineLength = std::min<int>(last.size(), kMaxLineLength);
        m_lineCut = last.endsWith(cutMark());
    }
    QString entry = QLatin1Char('[') + m_clock().toString(Qt::ISODateWithMs) + QStringLiteral("] ");
    // The message is cut to kMaxMessageLength before the per-line cap applies. The mark is added
    // only if that line is not already cut.
    if (text.size() > kMaxMessageLength) {
        entry += QStringView(text).left(kMaxMessageLength);
        appendCapped(entry);
        if (!m_lineCut) {
            m_pending += cutMark();
            m_lineCut = true;
        }
    } else {
        entry += text;
        appendCapped(entry);
    }

    // Waiting text beyond what the view keeps would only be trimmed by it.
    if (m_pendingLines > kMaxLines + kMaxLines / 4) {
        int from = 0;
        for (int drop = m_pendingLines - kMaxLines; drop > 0; --drop)
            from = m_pending.indexOf(QLatin1Char('\n'), from) + 1;
        m_pending.remove(0, from);
        m_pendingLines = kMaxLines;
    }
    m_pacer->request();
}

// Splits the entry at line breaks. The length of the current line carries across calls, so text
// added to a partial line counts toward the same cap. Once a line is cut, the rest of it is
// dropped until the next line break. For example, with room for 10 characters and a 25-character
// segment, 10 are kept, the mark follows, and the other 15 are lost.
void DebugConsole::appendCapped(const QString &entry)
{
    int from = 0;
    while (from < entry.size()) {
        const int lineBreak = entry.indexOf(QLatin1Char('\n'), from);
        const int end = lineBreak < 0 ? entry.size() : lineBreak;
        if (!m_lineCut) {
            const int room = kMaxLineLength - m_lineLength;
            if (end - from <= room) {
                m_pending += QStringView(entry).mid(from, end - from);
                m_lineLength += end - from;
            } else {
                m_pending += QStringView(entry).mid(from, room);
                m_pending += cutMark();
                m_lineLength = kMaxLineLength;
                m_lineCut = true;
            }
        }
        if (lineBreak < 0)
            break;
        m_pending += QLatin1Char('\n');
        ++m_pendingLines;
        m_lineLength = 0;
        m_lineCut = false;
        from = lineBreak + 1;
    }
}

// Only the view's scroll bar decides whether to follow new text: within kFollowMargin of the
// bottom it follows, otherwise the reading position is kept.
void DebugConsole::flush()
{
    if (m_pending.isEmpty())
        return;
    QTextBrowser *view = m_ui.text;
    QScrollBar *bar = view->verticalScrollBar();
    const int value = bar->value();
    const int followFrom = bar->maximum() - kFollowMargin;
    const QTextCursor saved = view->textCursor();

    // A separate cursor inserts at the end, so the user's selection is left alone. The saved
    // cursor is put back afterwards.
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(m_pending);
    m_pending.clear();
    m_pendingLines = 0;

    view->setTextCursor(saved);
    if (value < followFrom) {
        // Scrolled up: the user is reading; keep the place.
        bar->setValue(value);
    } else {
        QTextCursor end = view->textCursor();
        end.movePosition(QTextCursor::End);
        view->setTextCursor(end);
        view->ensureCursorVisible();
        bar->setValue(bar->maximum());
    }
}

QMenu *DebugConsole::createContextMenu(const QPoint &pos)
{
    QMenu *menu = m_ui.text->createStandardContextMenu(pos);
    QAction *print = menu->addAction(QStringLiteral("Print Crash Log"));
    QAction *erase = menu->addAction(QStringLiteral("Erase Crash Log"));
    // m_comm is the connection context, so these actions do nothing once the communication object
    // is gone.
    connect(print, &QAction::triggered, m_comm,
        [this] { m_comm->sendPacket(QByteArray(1, char(wire::MsgPrintCrashLog))); });
    connect(erase, &QAction::triggered, m_comm,
        [this] { m_comm->sendPacket(QByteArray(1, char(wire::MsgEraseCrashLog))); });
    return menu;
}

void DebugConsole::showContextMenu(const QPoint &pos)
{
    // exec blocks until the menu closes, so the menu can be deleted right after.
    QMenu *menu = createContextMenu(pos);
    menu->exec(m_ui.text->mapToGlobal(pos));
    delete menu;
}

void DebugConsole::onLogDataToggled(bool checked)
{
    // The absolute path is shown in the status messages so the user can find the log file.
    const QString path = QFileInfo(m_comm->sampleFileName()).absoluteFilePath();
    if (checked) {
        m_comm->startSampling();
        // The file's open state is checked after starting, so a file that cannot be written is
        // reported at once.
        if (m_ui.statusBar)
            m_ui.statusBar->showMessage(m_comm->isSampleFileOpen()
                    ? QStringLiteral("Logging data to %1").arg(path)
                    : QStringLiteral("Cannot write %1: samples are not logged").arg(path));
    } else if (m_comm->stopSampling() && m_ui.statusBar) {
        m_ui.statusBar->showMessage(QStringLiteral("Data log written to %1").arg(path), 5000);
    }
}

void DebugConsole::onSampleLogFailed(const QString &reason)
{
    // The endpoint has stopped logging already; the button only follows.
    if (m_ui.logData) {
        // The blocker keeps the unchecking from emitting toggled, which would call
        // onLogDataToggled and stop sampling a second time.
        const QSignalBlocker blocker(m_ui.logData);
        m_ui.logData->setChecked(false);
    }
    if (m_ui.statusBar)
        m_ui.statusBar->showMessage(
            QStringLiteral("Data log failed: cannot write %1 (%2); logging stopped")
                .arg(QFileInfo(m_comm->sampleFileName()).absoluteFilePath(), reason));
}

void DebugConsole::pause(int ms)
{
    // This nested event loop keeps the window responsive during the wait. Because of it, a new
    // command line can arrive while a command runs.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void DebugConsole::showRows(const QByteArray &bytes)
{
    const QStringList rows = DebugCommand::hexRows(bytes);
    for (const QString &row : rows)
        appendDeviceText(row);
}

void DebugConsole::runCommand(const QString &line)
{
    execute(line);
    flush();
}

void DebugConsole::execute(const QString &line)
{
    // Set for the whole switch and cleared at its end; a command entered meanwhile is turned away,
    // not queued.
    if (m_commandRunning) {
        // The requests of the last command are still waiting for their replies.
        appendDeviceText(QStringLiteral("Busy: the previous command is still running\n"));
        return;
    }
    if (m_history)
        m_history->add(line);
    const DebugCommand command = DebugCommand::parse(line);
    if (command.kind() == DebugCommand::None)
        return;
    if (command.kind() == DebugCommand::Invalid) {
        appendDeviceText(command.error() + QLatin1Char('\n'));
        return;
    }
    m_commandRunning = true;
    switch (command.kind()) {
    case DebugCommand::SpiRead: {
        appendDeviceText(QString::asprintf("SPI Read len:%d\n", command.length()));
        const QByteArray reply = m_comm->spiRead(command.length(), 3);
        qCDebug(lcApp) << "SPI read reply" << reply.toHex(' ');
        // The rows shown skip the first byte of the reply.
        showRows(reply.mid(1));
        break;
    }
    case DebugCommand::SpiReadWrite:
        m_comm->spiTransfer(command.length(), command.data());
        break;
    case DebugCommand::ReadWw: {
        // read_ww sends a 17-byte transfer, waits kReadWwPauseMs, then reads 16 bytes back.
        m_comm->spiTransfer(17, command.data());
        pause(kReadWwPauseMs);
        const QByteArray reply = m_comm->spiRead(16, 3);
        qCDebug(lcApp) << "read_ww reply" << reply.toHex(' ');
        showRows(DebugCommand::readWwBytes(reply));
        break;
    }
    case DebugCommand::FlashWw:
        flashFile(command.path());
        break;
    case DebugCommand::SpiWr:
        qDebug("spi_wr");
        break;
    default:
        break;
    }
    m_commandRunning = false;
}

void DebugConsole::flashFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        appendDeviceText(
            QStringLiteral("flash_ww: cannot open %1: %2\n").arg(path, file.errorString()));
        return;
    }
    // The size is checked before readAll, so an oversized file is never loaded.
    if (file.size() > kMaxFlashFileSize) {
        appendDeviceText(QStringLiteral("flash_ww: %1 is too large (%2 bytes): nothing sent\n")
                             .arg(path)
                             .arg(file.size()));
        return;
    }
    const QByteArray content = file.readAll();
    file.close();
    QString error;
    // The whole file is parsed before anything is sent, so an error in any line means no line goes
    // to the base.
    const QList<QByteArray> lines = DebugCommand::flashLines(content, &error);
    if (!error.isEmpty()) {
        appendDeviceText(QStringLiteral("flash_ww: %1: %2\n").arg(path, error));
        return;
    }
    // Each line is shown in the console and then sent as a 17-byte SPI transfer.
    for (const QByteArray &line : lines) {
        appendDeviceText(QString::fromLocal8Bit(line));
        m_comm->spiTransfer(17, line);
    }
}

void DebugConsole::startForceSweep()
{
    // While a sweep runs, pressing the button again only brings the existing dialog to the front.
    if (m_comm->isCalibrating()) {
        if (m_sweepDialog)
            m_sweepDialog->raise();
        return;
    }
    QWidget *parentWidget = m_ui.text->window();
    QMessageBox question(QMessageBox::Warning, QStringLiteral("Force calibration sweep"),
        QStringLiteral("The base will now move the stick by itself for about 43 seconds, "
                       "first along Y, then along X, and measure the force at each "
                       "position.\n\nLet go of the stick and keep the area around it clear. "
                       "The sweep can be cancelled at any time.\n\nStart the sweep?"),
        QMessageBox::Yes | QMessageBox::Cancel, parentWidget);
    question.setObjectName(QLatin1String(kSweepQuestionName));
    // Cancel is the default, so the stick moves only after an explicit Yes.
    question.setDefaultButton(QMessageBox::Cancel);
    if (question.exec() != QMessageBox::Yes)
        return;
    // The connection is checked after the question, so a disconnect while the question is open is
    // still caught.
    if (!m_comm->isConnected()) {
        appendDeviceText(QStringLiteral("Force calibration sweep: the base is not connected\n"));
        return;
    }
    // The dialog is created once and reused for later sweeps.
    if (!m_sweepDialog)
        m_sweepDialog = new CalibrationSweepDialog(m_comm, parentWidget);
    m_sweepDialog->run();
}
