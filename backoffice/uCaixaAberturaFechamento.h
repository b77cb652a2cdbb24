#pragma once
// TfrmCaixaAberturaFechamento: opens a cash session (mode 'A') or closes the current one (any other letter) with
// the counted amounts per payment form; TfrmCaixaDigitaValor adds up the counted amounts of one form.
#include "backoffice/CaixaSessao.h"
#include "core/CampoNumero.h"
#include "core/RegistroTelas.h"
#include "core/uModelo.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace backoffice {

class TfrmCaixaDigitaValor : public core::TfrmModelo {
    Q_OBJECT
public:
    TfrmCaixaDigitaValor(QWidget *owner, const QString &descricao_forma);

    QLabel *lbForma = nullptr, *lbValorAcumulado = nullptr;
    core::CampoNumero *edValor = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;
    core::Currency valor_acumulado;

    // Enter in edValor: adds the typed value and moves to "Confirma".
    void edValorEnter();
    void btConfirmaClick();
    void btCancelarClick();
};

class TfrmCaixaAberturaFechamento : public core::TfrmModelo {
    Q_OBJECT
public:
    // Asks for a user holding b_acesso_abertura_caixa unless id_usuario_confirmado already names one, then runs
    // the refusals of the mode; a refusal throws core::Abort after its message.
    TfrmCaixaAberturaFechamento(QWidget *owner, const QString &tipomovimento, int id_usuario_confirmado = 0);

    QLabel *lbTipoMovimentoCaixa = nullptr;
    QLineEdit *edUsuario = nullptr, *edData = nullptr, *edObservacao = nullptr;
    QComboBox *cbPeriodo = nullptr;
    core::CampoNumero *edValorDinheiro = nullptr, *edValorCartao = nullptr, *edValorCheque = nullptr, *edValorOutros = nullptr;
    QTableWidget *dbgrd1 = nullptr;
    QWidget *grNumKeys = nullptr;
    QPushButton *btEntradaMovimento = nullptr, *btSaidaMovimento = nullptr, *btAbrirGaveta = nullptr;
    QPushButton *btConfirma = nullptr, *btCancelar = nullptr;

    QString tmovimento;
    int id_usuario_caixa = 0;
    QString nome_usuario_caixa;
    QString sCamImpCaixa;
    bool bFechamentoCaixaEmail = false;
    QString sEmailFechamentoCaixa;
    bool permite_venda_aberta = false, permite_outro_usuario = false, permite_pag_antecipado = false,
         buscar_valores = false;

    // The expected amounts (cdsMovimentosForma), edited locally.
    QVector<LinhaFormaCaixa> cdsMovimentosForma;

    bool fechamento() const { return tmovimento != QLatin1String("A"); }
    ValoresInformados valoresDigitados() const;

    void CarregaMovimentos();
    void CarregaValoresMovimento();
    // A click on the "Total" column of a row: the amount dialog replaces the row's total when confirmed.
    void editaTotal(int linha);
    // A key of the on-screen keypad ("0".."9", ",", "Del", "ENTER", "LIMPAR").
    void teclaNumerica(const QString &tecla);
    void btConfirmaClick();
    void btCancelarClick();
    void btAbrirGavetaClick();
    void btEntradaMovimentoClick();
    void btSaidaMovimentoClick();

protected:
    void showEvent(QShowEvent *ev) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    void preencheGrade();
    void movimento(const QString &tipo);
    void imprime(const QString &titulo);
    void finaliza();
};

QDialog *criaCaixaAberturaFechamento(const core::ArgumentosTela &a);

} // namespace backoffice
