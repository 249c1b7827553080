#pragma once
// Small pieces every form uses.
#include <QCheckBox>
#include <QColor>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QAbstractScrollArea;
class QComboBox;
class QListWidget;
class QLineEdit;
class QWidget;

// How large the station draws its forms. A form is designed in points for a panel of
// 768 lines at 96 dpi and keeps that look there; on a taller panel everything grows by
// its height (1080 lines: 1080/768 as large), and never shrinks below the design, so
// a form read from two metres stays readable whatever the panel. Set once at start
// from the primary screen; it also sets the application's font, the text of every
// message box and every widget no form sizes itself.
void SetStationScreenHeight(int lines);
// How much larger than designed (at least 1).
double StationScale();
// A length a form was designed with (pixels on a 768-line panel), on this screen.
int ScaledPx(int designPx);
// A form's design size in points, in pixels on this screen.
int PointsPx(int points);
// The body text of the station, about 2.4 % of the screen's height.
inline constexpr int kBodyDesignPx = 18;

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
// The font of the widget at that design size (points), scaled to the screen.
void SetPointSize(QWidget* w, int points);
// The buttons at the foot of a form, on its right.
QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons);

// A list as wide as its widest item and as high as `rows` of its rows (-1: all of
// them): what it holds is read whole, and only a longer list scrolls. Called again
// once its items change.
void FitListToItems(QListWidget* list, int rows = -1);
// A text box large enough for that many characters of its font on that many lines.
void SetTextCells(QAbstractScrollArea* box, int columns, int lines);

// Items side by side in rows as wide as the layout, a new row where the next item
// would not fit: each item stays whole and a row always breaks between two of them.
class TFlowLayout : public QLayout {
public:
    // `gap` between the items of a row, `rowGap` between rows (pixels).
    TFlowLayout(QWidget* parent, int gap, int rowGap);
    ~TFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The height the items take in that rectangle's width; placed there when `apply`.
    int place(const QRect& rect, bool apply) const;
    QList<QLayoutItem*> m_items;
    int m_gap, m_rowGap;
};

// A check box whose caption takes more lines when its width is short, for a caption
// too long for one line of its form.
class TWrapCheck : public QCheckBox {
public:
    TWrapCheck(QWidget* parent, const char* name, const QString& caption, int points);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    // Where the caption goes in a box of that width.
    QRect captionRect(int width) const;
    int captionLeft() const;
};

// A screen's keys as one legend ("F - Fill", "D - Dump" ...), in a font of that size
// (points, 0: the form's): it wraps between two keys as the width needs, never within one.
QWidget* KeyLegend(QWidget* parent, const char* name, const QStringList& items, int points = 0);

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
//
// It lives in a cell of its own, and the cell is what a layout holds: a new text (a
// bag's weight, the seconds, a link's state) repaints the label and never lays the
// window out again, since the cell has no layout for the label's geometry request to
// reach. Hiding the label hides its cell.
class TFitLabel : public QLabel {
    Q_OBJECT
public:
    TFitLabel(QWidget* parent, const char* name, QString widest);

    // What a layout holds in the label's place; deleting it deletes the label.
    QWidget* Cell() const { return m_cell; }
    void setVisible(bool visible) override;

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
    QWidget* m_cell;
    QString m_widest;
    int m_nominal = 20;
};

// The message lamp: lit or dark, in the same place either way, so that its blink
// repaints a circle and never lays the window out.
class TLamp : public QWidget {
    Q_OBJECT
public:
    TLamp(QWidget* parent, const char* name, QColor lit);
    void SetLit(bool on);
    bool IsLit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_colour;
    bool m_lit = false;
};
