#include "app/uIniFile.h"

#include <QFile>
#include <QSaveFile>

// Bytes in, bytes out: we decode values ourselves.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>


namespace {
// Windows takes only ';' as a comment; SimpleIni also takes '#', which would hide
// keys such as "#OfAvgs". A leading '#' travels through SimpleIni as this byte.
constexpr char kHashStandIn = '\x01';

QByteArray encodeName(const QString& name) {
    QByteArray b = name.toUtf8();
    if (b.startsWith('#')) b[0] = kHashStandIn;
    return b;
}

QByteArray shieldHashLines(QByteArray text) {
    bool lineStart = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\n' || c == '\r') {
            lineStart = true;
        } else if (lineStart && (c == ' ' || c == '\t')) {
            // still before the first character of the line
        } else {
            if (lineStart && c == '#') text[i] = kHashStandIn;
            lineStart = false;
        }
    }
    return text;
}

QString decodeValue(const char* v) {
    const QByteArray raw(v);
    // Older stations write ANSI; ours writes UTF-8. Take UTF-8 when it is valid.
    const QString utf8 = QString::fromUtf8(raw);
    if (!utf8.contains(QChar::ReplacementCharacter)) return utf8;
    return QString::fromLatin1(raw);
}

struct TLoaded {
    // CSimpleIniA compares section and key names without case (SI_NoCase).
    CSimpleIniA ini{false, false, false};
    bool crlf = false;
};

void load(const QString& fileName, TLoaded& out) {
    out.ini.SetSpaces(false);
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray text = f.readAll();
    out.crlf = text.contains("\r\n");
    const QByteArray shielded = shieldHashLines(text);
    out.ini.LoadData(shielded.constData(), size_t(shielded.size()));
}

bool save(const QString& fileName, const TLoaded& loaded) {
    std::string text;
    if (loaded.ini.Save(text, false) < 0) return false;
    QByteArray out = QByteArray::fromStdString(text);
    out.replace(kHashStandIn, '#');
    if (loaded.crlf) {
        out.replace("\r\n", "\n");
        out.replace("\n", "\r\n");
    }
    // Written beside and renamed over, so a crash never leaves half a settings file.
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(out);
    return f.commit();
}

const char* lookup(const TLoaded& l, const QString& section, const QString& key) {
    return l.ini.GetValue(encodeName(section).constData(), encodeName(key).constData(), nullptr);
}
} // namespace

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    TLoaded l;
    load(m_fileName, l);
    const char* v = lookup(l, section, key);
    return v ? decodeValue(v) : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const QString s = ReadString(section, key, QString()).trimmed();
    if (s.isEmpty()) return def;
    bool ok = false;
    int v = s.toInt(&ok, 10);
    if (ok) return v;
    // Windows stations also write hexadecimal with a '$' or "0x" prefix.
    if (s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toInt(&ok, 16);
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = s.mid(2).toInt(&ok, 16);
    return ok ? v : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    TLoaded l;
    load(m_fileName, l);
    // A value is one line in an INI file.
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (l.ini.SetValue(encodeName(section).constData(), encodeName(key).constData(), v.toUtf8().constData()) <
        0)
        return false;
    return save(m_fileName, l);
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
