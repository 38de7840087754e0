// Feeds arbitrary lines to the Debug tab's command parser, and the same bytes to the helpers
// that cut a flash_ww file into writes and show a reply. A refused line carries nothing to send
// (no length, no bytes, no path) and says why; no accepted command, and no flash_ww write,
// carries more than the one length byte of an SPI message allows; what is shown of a reply
// never reaches past it.

#include "debugcommand.h"
#include "fuzzsupport.h"

using namespace fuzz;

namespace {

void checkParse(const QString &line)
{
    const DebugCommand c = DebugCommand::parse(line);
    check(c.length() >= 0 && c.length() <= DebugCommand::kMaxLength);
    check(c.data().size() <= DebugCommand::kMaxLength);
    switch (c.kind()) {
    case DebugCommand::None:
        check(c.error().isEmpty() && c.data().isEmpty() && c.path().isEmpty());
        break;
    case DebugCommand::Invalid:
        // Nothing is sent for a refused line: the command holds nothing that could be.
        check(!c.error().isEmpty());
        check(c.length() == 0 && c.data().isEmpty() && c.path().isEmpty());
        break;
    case DebugCommand::SpiRead:
        check(c.data().isEmpty());
        break;
    case DebugCommand::SpiReadWrite: {
        // The command written out plainly parses to the same bytes.
        QString again = QStringLiteral("spi_rdwr %1").arg(c.length());
        for (char b : c.data())
            again += QStringLiteral(" %1").arg(uint(uint8_t(b)), 2, 16, QLatin1Char('0'));
        const DebugCommand d = DebugCommand::parse(again);
        check(d.kind() == DebugCommand::SpiReadWrite);
        check(d.length() == c.length() && d.data() == c.data());
        break;
    }
    case DebugCommand::ReadWw:
        check(c.data().startsWith("$R") && c.data().size() > DebugCommand::kReadWwPrefix);
        break;
    case DebugCommand::FlashWw:
        check(!c.path().isEmpty() && c.data().isEmpty());
        break;
    case DebugCommand::SpiWr:
        check(c.data().isEmpty());
        break;
    default:
        check(false);
    }
}

void checkFlashLines(const QByteArray &content)
{
    QString error;
    const QList<QByteArray> lines = DebugCommand::flashLines(content, &error);
    if (!error.isEmpty()) {
        check(lines.isEmpty()); // nothing of a refused file is sent
        return;
    }
    QByteArray joined;
    for (const QByteArray &line : lines) {
        check(!line.isEmpty() && line.size() <= DebugCommand::kMaxLength);
        // A line break only ends a write.
        check(line.indexOf('\n') < 0 || line.indexOf('\n') == line.size() - 1);
        joined += line;
    }
    check(joined == content);
}

void checkReply(const QByteArray &reply)
{
    const QByteArray shown = DebugCommand::readWwBytes(reply);
    check(shown.size() <= std::max(0, reply.size() - 2));
    check(shown == reply.mid(2, shown.size()));

    const QStringList rows = DebugCommand::hexRows(reply);
    check(rows.size() == (reply.size() + 15) / 16);
    QByteArray back;
    for (const QString &row : rows) {
        check(row.endsWith(QLatin1Char('\n')));
        back += QByteArray::fromHex(row.toLatin1());
    }
    check(back == reply);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    initialiseOnce();
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    // The line edit gives text: the bytes read as UTF-8 and as Latin-1 (every code point
    // below 256, so hexadecimal digits and blanks in any position).
    checkParse(QString::fromUtf8(bytes));
    checkParse(QString::fromLatin1(bytes));
    checkFlashLines(bytes);
    checkReply(bytes);
    return 0;
}
