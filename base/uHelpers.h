#pragma once
// Small helpers used all over the station.
#include <QChar>
#include <QString>

// The four parts of a file's version record, "%.3d." each when padded, "%d."
// otherwise, joined; empty when the file has none or cannot be read.
QString FileVersionText(const QString& fileName, bool padded);

// "%.*d": at least `width` digits.
QString ZeroPad(int value, int width);

// Digits, backspace and one '.'; anything else becomes QChar(0) (swallowed).
QChar NumericKeyFilter(QChar key, const QString& currentText);
// Digits and backspace; with `letters` also ' ', 'A'..'Z', 'a'..'z'; else QChar(0).
QChar CodeKeyFilter(QChar key, bool letters);

enum class TParity { None, Even, Odd };
// 'E' even, 'O' odd, anything else none.
TParity ParityCode(char letter);

// Clears the read-only attribute and deletes the file; true when it is gone.
bool ForceDeleteFile(const QString& fileName);
// Replace `target` by a copy of `source` (or by renaming it). Naming the same file
// twice is success without touching it: deleting the target would delete the source.
bool ReplaceByCopy(const QString& source, const QString& target);
bool ReplaceByRename(const QString& source, const QString& target);
