#pragma once
// Small pieces every form uses.
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

// A label with the object name the tests and the station know it by, in a large
// bold font (points) readable from a distance.
QLabel* NamedLabel(QWidget* parent, const char* name, int points = 0);
// A button named as the form's control ("cmdOK"); the default one answers Enter.
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption, bool isDefault = false);
// Entry boxes, lists and check boxes named as the form's controls, in a font of that
// size (points, 0: the form's). A read-only box shows a value and takes no focus; a
// list only allows picking.
QLineEdit* NamedEdit(QWidget* parent, const char* name, int points, bool readOnly = false);
QComboBox* NamedList(QWidget* parent, const char* name, const QStringList& items, int points);
QCheckBox* NamedCheck(QWidget* parent, const char* name, const QString& caption, int points);
// Enter in the form's entry boxes, lists and check boxes moves to the next field, as
// on every screen of the station; on a button it presses the button. No half-filled
// form is saved by an Enter meant for the next field.
void EnterMovesToNextField(QWidget* form);
// A key a message took from the operator, handed on to the window it was meant for
// once the message has closed: the first command of `window` with that shortcut runs
// when it is enabled (a disabled one holds its key, as on the menu); a key that is no
// command's goes to the control of the window that has the focus (a dialog's list
// under the message gets its arrow). Nothing happens when another window came up
// meanwhile.
void ReplayKey(QWidget* window, QKeyCombination key);

// A caption in a font of that size.
QLabel* Caption(const QString& text, int points);
// The font of the widget at that size.
void SetPointSize(QWidget* w, int points);
// The buttons at the foot of a form, on its right.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);

// Bounds each box by the width of its column (TextColumnWidths); a column without
// a width leaves its box as it is.
struct TBoxColumn {
    QLineEdit* Box;
    const char* Column;
};
void BoundToColumns(const QHash<QString, int>& widths, std::initializer_list<TBoxColumn> boxes);

// A label for a figure or a name the station shows from a distance. Its font is as
// large as its nominal size allows while the widest text it must show still fits its
// width, so no digit is ever lost on a small screen; a text wider than that is
// shortened with "…" rather than cut off.
class TFitLabel : public QLabel {
    Q_OBJECT
public:
    TFitLabel(QWidget* parent, const char* name, QString widest);

    // The font's pixel size on this screen before fitting (the window sets it from
    // the screen's size), and the least it may fall to.
    void SetNominalPixelSize(int px);
    int NominalPixelSize() const { return m_nominal; }
    static constexpr int kLeastPixelSize = 10;

    const QString& Widest() const { return m_widest; }
    // The text fits the label's width in its font now.
    bool Fits(const QString& text) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void refit();
    QString m_widest;
    int m_nominal = 20;
};
