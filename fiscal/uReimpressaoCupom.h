#pragma once
// TfrmReimpressaoCupom: the closed sales of the company in a period, one row per sale and payment form, with
// the items of the focused sale. Mode "C" cancels a sale of an open cash session (never one whose NFC-e, SAT or
// MF-e document is still live: that is cancelled in the fiscal coupon console); any other mode reprints the
// non-fiscal receipt. Also the two sales reports, the late NFC-e of the focused sale and the NF-e of the ticked sales.
#include "core/Database.h"
#include "core/uModelo.h"
#include "platform/reports/DataSource.h"
#include "platform/reports/Report.h"

#include <QDate>
#include <QList>
#include <QString>

#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QTableWidget;
class QToolButton;

namespace core {
class EmissorFiscal;
}

namespace fiscal {

// The filters of the sales list.
struct FiltroReimpressao {
    QDate inicial, final_;
    int situacao = 0;      // 0 all, 1 issued (status 1), 2 cancelled (status 2)
    int tipoVenda = 0;     // 0 all, 1..5: 'M', 'D', 'B', 'C', 'P'
    int tipoFiscal = 2;    // 0 all, 1 fiscal (NFE, NFCE, SAT), 2 without fiscal document
    QList<int> formas;     // the ticked payment forms; none: every form
    QString cupom;         // the receipt number, digits
    QString cliente;       // part of the customer's name
    bool ordenaCliente = false;
};

// One row per sale and closing payment form (duplicates removed) of the company's closed sales dated in the
// period, with their cash session, under the filters; every value bound.
core::Result ListaVendasReimpressao(core::Connection &c, int empresa, const FiltroReimpressao &f);
// The items of a sale of the company, by item number.
core::Result ItensVendaReimpressao(core::Connection &c, int empresa, int id_venda);

struct FormaPagamentoLista {
    int id = 0;
    QString descricao;
};
// The payment forms of the company, by id.
QList<FormaPagamentoLista> FormasPagamentoEmpresa(core::Connection &c, int empresa);

// The permission column that allows cancelling a sale of the kind ('M' and 'C' tables, 'D' delivery, 'P'
// checkout, 'B' counter); empty for any other kind.
QString ColunaPermissaoCancelamento(const QString &tipoVenda);

// The fiscal state of a sale as read now: its kind and keys.
struct SituacaoFiscalVenda {
    bool existe = false;
    int situacao = 0;
    QString tipoFiscal, chave, chaveCancelamento, chavePendente;
    // An NFC-e, SAT or MF-e document issued (or pending) and not cancelled: the sale cannot be cancelled alone.
    bool documentoVivo() const;
};
SituacaoFiscalVenda LeSituacaoFiscalVenda(core::Connection &c, int empresa, int id_venda);

// The refusal of a cancel while the sale's fiscal document is live.
QString textoDocumentoFiscalVivo(const SituacaoFiscalVenda &s);

// The two reports over the listed rows: "Vendas" and, grouped by customer, "Vendas por Cliente" (landscape).
struct RelatorioReimpressao {
    reports::MemTable dados;
    reports::Report relatorio;
};
std::unique_ptr<RelatorioReimpressao> MontaRelatorioVendas(const core::Result &lista, const QString &titulo, bool porCliente);
// " RELATÓRIOS DE VENDAS DE dd/mm/yyyy -  ATÉ dd/mm/yyyy" (or "... DE VENDAS POR CLIENTE DE ...").
QString TituloRelatorioVendas(const QDate &inicial, const QDate &final_, bool porCliente);

class TfrmReimpressaoCupom : public core::TfrmModelo {
    Q_OBJECT
public:
    // Mode "C": the cancel mode; any other: the reprint mode. Both dates today.
    TfrmReimpressaoCupom(QWidget *owner, const QString &modo);
    ~TfrmReimpressaoCupom() override;

    const QString modo;
    bool modoCancelamento() const { return modo == QLatin1String("C"); }

    QDateEdit *dtInicial, *dtFinal;
    QLineEdit *edCupom, *edNomeCliente;
    QButtonGroup *rgFiltroSituacao, *rgFiltroTipo, *grptTipo;
    QListWidget *ckFormaPgto;
    QCheckBox *CBCliente;
    QTableWidget *gdVendas, *gdItens;
    QLabel *lbTotalValor, *lbTotalItens, *lblInfo, *lbAtalhos;
    QProgressBar *ProgressBar1;
    QPushButton *btPesquisar, *btImprimir, *btCancelarVenda, *btGerarNFCe, *btGerarNFe, *btSair;
    QToolButton *btImprimirRelatorio;
    QAction *acRelatorioVendas, *acRelatorioVendasCliente, *acMarcar, *acMarcarTodas, *acDesmarcarTodas;

    // The sales and items as listed.
    const core::Result &qrVendas() const { return m_vendas; }
    const core::Result &qrItens() const { return m_itens; }
    // The filters as the controls hold them.
    FiltroReimpressao filtro() const;

    // The ids of the ticked rows' sales, in list order, each once.
    QList<int> RegistrosSelecionados() const;
    bool marcado(int linha) const;
    void marca(int linha, bool marcado);
    // Focuses a row (the items follow).
    void focaLinha(int linha);
    int linhaAtual() const;

    // First showing: the company's payment forms all ticked, "Não Fiscal", the search, the cancel-ticket setting.
    void FormShow();
    void btPesquisarClick();
    void CarregaItens();
    void gdItensDblClick();
    void MarcaDesmarca();   // F1
    void MarcaTodas();      // F2
    void DesmarcaTodas();   // F3
    void btImprimirClick();
    void btCancelarVendaClick();
    void ImprimeRelatorio(bool porCliente);
    void btGerarNFCeClick();
    void btGerarNFeClick();

    // The NFC-e issuer of "Gerar NFC-e" (the NFC-e generator by default; tests may give another).
    core::EmissorFiscal *emissor = nullptr;
    // The report last shown in the preview (tests read it).
    RelatorioReimpressao *ultimoRelatorio() { return m_relatorio.get(); }

protected:
    void showEvent(QShowEvent *ev) override;

private:
    void preencheVendas();
    void preencheItens();
    QString campo(const char *nome) const;
    core::Result m_vendas, m_itens;
    QList<bool> m_marcas;
    bool m_mostrado = false;
    bool m_imprimeCancelamento = false;
    std::unique_ptr<core::EmissorFiscal> m_emissorPadrao;
    std::unique_ptr<RelatorioReimpressao> m_relatorio;
};

} // namespace fiscal
