#include "base/uForms.h"

#include <QLabel>

QLabel* NamedLabel(QWidget* parent, const char* name, int points) {
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    if (points > 0) {
        QFont f = l->font();
        f.setPointSize(points);
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}
