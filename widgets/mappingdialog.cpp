/*
 * Builds the gain-curve dialog from its form, which holds two MappingChart instances for X and Y.
 * The symmetric box drives both charts, Apply is forwarded as the onApply signal, and Reset asks
 * first and then resets both charts, each of which publishes its identity curve. Accessors hand
 * the charts and boxes to the owner, which loads and reads them.
 */
#include "mappingdialog.h"

#include "mappingchart.h"
#include "ui_mappingdialog.h"

#include <QMessageBox>
#include <QPushButton>

MappingDialog::MappingDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::MappingDialog>())
{
    ui->setupUi(this);
    connect(ui->check_symmetric, &QCheckBox::stateChanged, this, [this](int state) {
        // Any state other than 0 turns symmetry on for both charts. This affects only later edits,
        // because the curves already shown are not re-mirrored.
        ui->mapping_chart->setSymmetric(state != 0);
        ui->mapping_chart_y->setSymmetric(state != 0);
    });
    // The box's initial state emits no stateChanged, so it is copied to both charts once here.
    ui->mapping_chart->setSymmetric(ui->check_symmetric->isChecked());
    ui->mapping_chart_y->setSymmetric(ui->check_symmetric->isChecked());
    connect(ui->buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
        &MappingDialog::onApply);
    QPushButton *reset = ui->buttonBox->button(QDialogButtonBox::Reset);
    connect(reset, &QPushButton::clicked, this, [this] {
        if (confirmReset())
            resetBoth();
    });
    // Return must never throw away both curves or send them: Close is the default, and the
    // focus starts on a check box, not on a button that changes something.
    reset->setAutoDefault(false);
    ui->buttonBox->button(QDialogButtonBox::Apply)->setAutoDefault(false);
    ui->buttonBox->button(QDialogButtonBox::Close)->setDefault(true);
    ui->check_sep_axis->setFocus();
}

bool MappingDialog::confirmReset()
{
    QMessageBox question(QMessageBox::Question, QStringLiteral("Reset gain curves"),
        QStringLiteral("Reset both curves (X and Y) to the straight line? Your points are lost."),
        QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    question.setEscapeButton(QMessageBox::No);
    // Escape and closing the question both give No, so only an explicit Yes resets.
    return question.exec() == QMessageBox::Yes;
}

void MappingDialog::resetBoth()
{
    ui->mapping_chart->resetMapping();
    ui->mapping_chart_y->resetMapping();
}

MappingDialog::~MappingDialog() = default;

MappingChart *MappingDialog::chartX() const
{
    return ui->mapping_chart;
}

MappingChart *MappingDialog::chartY() const
{
    return ui->mapping_chart_y;
}

QCheckBox *MappingDialog::separateAxisBox() const
{
    return ui->check_sep_axis;
}

QCheckBox *MappingDialog::symmetricBox() const
{
    return ui->check_symmetric;
}
