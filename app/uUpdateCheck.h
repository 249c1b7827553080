#pragma once
// The login's look for a program update, with the operator's question.
#include <QByteArray>
#include <QString>

// What the login does after its look in the update folder.
enum class TUpdateCheck { GoOn, Restart };

// The login's look in the update folder (`path`/UpdatVorn): a signed program newer
// than the running one is offered ("Update now?") and, on Yes, put in the running
// program's place (Restart: the station ends and starts the new program). A program
// that is not signed with the site's key is refused with a message and logged; the
// shift goes on with the running program.
TUpdateCheck CheckForUpdate(const QString& path, const QString& runningProgram, const QString& runningVersion,
                            const QByteArray& publicKey);
