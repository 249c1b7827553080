#pragma once
// Small pieces every form uses.
#include <QString>

class QLabel;
class QWidget;

// A label with the object name the tests and the station know it by, in a large
// bold font (points) readable from a distance.
QLabel* NamedLabel(QWidget* parent, const char* name, int points = 0);
