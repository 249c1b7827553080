#pragma once
// The packaging material window: the film, valve, filter, can or end lots loaded on
// the machine. Asked for through the dialog host; the form registers itself with the
// line records.
#include "base/uDialogs.h"

#include <QDialog>
#include <QHash>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

struct TPackagingMaterialsRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("PackagingMaterials")
};
// The station shows TPackagingMaterialsRequest with ShowPackagingMaterials.
void RegisterPackagingMaterialsDialog();

// The window for the current product, modal; true when the materials were saved.
bool ShowPackagingMaterials();

class TfrmFilm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFilm(QWidget* parent = nullptr);

    // Designed texts, which machines without materials of their own keep.
    static constexpr const char* kTopCaption = "Enter Top Material";
    static constexpr const char* kMidCaption = "Enter Middle Material";
    static constexpr const char* kBoxCaption = "Mfg. Date";

    QLabel* lblMach;
    QLabel* lblTop;
    QLabel* lblTopSupplier;
    QLineEdit* txtTopCode;
    QLabel* lblTopBox1;
    QLineEdit* txtTopBox1;
    QLabel* lblTopBox2;
    QLineEdit* txtTopBox2;
    QLabel* lblMid;
    QLabel* lblMidSupplier;
    QLineEdit* txtMidCode;
    QLabel* lblMidBox1;
    QLineEdit* txtMidBox1;
    QLabel* lblMidBox2;
    QLineEdit* txtMidBox2;
    QLabel* lblLow;
    QLabel* lblLowSupplier;
    QLineEdit* txtLowCode;
    QLabel* lblLowBox1;
    QLineEdit* txtLowBox1;
    QLabel* lblMsg;
    QPushButton* btnOkay;

    void FormShow();
    void btnOkayClick();
    // The box's entry is long enough for its limit; otherwise says so and puts the
    // focus into it.
    bool CheckBox(QLineEdit* box);
    // The limit the supplier table gave the box; 0: none.
    int Limit(const QLineEdit* box) const { return m_limits.value(box, 0); }
    // What the box takes ("5 or 6 characters"), empty when anything goes; and what it is,
    // in the operator's words: its row and its caption ("Film, Roll").
    QString Expects(const QLineEdit* box) const;
    QString FieldName(const QLineEdit* box) const;
    QString Supplier() const { return m_supplier; }

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void fillCodes();
    void applySupplierTable();
    void layOutRows();
    void setLimit(QLineEdit* box, int length);

    QString m_supplier;
    QHash<const QLineEdit*, int> m_limits;
};
