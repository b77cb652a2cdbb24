#pragma once
// TfrmInutilizacaoNFCe: a range of document numbers that will never be used, voided at the tax authority
// through the NFC-e generator. Kind "NFCE" proposes model 65 and the company's NFC-e series, any other kind
// model 55 and its NF-e series. The dialog stays open after a failure.
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace fiscal {

class TfrmInutilizacaoNFCe : public QDialog {
    Q_OBJECT
public:
    TfrmInutilizacaoNFCe(QWidget *owner, const QString &tipo);

    QLineEdit *edAno = nullptr, *edModelo = nullptr, *edSerie = nullptr, *edNroInicial = nullptr,
              *edNroFinal = nullptr, *edJustificativa = nullptr;
    QPushButton *btConfirmar = nullptr, *btCancelar = nullptr;

    void btConfirmarClick();
    void btCancelarClick();
};

} // namespace fiscal
