/*
 * Builds the About window (the product name, the version of the running program's file, and one OK
 * button) and registers it as the handler of the About dialog request. The station also shows it
 * modeless as a splash window.
 */
#include "app/fAbout.h"

#include "base/uForms.h"
#include "base/uHelpers.h"
#include "base/uPrompts.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Vorn"));
    setCursor(Qt::BlankCursor);
    auto* title = new QLabel(QStringLiteral("Vorn"), this);
    title->setObjectName(QStringLiteral("lblProduct"));
    SetPointSize(title, 36);
    // The font is read back after SetPointSize, so making it bold keeps the 36-point size.
    QFont big = title->font();
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);
    lblVersion->setText(QStringLiteral("Version - ") +
                        FileVersionText(QCoreApplication::applicationFilePath(), false));
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(title);
    lay->addWidget(lblVersion);
    lay->addWidget(ok, 0, Qt::AlignCenter);
}

void RegisterAboutDialog() {
    // Each About request runs the dialog modally over DialogParent() and reports true only when it
    // is closed with OK.
    RegisterDialog<TAboutRequest>([](TAboutRequest&) {
        TfrmAbout about(DialogParent());
        return about.exec() == QDialog::Accepted;
    });
}
