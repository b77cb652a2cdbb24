#pragma once
// TfrmAliquotas: the matrix of interstate ICMS rates (one row per origin state, one column per destination).
#include <QDialog>
#include <QStringList>

class QPushButton;
class QTableWidget;

namespace fiscal {

class TfrmAliquotas : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAliquotas(QWidget *owner = nullptr);

    // Destination states in the grid's order.
    static const QStringList &Destinos();

    QTableWidget *grdAliquotas;
    QPushButton *btSalvar, *btCancelar;

    void FormShow();
    // Writes every row back (all 27 rates by id) in one transaction and closes.
    void btSalvarClick();

protected:
    void showEvent(QShowEvent *ev) override;

private:
    QVector<int> m_ids;
    bool m_lido = false;
};

} // namespace fiscal
