#include "labels/fTest.h"

#include "base/uForms.h"
#include "base/uPrompts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {
// The bar code's height as a 19-point bar-code font draws it, with the text below.
constexpr int kBarsHeight = 48;
constexpr int kMargin = 4;

QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    QFont f(QStringLiteral("Tahoma"));
    f.setBold(true);
    l->setFont(f);
    SetPointSize(l, 12);
    l->setBuddy(buddy);
    return l;
}
} // namespace

TBarcodeEdit::TBarcodeEdit(QWidget* parent, const char* name) : QLineEdit(parent) {
    setObjectName(QLatin1String(name));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_symbol = Code39Symbol(text);
        update();
    });
}

QSize TBarcodeEdit::sizeHint() const {
    // A dozen characters and the start and stop characters, 13 modules each, at two
    // pixels a module on a 768-line panel.
    const int margin = ScaledPx(kMargin);
    return QSize((12 + 2) * 13 * ScaledPx(2) + 2 * margin,
                 ScaledPx(kBarsHeight) + fontMetrics().height() + 3 * margin);
}

QSize TBarcodeEdit::minimumSizeHint() const {
    return sizeHint();
}

void TBarcodeEdit::paintEvent(QPaintEvent* e) {
    if (!m_symbol.Ok() && !text().isEmpty()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QRect area = rect();
    p.fillRect(area, Qt::white);
    p.setPen(QColor(128, 128, 128));
    p.drawRect(area.adjusted(0, 0, -1, -1));
    if (!m_symbol.Ok()) return;
    // Whole pixels per module keep narrow and wide bars apart at any width; a symbol
    // wider than the edit is drawn at one pixel a module and cut at the right.
    const int modules = int(m_symbol.Modules.size());
    const int margin = ScaledPx(kMargin);
    const int perModule = std::max(1, (area.width() - 2 * margin) / modules);
    const int x0 = std::max(margin, (area.width() - modules * perModule) / 2);
    const int textHeight = fontMetrics().height();
    const int barsHeight = std::max(1, area.height() - textHeight - 3 * margin);
    for (int m = 0; m < modules;) {
        int run = m;
        while (run < modules && m_symbol.Modules[run] == m_symbol.Modules[m])
            ++run;
        if (m_symbol.Modules[m])
            p.fillRect(QRect(x0 + m * perModule, margin, (run - m) * perModule, barsHeight), Qt::black);
        m = run;
    }
    p.setPen(Qt::black);
    p.drawText(QRect(0, margin * 2 + barsHeight, area.width(), textHeight), Qt::AlignCenter, m_symbol.Text);
}

TfrmTest::TfrmTest(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmTest"));
    setWindowTitle(QStringLiteral("PM Bin"));
    setCursor(Qt::BlankCursor);
    txtNumber = new QLineEdit(this);
    txtNumber->setObjectName(QStringLiteral("txtNumber"));
    btnBarcode = new QPushButton(QStringLiteral("Barcode"), this);
    btnBarcode->setObjectName(QStringLiteral("btnBarcode"));
    // Enter after the number shows it: the window is worked from the keyboard.
    btnBarcode->setDefault(true);
    txtTest = new TBarcodeEdit(this, "txtTest");
    txtBlendNo = new TBarcodeEdit(this, "txtBlendNo");
    txtDesc = new TBarcodeEdit(this, "txtDesc");
    txtWeight = new TBarcodeEdit(this, "txtWeight");
    txtGrind = new TBarcodeEdit(this, "txtGrind");
    txtFeedBin = new TBarcodeEdit(this, "txtFeedBin");

    auto* grid = new QGridLayout(this);
    grid->addWidget(txtNumber, 0, 0);
    grid->addWidget(btnBarcode, 0, 1);
    grid->addWidget(txtTest, 1, 0, 1, 2);
    const struct {
        const char* Caption;
        TBarcodeEdit* Edit;
    } rows[] = {{"BLEND NUMBER:", txtBlendNo},
                {"BLEND DESCRIPTION:", txtDesc},
                {"BIN WEIGHT:", txtWeight},
                {"GRIND:", txtGrind},
                {"FEED BIN:", txtFeedBin}};
    int row = 2;
    for (const auto& r : rows) {
        grid->addWidget(caption(this, QLatin1String(r.Caption), r.Edit), row, 0);
        grid->addWidget(r.Edit, row, 1);
        ++row;
    }
    connect(btnBarcode, &QPushButton::clicked, this, &TfrmTest::btnBarcodeClick);
}

void TfrmTest::btnBarcodeClick() {
    txtTest->setText(txtNumber->text());
}

void RegisterTestBarcodeDialog() {
    RegisterDialog<TTestBarcodeRequest>([](TTestBarcodeRequest&) {
        // A window to look at: it has nothing to confirm.
        TfrmTest dlg(DialogParent());
        dlg.exec();
        return true;
    });
}
