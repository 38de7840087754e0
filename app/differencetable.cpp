/*
 * Shows the parameters whose values differ between two configuration snapshots, one row each, with
 * the parameter's label and each side's displayed value. showDifferences rebuilds every row from
 * configDifferences and stores each parameter's index in the name cell's UserRole data.
 * parameters() and checkedParameters() read those indices back, so they reflect the last
 * showDifferences call. When m_checkable is set, name cells get a check box that setAllChecked and
 * checkedParameters use. m_checkable is read when rows are built, so rows made before it was set
 * have no box.
 */
#include "differencetable.h"

#include "parametercatalogue.h"

#include <QHeaderView>

namespace {

enum Column { ColumnName, ColumnHere, ColumnThere, ColumnCount };

// Cells can be selected but not edited. The tooltip repeats the text so a value cut off by the
// column width can still be read.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    return item;
}

} // namespace

DifferenceTable::DifferenceTable(QWidget *parent)
    : QTableWidget(0, ColumnCount, parent)
{
    setSideNames(QStringLiteral("Here"), QStringLiteral("There"));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(ColumnName, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(ColumnHere, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(ColumnThere, QHeaderView::Stretch);
}

void DifferenceTable::setSideNames(const QString &here, const QString &there)
{
    setHorizontalHeaderLabels({QStringLiteral("Parameter"), here, there});
}

int DifferenceTable::showDifferences(const ConfigSnapshot &here, const ConfigSnapshot &there)
{
    const QVector<int> differing = configDifferences(here, there);
    // Emptying the table first discards every item of the previous comparison before the new rows
    // are created.
    setRowCount(0);
    setRowCount(differing.size());
    for (int row = 0; row < differing.size(); ++row) {
        const int index = differing.at(row);
        QString a = here.displayValue(index);
        QString b = there.displayValue(index);
        // Two stored values may show alike after the unit conversion; then show them too.
        if (a == b) {
            // For example, if both sides display "1.0 N" but store 1.02 and 0.98, the cells read
            // "1.0 N (1.02)" and "1.0 N (0.98)".
            a += QStringLiteral(" (%1)").arg(QString::fromUtf8(here.json(index)));
            b += QStringLiteral(" (%1)").arg(QString::fromUtf8(there.json(index)));
        }
        QTableWidgetItem *name = readOnlyItem(parameterInfo(index).label());
        // The index stored on the name cell lets parameters() and checkedParameters() map rows
        // back to parameters; rows keep configDifferences' order.
        name->setData(Qt::UserRole, index);
        if (m_checkable) {
            name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
            name->setCheckState(Qt::Unchecked);
        }
        setItem(row, ColumnName, name);
        setItem(row, ColumnHere, readOnlyItem(a));
        setItem(row, ColumnThere, readOnlyItem(b));
    }
    // Zero when the snapshots agree, which leaves the table empty.
    return differing.size();
}

QVector<int> DifferenceTable::parameters() const
{
    QVector<int> indices;
    for (int row = 0; row < rowCount(); ++row)
        indices << item(row, ColumnName)->data(Qt::UserRole).toInt();
    return indices;
}

QVector<int> DifferenceTable::checkedParameters() const
{
    QVector<int> indices;
    if (!m_checkable)
        return indices;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *name = item(row, ColumnName);
        if (name->checkState() == Qt::Checked)
            indices << name->data(Qt::UserRole).toInt();
    }
    return indices;
}

void DifferenceTable::setAllChecked(bool checked)
{
    if (!m_checkable)
        return;
    for (int row = 0; row < rowCount(); ++row)
        item(row, ColumnName)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}
