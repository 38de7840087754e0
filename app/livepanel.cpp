#include "livepanel.h"

#include "applog.h"
#include "axisview.h"
#include "datapacket.h"
#include "effectlistmodel.h"
#include "framepacer.h"
#include "hatindicator.h"
#include "livevaluelabel.h"
#include "opaquebackground.h"
#include "signallabelbinding.h"
#include "signallabelbindingf.h"
#include "telemetryunits.h"

#include <algorithm>
#include <limits>

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Shown elsewhere (bars, hats, buttons, status bar) or not at all.
const char *const kNotInGrid[]
    = {"timestamp", "mot_fault", "buttons64", "buttons_logical64", "hats", "Z", "Rz", "Rx", "Ry",
        "Slider", "aux_axis_1", "aux_axis_2", "aux_axis_3", "aux_axis_4"};

bool notInGrid(const char *name)
{
    for (const char *skipped : kNotInGrid) {
        if (qstrcmp(skipped, name) == 0)
            return true;
    }
    return false;
}

// A field shown in a unit (telemetryfields.def), or null for a plain count.
const wire::TelemetryUnit *scaledEntry(const char *name)
{
    const wire::TelemetryUnit *unit = wire::telemetryUnit(name);
    return unit && (unit->scale != 1.0 || *unit->unit) ? unit : nullptr;
}

// Room for the widest text any binding of the grid writes.
int valueWidth(const QFontMetrics &metrics)
{
    int width = metrics.horizontalAdvance(QStringLiteral("-32768"));
    for (const char *name : {"Ibus", "Vbus", "temp_x", "cycle_time", "curr_x", "pot_1"}) {
        const wire::TelemetryUnit *entry = scaledEntry(name);
        for (int raw : {-32768, 65535}) {
            const QString text
                = QString::asprintf("%5.*f", entry->decimals, double(raw * entry->scale))
                + QString::fromUtf8(entry->unit);
            width = std::max(width, metrics.horizontalAdvance(text));
        }
    }
    return width + 2;
}

} // namespace

LivePanel::LivePanel(
    const Widgets &widgets, DataPacket *data, EffectListModel *effects, QObject *parent)
    : QObject(parent)
    , m_ui(widgets)
    , m_data(data)
    , m_pacer(new FramePacer(widgets.frame, this))
    , m_numberPacer(new FramePacer(widgets.frame, this))
{
    m_pacer->setInterval(kGraphicIntervalMs);
    m_numberPacer->setInterval(kNumberIntervalMs);
    connect(m_pacer, &FramePacer::frame, this, &LivePanel::drawFrame);
    connect(m_numberPacer, &FramePacer::frame, this, &LivePanel::drawNumbers);
    // One notification per message for every part of the panel; each part reads the values
    // it shows when its frame comes.
    connect(m_data, &DataPacket::telemetryUpdated, this, &LivePanel::onTelemetry);

    if (m_ui.paramGrid)
        buildLiveParamGrid();
    if (m_ui.axisView) {
        m_ui.axisView->setPacer(m_pacer);
        if (effects)
            m_ui.axisView->followEffects(effects);
    }
    if (m_ui.hatsGrid) {
        for (int hat = 0; hat < 4; ++hat) {
            auto *indicator = new HatIndicator(hat, m_data, m_pacer);
            m_ui.hatsGrid->addWidget(indicator, hat / 2, hat % 2);
            m_hats.append(indicator);
        }
    }
    bindBars();
    if (m_ui.buttonStatus)
        buildRawButtonGrid();
}

void LivePanel::buildLiveParamGrid()
{
    const QMetaObject *meta = m_data->metaObject();
    for (int i = 1; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QString name = QString::fromLatin1(property.name());
        auto *nameLabel = new QLabel(name);
        // Redrawn at every frame of the numbers: drawn as glyphs, not laid out each time.
        auto *valueLabel = new LiveValueLabel(QStringLiteral("-"));
        valueLabel->setStyleSheet(QStringLiteral("QLabel { font-family: monospace; }"));
        valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (notInGrid(property.name())) {
            delete nameLabel;
            delete valueLabel;
            continue;
        }
        // A fixed size keeps a new value from re-running the window's layout at every frame.
        valueLabel->ensurePolished();
        valueLabel->setFixedSize(
            valueWidth(valueLabel->fontMetrics()), valueLabel->sizeHint().height());
        m_ui.paramGrid->addWidget(nameLabel, i, 0);
        m_ui.paramGrid->addWidget(valueLabel, i, 1);
        m_valueLabels.insert(name, valueLabel);
        if (!property.hasNotifySignal())
            continue;

        SignalLabelBinding *binding = nullptr;
        if (const wire::TelemetryUnit *scaled = scaledEntry(property.name()))
            binding = new SignalLabelBindingF(
                name, valueLabel, float(scaled->scale), QString::fromUtf8(scaled->unit));
        else
            binding = new SignalLabelBinding(name, valueLabel);
        binding->setParent(this);
        // Not connected to the field's own signal: the numbers' frame reads every shown field
        // once (see drawNumbers), whatever number of messages came in between.
        m_gridRows.append(GridRow {binding, property});
        m_bindings.insert(name, binding);
    }
}

void LivePanel::onTelemetry()
{
    if (AxisView *view = m_ui.axisView) {
        view->setPosition(m_data->x() * AxisView::kRawScale, m_data->y() * AxisView::kRawScale);
        view->setForce(
            m_data->fxout() * AxisView::kRawScale, m_data->fyout() * AxisView::kRawScale);
    }
    m_pacer->request();
    m_numberPacer->request();
}

void LivePanel::bindBars()
{
    QProgressBar *bars[] = {m_ui.z, m_ui.rx, m_ui.ry, m_ui.rz, m_ui.slider};
    for (QProgressBar *bar : bars) {
        if (!bar)
            continue;
        bar->setRange(bar == m_ui.z ? -4096 : 0, bar == m_ui.z ? 4096 : 255);
        // Its rounded groove leaves corners to the panel behind: the bar fills them itself.
        paintOwnBackground(bar);
    }
    if (m_ui.z)
        m_ui.z->setValue(m_data->Z());
    if (m_ui.rx)
        m_ui.rx->setValue(m_data->Rx());
    if (m_ui.ry)
        m_ui.ry->setValue(m_data->Ry());
    if (m_ui.rz)
        m_ui.rz->setValue(m_data->Rz());
    if (m_ui.slider)
        m_ui.slider->setValue(m_data->Slider());
    // The bars carry their value as text: they move at the numbers' pace (drawNumbers).
}

void LivePanel::buildRawButtonGrid()
{
    // Two columns of 32, lit while the bit is set.
    m_rawButtons.reserve(64);
    // In a group of their own (not exclusive): unchecking a button otherwise searches the
    // whole window for the other buttons of an exclusive set, on every button release.
    auto *group = new QButtonGroup(this);
    group->setExclusive(false);
    for (int b = 0; b < 64; ++b) {
        auto *button = new QPushButton(QString::number(b + 1));
        button->setFixedSize(20, 20);
        button->setCheckable(true);
        button->setEnabled(false);
        button->setToolTip(QStringLiteral("Raw button data"));
        button->setAccessibleName(QStringLiteral("Raw button %1").arg(b + 1));
        button->setStyleSheet(QStringLiteral(
            "QPushButton { font-size: 8pt; } QPushButton::checked { font-weight:bold; "
            "border-radius:3px; color: #fff; border: none; background-color: red; }"));
        m_ui.buttonStatus->addWidget(button, (b % 32) + 2, b / 32);
        group->addButton(button);
        m_rawButtons.append(button);
    }
    m_ui.buttonStatus->setRowStretch(34, 1);
}

void LivePanel::showNoBase()
{
    m_noBase = true;
    for (SignalLabelBinding *binding : qAsConst(m_bindings))
        binding->setBlank(true);
    for (QProgressBar *bar : {m_ui.z, m_ui.rx, m_ui.ry, m_ui.rz, m_ui.slider})
        if (bar)
            bar->reset();
    for (QPushButton *lamp : qAsConst(m_rawButtons)) {
        lamp->setChecked(false);
        lamp->setEnabled(false);
    }
    m_shownButtons = 0;
    m_buttonsShown = true;
}

void LivePanel::showLive()
{
    if (!m_noBase)
        return;
    m_noBase = false;
    for (SignalLabelBinding *binding : qAsConst(m_bindings))
        binding->setBlank(false);
    // The next frame of the numbers shows every row again, zeros included.
    for (GridRow &row : m_gridRows)
        row.value = std::numeric_limits<int>::min();
    m_buttonsShown = false;
    m_pacer->request();
    m_numberPacer->request();
}

void LivePanel::showBarValue(QProgressBar *bar, int value)
{
    // A value out of range leaves the bar as it is (as setValue does).
    if (!bar || bar->value() == value || value < bar->minimum() || value > bar->maximum())
        return;
    // QProgressBar::setValue repaints at once, each bar a paint and a flush of its own; with
    // updates off it only takes the value, and turning them on again schedules an update that
    // is drawn with the rest of the frame.
    bar->setUpdatesEnabled(false);
    bar->setValue(value);
    bar->setUpdatesEnabled(true);
}

void LivePanel::drawNumbers()
{
    for (GridRow &row : m_gridRows) {
        // As the field's change signal would: a row shows "-" until its field first differs
        // from 0, then every value that differs from the one shown.
        bool ok = false;
        const int value = row.property.read(m_data).toInt(&ok);
        if (!ok || row.value == value)
            continue;
        row.value = value;
        row.binding->valueChanged(value);
    }
    drawBars();
}

void LivePanel::drawBars()
{
    if (m_noBase)
        return;
    showBarValue(m_ui.z, m_data->Z());
    showBarValue(m_ui.rx, m_data->Rx());
    showBarValue(m_ui.ry, m_data->Ry());
    showBarValue(m_ui.rz, m_data->Rz());
    showBarValue(m_ui.slider, m_data->Slider());
}

void LivePanel::drawFrame()
{
    if (m_noBase)
        return;
    const uint64_t mask = m_data->buttons64();
    if (!m_rawButtons.isEmpty() && (!m_buttonsShown || mask != m_shownButtons)) {
        const uint64_t changed = m_buttonsShown ? (mask ^ m_shownButtons) : ~uint64_t(0);
        for (int b = 0; b < m_rawButtons.size(); ++b) {
            if (!((changed >> b) & 1u))
                continue;
            const bool on = (mask >> b) & 1u;
            m_rawButtons[b]->setChecked(on);
            m_rawButtons[b]->setEnabled(on);
        }
        m_shownButtons = mask;
        m_buttonsShown = true;
    }
}
