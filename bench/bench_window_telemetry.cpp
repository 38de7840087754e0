// The 1 kHz telemetry path with the main window's bindings attached: the same wire bytes fed
// through the packet link into the endpoint twice, first with no window (bare, the baseline of
// the same run), then with a real MainWindow shown under the platform in use (offscreen by
// default). Painting is paced by the window's frame pacers and so happens outside the path: the
// figure is the cost of the bindings' slots per message. Times are this thread's CPU time.
//   bench_window_telemetry [MESSAGES] [--window-only]   (--window-only: one pass, for callgrind)

#include "benchsupport.h"
#include "datapacket.h"
#include "deviceconfig.h"
#include "effectlistmodel.h"
#include "firmwaremodel.h"
#include "mainwindow.h"
#include "packetlink.h"
#include "tavikcomm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// CPU time of one pass over the whole stream, ns per message.
double pass(int messages)
{
    std::vector<uint8_t> &wire = bench::capturedWire();
    const double start = bench::threadCpuNs();
    packet_link_feed(wire.data(), wire.size(), 0);
    return (bench::threadCpuNs() - start) / messages;
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<uint8_t> &wire = bench::capturedWire();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's diagnostics (a base that never answers) are not part of the figure.
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
    QApplication app(argc, argv);
    int messages = 200000;
    bool windowOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--window-only") == 0)
            windowOnly = true;
        else
            messages = std::max(1000, std::atoi(argv[i]));
    }

    // Telemetry of a moving stick with changing buttons and hats, framed as on the wire.
    FirmwareModel model;
    model.setSeed(11);
    model.setEffectsEnabled(false);
    QVector<QByteArray> out;
    packet_link_init(&bench::captureWire, nullptr, 1);
    packet_link_set_crc_xor(1000, 1);
    wire.reserve(size_t(messages) * 90);
    for (int sent = 0; sent < messages;) {
        out.clear();
        model.tick(&out);
        for (const QByteArray &p : out) {
            if (p[0] != 1 || sent == messages)
                continue;
            packet_link_send(
                reinterpret_cast<const uint8_t *>(p.constData()), uint32_t(p.size()), 1);
            ++sent;
        }
    }

    DataPacket data;
    DeviceConfig config;
    EffectListModel effects;
    TavikComm comm(&config, &data, &effects);
    long received = 0;
    QObject::connect(&comm, &TavikComm::dataPacketReceived, [&received] { ++received; });

    const double bareNs = windowOnly ? 0 : pass(messages);

    MainWindow window(&config, &comm, &data, &effects);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qWarning("the window was not exposed; measuring anyway");
    // Let the window settle (first layout, first paint) before measuring.
    QTest::qWait(200);

    const double windowNs = pass(messages);
    if (windowOnly) {
        std::printf("window attached: %d messages, %.1f ns/message\n", messages, windowNs);
        return 0;
    }
    // Draw what the pass left pending, as the event loop would.
    QTest::qWait(100);
    std::printf("telemetry messages:            %d (%zu wire bytes)\n", messages, wire.size());
    std::printf("bare (no window), CPU time:    %8.1f ns/message\n", bareNs);
    std::printf("window attached, CPU time:     %8.1f ns/message\n", windowNs);
    std::printf("window's share:                %8.1f ns/message\n", windowNs - bareNs);
    std::printf("(messages received %ld)\n", received);
    return received == 2L * messages ? 0 : 1;
}
