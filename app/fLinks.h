#pragma once
// The full state of every link of the station (scale, database, labellers, DBF server):
// what each says and, where one is at fault, what to check. The foot line has room for
// a few words of each; this has room for all of them, a key away.
#include <QDialog>

class QVBoxLayout;

class TfrmLinks : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLinks(QWidget* parent = nullptr);

private:
    void showLinks();
    QVBoxLayout* m_rows;
    int m_px;
};
