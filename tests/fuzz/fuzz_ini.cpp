// libFuzzer target: any bytes as a settings file. Some keys are read, one key is
// written, and then: the write changed that key's line, or added it (with its
// section when that was missing), and kept every other byte of the file; the key
// reads back as written; no other key reads differently.
#include "base/uIniFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace {
const char* const kSections[] = {"Setup", "SETUP", "Site", "a", "#"};
const char* const kKeys[] = {"Machine", "machine", "#OfAvgs", "a", "Path", "k"};

[[noreturn]] void fail(const char* what, const QByteArray& before, const QByteArray& after) {
    std::fprintf(stderr, "%s\nbefore: %s\nafter:  %s\n", what, before.toPercentEncoding().constData(),
                 after.toPercentEncoding().constData());
    std::abort();
}

// Lines with their line ends; a byte order mark is not part of the first line.
std::vector<QByteArray> lines(QByteArray text) {
    if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
    std::vector<QByteArray> out;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype lf = text.indexOf('\n', at);
        const qsizetype next = lf < 0 ? text.size() : lf + 1;
        out.push_back(text.mid(at, next - at));
        at = next;
    }
    return out;
}

bool sameName(const QString& a, const QString& b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// UTF-8 when valid, else Latin-1; a leading U+FEFF is part of a name.
QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString s = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : s;
}

// `key=...` (blanks allowed around the name) ending in a line end.
bool isKeyLine(const QByteArray& line, const QString& key) {
    const qsizetype eq = line.indexOf('=');
    return line.endsWith('\n') && eq > 0 && sameName(decode(line.left(eq)), key);
}

// The written file is the original with one line changed, or with lines added.
void checkOneLineChanged(const QByteArray& before, const QByteArray& after, const QString& key) {
    if (before.startsWith("\xEF\xBB\xBF") != after.startsWith("\xEF\xBB\xBF"))
        fail("byte order mark changed", before, after);
    const std::vector<QByteArray> o = lines(before), w = lines(after);
    size_t k = 0, m = 0;
    while (k < o.size() && k < w.size() && o[k] == w[k])
        ++k;
    while (k + m < o.size() && k + m < w.size() && o[o.size() - 1 - m] == w[w.size() - 1 - m])
        ++m;
    const std::vector<QByteArray> om(o.begin() + qsizetype(k), o.end() - qsizetype(m));
    std::vector<QByteArray> wm(w.begin() + qsizetype(k), w.end() - qsizetype(m));
    if (om.empty() && wm.empty()) return; // the same value again
    if (om.size() == 1 && wm.size() == 1) {
        const auto end = [](const QByteArray& l) {
            return l.endsWith("\r\n") ? 2 : l.endsWith('\n') ? 1 : 0;
        };
        if (end(om[0]) != end(wm[0])) fail("line end of the changed line changed", before, after);
        if (!isKeyLine(wm[0].endsWith('\n') ? wm[0] : wm[0] + '\n', key))
            fail("the changed line is not the key's", before, after);
        return;
    }
    if (om.size() == 1) {
        // A last line without a line end gets one before the added lines.
        if (m != 0 || !wm.front().startsWith(om[0]) || om[0].endsWith('\n') ||
            (wm.front() != om[0] + "\n" && wm.front() != om[0] + "\r\n"))
            fail("bytes lost around the added lines", before, after);
        wm.erase(wm.begin());
    } else if (!om.empty()) {
        fail("more than one line changed", before, after);
    }
    if (wm.size() == 2 && m == 0 && wm[0].startsWith('[')) wm.erase(wm.begin());
    if (wm.size() != 1 || !isKeyLine(wm[0], key)) fail("added lines are not one key", before, after);
}

QString text(const uint8_t*& data, size_t& size, bool latin1) {
    const size_t n = size ? std::min<size_t>(data[0], size - 1) : 0;
    const QByteArray raw(reinterpret_cast<const char*>(data + (size ? 1 : 0)), qsizetype(n));
    const size_t used = size ? n + 1 : 0;
    data += used;
    size -= used;
    return latin1 ? QString::fromLatin1(raw) : QString::fromUtf8(raw);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists()
                                 ? QStringLiteral("/dev/shm/fuzz_ini-XXXXXX")
                                 : QDir::tempPath() + "/fuzz_ini-XXXXXX");
    if (size < 2) return 0;
    const uint8_t mode = data[0], names = data[1];
    data += 2;
    size -= 2;
    // Names from the tables, or from the input (then they may be anything).
    QString section = QString::fromLatin1(kSections[names % std::size(kSections)]);
    QString key = QString::fromLatin1(kKeys[(names / 8) % std::size(kKeys)]);
    if (mode & 1) section = text(data, size, mode & 2);
    if (mode & 4) key = text(data, size, mode & 2);
    const QString value = text(data, size, mode & 8);
    const bool noFile = mode & 16;
    const QByteArray before =
        noFile ? QByteArray() : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));

    const QString path = dir.filePath(QStringLiteral("vorn.ini"));
    QFile::remove(path);
    if (!noFile) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(before) != before.size()) std::abort();
    }

    std::vector<std::pair<QString, QString>> others;
    for (const char* s : kSections)
        for (const char* k : kKeys)
            others.emplace_back(QString::fromLatin1(s), QString::fromLatin1(k));
    others.emplace_back(section, QStringLiteral("a"));
    others.emplace_back(QStringLiteral("a"), key);
    const TIniText parsed(before);
    std::vector<std::optional<QString>> values;
    for (const auto& [s, k] : others)
        values.push_back(parsed.Value(s, k));

    TIniFile f(path);
    const bool written = f.WriteString(section, key, value);
    QFile rf(path);
    const QByteArray after = rf.open(QIODevice::ReadOnly) ? rf.readAll() : QByteArray();
    if (!TIniText::NameProblem(section, key).isEmpty()) {
        if (written || f.LastError().isEmpty() || after != before)
            fail("bad names were written", before, after);
        return 0;
    }
    if (!written) fail(qPrintable(f.LastError()), before, after);
    checkOneLineChanged(before, after, key);

    QString expected = value;
    expected.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (f.ReadString(section, key, QStringLiteral("\x01<default>")) != expected)
        fail("the written value does not read back", before, after);
    const TIniText reread(after);
    for (size_t i = 0; i < others.size(); ++i) {
        const auto& [s, k] = others[i];
        if (sameName(s, section) && sameName(k, key)) continue;
        if (reread.Value(s, k) != values[i]) fail("another key reads differently", before, after);
    }
    return 0;
}
