#pragma once
// A settings section as a table: each key with its type, its default and the member
// of the record it fills. One table reads the section and writes it back, so the two
// can never drift apart, and the tables together are the list of every key the
// station reads (the README's settings table is checked against it).
#include "base/uIniFile.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

template <class TRecord> struct TSettingKey {
    enum TKind { Integer, Boolean, Text, Character };
    TSettingKey(const char* key, int TRecord::*m, const char* def, bool written = true)
        : Key(key), Kind(Integer), IntMember(m), Default(def), Written(written) {}
    TSettingKey(const char* key, bool TRecord::*m, const char* def, bool written = true)
        : Key(key), Kind(Boolean), BoolMember(m), Default(def), Written(written) {}
    TSettingKey(const char* key, QString TRecord::*m, const char* def, bool written = true)
        : Key(key), Kind(Text), TextMember(m), Default(def), Written(written) {}
    TSettingKey(const char* key, QChar TRecord::*m, const char* def, bool written = true)
        : Key(key), Kind(Character), CharMember(m), Default(def), Written(written) {}

    const char* Key;
    TKind Kind;
    int TRecord::*IntMember = nullptr;
    bool TRecord::*BoolMember = nullptr;
    QString TRecord::*TextMember = nullptr;
    QChar TRecord::*CharMember = nullptr; // reads the first character of its text (none when empty)
    const char* Default;                  // as the file would hold it: "9600", "1", "O"
    bool Written = true;                  // false: read here, written elsewhere (or never)
};

template <class TRecord> struct TSettingSection {
    const char* Name;
    std::vector<TSettingKey<TRecord>> Keys;

    // Not inlined: GCC would check every kind of member against a small record and warn
    // of accesses that cannot happen.
    [[gnu::noinline]] void Read(const TIniFile& f, TRecord& r) const {
        const QString section = QLatin1String(Name);
        for (const TSettingKey<TRecord>& k : Keys) {
            const QString key = QLatin1String(k.Key), def = QLatin1String(k.Default);
            switch (k.Kind) {
            case TSettingKey<TRecord>::Integer:
                r.*k.IntMember = f.ReadInteger(section, key, def.toInt());
                break;
            case TSettingKey<TRecord>::Boolean:
                r.*k.BoolMember = f.ReadBool(section, key, def.toInt() != 0);
                break;
            case TSettingKey<TRecord>::Text:
                r.*k.TextMember = f.ReadString(section, key, def);
                break;
            case TSettingKey<TRecord>::Character: {
                const QString v = f.ReadString(section, key, def);
                r.*k.CharMember = v.isEmpty() ? QChar() : v.at(0);
                break;
            }
            }
        }
    }

    // Every written key is tried; the first failure is the one reported.
    [[gnu::noinline]] bool Write(TIniFile& f, const TRecord& r, QString* error) const {
        const QString section = QLatin1String(Name);
        bool ok = true;
        for (const TSettingKey<TRecord>& k : Keys) {
            if (!k.Written) continue;
            const QString key = QLatin1String(k.Key);
            bool written = false;
            switch (k.Kind) {
            case TSettingKey<TRecord>::Integer:
                written = f.WriteInteger(section, key, r.*k.IntMember);
                break;
            case TSettingKey<TRecord>::Boolean:
                written = f.WriteBool(section, key, r.*k.BoolMember);
                break;
            case TSettingKey<TRecord>::Text:
                written = f.WriteString(section, key, r.*k.TextMember);
                break;
            case TSettingKey<TRecord>::Character: {
                const QChar c = r.*k.CharMember;
                written = f.WriteString(section, key, c.isNull() ? QString() : QString(c));
                break;
            }
            }
            if (!written && ok && error) *error = f.LastError();
            ok = ok && written;
        }
        return ok;
    }

    QStringList KeyNames() const {
        QStringList out;
        for (const TSettingKey<TRecord>& k : Keys)
            out << QLatin1String(k.Key);
        return out;
    }
};
