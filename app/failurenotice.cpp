/*
 * Shows the reason of the last failure in red, next to the status bar's messages. report keeps the
 * whole reason and shows it elided to kMaxWidth. dismiss, which any click also runs, hides it.
 */
#include "failurenotice.h"

#include <QFontMetrics>
#include <QStatusBar>

FailureNotice::FailureNotice(QStatusBar *statusBar)
    : QLabel(statusBar)
{
    setObjectName(QStringLiteral("label_failure"));
    setTextFormat(Qt::PlainText);
    setStyleSheet(QStringLiteral("QLabel { color: #c00000; }"));
    // Stays hidden until the first report, so an empty notice takes no room.
    hide();
    statusBar->addPermanentWidget(this, 0);
}

void FailureNotice::report(const QString &reason)
{
    m_reason = reason;
    setText(fontMetrics().elidedText(reason, Qt::ElideMiddle, kMaxWidth));
    setToolTip(reason + QStringLiteral("\n(Click to dismiss)"));
    show();
}

void FailureNotice::dismiss()
{
    m_reason.clear();
    clear();
    setToolTip(QString());
    hide();
}

void FailureNotice::mousePressEvent(QMouseEvent *event)
{
    dismiss();
    QLabel::mousePressEvent(event);
}
