/*
 * Builds the scope panel: a checkable channel list, a time-window combo, a Pause button, export
 * buttons, and a time plot and an XY plot on tabs. Both plots read the recorder's telemetry ring.
 * While live, each recorded sample asks the frame pacer for a frame, and syncView then sets both
 * plots' time range so that it ends just after the newest sample. Pausing copies the ring into
 * m_frozen and points both plots at the copy, so m_pausedEnd and m_span can be scrolled and zoomed
 * while recording goes on; resuming points them back at the live ring. Cursor text and exports
 * read whichever ring viewRing returns, the same one the plots show.
 */
#include "scopepanel.h"

#include "framepacer.h"
#include "savefile.h"
#include "scopeplot.h"
#include "scopexyplot.h"
#include "telemetryrecorder.h"
#include "telemetryring.h"
#include "widgetslog.h"

#include <QBuffer>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QIcon swatch(const QColor &color)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// The image is encoded in memory first, so a failure to encode leaves no file behind; only the
// encoded bytes go to saveFileAtomically.
bool savePng(const QString &fileName, const QImage &image, QString *error)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        if (error)
            *error = QStringLiteral("cannot encode image");
        return false;
    }
    return saveFileAtomically(fileName, png, error);
}

QString withSuffix(QString fileName, const QString &suffix)
{
    // A suffix is added only when the name has none: report.txt stays as it is, and report becomes
    // report.csv.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + suffix;
    return fileName;
}

} // namespace

const QVector<int> &ScopePanel::windowChoices()
{
    // Window lengths in milliseconds; the combo shows them as 1, 5, 10, 30 and 60 s.
    static const QVector<int> kChoices = {1000, 5000, 10000, 30000, 60000};
    return kChoices;
}

ScopePanel::ScopePanel(TelemetryRecorder *recorder, QWidget *parent)
    : QWidget(parent)
    , m_recorder(recorder)
    , m_exportDir(QDir::homePath())
{
    // Controls: the channel list on the left, the plots on the right.
    m_channelList = new QListWidget(this);
    m_channelList->setObjectName(QStringLiteral("list_signals"));
    m_channelList->setSelectionMode(QAbstractItemView::NoSelection);
    m_channelList->setToolTip(tr("Signals to plot"));
    // These are matched against each channel's name, not its shown label.
    const QStringList defaults = {
        QStringLiteral("x"), QStringLiteral("fxout"), QStringLiteral("y"), QStringLiteral("fyout")};
    for (int c = 0; c < TelemetryRecorder::channelCount(); ++c) {
        auto *item = new QListWidgetItem(
            swatch(ScopePlot::channelColor(c)), TelemetryRecorder::label(c), m_channelList);
        // The channel index is kept in UserRole; shownChannels and setShownChannels read it from
        // there rather than from the row.
        item->setData(Qt::UserRole, c);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(
            defaults.contains(QString::fromLatin1(TelemetryRecorder::channel(c).name))
                ? Qt::Checked
                : Qt::Unchecked);
    }
    m_channelList->setMaximumWidth(170);

    m_window = new QComboBox(this);
    m_window->setObjectName(QStringLiteral("cb_window"));
    for (int ms : windowChoices())
        m_window->addItem(tr("%1 s").arg(ms / 1000), ms);
    // If kDefaultWindowMs were not a choice, indexOf would give -1 and no item would be selected.
    m_window->setCurrentIndex(windowChoices().indexOf(kDefaultWindowMs));
    m_window->setToolTip(tr("Time shown"));

    m_pause = new QPushButton(tr("Pause"), this);
    m_pause->setObjectName(QStringLiteral("b_pause"));
    m_pause->setCheckable(true);
    m_pause->setToolTip(tr("Freeze the plot to scroll (right-drag, Shift+wheel) and zoom "
                           "(wheel) through the last minute"));

    m_exportCsv = new QPushButton(tr("Export CSV…"), this);
    m_exportCsv->setObjectName(QStringLiteral("b_export_csv"));
    m_exportCsv->setToolTip(tr("Save the samples shown, one row per sample"));
    m_exportPng = new QPushButton(tr("Export PNG…"), this);
    m_exportPng->setObjectName(QStringLiteral("b_export_png"));
    m_exportPng->setToolTip(tr("Save the plot as an image"));

    m_cursorLabel = new QLabel(tr("Click the plot to read values"), this);
    m_cursorLabel->setObjectName(QStringLiteral("label_cursor"));
    m_cursorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cursorLabel->setStyleSheet(QStringLiteral("QLabel { font-family: monospace; }"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("label_status"));

    m_plot = new ScopePlot(this);
    m_plot->setObjectName(QStringLiteral("plot_time"));
    m_scroll = new QScrollBar(Qt::Horizontal, this);
    m_scroll->setObjectName(QStringLiteral("scroll_time"));
    m_scroll->setEnabled(false);
    auto *timePage = new QWidget(this);
    auto *timeLayout = new QVBoxLayout(timePage);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    timeLayout->setSpacing(2);
    timeLayout->addWidget(m_plot, 1);
    timeLayout->addWidget(m_scroll);

    m_xy = new ScopeXYPlot(this);
    m_xy->setObjectName(QStringLiteral("plot_xy"));
    m_xyAxis = new QComboBox(this);
    m_xyAxis->setObjectName(QStringLiteral("cb_xy_axis"));
    m_xyAxis->addItem(tr("X axis: fxout against x"), int(ScopeXYPlot::AxisX));
    m_xyAxis->addItem(tr("Y axis: fyout against y"), int(ScopeXYPlot::AxisY));
    auto *xyPage = new QWidget(this);
    auto *xyLayout = new QVBoxLayout(xyPage);
    xyLayout->setContentsMargins(0, 0, 0, 0);
    auto *xyTop = new QHBoxLayout;
    xyTop->addWidget(m_xyAxis);
    xyTop->addStretch(1);
    xyLayout->addLayout(xyTop);
    xyLayout->addWidget(m_xy, 1);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("tabs_scope"));
    m_tabs->addTab(timePage, tr("Time"));
    m_tabs->addTab(xyPage, tr("Force against position"));

    auto *toolbar = new QHBoxLayout;
    toolbar->addWidget(new QLabel(tr("Window:"), this));
    toolbar->addWidget(m_window);
    toolbar->addWidget(m_pause);
    toolbar->addSpacing(12);
    toolbar->addWidget(m_exportCsv);
    toolbar->addWidget(m_exportPng);
    toolbar->addSpacing(12);
    toolbar->addWidget(m_status, 1);

    auto *right = new QVBoxLayout;
    right->addLayout(toolbar);
    right->addWidget(m_tabs, 1);
    right->addWidget(m_cursorLabel);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_channelList);
    layout->addLayout(right, 1);

    m_pacer = new FramePacer(this, this);
    m_pacer->setInterval(kFrameIntervalMs);
    connect(m_pacer, &FramePacer::frame, this, &ScopePanel::syncView);
    if (m_recorder)
        connect(m_recorder, &TelemetryRecorder::recorded, this, &ScopePanel::onRecorded);

    connect(m_channelList, &QListWidget::itemChanged, this, &ScopePanel::onChannelsEdited);
    // activated fires only on a user pick, so setWindowMs can set the combo's index itself without
    // calling itself again.
    connect(m_window, qOverload<int>(&QComboBox::activated), this,
        [this](int index) { setWindowMs(m_window->itemData(index).toInt()); });
    connect(m_pause, &QPushButton::toggled, this, &ScopePanel::setPaused);
    connect(m_exportCsv, &QPushButton::clicked, this, &ScopePanel::chooseCsvFile);
    connect(m_exportPng, &QPushButton::clicked, this, &ScopePanel::choosePngFile);
    connect(m_tabs, &QTabWidget::currentChanged, this, &ScopePanel::syncView);
    connect(m_xyAxis, qOverload<int>(&QComboBox::activated), this,
        [this](int index) { m_xy->setAxis(ScopeXYPlot::Axis(m_xyAxis->itemData(index).toInt())); });
    connect(m_plot, &ScopePlot::cursorMoved, this, [this](double t) { setCursorTime(t); });
    connect(m_plot, &ScopePlot::zoomRequested, this, &ScopePanel::zoomBy);
    connect(m_plot, &ScopePlot::panRequested, this, &ScopePanel::scrollBy);
    // The value is ignored while updateScrollBar sets it and while the view is live; only a user
    // scroll of a paused view moves the end.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_syncingScroll || !m_paused)
            return;
        m_pausedEnd = value;
        syncView();
    });

    if (m_recorder) {
        m_plot->setRing(&m_recorder->ring());
        m_xy->setRing(&m_recorder->ring());
    }
    // Applies the default checks to the plot and computes the first time range.
    onChannelsEdited();
}

ScopePanel::~ScopePanel() = default;

QVector<int> ScopePanel::shownChannels() const
{
    QVector<int> channels;
    for (int i = 0; i < m_channelList->count(); ++i) {
        const QListWidgetItem *item = m_channelList->item(i);
        if (item->checkState() == Qt::Checked)
            channels.append(item->data(Qt::UserRole).toInt());
    }
    return channels;
}

void ScopePanel::setShownChannels(const QVector<int> &channels)
{
    {
        // Signals are blocked so onChannelsEdited runs once at the end rather than once for each
        // item.
        const QSignalBlocker blocker(m_channelList);
        for (int i = 0; i < m_channelList->count(); ++i) {
            QListWidgetItem *item = m_channelList->item(i);
            item->setCheckState(
                channels.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
        }
    }
    onChannelsEdited();
}

void ScopePanel::onChannelsEdited()
{
    m_plot->setChannels(shownChannels());
    updateCursorText();
    syncView();
}

void ScopePanel::setWindowMs(int ms)
{
    // Spans below kMinSpanMs are raised. A value that is not a choice still sets the span but
    // leaves the combo as it is.
    m_span = std::max<double>(kMinSpanMs, ms);
    const int index = windowChoices().indexOf(ms);
    if (index >= 0 && m_window->currentIndex() != index)
        m_window->setCurrentIndex(index);
    // While paused, a new span can put the window start before the first sample, so the end is
    // clamped again.
    if (m_paused)
        clampPausedView();
    syncView();
}

const TelemetryRing &ScopePanel::viewRing() const
{
    if (m_paused && m_frozen)
        return *m_frozen;
    // Without a recorder a static empty ring is returned, so callers always get a reference.
    static const TelemetryRing kEmpty(TelemetryRecorder::channelCount(), 1);
    return m_recorder ? m_recorder->ring() : kEmpty;
}

double ScopePanel::viewEnd() const
{
    if (m_paused)
        return m_pausedEnd;
    const TelemetryRing &ring = viewRing();
    // The newest sample is inside the range.
    return ring.isEmpty() ? m_span : double(ring.lastTime()) + 1;
}

double ScopePanel::viewStart() const
{
    return viewEnd() - m_span;
}

void ScopePanel::setPaused(bool paused)
{
    if (paused == m_paused)
        return;
    if (paused) {
        // The end is taken before m_paused flips, while viewEnd still follows the live ring, so
        // the frozen view opens where the live view stood.
        const double end = viewEnd();
        // The copy holds the samples seen so far; recording keeps writing into the live ring.
        m_frozen = std::make_unique<TelemetryRing>(
            m_recorder ? m_recorder->ring() : TelemetryRing(TelemetryRecorder::channelCount(), 1));
        m_paused = true;
        m_pausedEnd = end;
        m_plot->setRing(m_frozen.get());
        m_xy->setRing(m_frozen.get());
    } else {
        m_paused = false;
        // The plots are pointed back at the live ring before the copy is destroyed, so they never
        // hold a pointer to a freed ring.
        m_plot->setRing(m_recorder ? &m_recorder->ring() : nullptr);
        m_xy->setRing(m_recorder ? &m_recorder->ring() : nullptr);
        m_frozen.reset();
    }
    {
        // Signals are blocked because setPaused is also called from code, and toggled would
        // otherwise call it a second time.
        const QSignalBlocker blocker(m_pause);
        m_pause->setChecked(paused);
    }
    m_pause->setText(paused ? tr("Resume") : tr("Pause"));
    m_scroll->setEnabled(paused);
    updateCursorText();
    syncView();
}

void ScopePanel::clampPausedView()
{
    const TelemetryRing &ring = viewRing();
    if (ring.isEmpty())
        return;
    // The end stays between the first sample plus the span and the last sample plus one. With
    // samples at 0..60000 and a span of 10000, that is 10000..60001. When the recording is shorter
    // than the span, latest wins.
    const double latest = double(ring.lastTime()) + 1;
    const double earliest = double(ring.firstTime()) + m_span;
    m_pausedEnd = std::min(std::max(m_pausedEnd, earliest), latest);
}

void ScopePanel::scrollBy(double deltaMs)
{
    // A live view ignores panning.
    if (!m_paused)
        return;
    m_pausedEnd += deltaMs;
    clampPausedView();
    syncView();
}

void ScopePanel::zoomBy(double factor, double aroundMs)
{
    // Written as !(factor > 0) so that NaN is rejected as well as zero and negative factors.
    if (!(factor > 0))
        return;
    const double span = std::min(std::max(m_span * factor, kMinSpanMs), kMaxSpanMs);
    if (m_paused) {
        // The time under the mouse stays under it.
        const double start = viewStart();
        // Example: view 0..10000, mouse at 2000, factor 0.5. Then ratio = 0.2, the new span is
        // 5000 and the new start is 1000, so the view is 1000..6000 and 2000 is still a fifth of
        // the way in.
        const double ratio = (aroundMs - start) / m_span;
        const double newStart = aroundMs - ratio * span;
        m_span = span;
        m_pausedEnd = newStart + span;
        clampPausedView();
    } else {
        // While live only the span changes; the end keeps following the newest sample.
        m_span = span;
    }
    syncView();
}

void ScopePanel::updateScrollBar()
{
    const TelemetryRing &ring = viewRing();
    const QSignalBlocker blocker(m_scroll);
    m_syncingScroll = true;
    if (!m_paused || ring.isEmpty()) {
        m_scroll->setRange(0, 0);
    } else {
        const int latest = int(ring.lastTime() + 1);
        // earliest is capped at latest, so the range is never inverted when the recording is
        // shorter than the span.
        const int earliest = std::min(latest, int(std::ceil(ring.firstTime() + m_span)));
        m_scroll->setRange(earliest, latest);
        m_scroll->setPageStep(std::max(1, int(m_span)));
        m_scroll->setSingleStep(std::max(1, int(m_span / 10)));
        // The bar's value is the view end rounded to whole milliseconds; a user scroll writes it
        // back to m_pausedEnd.
        m_scroll->setValue(int(std::lround(m_pausedEnd)));
    }
    m_syncingScroll = false;
}

void ScopePanel::onRecorded()
{
    // A paused view does not change with new samples.
    if (!m_paused)
        m_pacer->request();
}

void ScopePanel::syncView()
{
    const TelemetryRing &ring = viewRing();
    const double end = viewEnd();
    const double start = end - m_span;
    const double reference = ring.isEmpty() ? end : double(ring.lastTime());
    m_plot->setTimeRange(start, end, reference);
    m_xy->setTimeRange(start, end);
    // The bar is updated only while paused; while live it is disabled and left as it is.
    if (m_paused)
        updateScrollBar();
}

QString ScopePanel::setCursorTime(double timeMs)
{
    m_plot->setCursorTime(timeMs);
    updateCursorText();
    return cursorText();
}

QString ScopePanel::cursorText() const
{
    if (!m_plot->hasCursor())
        return QString();
    const TelemetryRing &ring = viewRing();
    // A negative index means there is no sample to read, and the text is then empty.
    const int i = ring.nearest(m_plot->cursorTime());
    if (i < 0)
        return QString();
    QString text = QStringLiteral("t = %1 ms").arg(ring.timeAt(i));
    for (int c : shownChannels()) {
        const TelemetryChannel &ch = TelemetryRecorder::channel(c);
        text += QStringLiteral("   %1 = %2%3")
                    .arg(QString::fromLatin1(ch.name),
                        TelemetryRecorder::formatValue(c, ring.valueAt(c, i)),
                        *ch.unit ? QStringLiteral(" ") + QString::fromUtf8(ch.unit) : QString());
    }
    return text;
}

void ScopePanel::updateCursorText()
{
    const QString text = cursorText();
    // Empty text leaves the previous label, such as the starting hint, in place.
    if (!text.isEmpty())
        m_cursorLabel->setText(text);
}

bool ScopePanel::exportCsv(const QString &fileName, QString *error)
{
    return TelemetryRecorder::saveCsv(
        fileName, viewRing(), shownChannels(), viewStart(), viewEnd(), error);
}

bool ScopePanel::exportPng(const QString &fileName, QString *error)
{
    // Index 1 is the force-against-position tab; any other index grabs the time plot.
    QWidget *shown = m_tabs->currentIndex() == 1 ? static_cast<QWidget *>(m_xy) : m_plot;
    return savePng(fileName, shown->grab().toImage(), error);
}

int ScopePanel::paintCount() const
{
    return m_plot->paintCount() + m_xy->paintCount();
}

void ScopePanel::showStatus(const QString &text)
{
    m_status->setText(text);
}

void ScopePanel::chooseCsvFile()
{
    // What is shown now is what gets saved, even if the recording moves on meanwhile.
    const TelemetryRing snapshot = viewRing();
    const double start = viewStart();
    const double end = viewEnd();
    const QVector<int> channels = shownChannels();
    // The suggested file goes in the last directory used, which is the home directory at first,
    // and is named after the current local time.
    const QString suggested = QDir(m_exportDir)
                                  .filePath(QDateTime::currentDateTime().toString(
                                      QStringLiteral("'scope-'yyyyMMdd-HHmmss'.csv'")));
    QString fileName
        = QFileDialog::getSaveFileName(this, tr("Export CSV"), suggested, tr("CSV files (*.csv)"));
    if (fileName.isEmpty())
        return;
    fileName = withSuffix(fileName, QStringLiteral("csv"));
    // The directory is remembered even when the save then fails.
    m_exportDir = QFileInfo(fileName).absolutePath();
    QString error;
    if (TelemetryRecorder::saveCsv(fileName, snapshot, channels, start, end, &error)) {
        showStatus(tr("Saved %1").arg(QFileInfo(fileName).fileName()));
    } else {
        qCWarning(lcWidgets).noquote() << "Cannot save" << fileName << ":" << error;
        showStatus(tr("Could not save %1: %2").arg(QFileInfo(fileName).fileName(), error));
    }
}

void ScopePanel::choosePngFile()
{
    QWidget *shown = m_tabs->currentIndex() == 1 ? static_cast<QWidget *>(m_xy) : m_plot;
    // The image is grabbed before the file dialog opens, so it shows the plot as it was when the
    // button was pressed.
    const QImage image = shown->grab().toImage();
    const QString suggested = QDir(m_exportDir)
                                  .filePath(QDateTime::currentDateTime().toString(
                                      QStringLiteral("'scope-'yyyyMMdd-HHmmss'.png'")));
    QString fileName
        = QFileDialog::getSaveFileName(this, tr("Export PNG"), suggested, tr("PNG images (*.png)"));
    if (fileName.isEmpty())
        return;
    fileName = withSuffix(fileName, QStringLiteral("png"));
    m_exportDir = QFileInfo(fileName).absolutePath();
    QString error;
    if (savePng(fileName, image, &error)) {
        showStatus(tr("Saved %1").arg(QFileInfo(fileName).fileName()));
    } else {
        qCWarning(lcWidgets).noquote() << "Cannot save" << fileName << ":" << error;
        showStatus(tr("Could not save %1: %2").arg(QFileInfo(fileName).fileName(), error));
    }
}
