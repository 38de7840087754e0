#pragma once
// The reason of the last failure, kept in the status bar beside the short status messages
// (which go after a second or two) until the user moves on: starts another action, or clicks
// the notice away. It never widens the window much: a long reason is cut in the middle, and its
// tool tip holds it whole.

#include <QLabel>

class QStatusBar;

class FailureNotice : public QLabel
{
    Q_OBJECT

public:
    explicit FailureNotice(QStatusBar *statusBar);

    // Widest the notice is drawn, in pixels.
    static constexpr int kMaxWidth = 420;

    void report(const QString &reason);
    void dismiss();
    // The reason shown, empty when none.
    QString reason() const { return m_reason; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_reason;
};
