#pragma once
// A Windows INI file that several programs (and the plant's older stations) share:
// each write opens, writes and closes it; a read is answered from the file as last
// read, kept until the kernel tells of a change to it by anyone. It is read
// as the Windows profile functions read it, and a write changes one line and leaves
// every other byte of the file as it was: the file is edited by hand and by
// programs we do not know, and what we cannot parse is theirs, not ours to drop.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>

// The text of an INI file, parsed once. Lines end in LF (a CR before it is part of
// the line end); a UTF-8 byte order mark at the start is skipped; `[name]` opens a
// section; `name=value` is a key, with blanks around the name and the value
// trimmed; a line starting with ';' is a comment; any other line is kept and
// ignored. The first of a repeated section, and the first of a repeated key within
// it, is the one read and written. Names are compared without case.
class TIniText {
public:
    explicit TIniText(QByteArray text);

    // The value, decoded as UTF-8 when it is valid UTF-8, else as Latin-1 (older
    // stations write ANSI), with one pair of surrounding double or single quotes
    // removed. Nothing when the section or the key is missing.
    std::optional<QString> Value(const QString& section, const QString& key) const;

    // The text with the key set to the value: its line is changed, or the key is
    // added after the last key of its section, or a new section is added at the end.
    // New lines end as most of the file's lines do (CRLF when the file has none, as
    // Windows writes). Every other byte is kept. A CR or LF in the value becomes a
    // blank; a value that would read back without its surrounding blanks or quotes is
    // written inside double quotes. The names must pass NameProblem().
    QByteArray WithValue(const QString& section, const QString& key, const QString& value) const;

    // Why a section or key name cannot be written so that it reads back as itself;
    // empty when it can.
    static QString NameProblem(const QString& section, const QString& key);

private:
    struct TLine {
        enum Kind { Other, Comment, Section, Key };
        Kind kind = Other;
        qsizetype begin = 0;      // first byte of the line
        qsizetype end = 0;        // end of its content, before CR LF or LF
        qsizetype next = 0;       // first byte of the next line
        qsizetype valueBegin = 0; // Key: the value's bytes, blanks trimmed, after the
        qsizetype valueEnd = 0;   //      blanks that follow '='
        qsizetype afterEq = 0;    // Key: the byte after its '='
        QString name;             // Section, Key: trimmed and decoded
    };

    // Index of the first line of the first section of that name, or -1.
    qsizetype findSection(const QString& section) const;
    // Index of the first key line of that name in the section opened at line s, or -1.
    qsizetype findKey(qsizetype s, const QString& key) const;
    QByteArray lineEnd() const;

    QByteArray m_text;
    qsizetype m_bodyBegin = 0; // after a byte order mark
    QVector<TLine> m_lines;
};

class TIniFile {
public:
    explicit TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString& FileName() const { return m_fileName; }

    // Missing file, section or key: the default. Names are compared without case. A
    // file that exists but cannot be read also gives the default, and LastError()
    // says why.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // The value, or nothing when the file, the section or the key is missing.
    std::optional<QString> Read(const QString& section, const QString& key) const;
    // Empty or not a whole number (decimal, or hexadecimal after '$' or "0x"): the default.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Stored as "1"/"0"; any other number counts as true.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Keeps every other byte of the file: sections, keys, comments, unknown lines and
    // line ends. The file is written beside and renamed over, with its permissions
    // kept. False, with LastError() saying why, when the names cannot be written, the
    // existing file cannot be read or written, or the new file cannot be written.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);

    // What the last access could not do, and to which file, in words for the
    // operator; empty after an access that succeeded.
    const QString& LastError() const { return m_lastError; }

private:
    QString m_fileName;
    mutable QString m_lastError;
};
