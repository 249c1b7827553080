#pragma once
// A Windows INI file, opened, read or written, and closed again on every access so
// that several programs (and the plant's older stations) can share it.
#include <QString>

class TIniFile {
public:
    explicit TIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString& FileName() const { return m_fileName; }

    // Missing file, section or key: the default. Names are compared without case.
    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Empty or not a whole number: the default.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Stored as "1"/"0"; any other number counts as true.
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Keeps every other section, key and comment of the file, and its line ends.
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool WriteInteger(const QString& section, const QString& key, int value);
    bool WriteBool(const QString& section, const QString& key, bool value);

private:
    QString m_fileName;
};
