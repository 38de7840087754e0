#include "modalanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {
// An answered dialog still open after this long was not closed by its action (for example a
// file dialog that refused the chosen file); waiting longer would block the test for good.
constexpr qint64 kCloseGraceMs = 3000;
} // namespace

ModalAnswerer::ModalAnswerer()
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, &ModalAnswerer::poll);
    m_timer.start();
}

void ModalAnswerer::expect(Action action)
{
    m_expected.push(std::move(action));
}

namespace {

// An answer for a dialog of type D; any other dialog is noted as unexpected and rejected.
template<typename D, typename Answer>
ModalAnswerer::Action answerAs(QStringList *unexpected, const QString &kind, Answer answer)
{
    return [unexpected, kind, answer](QDialog *dialog) {
        auto *typed = qobject_cast<D *>(dialog);
        if (!typed) {
            *unexpected << QStringLiteral("not a ") + kind + QStringLiteral(": ")
                    + dialog->windowTitle();
            dialog->reject();
            return;
        }
        answer(typed);
    };
}

} // namespace

void ModalAnswerer::expectFileDialog(const QString &path)
{
    expect(answerAs<QFileDialog>(
        &m_unexpected, QStringLiteral("file dialog"), [path](QFileDialog *fd) {
            // A focused name field would keep its own text over the selection.
            if (QWidget *focus = fd->focusWidget())
                focus->clearFocus();
            fd->selectFile(path);
            static_cast<QDialog *>(fd)->accept();
        }));
}

void ModalAnswerer::expectMessageBox(int button)
{
    expect(answerAs<QMessageBox>(
        &m_unexpected, QStringLiteral("message box"), [this, button](QMessageBox *box) {
            m_answered << box->windowTitle() + QStringLiteral(": ") + box->text();
            QAbstractButton *target = box->button(QMessageBox::StandardButton(button));
            if (target)
                target->click();
            else
                box->reject();
        }));
}

void ModalAnswerer::clear()
{
    m_expected = {};
    m_answered.clear();
    m_unexpected.clear();
}

void ModalAnswerer::poll()
{
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    if (dialog == m_current) {
        if (m_sinceAnswer.elapsed() > kCloseGraceMs) {
            m_unexpected << QStringLiteral("still open after its answer: ") + dialog->windowTitle();
            m_current = nullptr;
            dialog->reject();
        }
        return;
    }
    m_current = dialog;
    m_sinceAnswer.start();
    connect(dialog, &QDialog::finished, this, [this] { m_current = nullptr; });
    connect(dialog, &QObject::destroyed, this, [this] { m_current = nullptr; });
    if (m_expected.empty()) {
        QString text = dialog->windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            text += QStringLiteral(": ") + box->text();
        m_unexpected << text;
        dialog->reject();
        return;
    }
    Action action = std::move(m_expected.front());
    m_expected.pop();
    action(dialog);
}
