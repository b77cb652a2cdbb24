#pragma once
// The fiscal choice of a closing ("Menu fiscal"): one panel per route the terminal's settings enable, chosen
// by a click on its picture or by the keys 2 to 5 (main keyboard or keypad). Tag is 1 when a route was
// chosen and forma_selecionada holds its text.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace fiscal {

class TfrmChamaFiscal : public QDialog {
    Q_OBJECT
public:
    explicit TfrmChamaFiscal(QWidget *owner = nullptr);

    static constexpr int LarguraPainel = 319;
    static constexpr int AlturaPainel = 305;

    int Tag = 0;
    QString forma_selecionada;

    QWidget *pnImpressora = nullptr;
    QWidget *pnSAT = nullptr;
    QWidget *pnNFCE = nullptr;
    QWidget *pnECF = nullptr;
    QWidget *pnMonitor = nullptr;
    QWidget *pnDigital = nullptr;
    QPushButton *lbSAT = nullptr;
    QPushButton *lbDigital = nullptr;

    // The picture of a panel (clicking it chooses the panel's route).
    QPushButton *imagem(QWidget *painel) const;

private:
    QWidget *painel(const QString &nome, const QString &legenda, const QString &rota, QPushButton **rotulo = nullptr);
    void escolhe(const QString &rota);
    // The visible panels in order, three to a row.
    void organiza();
    bool tecla(int key);
};

} // namespace fiscal
