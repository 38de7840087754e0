#include "packetlink.h"

#include <cstring>

namespace {

PacketLinkChannel channels[PACKET_LINK_CHANNELS];

constexpr uint16_t crcEntry(uint16_t index)
{
    uint16_t crc = uint16_t(index << 8);
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    return crc;
}

// slice[0]: one byte at a time; slice[k]: a byte followed by k zero bytes, so that eight bytes
// take eight independent look-ups (the table is linear in its index).
struct CrcTable
{
    uint16_t slice[8][256];
    constexpr CrcTable()
        : slice()
    {
        for (int i = 0; i < 256; ++i)
            slice[0][i] = crcEntry(uint16_t(i));
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i)
                slice[k][i]
                    = uint16_t(uint16_t(slice[k - 1][i] << 8) ^ slice[0][slice[k - 1][i] >> 8]);
    }
};

constexpr CrcTable crcTable;

inline PacketLinkChannel *channelAt(uint32_t channel)
{
    return channel < PACKET_LINK_CHANNELS ? &channels[channel] : nullptr;
}

inline void append(PacketLinkChannel &ch, uint8_t b)
{
    if (ch.rx_count < PACKET_LINK_BUF_SIZE)
        ch.rx_buf[ch.rx_count++] = b;
    else
        ch.rx_overflow = 1;
}

void endOfFrame(PacketLinkChannel &ch)
{
    const uint32_t m = ch.rx_count;
    const bool overflowed = ch.rx_overflow;
    // The decoder is idle again before any callback runs, so bytes fed from inside the
    // callback (nested event loop) start a fresh frame and survive the callback's return.
    ch.state = PacketLinkIdle;
    ch.rx_count = 0;
    ch.rx_overflow = 0;
    if (overflowed || m < 4)
        return;
    const uint32_t n = m - 3;
    if (n > PACKET_LINK_MAX_RX_PAYLOAD)
        return;
    const uint16_t received = uint16_t(ch.rx_buf[n] | (ch.rx_buf[n + 1] << 8));
    if (uint16_t(received ^ ch.crc_xor) != packet_link_crc16(ch.rx_buf, n) || !ch.rx_packet)
        return;
    if (ch.delivery_depth >= PACKET_LINK_MAX_NESTING) {
        ++ch.dropped_nested;
        return;
    }
    uint8_t *copy = ch.deliver_buf[ch.delivery_depth];
    std::memcpy(copy, ch.rx_buf, n);
    ++ch.delivery_depth;
    ch.rx_packet(copy, n);
    --ch.delivery_depth;
}

inline void feedOne(PacketLinkChannel &ch, uint8_t b)
{
    switch (ch.state) {
    case PacketLinkDelivering: // only seen if a caller inspects mid-delivery; treat as idle
    case PacketLinkIdle:
        if (b == 0) {
            ch.rx_count = 0;
            ch.rx_overflow = 0;
            ch.state = PacketLinkAwaitCode;
        }
        break;
    case PacketLinkAwaitCode:
    case PacketLinkInBlock:
        if (b == 0) {
            if (ch.rx_count == 0)
                ch.state = PacketLinkAwaitCode;
            else
                endOfFrame(ch);
            break;
        }
        if (ch.state == PacketLinkAwaitCode) {
            ch.block_code = b;
            ch.block_pos = 1;
            if (b == 1)
                append(ch, 0);
            else
                ch.state = PacketLinkInBlock;
            break;
        }
        append(ch, b);
        if (++ch.block_pos == ch.block_code) {
            if (ch.block_code != 0xFF)
                append(ch, 0);
            ch.state = PacketLinkAwaitCode;
        }
        break;
    default:
        ch.state = PacketLinkIdle;
        ch.rx_count = 0;
        break;
    }
}

// Appends n input bytes to the frame; bytes beyond the buffer are dropped as append() drops
// them. Whole 8-byte words where the input and the buffer have room for the last word, which
// may reach up to 7 bytes past the n; those extra bytes stored lie past count and are not part
// of the frame.
inline void appendBytes(const uint8_t *src, const uint8_t *end, uint32_t n, uint8_t *buf,
    uint32_t &count, bool &overflow)
{
    if (uint64_t(end - src) >= uint64_t(n) + 8 && count + n + 8 <= PACKET_LINK_BUF_SIZE) {
        uint8_t *dst = buf + count;
        uint32_t k = 0;
        do {
            std::memcpy(dst + k, src + k, 8);
            k += 8;
        } while (k < n);
        count += n;
        return;
    }
    const uint32_t room = PACKET_LINK_BUF_SIZE - count;
    const uint32_t kept = n < room ? n : room;
    std::memcpy(buf + count, src, kept);
    count += kept;
    if (kept < n)
        overflow = true;
}

inline void appendZero(uint8_t *buf, uint32_t &count, bool &overflow)
{
    if (count < PACKET_LINK_BUF_SIZE)
        buf[count++] = 0;
    else
        overflow = true;
}

// The whole blocks of a zero-free run [p, stop) where the run's decoded bytes (never more than
// its wire bytes) fit the buffer and the input holds 8 bytes past stop: no bound is checked per
// block then. Stops at a block reaching past stop; returns its code byte (or stop).
inline const uint8_t *decodeBlocksUnchecked(
    const uint8_t *p, const uint8_t *stop, uint8_t *buf, uint32_t &count)
{
    uint8_t *dst = buf + count;
    while (p < stop) {
        const uint32_t c = *p;
        const uint32_t n = c - 1;
        if (n > uint64_t(stop - p - 1))
            break;
        const uint8_t *src = p + 1;
        uint32_t k = 0;
        do {
            std::memcpy(dst + k, src + k, 8);
            k += 8;
        } while (k < n);
        dst += n;
        if (c != 0xFF)
            *dst++ = 0;
        p = src + n;
    }
    count = uint32_t(dst - buf);
    return p;
}

// Decodes the zero-free bytes [p, stop) of a frame (stop: the frame's delimiter, or the end of
// this feed), from the state the decoder is in (at a code byte, or inside a block at pos of
// code), and leaves the state it is in at stop. The same result as the byte-wise state
// machine, a block at a time: a zero-free run needs no test of its bytes.
inline void decodeRun(const uint8_t *p, const uint8_t *stop, const uint8_t *end, uint8_t *buf,
    uint32_t &count, uint32_t &state, uint32_t &pos, uint32_t &code, bool &overflow)
{
    if (state == PacketLinkInBlock) {
        // The rest of a block begun in an earlier feed.
        const uint64_t avail = uint64_t(stop - p);
        const uint32_t take = code - pos < avail ? code - pos : uint32_t(avail);
        appendBytes(p, end, take, buf, count, overflow);
        p += take;
        pos += take;
        if (pos < code)
            return;
        if (code != 0xFF)
            appendZero(buf, count, overflow);
        state = PacketLinkAwaitCode;
    }
    if (end - stop >= 8 && uint64_t(count) + uint64_t(stop - p) + 8 <= PACKET_LINK_BUF_SIZE)
        p = decodeBlocksUnchecked(p, stop, buf, count);
    while (p < stop) {
        const uint32_t c = *p++;
        const uint32_t n = c - 1;
        const uint64_t avail = uint64_t(stop - p);
        if (n > avail) {
            // The block goes on past stop.
            appendBytes(p, end, uint32_t(avail), buf, count, overflow);
            code = c;
            pos = 1 + uint32_t(avail);
            state = PacketLinkInBlock;
            return;
        }
        appendBytes(p, end, n, buf, count, overflow);
        p += n;
        if (c != 0xFF)
            appendZero(buf, count, overflow);
        code = c;
        pos = c;
    }
}

} // namespace

uint16_t packet_link_crc16(const uint8_t *data, uint32_t length)
{
    const auto &t = crcTable.slice;
    uint16_t crc = 0;
    uint32_t i = 0;
    for (; i + 8 <= length; i += 8) {
        const uint8_t *d = data + i;
        crc = uint16_t(t[7][uint8_t((crc >> 8) ^ d[0])] ^ t[6][uint8_t(crc ^ d[1])] ^ t[5][d[2]]
            ^ t[4][d[3]] ^ t[3][d[4]] ^ t[2][d[5]] ^ t[1][d[6]] ^ t[0][d[7]]);
    }
    for (; i < length; ++i)
        crc = uint16_t((crc << 8) ^ t[0][uint8_t((crc >> 8) ^ data[i])]);
    return crc;
}

void packet_link_init(
    packet_link_write_fn tx_write, packet_link_packet_fn rx_packet, uint32_t channel)
{
    PacketLinkChannel *ch = channelAt(channel);
    if (!ch)
        return;
    std::memset(ch, 0, sizeof(*ch));
    ch->tx_write = tx_write;
    ch->rx_packet = rx_packet;
}

void packet_link_set_crc_xor(uint16_t value, uint32_t channel)
{
    if (PacketLinkChannel *ch = channelAt(channel))
        ch->crc_xor = value;
}

void packet_link_feed(const uint8_t *data, uint64_t length, uint32_t channel)
{
    PacketLinkChannel *ch = channelAt(channel);
    if (!ch || !data)
        return;
    // feedOne's state machine, a zero-free run at a time, with the decoder's state in locals:
    // stores into rx_buf may alias the channel's fields, so working on the struct directly
    // reloads them after every store. The state goes back to the channel before a frame is
    // delivered, since the callback may feed this channel again, and is read afresh afterwards.
    uint32_t state = ch->state;
    uint32_t count = ch->rx_count;
    uint32_t pos = ch->block_pos;
    uint32_t code = ch->block_code;
    bool overflow = ch->rx_overflow;
    uint8_t *const buf = ch->rx_buf;
    const uint8_t *p = data;
    const uint8_t *const end = data + length;
    while (p < end) {
        if (state == PacketLinkAwaitCode || state == PacketLinkInBlock) {
            // Inside a frame: everything up to the next zero (the delimiter) or the end of the
            // feed in one go.
            const void *zero = std::memchr(p, 0, size_t(end - p));
            const uint8_t *stop = zero ? static_cast<const uint8_t *>(zero) : end;
            decodeRun(p, stop, end, buf, count, state, pos, code, overflow);
            if (!zero)
                break;
            p = stop + 1;
        } else {
            // Idle (or an inspected mid-delivery state): skip to the next delimiter.
            const void *zero = std::memchr(p, 0, size_t(end - p));
            if (!zero)
                break;
            p = static_cast<const uint8_t *>(zero) + 1;
            count = 0;
            overflow = false;
            state = PacketLinkAwaitCode;
            continue;
        }
        // A delimiter inside a frame.
        if (count == 0) {
            state = PacketLinkAwaitCode;
            continue;
        }
        ch->rx_count = count;
        ch->block_pos = uint8_t(pos);
        ch->block_code = uint8_t(code);
        ch->rx_overflow = overflow;
        endOfFrame(*ch);
        state = ch->state;
        count = ch->rx_count;
        pos = ch->block_pos;
        code = ch->block_code;
        overflow = ch->rx_overflow;
    }
    ch->state = state;
    ch->rx_count = count;
    ch->block_pos = uint8_t(pos);
    ch->block_code = uint8_t(code);
    ch->rx_overflow = overflow;
}

void packet_link_feed_byte(uint8_t byte, uint32_t channel)
{
    if (PacketLinkChannel *ch = channelAt(channel))
        feedOne(*ch, byte);
}

int64_t packet_link_send(const uint8_t *payload, uint32_t length, uint32_t channel)
{
    PacketLinkChannel *ch = channelAt(channel);
    if (!ch)
        return kPacketLinkBadChannel;
    if (length && !payload)
        return kPacketLinkTooLong;

    uint8_t *out = ch->tx_buf;
    constexpr uint32_t cap = PACKET_LINK_BUF_SIZE;
    out[0] = 0;
    uint32_t codePos = 1;
    uint32_t pos = 2;
    uint8_t code = 1;

    const uint16_t crc = uint16_t(packet_link_crc16(payload, length) ^ ch->crc_xor);
    const uint8_t crcBytes[2] = {uint8_t(crc & 0xFF), uint8_t(crc >> 8)};
    const uint32_t total = length + 2;

    for (uint32_t i = 0; i < total; ++i) {
        const uint8_t b = i < length ? payload[i] : crcBytes[i - length];
        if (pos >= cap)
            return kPacketLinkTooLong;
        if (b == 0) {
            out[codePos] = code;
            codePos = pos++;
            code = 1;
        } else {
            out[pos++] = b;
            if (++code == 0xFF) {
                out[codePos] = 0xFF;
                if (pos >= cap)
                    return kPacketLinkTooLong;
                codePos = pos++;
                code = 1;
            }
        }
    }
    out[codePos] = code;
    if (pos >= cap)
        return kPacketLinkTooLong;
    out[pos++] = 0;
    if (!ch->tx_write)
        return 0;
    return ch->tx_write(out, pos);
}

const PacketLinkChannel *packet_link_channel(uint32_t channel)
{
    return channelAt(channel);
}
