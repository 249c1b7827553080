/*
 * Declares the product screen and the request that opens it. TfrmMspec holds the product currently
 * shown in m_spec, the list of codes being browsed with the position inside it, and every entry
 * box both by name and in tab order. The public accessors expose these without letting callers
 * change them.
 */
#pragma once
#include "base/uDialogs.h"
#include "workflow/uMspec.h"

#include <QDialog>
#include <QHash>
#include <QVector>

class QLineEdit;
class QPushButton;
class QMenuBar;
class QAction;

// "Product Specification", modal.
struct TProductScreenRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("ProductSpecification")
};
void RegisterProductScreenDialog();

// The product screen: browse, search and correct the product table.
class TfrmMspec : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMspec(QWidget* parent = nullptr);

    // The entry box of that name (txtProductCode, txtTarget, ...).
    QLineEdit* Box(const QString& name) const { return m_boxes.value(name); }

    QPushButton* cmdSelect;
    QPushButton* cmdPrevious;
    QPushButton* cmdNext;
    QPushButton* cmdExit;
    QAction* mnuFileExit;
    QAction* mnuNext;
    QAction* mnuSelect;
    QAction* mnuPrevious;
    QAction* mnuUpdate;

    // The codes Next, Previous and Select move through, reloaded after each save.
    const QVector<int>& Codes() const { return m_codes; }
    // The index in Codes of the product shown; it is kept within the list whenever the list is not
    // empty.
    int Position() const { return m_position; }
    const TMspec& Product() const { return m_spec; }

    void FormShow();
    void cmdNextClick();
    void cmdPreviousClick();
    void cmdSelectClick();
    void mnuUpdateClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showCurrent();
    void fillBoxes();
    void clearBoxes();
    bool validate();

    // The product whose fields the boxes show, and which Update fills and saves.
    TMspec m_spec;
    QVector<int> m_codes;
    int m_position = 0;
    // Every entry box by object name; an unknown name looks up as null.
    QHash<QString, QLineEdit*> m_boxes;
    // The same boxes in tab order, which the Enter key follows and wraps around.
    QVector<QLineEdit*> m_order;
};
