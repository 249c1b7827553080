#pragma once
// "Net Weight - Left/Right Bags": one bag of each filling head weighed net at the start
// of production, written with the operator's shift.
#include "base/uDialogs.h"
#include "weighing/uWeighState.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

struct TNetWeightRequest final : TDialogRequest {
    VORN_DIALOG_REQUEST("NetWeight")
};
void RegisterNetWeightDialog();

// The pair "O&kay" writes: each at most declared + tolerance, not equal, a shift chosen.
bool NetWeightsAccepted(double left, double right, double declared, int tolerance, int shift);
// A bag the dialog colours blue: from declared to declared + tolerance.
inline bool NetWeightInRange(double w, double declared, int tolerance) {
    return w >= declared && w <= declared + tolerance;
}
// The net weight record of the running product.
void SaveNetWeightRecord(int shift, double left, double right);

class TfrmNetWgt : public QDialog, public TNetWeightView {
    Q_OBJECT
public:
    explicit TfrmNetWgt(QWidget* parent = nullptr);
    ~TfrmNetWgt() override;

    QLabel* lblLeftBag;
    QLabel* lblRightBag;
    QLineEdit* txtLeftWgt;
    QLineEdit* txtRightWgt;
    QLabel* lblShift;
    QComboBox* cboShift;
    QLabel* lblDeclWgt;
    QLabel* lblTol;
    QPushButton* btnOkay;

    void btnOkayClick();
    bool LeftWeightEmpty() const override;
    void SetLeftWeight(const QString& text) override;
    void SetRightWeight(const QString& text) override;
    int Tolerance() const { return m_tolerance; }

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void leftChanged();
    void rightChanged();
    void shiftChanged();
    void shiftLeft();
    void colour(QLabel* label, bool blue);

    double m_declared = 0;
    int m_tolerance = 0;
    double m_left = 0;
    double m_right = 0;
};
