/*
 * Shows a force calibration sweep that TavikComm runs, as a dialog that is not modal. run resets
 * the labels and starts the sweep, and the link's progress, fitted and finished signals then
 * update a step label, a bar and a result text. While m_running is set, the button, Escape and a
 * window close all ask the link to cancel. Once the finished signal clears it, the same button
 * reads Close and only hides the dialog.
 */
#include "calibrationsweepdialog.h"

#include "tavikcomm.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CalibrationSweepDialog::CalibrationSweepDialog(TavikComm *comm, QWidget *parent)
    : QDialog(parent)
    , m_comm(comm)
{
    setObjectName(QStringLiteral("calibration_sweep_dialog"));
    setWindowTitle(QStringLiteral("Force calibration sweep"));
    // Not modal: the window and the link stay live during the sweep, as in any nested wait.
    setWindowModality(Qt::NonModal);

    auto *layout = new QVBoxLayout(this);
    m_step = new QLabel(QStringLiteral("Starting"), this);
    m_step->setObjectName(QStringLiteral("label_sweep_step"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("prog_sweep"));
    // The bar counts finished steps, and onProgress replaces this maximum with whatever step count
    // the sweep reports.
    m_bar->setRange(0, TavikComm::kCalibrationSteps);
    m_bar->setValue(0);
    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("label_sweep_result"));
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_button = new QPushButton(QStringLiteral("Cancel"), this);
    m_button->setObjectName(QStringLiteral("b_sweep_cancel"));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_button);
    layout->addWidget(m_step);
    layout->addWidget(m_bar);
    layout->addWidget(m_result);
    layout->addLayout(row);
    setMinimumWidth(360);

    connect(m_comm, &TavikComm::calibrationProgress, this, &CalibrationSweepDialog::onProgress);
    connect(m_comm, &TavikComm::calibrationFitted, this, &CalibrationSweepDialog::onFitted);
    connect(m_comm, &TavikComm::calibrationFinished, this, &CalibrationSweepDialog::onFinished);
    connect(m_button, &QPushButton::clicked, this, &CalibrationSweepDialog::onButton);
}

QString CalibrationSweepDialog::stepText() const
{
    return m_step->text();
}

QString CalibrationSweepDialog::resultText() const
{
    return m_result->text();
}

void CalibrationSweepDialog::run()
{
    // A second run while a sweep is live would start another inside the nested loops of the first,
    // so it is ignored.
    if (m_running)
        return;
    m_fits.clear();
    m_result->clear();
    m_bar->setValue(0);
    m_step->setText(QStringLiteral("Starting"));
    m_button->setText(QStringLiteral("Cancel"));
    // Set before starting, so a Cancel, Escape or close during the sweep reaches
    // cancelAutoCalibration instead of hiding the dialog.
    m_running = true;
    show();
    // Runs nested event loops until the sweep ends; the dialog stays live meanwhile.
    m_comm->startAutoCalibration();
}

void CalibrationSweepDialog::onProgress(int step, int steps, const QString &description)
{
    m_bar->setMaximum(steps);
    // Steps count from one and the bar shows completed steps: step 3 of 5 fills it to 2 of 5, and
    // onFinished fills it when the sweep completes.
    m_bar->setValue(step - 1);
    m_step->setText(QStringLiteral("Step %1 of %2: %3").arg(step).arg(steps).arg(description));
}

void CalibrationSweepDialog::onFitted(QChar axis, double slope, double intercept)
{
    // Force and position both count 4096 for full scale, and the slope comes per 4096 of
    // position: shown as percent of full force, at full deflection and at the centre.
    const double atFullDeflection = slope / 4096.0 * 100.0;
    // Example: a slope of 2048 reads 50.0 % at full deflection, and an intercept of -205 about
    // -5.0 % at the centre.
    const double atCentre = intercept / 4096.0 * 100.0;
    // One line per fitted axis, kept until the next run. Adding 0.0 turns an exact negative zero
    // into a positive one, so it prints as 0.0.
    m_fits.append(QStringLiteral("%1 axis fit: %2 % of full force at full deflection, %3 % at the "
                                 "centre")
                      .arg(axis)
                      .arg(atFullDeflection + 0.0, 0, 'f', 1)
                      .arg(atCentre + 0.0, 0, 'f', 1));
    m_result->setText(m_fits.join(QLatin1Char('\n')));
}

void CalibrationSweepDialog::onFinished(bool completed)
{
    m_running = false;
    if (completed) {
        m_bar->setValue(m_bar->maximum());
        m_step->setText(QStringLiteral("Done"));
        // A completed sweep that fitted no axis says so, instead of leaving the result empty.
        if (m_fits.isEmpty())
            m_result->setText(QStringLiteral("No fit: the position did not change"));
    } else {
        m_step->setText(QStringLiteral("Cancelled: no further settings were sent"));
    }
    m_button->setText(QStringLiteral("Close"));
}

void CalibrationSweepDialog::onButton()
{
    if (m_running)
        m_comm->cancelAutoCalibration();
    else
        hide();
}

void CalibrationSweepDialog::reject()
{
    // Escape while sweeping cancels the sweep; the dialog stays to show that it stopped.
    if (m_running) {
        m_comm->cancelAutoCalibration();
        return;
    }
    QDialog::reject();
}

void CalibrationSweepDialog::closeEvent(QCloseEvent *event)
{
    // Unlike reject, a close through the window frame still goes ahead after the cancel is asked
    // for.
    if (m_running)
        m_comm->cancelAutoCalibration();
    QDialog::closeEvent(event);
}
