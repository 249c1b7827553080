#include "base/uIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QStringDecoder>

#include <memory>
#include <mutex>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
// The blanks trimmed around names and values. A stray CR left before the line's
// CR LF counts as one, so "Machine=10\r\r\n" still reads 10.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool isBlank(QChar c) {
    return c.unicode() < 0x80 && isBlank(char(c.unicode()));
}

QString trimBlanks(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// Older stations write ANSI; ours writes UTF-8. Take UTF-8 when it is valid. The
// decoder's error flag tells a stored U+FFFD from bad bytes, and a leading U+FEFF
// that is part of a value stays in it.
QString decode(const char* bytes, qsizetype size) {
    const QByteArrayView raw(bytes, size);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString s = utf8.decode(raw);
    return utf8.hasError() ? QString::fromLatin1(raw) : s;
}

qsizetype find(const QByteArray& text, char c, qsizetype from, qsizetype to) {
    for (qsizetype i = from; i < to; ++i)
        if (text.at(i) == c) return i;
    return -1;
}

bool sameName(const QString& inFile, const QString& wanted) {
    return inFile.compare(wanted, Qt::CaseInsensitive) == 0;
}

// A value is one line, and reads back trimmed and with one pair of quotes removed:
// one that would lose blanks or quotes that way is written inside double quotes,
// which the Windows stations remove in the same way.
QByteArray encodeValue(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool quoted = v.size() >= 2 && v.front() == v.back() &&
                        (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''));
    if (!v.isEmpty() && (isBlank(v.front()) || isBlank(v.back()) || quoted))
        v = QLatin1Char('"') + v + QLatin1Char('"');
    return v.toUtf8();
}

QString nativeName(const QString& fileName) {
    return QDir::toNativeSeparators(fileName);
}

// The new file is renamed over the old one, which a read-only file would not stop.
// A file without any write permission is read-only to root too, as the read-only
// attribute is to an administrator on Windows: someone protected it on purpose.
bool isReadOnly(const QString& fileName) {
    const QFileInfo fi(fileName);
    return !fi.isWritable() || !(fi.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                                                     QFileDevice::WriteOther));
}

enum class Loaded { Text, Missing, Failed };

// A missing file reads as empty; one that is there but cannot be read is a failure,
// never an empty file: a write would replace what we could not see.
Loaded readFile(const QString& fileName, QByteArray& text, QString& error) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (!QFileInfo::exists(fileName)) return Loaded::Missing;
        error = f.errorString();
        return Loaded::Failed;
    }
    text = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        error = f.errorString();
        return Loaded::Failed;
    }
    return Loaded::Text;
}
// Settings are read on every bag and every tick of a timer, and change a few times a
// shift: each file is read once and kept until it changes. The kernel tells of every
// change (an edit in place, a file created, removed or renamed over, by any program)
// in the same system call that makes it, and a read looks for such news first without
// waiting: a kept text is never older than the file, and reading it costs no open and
// no parse. Without that notice (no inotify), every read opens the file as before.
class TIniCache {
public:
    struct TEntry {
        Loaded State = Loaded::Missing;
        std::shared_ptr<const TIniText> Text;
    };

    static TIniCache& Instance() {
        static TIniCache cache;
        return cache;
    }

    std::mutex& Lock() { return m_lock; }

    // Under Lock(): the entry still true of the file, or nothing.
    const TEntry* Find(const QString& name) {
        if (m_fd < 0) return nullptr;
        drain();
        const auto it = m_entries.constFind(name);
        return it == m_entries.constEnd() ? nullptr : &*it;
    }

    // Under Lock(), before the file is read: whether every change of it from now on
    // will be heard of. The folder hears of the name created, removed, renamed over or
    // written; the file itself (a link followed) and its real folder of a write made
    // through a link.
    bool Watch(const QString& name) {
        if (m_fd < 0) return false;
        const QFileInfo info(name);
        if (!watch(info.absolutePath(), name, info.fileName())) return false;
        if (!info.exists()) return true;
        if (!watch(info.absoluteFilePath(), name, {})) return false;
        const QFileInfo real(info.canonicalFilePath());
        return real.absolutePath() == info.absolutePath() ||
               watch(real.absolutePath(), name, real.fileName());
    }

    // Under Lock(), after the read Watch() came before: kept unless news came meanwhile.
    void Keep(const QString& name, Loaded state, QByteArray text) {
        TEntry& e = m_entries[name];
        e.State = state;
        e.Text = state == Loaded::Text ? std::make_shared<const TIniText>(std::move(text)) : nullptr;
        drain();
    }

    // Under Lock(): after our own write.
    void Forget(const QString& name) { m_entries.remove(name); }

private:
    TIniCache() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~TIniCache() {
        if (m_fd >= 0) ::close(m_fd);
    }

    struct TSubscriber {
        QString Name;     // the entry to forget
        QByteArray Child; // a folder's: only news of this name; empty: any news
        bool operator==(const TSubscriber&) const = default;
    };

    bool watch(const QString& path, const QString& name, const QString& child) {
        const uint32_t mask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
        const int wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), mask);
        if (wd < 0) return false;
        const TSubscriber sub{name, QFile::encodeName(child)};
        QList<TSubscriber>& subs = m_subscribers[wd];
        if (!subs.contains(sub)) subs.append(sub);
        return true;
    }

    void drain() {
        alignas(inotify_event) char buf[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) return; // EAGAIN: nothing new
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    m_entries.clear();
                    continue;
                }
                const QByteArray child = e->len ? QByteArray(e->name) : QByteArray();
                const auto it = m_subscribers.find(e->wd);
                if (it == m_subscribers.end()) continue;
                for (const TSubscriber& sub : std::as_const(*it))
                    if (sub.Child.isEmpty() || child.isEmpty() || sub.Child == child)
                        m_entries.remove(sub.Name);
                // The watch is gone with its file or folder; a new read watches anew.
                if (e->mask & IN_IGNORED) m_subscribers.erase(it);
            }
        }
    }

    std::mutex m_lock;
    int m_fd;
    QHash<QString, TEntry> m_entries;             // by the name a reader gave
    QHash<int, QList<TSubscriber>> m_subscribers; // by watch
};
} // namespace

TIniText::TIniText(QByteArray text) : m_text(std::move(text)) {
    if (m_text.startsWith("\xEF\xBB\xBF")) m_bodyBegin = 3;
    const qsizetype size = m_text.size();
    for (qsizetype at = m_bodyBegin; at < size;) {
        TLine l;
        l.begin = at;
        const qsizetype lf = find(m_text, '\n', at, size);
        l.next = lf < 0 ? size : lf + 1;
        l.end = lf < 0 ? size : lf > at && m_text.at(lf - 1) == '\r' ? lf - 1 : lf;

        qsizetype b = l.begin, e = l.end;
        while (b < e && isBlank(m_text.at(b)))
            ++b;
        while (e > b && isBlank(m_text.at(e - 1)))
            --e;
        const qsizetype close = b < e && m_text.at(b) == '[' ? find(m_text, ']', b + 1, e) : -1;
        const qsizetype eq = find(m_text, '=', b, e);
        if (b < e && m_text.at(b) == ';') {
            l.kind = TLine::Comment;
        } else if (close > 0) {
            l.kind = TLine::Section;
            qsizetype nb = b + 1, ne = close;
            while (nb < ne && isBlank(m_text.at(nb)))
                ++nb;
            while (ne > nb && isBlank(m_text.at(ne - 1)))
                --ne;
            l.name = decode(m_text.constData() + nb, ne - nb);
        } else if (eq >= 0) {
            l.kind = TLine::Key;
            qsizetype ne = eq;
            while (ne > b && isBlank(m_text.at(ne - 1)))
                --ne;
            l.name = decode(m_text.constData() + b, ne - b);
            l.valueBegin = eq + 1;
            while (l.valueBegin < e && isBlank(m_text.at(l.valueBegin)))
                ++l.valueBegin;
            l.valueEnd = std::max(l.valueBegin, e);
            l.afterEq = eq + 1;
        }
        m_lines.append(l);
        at = l.next;
    }
}

qsizetype TIniText::findSection(const QString& section) const {
    const QString wanted = trimBlanks(section);
    if (wanted.isEmpty()) return -1;
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == TLine::Section && sameName(m_lines[i].name, wanted)) return i;
    return -1;
}

qsizetype TIniText::findKey(qsizetype s, const QString& key) const {
    const QString wanted = trimBlanks(key);
    if (wanted.isEmpty()) return -1;
    for (qsizetype i = s + 1; i < m_lines.size() && m_lines[i].kind != TLine::Section; ++i)
        if (m_lines[i].kind == TLine::Key && sameName(m_lines[i].name, wanted)) return i;
    return -1;
}

QByteArray TIniText::lineEnd() const {
    // As most of the file's lines end; CRLF for a file without lines, as Windows writes.
    qsizetype lf = 0, crlf = 0;
    for (const TLine& l : m_lines) {
        if (l.next == l.end) continue;
        ++lf;
        if (l.next - l.end == 2) ++crlf;
    }
    return lf == 0 || 2 * crlf >= lf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

std::optional<QString> TIniText::Value(const QString& section, const QString& key) const {
    const qsizetype s = findSection(section);
    const qsizetype k = s < 0 ? -1 : findKey(s, key);
    if (k < 0) return std::nullopt;
    qsizetype b = m_lines[k].valueBegin, e = m_lines[k].valueEnd;
    if (e - b >= 2 && m_text.at(b) == m_text.at(e - 1) && (m_text.at(b) == '"' || m_text.at(b) == '\'')) {
        ++b;
        --e;
    }
    return decode(m_text.constData() + b, e - b);
}

QByteArray TIniText::WithValue(const QString& section, const QString& key, const QString& value) const {
    const QByteArray eol = lineEnd();
    const QByteArray keyLine = trimBlanks(key).toUtf8() + '=' + encodeValue(value);
    const qsizetype s = findSection(section);
    if (s < 0) {
        QByteArray out = m_text;
        if (m_text.size() > m_bodyBegin && !m_text.endsWith('\n')) out += eol;
        return out + '[' + trimBlanks(section).toUtf8() + ']' + eol + keyLine + eol;
    }
    const qsizetype k = findKey(s, key);
    if (k >= 0) {
        // The key's own spelling and the blanks around its '=' stay as they are:
        // "Key = 10" becomes "Key = 21". Blanks between '=' and a value that is not
        // there are dropped, so that no blank (a CR among them) ends the line.
        const TLine& l = m_lines[k];
        const QByteArray v = encodeValue(value);
        const bool keepBlanks = l.valueBegin < l.valueEnd && !v.isEmpty();
        return m_text.left(keepBlanks ? l.valueBegin : l.afterEq) + v + m_text.mid(l.end);
    }
    // After the section's last key: comments and blank lines after it usually belong
    // to the next section.
    qsizetype after = s;
    for (qsizetype i = s + 1; i < m_lines.size() && m_lines[i].kind != TLine::Section; ++i)
        if (m_lines[i].kind == TLine::Key) after = i;
    const TLine& l = m_lines[after];
    const QByteArray inserted = (l.next == l.end ? eol : QByteArray()) + keyLine + eol;
    return m_text.left(l.next) + inserted + m_text.mid(l.next);
}

QString TIniText::NameProblem(const QString& section, const QString& key) {
    const QString s = trimBlanks(section), k = trimBlanks(key);
    if (s.isEmpty()) return QStringLiteral("the section name is empty");
    if (k.isEmpty()) return QStringLiteral("the key name is empty");
    if (s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char(']')))
        return QStringLiteral("a section name cannot hold a line break or ']': \"%1\"").arg(s);
    if (k.contains(QLatin1Char('\n')) || k.contains(QLatin1Char('=')))
        return QStringLiteral("a key name cannot hold a line break or '=': \"%1\"").arg(k);
    if (k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('[')))
        return QStringLiteral("a key name cannot begin with ';' or '[': \"%1\"").arg(k);
    return {};
}

std::optional<QString> TIniFile::Read(const QString& section, const QString& key) const {
    m_lastError.clear();
    TIniCache& cache = TIniCache::Instance();
    const std::lock_guard<std::mutex> lock(cache.Lock());
    if (const TIniCache::TEntry* kept = cache.Find(m_fileName))
        return kept->Text ? kept->Text->Value(section, key) : std::nullopt;
    const bool heard = cache.Watch(m_fileName);
    QByteArray text;
    QString error;
    const Loaded loaded = readFile(m_fileName, text, error);
    if (loaded == Loaded::Failed) {
        // Never kept: the next read tries the file again.
        m_lastError = QStringLiteral("cannot read %1: %2").arg(nativeName(m_fileName), error);
        return std::nullopt;
    }
    if (heard) cache.Keep(m_fileName, loaded, text);
    if (loaded == Loaded::Missing) return std::nullopt;
    return TIniText(std::move(text)).Value(section, key);
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    return Read(section, key).value_or(def);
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
    m_lastError.clear();
    const QString file = nativeName(m_fileName);
    const QString problem = TIniText::NameProblem(section, key);
    if (!problem.isEmpty()) {
        m_lastError = QStringLiteral("cannot write %1: %2").arg(file, problem);
        return false;
    }
    QByteArray text;
    QString error;
    const Loaded loaded = readFile(m_fileName, text, error);
    if (loaded == Loaded::Failed) {
        m_lastError = QStringLiteral("cannot read %1, so it was left as it is: %2").arg(file, error);
        return false;
    }
    if (loaded == Loaded::Text && isReadOnly(m_fileName)) {
        m_lastError = QStringLiteral("cannot write %1: the file is read-only").arg(file);
        return false;
    }
    const QByteArray out = TIniText(text).WithValue(section, key, value);
    if (loaded == Loaded::Text && out == text) return true;

    // Written beside and renamed over (permissions kept), so that a crash or a full
    // disk never leaves half a settings file.
    QSaveFile f(m_fileName);
    if (!f.open(QIODevice::WriteOnly)) {
        m_lastError = QStringLiteral("cannot write %1: %2").arg(file, f.errorString());
        return false;
    }
    if (f.write(out) != out.size()) {
        m_lastError = QStringLiteral("cannot write %1: %2").arg(file, f.errorString());
        f.cancelWriting();
        return false;
    }
    const bool committed = f.commit();
    {
        // Under another name the kernel's notice of it is what tells.
        TIniCache& cache = TIniCache::Instance();
        const std::lock_guard<std::mutex> lock(cache.Lock());
        cache.Forget(m_fileName);
    }
    if (!committed) {
        m_lastError = QStringLiteral("cannot write %1: %2").arg(file, f.errorString());
        return false;
    }
    return true;
}

bool TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
