/*
 * Shows a non-modal "Label Download" notice that does not take focus, and a QObject that opens it
 * on downloadStarted and deletes it on downloadFinished. m_form is a QPointer, so deleting a form
 * that is already gone deletes null and does nothing.
 */
#include "labels/fLoading.h"

#include "base/uForms.h"
#include "base/uPrompts.h"

#include <QLabel>
#include <QVBoxLayout>

TfrmLoading::TfrmLoading(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLoading"));
    setWindowTitle(QStringLiteral("Label Download ..."));
    setCursor(Qt::BlankCursor);
    setModal(false);
    // A notice: the keyboard stays with the window the operator works in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    lblComment = NamedLabel(this, "lblComment", 20);
    lblComment->setAlignment(Qt::AlignCenter);
    lblComment->setText(QStringLiteral("Loading Label Format, Please Wait ..."));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lblComment);
}

TLoadingNotice::TLoadingNotice(QObject* owner) : QObject(owner) {}

TLoadingNotice::~TLoadingNotice() {
    delete m_form.data();
}

void TLoadingNotice::Open() {
    // A second Open before Close reuses the existing form and raises it.
    if (!m_form) m_form = new TfrmLoading(DialogParent());
    m_form->show();
    m_form->raise();
}

void TLoadingNotice::Close() {
    // The form is deleted, not hidden, so the next Open builds a fresh one.
    delete m_form.data();
}
