#pragma once
#include <QDialog>
#include <QPointer>

class QLabel;

// "Label Download ...": shown, not modal, while a format goes to a labeller.
class TfrmLoading : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLoading(QWidget* parent = nullptr);
    QLabel* lblComment;
};

// Shows TfrmLoading from the engine's downloadStarted to its downloadFinished. It
// belongs to the engine it is attached to.
class TLoadingNotice : public QObject {
    Q_OBJECT
public:
    template <class Engine> static TLoadingNotice* Attach(Engine* engine) {
        auto* notice = new TLoadingNotice(engine);
        connect(engine, &Engine::downloadStarted, notice, &TLoadingNotice::Open);
        connect(engine, &Engine::downloadFinished, notice, &TLoadingNotice::Close);
        return notice;
    }
    explicit TLoadingNotice(QObject* owner);
    ~TLoadingNotice() override;

    void Open();
    void Close();
    // The notice on screen now, if any.
    TfrmLoading* Form() const { return m_form; }

private:
    QPointer<TfrmLoading> m_form;
};
