#pragma once
// The Debug tab's tools: the timestamped device messages (bounded, following the end unless
// the user scrolled up), the crash-log menu, the command line, Reset Motors, Test Fans, Log
// Data and the endpoint's calibration sweep.
//
// Device text reaches the view at the screen's pace: messages wait in a buffer that the next
// frame inserts in one edit, so a flood of text costs one small edit per frame, never one per
// message, and nothing while the tab is hidden. A line is kept to kMaxLineLength characters;
// the rest of it, up to its line break, is dropped and the cut marked, so appending stays cheap
// however long a line the base sends.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>

#include <functional>

#include "calibrationsweepdialog.h"
class CommandHistory;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class FramePacer;
class QTextBrowser;
class TavikComm;

class DebugConsole : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMaxLines = 10000;
    // Characters of one line of the view, time stamps included; one message is cut at
    // kMaxMessageLength before it is split into lines.
    static constexpr int kMaxLineLength = 4096;
    static constexpr int kMaxMessageLength = 64 * 1024;
    // What ends a line that was cut.
    static QString cutMark();
    // Within this many units of the bottom the view follows new text.
    static constexpr int kFollowMargin = 4;
    static constexpr int kReadWwPauseMs = 20;
    // Object names of the boxes this console raises (tests answer them by name).
    static constexpr const char *kSweepQuestionName = "tavik_sweep_question";

    struct Widgets
    {
        QTextBrowser *text = nullptr;
        QLineEdit *cmdline = nullptr;
        QPushButton *resetMotors = nullptr;
        QPushButton *testFans = nullptr;
        QPushButton *logData = nullptr;
        QPushButton *forceSweep = nullptr;
        QStatusBar *statusBar = nullptr;
    };

    DebugConsole(const Widgets &widgets, TavikComm *comm, QObject *parent = nullptr);

    // The clock of the time stamps (tests fix it).
    void setClock(std::function<QTime()> clock) { m_clock = std::move(clock); }

    // The menu of the message view at a point: the standard entries and the crash-log ones.
    QMenu *createContextMenu(const QPoint &pos);

    CalibrationSweepDialog *sweepDialog() const { return m_sweepDialog; }
    // The command line's Up/Down history (null without a command line).
    CommandHistory *history() const { return m_history; }

    // Device text waiting for the next frame.
    int pendingLength() const { return m_pending.size(); }
    FramePacer *pacer() const { return m_pacer; }

public Q_SLOTS:
    // Adds one timestamped entry; it is shown with the next frame (or flush()).
    void appendDeviceText(const QString &text);
    // Shows the waiting text now (the command line's replies do not wait for a frame).
    void flush();
    // Runs one command line; returns when its requests are answered or timed out.
    void runCommand(const QString &line);
    // Asks, then runs the endpoint's calibration sweep with its progress dialog.
    void startForceSweep();

private:
    void appendCapped(const QString &entry);
    void execute(const QString &line);
    void showContextMenu(const QPoint &pos);
    void onLogDataToggled(bool checked);
    void onSampleLogFailed(const QString &reason);
    void pause(int ms);
    void showRows(const QByteArray &bytes);
    void flashFile(const QString &path);

    Widgets m_ui;
    TavikComm *m_comm;
    std::function<QTime()> m_clock;
    QPointer<CalibrationSweepDialog> m_sweepDialog;
    bool m_commandRunning = false;
    FramePacer *m_pacer = nullptr;
    QString m_pending;
    int m_pendingLines = 0; // line breaks in m_pending
    int m_lineLength = 0; // characters of the view's last line, the waiting text included
    bool m_lineCut = false; // the last line was cut: drop text until its line break
    CommandHistory *m_history = nullptr;
};
