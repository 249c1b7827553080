#pragma once
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;

// "Label Format Download ...": holds an Intermec format download until the labeller of
// the port reports it holds no label (status 17 or 18), and closes by itself then.
// The printer timer goes on polling meanwhile; that is what brings the status.
//
// A labeller that is unplugged never reports empty: the operator may cancel (the
// button, or Esc), which cancels the download. Closing the window does nothing.
class TfrmEmptyPtr : public QDialog {
    Q_OBJECT
public:
    // `printerStatus` reads the PrinterStatus of the port (0 or 1).
    TfrmEmptyPtr(int port, std::function<int()> printerStatus, QWidget* parent = nullptr);

    // The status is looked at again whenever the sender emits the signal (the engine's
    // statusText), besides every tick of Timer1.
    template <class Sender, class Signal> void WakeOn(const Sender* sender, Signal signal) {
        connect(sender, signal, this, [this] { CheckStatus(); });
    }

    int Port() const { return m_port; }
    static bool IsEmpty(int status) { return status == 17 || status == 18; }

    QLabel* lblComment;
    QTimer* Timer1;
    QPushButton* cmdCancel;

    void FormShow();
    void Timer1Timer();
    // Closes the prompt, confirmed, once the labeller reports empty.
    void CheckStatus();
    void cmdCancelClick();

    // Esc: the way out.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    int m_port;
    std::function<int()> m_printerStatus;
    bool m_cancelled = false;
};

// The station shows TEmptyLabellerRequest (labels/uPrint.h) with this prompt; it returns
// false when the operator cancelled.
void RegisterEmptyLabellerDialog();
