/*
 * Reads a file's version out of its version resource, filters keys typed into numeric and code
 * boxes, and deletes or replaces files. FileVersionText maps the whole file and scans it for the
 * UTF-16LE version key, checks the fixed-info signature after it and formats the two 32-bit
 * version words. ReplaceByCopy and ReplaceByRename share one path: a target naming the source
 * succeeds untouched; otherwise an existing target is force-deleted before the copy or rename
 * runs, since both would fail on an existing target.
 */
#include "base/uHelpers.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {
const char16_t kVersionKey[] = u"VS_VERSION_INFO";
constexpr std::uint32_t kFixedInfoSignature = 0xFEEF04BDu;

std::uint32_t readLe32(const uchar* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

// Each 32-bit word holds two 16-bit parts, high first, and every part is followed by a dot: ms
// 0x00010002, ls 0x00030004 give "1.2.3.4." or, padded, "001.002.003.004.".
QString versionText(std::uint32_t ms, std::uint32_t ls, bool padded) {
    const unsigned parts[4] = {ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF};
    QString out;
    for (unsigned p : parts) {
        char buf[16];
        std::snprintf(buf, sizeof buf, padded ? "%.3u." : "%u.", p);
        out += QLatin1String(buf);
    }
    return out;
}
} // namespace

QString FileVersionText(const QString& fileName, bool padded) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const qint64 size = f.size();
    if (size <= 0) return {};
    const uchar* data = f.map(0, size);
    if (!data) return {};
    // The key in UTF-16LE, with its terminating zero.
    QByteArray key;
    // The array includes its terminating zero, so the 32-byte pattern only matches the whole key.
    for (char16_t c : kVersionKey) {
        key.append(char(c & 0xFF));
        key.append(char(c >> 8));
    }
    const QByteArrayView hay(reinterpret_cast<const char*>(data), size);
    qsizetype at = 0;
    while ((at = hay.indexOf(key, at)) >= 0) {
        // The key follows three 16-bit header words; the fixed info starts at the
        // next 32-bit boundary counted from the block start.
        const qint64 blockStart = at - 6;
        qint64 fixed = at + key.size();
        // Rounds the offset from the block start up to a multiple of 4: a key at 6 gives
        // blockStart 0 and fixed 38, which becomes 40.
        if (blockStart >= 0) fixed = blockStart + ((fixed - blockStart + 3) & ~qint64(3));
        // The 16 bytes hold the signature, a word not read here, and the most and least
        // significant version words at +8 and +12.
        if (fixed + 16 <= size && readLe32(data + fixed) == kFixedInfoSignature)
            return versionText(readLe32(data + fixed + 8), readLe32(data + fixed + 12), padded);
        // A false hit resumes the search one UTF-16 unit on.
        at += 2;
    }
    return {};
}

QString ZeroPad(int value, int width) {
    char buf[64];
    // The width is clamped to 0..40 so the digits always fit the buffer.
    std::snprintf(buf, sizeof buf, "%.*d", width < 0 ? 0 : (width > 40 ? 40 : width), value);
    return QString::fromLatin1(buf);
}

QChar NumericKeyFilter(QChar key, const QString& currentText) {
    // Only ASCII digits pass; other Unicode digits are swallowed.
    if (key.isDigit() && key.unicode() < 128) return key;
    if (key == QChar('\b')) return key;
    if (key == QChar('.') && !currentText.contains(QChar('.'))) return key;
    return QChar(0);
}

QChar CodeKeyFilter(QChar key, bool letters) {
    const char16_t c = key.unicode();
    if ((c >= '0' && c <= '9') || c == '\b') return key;
    if (letters && (c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return key;
    return QChar(0);
}

TParity ParityCode(char letter) {
    switch (letter) {
    case 'E':
        return TParity::Even;
    case 'O':
        return TParity::Odd;
    default:
        return TParity::None;
    }
}

bool ForceDeleteFile(const QString& fileName) {
    QFile f(fileName);
    f.setPermissions(f.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    // A file that never existed also counts as gone.
    return QFile::remove(fileName) || !QFileInfo::exists(fileName);
}

namespace {
// Names that differ only in case or surrounding blanks name one file on the plant's
// Windows stations; on a case-sensitive file system they are only the same file when
// they resolve to the same path.
bool sameFile(const QString& source, const QString& target) {
    const QString s = source.trimmed(), t = target.trimmed();
    if (s == t) return true;
    const QFileInfo si(s), ti(t);
    if (si.exists() && ti.exists() && si.canonicalFilePath() == ti.canonicalFilePath()) return true;
    return false;
}

template <typename Op> bool replaceWith(const QString& source, const QString& target, Op op) {
    // Checked before any deletion, so the source is never removed as its own target.
    if (sameFile(source, target)) return true;
    const QString s = source.trimmed(), t = target.trimmed();
    if (QFileInfo::exists(t) && !ForceDeleteFile(t)) return false;
    return op(s, t);
}
} // namespace

bool ReplaceByCopy(const QString& source, const QString& target) {
    return replaceWith(source, target, [](const QString& s, const QString& t) { return QFile::copy(s, t); });
}

bool ReplaceByRename(const QString& source, const QString& target) {
    return replaceWith(source, target,
                       [](const QString& s, const QString& t) { return QFile::rename(s, t); });
}
