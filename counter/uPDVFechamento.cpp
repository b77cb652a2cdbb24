/*
 * Closes a counter or checkout sale: takes a discount or surcharge and up to three payments,
 * checks them, hands the sale to tables::FechaVenda and prints the receipt. cdsVenda holds the
 * working state; the constructor loads it, the field handlers recalculate it and confirma reads
 * the controls into it once more. On first showing, FormShow settles a closing that was
 * interrupted earlier before any payment is taken. b_calcular stops the recalculation from
 * re-entering itself and, once left off, freezes the totals for printing. A hidden instance of the
 * same form serves the table closing as a receipt printer. Tag is 1 only when the sale is closed.
 */
#include "counter/uPDVFechamento.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/ServicosMenu.h"
#include "core/SessaoOperacao.h"
#include "core/TravaFechamento.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesCaixa.h"
#include "core/uMenu.h"
#include "counter/ConfirmacaoPDV.h"
#include "counter/ParcelasFiado.h"
#include "counter/uVendaFiadoCrediario.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/RelatorioBobina.h"
#include "tables/ConfirmacaoFechamento.h"
#include "tables/FechamentoVenda.h"
#include "tables/FiadoFechamento.h"
#include "tables/ImpressaoFechamento.h"
#include "tables/uControleMesaRelatorios.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QPointer>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include <stdexcept>

namespace counter {

using namespace core;
namespace chaves = settings_print::chaves;

namespace {

QString V(Currency v)
{
    return v.toBr(2);
}

QLabel *rotuloValor(QWidget *pai, const char *nome, int pontos)
{
    auto *l = new QLabel(QStringLiteral("0,00"), pai);
    l->setObjectName(QLatin1String(nome));
    QFont f = l->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + pontos);
    l->setFont(f);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// An amount with two decimals; empty is 0, a text that does not read is refused naming the field.
CampoNumero *edicaoValor(QWidget *pai, const QString &nome, const QString &campo)
{
    auto *e = new CampoNumero(pai, campo);
    e->setObjectName(nome);
    e->setAceitaVazio(true);
    e->setText(QStringLiteral("0,00"));
    return e;
}

// The closing of a counter sale that the table closing prints through: never shown.
class FechamentoBalcaoPDV : public tables::FechamentoBalcaoOculto {
public:
    // Runs the form's whole constructor, so the cash register check and the sale lookup apply here
    // too and can abort. As the form is not shown, showEvent and its recovery of an interrupted
    // closing do not run.
    FechamentoBalcaoPDV(QWidget *owner, int id_venda) : m_form(std::make_unique<TfrmPDVFechamento>(owner, id_venda, false, Currency())) {}

    // Adds the payment to the list the receipt prints from. Payments must be added before
    // ImprimeCupom, which prints only those present at that moment.
    void insereParcela(int id_formapgto, const QString &descricao, Currency valor) override
    {
        m_form->insereParcela(id_formapgto, descricao, valor, QString(), false, false, false);
        m_form->cdsVendaCalcFields();
    }

    void ImprimeCupom(int vias, int numero_cupom, Currency troco, Currency desconto) override
    {
        // Total and time are brought up to date once, then b_calcular goes off so that no
        // recalculation overwrites the change and discount handed in. It is not switched on again,
        // so payments added to this object later no longer recalculate.
        m_form->cdsVendaCalcFields();
        m_form->b_calcular = false;
        m_form->cdsVenda.numero_cupom = numero_cupom;
        m_form->cdsVenda.valor_troco = troco;
        m_form->cdsVenda.desconto = desconto;
        m_form->ImprimeCupom(false, vias);
    }

private:
    std::unique_ptr<TfrmPDVFechamento> m_form;
};

} // namespace

// The caller owns the object and, through it, the hidden form. Only the abstract base is exposed,
// so the table closing does not depend on this form's class.
std::unique_ptr<tables::FechamentoBalcaoOculto> criaFechamentoBalcaoOculto(QWidget *owner, int id_venda)
{
    return std::make_unique<FechamentoBalcaoPDV>(owner, id_venda);
}

TfrmPDVFechamento::TfrmPDVFechamento(QWidget *owner, int id_venda, bool modo_devolucao, Currency valor_devolucao) : TfrmModelo(owner)
{
    // The last two parameters accept only false and zero. Other values are refused before any sale
    // or setting is read.
    if (modo_devolucao || !valor_devolucao.isZero())
        throw std::invalid_argument("TfrmPDVFechamento: o modo de devolução não existe (use false e 0)");
    setWindowTitle(QStringLiteral("Venda - Fechamento"));

    // The current cash session.
    if (TfrmMenu *menu = frmMenu())
        menu->carregaCaixaUsuario();
    // The cash session has to be settled before the sale is loaded, because carregaVenda joins the
    // register named by RecProj().iIDCaixa and aborts when that join gives no row.
    VerificaCaixaAberto();
    carregaVenda(id_venda);

    // Settings by sale kind; a kind other than counter and checkout keeps the defaults.
    impressora_modo_pos = chaves::CXMODOIMPCAIXA.ler() == settings_print::mdEscPos;
    // Depends on tipo_venda, so it must come after carregaVenda. The queue ticket, the fiscal
    // issue and the two-copy setting are read for kind B only; for kind P they keep their
    // defaults.
    if (cdsVenda.tipo_venda == QLatin1String("P")) {
        permite_desconto = chaves::CKPERMITEDESCONTOFECHAMENTOPDV.ler();
        mensagem_txservico = chaves::EDMENSAGEMTXSERVICOPDV.ler();
        imprime_varias_vias_cupom = chaves::CKIMPRIMIRVARIASVIASCUPOMPDV.ler();
    } else if (cdsVenda.tipo_venda == QLatin1String("B")) {
        permite_desconto = chaves::CKPERMITEDESCONTOFECHAMENTOBALCAO.ler();
        mensagem_txservico = chaves::EDMENSAGEMTXSERVICOBALCAO.ler();
        utiliza_painel_senha = chaves::CKUTILIZAPAINELSENHABALCAO.ler();
        emite_fiscal = chaves::CKEMITEFISCALBALCAO.ler();
        imprime_varias_vias_cupom = chaves::CKIMPRIMIRVARIASVIASCUPOMBALCAO.ler();
        imprime_duas_vias_cupom = chaves::CKIMPRIMIRDUASVIASCUPOMBALCAO.ler();
    }
    impressora_caixa = chaves::CAMIMPCAIXA.ler();
    utiliza_gaveta = chaves::CKUTILIZAGAVETA.ler();
    nfce_contingencia = chaves::CKNFCEEMITIREMCONTINGENCIA.ler();
    sugerir_nfce_contingencia = chaves::CKNFCESUGERIRCONTINGENCIA.ler();
    const Result e = conexao().exec(QStringLiteral("select coalesce(b_utiliza_controle_cliente, false), coalesce(b_permite_troco_todas_formas, false) "
                                                   "from empresas where emp_001 = :emp"),
                                    Params{{QStringLiteral("emp"), RecProj().iEmp}});
    if (!e.isEmpty()) {
        b_utiliza_controle_cliente = e.field(0, 0).asBool();
        b_permite_troco_todas_formas = e.field(0, 1).asBool();
    }
    // Return forms are left out, so they can't be chosen as a payment. The order by code matters
    // beyond looks: the first form in this list is the one preselected in row 1.
    const Result fp = conexao().exec(QStringLiteral("select for_001, coalesce(for_002, ''), coalesce(b_fiado, false) from formapgto "
                                                    "where emp_001 = :emp and sit_001 = 4 and not coalesce(b_devolucao, false) order by for_001"),
                                     Params{{QStringLiteral("emp"), RecProj().iEmp}});
    for (int i = 0; i < fp.rowCount(); ++i)
        qrListaFormapgto << FormaPagamento{fp.field(i, 0).asInt(), fp.field(i, 1).asString(), fp.field(i, 2).asBool()};

    // Controls.
    auto *raiz = new QVBoxLayout(pnPrincipal);
    lbTotalVenda = rotuloValor(pnPrincipal, "lbTotalVenda", 14);
    raiz->addWidget(lbTotalVenda);
    auto *grade = new QGridLayout;
    raiz->addLayout(grade);
    cbDescontoAcrescimo = new QComboBox(pnPrincipal);
    cbDescontoAcrescimo->setObjectName(QStringLiteral("cbDescontoAcrescimo"));
    // The order of these items must follow the TipoAjuste values, because tipoAjuste casts the
    // index to that type and F2 selects an item by casting back. Index -1, set next, means no
    // adjustment.
    cbDescontoAcrescimo->addItems({QStringLiteral("Desconto - %"), QStringLiteral("Desconto - R$"), QStringLiteral("Acréscimo - %"),
                                   QStringLiteral("Acréscimo - R$")});
    cbDescontoAcrescimo->setCurrentIndex(-1);
    edDescontoValor = edicaoValor(pnPrincipal, QStringLiteral("edDescontoValor"), QStringLiteral("Desconto / Acréscimo"));
    grade->addWidget(new QLabel(QStringLiteral("Desconto / Acréscimo (F2)"), pnPrincipal), 0, 0);
    grade->addWidget(cbDescontoAcrescimo, 0, 1);
    grade->addWidget(edDescontoValor, 0, 2);
    for (int i = 0; i < 3; ++i) {
        cbFormaPgto[i] = new QComboBox(pnPrincipal);
        cbFormaPgto[i]->setObjectName(QStringLiteral("cbFormaPgto%1").arg(i + 1));
        // The blank first item with code 0 stands for no form chosen. It shifts the real forms by
        // one, so the first of them sits at index 1, and Delete returns a row to index 0.
        cbFormaPgto[i]->addItem(QString(), 0);
        for (const FormaPagamento &f : qrListaFormapgto)
            cbFormaPgto[i]->addItem(f.for_002, f.for_001);
        edValorPagamento[i] = edicaoValor(pnPrincipal, QStringLiteral("edValorPagamento%1").arg(i + 1),
                                          QStringLiteral("Pagamento %1").arg(i + 1));
        grade->addWidget(new QLabel(QStringLiteral("Pagamento %1").arg(i + 1), pnPrincipal), i + 1, 0);
        grade->addWidget(cbFormaPgto[i], i + 1, 1);
        grade->addWidget(edValorPagamento[i], i + 1, 2);
    }
    lbTotalPagar = rotuloValor(pnPrincipal, "lbTotalPagar", 10);
    lbTotalPagar->setStyleSheet(QStringLiteral("color: red;"));
    lbTotalPago = rotuloValor(pnPrincipal, "lbTotalPago", 6);
    lbTroco = rotuloValor(pnPrincipal, "lbTroco", 6);
    grade->addWidget(new QLabel(QStringLiteral("TOTAL A PAGAR"), pnPrincipal), 4, 0);
    grade->addWidget(lbTotalPagar, 4, 2);
    grade->addWidget(new QLabel(QStringLiteral("TOTAL PAGO"), pnPrincipal), 5, 0);
    grade->addWidget(lbTotalPago, 5, 2);
    grade->addWidget(new QLabel(QStringLiteral("TROCO"), pnPrincipal), 6, 0);
    grade->addWidget(lbTroco, 6, 2);
    lbCliente = new QLabel(pnPrincipal);
    lbCliente->setObjectName(QStringLiteral("lbCliente"));
    raiz->addWidget(lbCliente);
    lblInfo = new QLabel(pnPrincipal);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    raiz->addWidget(lblInfo);
    ckImprimirCupom = new QCheckBox(QStringLiteral("Imprimir cupom"), pnPrincipal);
    ckImprimirCupom->setObjectName(QStringLiteral("ckImprimirCupom"));
    ckImprimirCupom->setChecked(chaves::PRE_FECHAMENTOPDVCKIMPCUPOM.ler());
    raiz->addWidget(ckImprimirCupom);

    btClientes = novoBotao("btClientes", QStringLiteral("Cliente"));
    pmClientes = new QMenu(this);
    acAlterar = pmClientes->addAction(QStringLiteral("Alterar"));
    acRemover = pmClientes->addAction(QStringLiteral("Remover"));
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancela = novoBotao("btCancela", QStringLiteral("Cancelar"));

    conecta(btConfirma, this, &TfrmPDVFechamento::btConfirmaClick);
    conecta(btCancela, this, &TfrmPDVFechamento::btCancelaClick);
    conecta(btClientes, this, &TfrmPDVFechamento::btClientesClick);
    connect(acAlterar, &QAction::triggered, this, [this] { guarded([this] { AlterarCliente(); }); });
    connect(acRemover, &QAction::triggered, this, [this] { guarded([this] { RemoverCliente(); }); });
    // activated comes only from the operator's choice. Code that sets the index itself, as F2
    // does, must call cbDescontoAcrescimoChange to have the amounts recalculated.
    connect(cbDescontoAcrescimo, &QComboBox::activated, this, [this] { guarded([this] { cbDescontoAcrescimoChange(); }); });
    connect(edDescontoValor, &QLineEdit::editingFinished, this, [this] { guarded([this] { edDescontoValorExit(); }); });
    for (int i = 0; i < 3; ++i) {
        connect(edValorPagamento[i], &QLineEdit::editingFinished, this, [this, i] { guarded([this, i] { edValorPagamentoExit(i + 1); }); });
        // currentIndexChanged also fires when code sets the index, so the preselection further
        // down and the Delete key reach cod_pag without an assignment of their own. The connection
        // must therefore exist before the preselection.
        connect(cbFormaPgto[i], &QComboBox::currentIndexChanged, this, [this, i] { cdsVenda.cod_pag[i] = cbFormaPgto[i]->currentData().toInt(); });
        edValorPagamento[i]->installEventFilter(this);
        cbFormaPgto[i]->installEventFilter(this);
    }
    teclas()->enterComoTab = true;
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) { return teclaFormulario(alvo, ev); };
    resize(640, 520);

    // Start state: the stored adjustment in value, row 1 on the first form with the amount due.
    const AjusteInicial a = ajusteInicial(cdsVenda.desconto, cdsVenda.acrescimo);
    if (a.tipo != TipoAjuste::Nenhum) {
        cbDescontoAcrescimo->setCurrentIndex(int(a.tipo));
        cdsVenda.desconto_acrescimo = a.valor;
        edDescontoValor->setText(V(a.valor));
    }
    if (!qrListaFormapgto.isEmpty())
        cbFormaPgto[0]->setCurrentIndex(1);
    // The order matters: the adjustment is already in place, so the total includes it, and only
    // then is the total copied into row 1. With a total of 90,00 row 1 opens at 90,00, and
    // CalculaValorPago then works out the rest from that.
    cdsVendaCalcFields();
    cdsVenda.valor_pag[0] = cdsVenda.valor_total_venda;
    edValorPagamento[0]->setText(V(cdsVenda.valor_pag[0]));
    CalculaValorPago();
    // Row 1 starts with the whole amount, so the other rows start disabled. edValorPagamentoExit
    // enables them when the amounts call for it.
    for (int i = 1; i < 3; ++i) {
        cbFormaPgto[i]->setEnabled(false);
        edValorPagamento[i]->setEnabled(false);
    }
}

// Fills cdsVenda with one sale of the current company, or tells the operator and aborts. The joins
// to the items and to the cash register are inner ones, so a sale without items in state 4, or
// without a current register, can't be closed. Table, customer and seller are left joins and may
// be missing.
void TfrmPDVFechamento::carregaVenda(int id_venda)
{
    const Result r = conexao().exec(
        QStringLiteral(
            "select v.ven_001, coalesce(v.ven_029, 0), coalesce(v.ven_029, -1), coalesce(v.ven_025, 0), coalesce(m.mes_003, 0), "
            "  coalesce(m.mes_002, ''), coalesce(v.ven_027, ''), coalesce(v.ven_009, 0), v.dat_001_1, coalesce(v.ven_007, 0), "
            "  coalesce(v.ven_008, 0), coalesce(v.nro_pessoas, 0), coalesce(v.cpf_cliente, ''), cx.id_caixa, it.desconto, it.nro_itens, "
            "  coalesce(v.numero_cupom, 0), coalesce(v.ven_024, ''), coalesce(v.cli_001, 0), coalesce(c.cli_002, ''), "
            "  coalesce(u.usu_002, ''), it.total_itens, coalesce(v.id_orcamento, 0), coalesce(v.b_taxa_entrega, false), "
            "  coalesce(v.gorjeta, 0) "
            "from venda v "
            "join (select ven_001, emp_001, sum(coalesce(ite_005, 0)) as total_itens, sum(coalesce(desconto, 0)) as desconto, "
            "      count(*) as nro_itens from vendaitem where sit_001 = 4 group by ven_001, emp_001) it "
            "  on it.ven_001 = v.ven_001 and it.emp_001 = v.emp_001 "
            "join caixa cx on cx.id_empresa = v.emp_001 and cx.id_caixa = :caixa "
            "left join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 "
            "left join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = v.emp_001 "
            "left join usuarios u on u.usu_001 = v.id_vendedor "
            "where v.ven_001 = :venda and v.emp_001 = :emp"),
        Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("caixa"), RecProj().iIDCaixa}});
    if (r.isEmpty()) {
        informacao(QStringLiteral("Não é possível encerrar esta venda!"));
        throw Abort();
    }
    VendaPDV &v = cdsVenda;
    // Fields are read by their position in the select, so a new column belongs at the end of the
    // list. ven_029 is read twice on purpose of its null value: missing, it gives 0 in nro_venda
    // but -1 in cod_venda.
    v.id_venda = r.field(0, 0).asInt();
    v.nro_venda = r.field(0, 1).asInt();
    v.cod_venda = r.field(0, 2).asInt();
    v.id_mesa = r.field(0, 3).asInt();
    v.nro_mesa = r.field(0, 4).asInt();
    v.descricao_mesa = r.field(0, 5).asString();
    v.obs_mesa = r.field(0, 6).asString();
    v.nro_nome_mesa = QString(v.descricao_mesa + QLatin1Char(' ') + v.obs_mesa).trimmed();
    v.valor_venda = r.field(0, 7).asCurrency();
    v.data_abertura = r.field(0, 8).asDateTime();
    v.desconto = r.field(0, 9).asCurrency();
    v.acrescimo = r.field(0, 10).asCurrency();
    v.nro_pessoas = r.field(0, 11).asInt();
    v.cpf_cliente = r.field(0, 12).asString();
    v.id_caixa = r.field(0, 13).asInt();
    v.valor_desconto_itens = r.field(0, 14).asCurrency();
    v.nro_itens = r.field(0, 15).asInt();
    v.numero_cupom = r.field(0, 16).asInt();
    // Reduced to one capital letter because the rest of the form compares it with "P" and "B"
    // exactly; a stored " b" becomes "B".
    v.tipo_venda = r.field(0, 17).asString().trimmed().toUpper().left(1);
    v.cli_001 = r.field(0, 18).asInt();
    v.nome_cliente = r.field(0, 19).asString();
    v.nome_vendedor = r.field(0, 20).asString();
    v.total_itens = r.field(0, 21).asCurrency();
    v.id_orcamento = r.field(0, 22).asInt();
    v.b_taxa_entrega = r.field(0, 23).asBool();
    v.gorjeta = r.field(0, 24).asCurrency();
}

// ---- arithmetic and payment rows ----

TipoAjuste TfrmPDVFechamento::tipoAjuste() const
{
    // Without the box, or with nothing selected in it, there is no adjustment. Otherwise the index
    // itself is the type.
    const int i = cbDescontoAcrescimo ? cbDescontoAcrescimo->currentIndex() : -1;
    return i < 0 ? TipoAjuste::Nenhum : TipoAjuste(i);
}

void TfrmPDVFechamento::cdsVendaCalcFields()
{
    // With b_calcular off this returns at once and leaves total, discount, surcharge and time
    // untouched. Printing relies on that to keep figures set by hand.
    if (!b_calcular)
        return;
    b_calcular = false;
    // The discount and surcharge from the previous run go in as inputs and are overwritten by the
    // results, so cdsVenda always holds the amounts in money that belong to the current total.
    const TotalVenda t = calculaTotal(cdsVenda.total_itens, tipoAjuste(), cdsVenda.desconto_acrescimo, cdsVenda.desconto, cdsVenda.acrescimo);
    cdsVenda.desconto = t.desconto;
    cdsVenda.acrescimo = t.acrescimo;
    cdsVenda.valor_total_venda = t.valor_total_venda;
    cdsVenda.data_atual = agora();
    b_calcular = true;
}

void TfrmPDVFechamento::CalculaValorPago()
{
    // The total is refreshed first because remainder and change are measured against it. The
    // payments come from valor_pag, not from the boxes, so a caller that reacts to typing must
    // copy the boxes there beforehand. The counter:: prefix picks the free function; without it
    // the name would mean this method.
    cdsVendaCalcFields();
    const ValorPago p = counter::CalculaValorPago(cdsVenda.valor_total_venda, cdsVenda.valor_pag[0], cdsVenda.valor_pag[1], cdsVenda.valor_pag[2]);
    cdsVenda.total_pago = p.total_pago;
    cdsVenda.valor_restante = p.valor_restante;
    cdsVenda.valor_troco = p.valor_troco;
    mostraValores();
}

void TfrmPDVFechamento::mostraValores()
{
    lbTotalVenda->setText(V(cdsVenda.valor_total_venda));
    // The label captioned TOTAL A PAGAR shows what is still due, not the sale's total, so it
    // changes with each payment typed.
    lbTotalPagar->setText(V(cdsVenda.valor_restante));
    lbTotalPago->setText(V(cdsVenda.total_pago));
    lbTroco->setText(V(cdsVenda.valor_troco));
    lbCliente->setText(cdsVenda.cli_001 > 0 ? QStringLiteral("Cliente: ") + cdsVenda.nome_cliente : QString());
}

void TfrmPDVFechamento::focaSePuder(QWidget *w)
{
    // Once the key or focus change that got here has ended: a move made inside it (an amount's Enter) would
    // otherwise be undone by the move that follows it.
    QTimer::singleShot(0, this, [this, alvo = QPointer<QWidget>(w)] {
        // Tested when the timer fires, not when the move was asked for: by then the widget may
        // have been destroyed, disabled or hidden, and the request is dropped.
        if (alvo && isVisible() && alvo->isEnabled() && alvo->isVisible())
            alvo->setFocus();
    });
}

// Adds a line to cdsParcelasPagamentos, the list the receipt prints. The closing does not read it;
// confirma hands its payments to FechaVenda separately. A value the free function refuses brings a
// message and adds nothing, without stopping the caller.
void TfrmPDVFechamento::insereParcela(int id_formapgto, const QString &desc_formapgto, Currency valor, const QString &nro_autorizacao,
                                      bool dinheiro, bool antecipado, bool fiado)
{
    tables::LinhaPagamento l;
    l.id_formapgto = id_formapgto;
    l.descricao = desc_formapgto;
    l.valor = valor;
    l.nro_autorizacao = nro_autorizacao;
    l.dinheiro = dinheiro;
    l.antecipado = antecipado;
    l.fiado = fiado;
    if (!counter::insereParcela(cdsParcelasPagamentos, l))
        informacao(QStringLiteral("Valor inválido!"));
}

// A new type reinterprets the number already typed: 10 under "Desconto - %" becomes ten reais
// under "Desconto - R$". The total and the remainder are worked out again at once.
void TfrmPDVFechamento::cbDescontoAcrescimoChange()
{
    cdsVenda.desconto_acrescimo = edDescontoValor->valor();
    CalculaValorPago();
}

void TfrmPDVFechamento::edDescontoValorExit()
{
    cdsVenda.desconto_acrescimo = edDescontoValor->valor();
    // Written back so that the box shows the value as it was read, with two decimals; an emptied
    // box comes back as 0,00.
    edDescontoValor->setText(V(cdsVenda.desconto_acrescimo));
    CalculaValorPago();
}

// Offers the amount still due in a row that reads zero. With 40,00 remaining, entering a row at
// 0,00 fills in 40,00, while a row at 25,00 keeps its value. linha counts from 1. A text that does
// not read gives no value in lido, so it is left for the operator to correct.
void TfrmPDVFechamento::edValorPagamentoEnter(int linha)
{
    CampoNumero *e = edValorPagamento[linha - 1];
    const auto lido = e->valorLido();
    if (cdsVenda.valor_restante > Currency() && lido && lido->isZero()) {
        cdsVenda.valor_pag[linha - 1] = cdsVenda.valor_restante;
        e->setText(V(cdsVenda.valor_restante));
    }
    e->selectAll();
}

void TfrmPDVFechamento::edValorPagamentoExit(int linha)
{
    // Reads all three boxes, not only the one being left, so that valor_pag matches the screen
    // before the remainder is worked out.
    for (int i = 0; i < 3; ++i)
        cdsVenda.valor_pag[i] = edValorPagamento[i]->valor();
    edValorPagamento[linha - 1]->setText(V(cdsVenda.valor_pag[linha - 1]));
    CalculaValorPago();
    // The free function decides from the new remainder which rows stay open and where the focus
    // goes, so CalculaValorPago has to run before it.
    const EstadoLinhas e = aposValorLinha(linha, cdsVenda.valor_restante, cdsVenda.valor_pag[1], cdsVenda.valor_pag[2],
                                          cbFormaPgto[1]->isEnabled(), cbFormaPgto[2]->isEnabled());
    cbFormaPgto[1]->setEnabled(e.linha2);
    edValorPagamento[1]->setEnabled(e.linha2);
    cbFormaPgto[2]->setEnabled(e.linha3);
    edValorPagamento[2]->setEnabled(e.linha3);
    // foco 0 leads to the confirm button, and other values name a row counted from 1. After row 3
    // there is no further row, so the focus returns to the first form. The rows were enabled just
    // above, since focaSePuder skips a disabled widget.
    if (e.foco == 0)
        focaSePuder(btConfirma);
    else if (linha == 3)
        focaSePuder(cbFormaPgto[0]);
    else
        focaSePuder(cbFormaPgto[e.foco - 1]);
}

bool TfrmPDVFechamento::eventFilter(QObject *obj, QEvent *ev)
{
    // The filter only watches the focus arriving; the event still goes on to the base class, so
    // the widgets behave as usual.
    if (ev->type() == QEvent::FocusIn)
        for (int i = 0; i < 3; ++i) {
            if (obj == edValorPagamento[i])
                guarded([this, i] { edValorPagamentoEnter(i + 1); });
            if (obj == cbFormaPgto[i] && cbFormaPgto[i]->currentData().toInt() == 0 && isVisible()) {
                // Opened after the focus has settled, on the row that still has it: a list opened in the middle of
                // a focus change kept the keyboard and the mouse until Escape.
                QTimer::singleShot(0, this, [this, cb = QPointer<QComboBox>(cbFormaPgto[i])] {
                    // The outer tests are repeated because a form may have been chosen or the
                    // focus moved before the timer fired. A list or menu that is already open is
                    // not covered by a second one.
                    if (cb && cb->hasFocus() && cb->currentData().toInt() == 0 && isVisible() && !QApplication::activePopupWidget())
                        cb->showPopup();
                });
            }
        }
    return TfrmModelo::eventFilter(obj, ev);
}

// Returns true when the key has been dealt with here and false to leave it to the usual handling,
// such as Enter acting as Tab.
bool TfrmPDVFechamento::teclaFormulario(QWidget *alvo, QKeyEvent *ev)
{
    switch (ev->key()) {
    case Qt::Key_F2:
        cbDescontoAcrescimo->setCurrentIndex(int(TipoAjuste::DescontoValor));
        guarded([this] { cbDescontoAcrescimoChange(); });
        focaSePuder(edDescontoValor);
        return true;
    case Qt::Key_Escape:
        guarded([this] { btCancelaClick(); });
        return true;
    case Qt::Key_G:
        // Ctrl+G is consumed even when no cash drawer is in use. A plain G is passed on so that it
        // still works as a letter.
        if (ev->modifiers() & Qt::ControlModifier) {
            if (utiliza_gaveta)
                guarded([] { settings_print::AbrirGaveta(false); });
            return true;
        }
        return false;
    case Qt::Key_Delete:
        // Delete clears the form only when the key was aimed at one of the three lists, and the
        // row's amount stays. In an amount box it keeps its normal editing use.
        for (QComboBox *cb : cbFormaPgto)
            if (alvo == cb) {
                cb->setCurrentIndex(0);
                return true;
            }
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only the third list is led to its amount box explicitly; for the other lists the key is
        // passed on.
        if (alvo == cbFormaPgto[2]) {
            focaSePuder(edValorPagamento[2]);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TfrmPDVFechamento::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    if (m_mostrado)
        return;
    m_mostrado = true;
    // FormShow runs inside the show event, while the dialog is still opening. When it says the
    // form must not stay, done() is therefore queued and runs once control is back in the event
    // loop, with a result that follows Tag.
    guarded([this] {
        if (!FormShow())
            QMetaObject::invokeMethod(
                this, [this] { done(Tag == 1 ? QDialog::Accepted : QDialog::Rejected); }, Qt::QueuedConnection);
    });
}

// Returns false when the form must close at once. A closing interrupted earlier is settled first:
// with none found, or one undone, payment goes on; a completed one means the sale is already
// closed, hence Tag 1; any other outcome leaves with Tag 0. Taking payments before this step could
// close the same sale twice.
bool TfrmPDVFechamento::FormShow()
{
    switch (tables::recuperaFechamento(conexao(), sessaoAtual(), emissorFiscal(), dialogs(), RecProj().iEmp, cdsVenda.id_venda, false)) {
    case tables::Recuperacao::Nenhuma:
    case tables::Recuperacao::Desfeita:
        break;
    case tables::Recuperacao::Concluida:
        Tag = 1;
        return false;
    default:
        Tag = 0;
        return false;
    }
    lblInfo->clear();
    CalculaValorPago();
    for (int i = 0; i < 3; ++i)
        if (cbFormaPgto[i]->isEnabled()) {
            focaSePuder(cbFormaPgto[i]);
            break;
        }
    return true;
}

// ---- customer ----

void TfrmPDVFechamento::btClientesClick()
{
    // With no customer there is nothing to remove, so the menu is skipped and the search opens
    // directly.
    if (cdsVenda.cli_001 <= 0) {
        AlterarCliente();
        return;
    }
    // The menu opens upwards: it is placed its own height above the button's top edge.
    if (isVisible())
        pmClientes->popup(btClientes->mapToGlobal(QPoint(0, -pmClientes->sizeHint().height())));
}

void TfrmPDVFechamento::AlterarCliente()
{
    TfrmBuscaRegistro busca(this, QStringLiteral(" select cli_001, cli_002, cli_012, saldo_atual, limite_credito, fn_situacoes(sit_001) from clientes "),
                            {0, 1, 2, 3, 4},
                            {QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Telefone 1"), QStringLiteral("Saldo Atual"),
                             QStringLiteral("Limite Crédito"), QStringLiteral("Status")},
                            1, 0, QStringLiteral(" sit_001=4 and emp_001=") + QString::number(RecProj().iEmp), 800, 500);
    dialogs().exec(&busca);
    // Any other Tag keeps the present customer. confirma relies on this and takes a code that is
    // still 0 after the search as the operator giving up.
    if (busca.Tag == 1)
        alteraCliente(busca.valor_retorno.toInt());
}

void TfrmPDVFechamento::RemoverCliente()
{
    alteraCliente(0);
}

// Changes only this form's copy of the customer; the code reaches the closing later, when confirma
// passes it on. A zero or negative code means none.
void TfrmPDVFechamento::alteraCliente(int id_cliente)
{
    cdsVenda.cli_001 = id_cliente > 0 ? id_cliente : 0;
    // Cleared before the lookup, so a code that is not found can't be left with the previous
    // customer's name.
    cdsVenda.nome_cliente.clear();
    if (cdsVenda.cli_001 > 0) {
        const Result r = conexao().exec(QStringLiteral("select cli_002 from clientes where cli_001 = :cli and emp_001 = :emp"),
                                        Params{{QStringLiteral("cli"), cdsVenda.cli_001}, {QStringLiteral("emp"), RecProj().iEmp}});
        if (!r.isEmpty())
            cdsVenda.nome_cliente = r.field(0, 0).asString();
    }
    mostraValores();
}

// Stores the document even when it fails both checks; the message is only a notice. The stored
// text is what confirma passes on as cpf_consum.
void TfrmPDVFechamento::alteraCpfCliente(const QString &documento)
{
    cdsVenda.cpf_cliente = documento;
    if (!documento.trimmed().isEmpty() && !Valida_CPF(documento) && !Valida_CNPJ(documento))
        informacao(QStringLiteral("CPF/CNPJ inválido"));
}

// ---- confirmation ----

void TfrmPDVFechamento::btCancelaClick()
{
    Tag = 0;
    reject();
}

void TfrmPDVFechamento::btConfirmaClick()
{
    // confirma opens dialogs that run their own event loop, so a second click or key could get
    // here while the first is still working. The flag drops it, and the disabled button shows that
    // work is under way.
    if (m_confirmando)
        return;
    m_confirmando = true;
    btConfirma->setEnabled(false);
    // Restores the flag and the button on every way out, including the rethrow below, so that a
    // failed attempt can be repeated.
    struct Reabilita {
        TfrmPDVFechamento *f;
        ~Reabilita()
        {
            f->m_confirmando = false;
            f->btConfirma->setEnabled(true);
        }
    } reabilita{this};
    try {
        // A false result leaves the form open, except where confirma has already called reject()
        // itself.
        if (confirma()) {
            Tag = 1;
            accept();
        }
    } catch (...) {
        // A closing stopped after its first transaction is no longer this form's: the next opening settles it.
        if (!conexao()
                 .exec(QStringLiteral("select 1 from encerravenda e join venda v on v.ven_001 = e.ven_001 and v.emp_001 = e.emp_001 "
                                      "where e.ven_001 = :venda and e.emp_001 = :emp and coalesce(v.sit_001, 0) in (0, 8, 21)"),
                       Params{{QStringLiteral("venda"), cdsVenda.id_venda}, {QStringLiteral("emp"), RecProj().iEmp}})
                 .isEmpty()) {
            // Closes the form when the sale has a closing record but its state is still one of the
            // three listed. Staying open would let the operator start a second closing over it.
            // The error is rethrown either way.
            Tag = 0;
            reject();
        }
        throw;
    }
}

// Runs the checks in order, then the closing, then the printing, and returns true only when the
// sale was closed. Each refusal before FechaVenda returns false with the form still open, so the
// operator can correct and confirm again.
bool TfrmPDVFechamento::confirma()
{
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    int cliente = cdsVenda.cli_001;
    // The controls are read again because a confirmation can arrive before the last amount box has
    // lost the focus, when its exit handler has not yet run. The totals are then recalculated from
    // these values.
    for (int i = 0; i < 3; ++i) {
        cdsVenda.valor_pag[i] = edValorPagamento[i]->valor();
        cdsVenda.cod_pag[i] = cbFormaPgto[i]->currentData().toInt();
    }
    cdsVenda.desconto_acrescimo = edDescontoValor->valor();
    CalculaValorPago();

    // Amounts, change row, repeated and missing forms.
    PedidoPagamentos pp;
    pp.linhas = linhasTela(c, emp, cdsVenda.cod_pag, cdsVenda.valor_pag);
    pp.valor_total_venda = cdsVenda.valor_total_venda;
    pp.desconto = cdsVenda.desconto;
    pp.permite_desconto = permite_desconto;
    pp.permite_troco_todas_formas = b_permite_troco_todas_formas;
    const ChecagemPagamentos ch = verificaPagamentos(pp);
    if (!ch.aceito) {
        informacao(ch.mensagem);
        // foco_forma counts rows from 1, and 0 means that no row is to blame, hence the
        // subtraction.
        if (ch.foco_forma > 0)
            focaSePuder(cbFormaPgto[ch.foco_forma - 1]);
        return false;
    }

    // Credit account.
    QList<tables::ParcelaFiado> parcelas;
    // An amount on credit needs a customer to owe it. If none is set the search opens here, and
    // leaving it without a choice stops the confirmation.
    if (ch.fiado.valor > Currency()) {
        if (cliente <= 0) {
            AlterarCliente();
            cliente = cdsVenda.cli_001;
            if (cliente <= 0)
                return false;
        }
        tables::PedidoFiado pf;
        pf.id_venda = cdsVenda.id_venda;
        pf.id_cliente = cliente;
        pf.nome_cliente = cdsVenda.nome_cliente;
        pf.valor_fiado = ch.fiado.valor;
        pf.utiliza_controle_cliente = b_utiliza_controle_cliente;
        pf.textoSituacao = textoSituacaoCliente;
        PlanoFiadoDialogo plano;
        const tables::ChecagemFiado cf = tables::verificaFiado(c, dialogs(), emp, pf, nullptr, &plano, this);
        if (!cf.aceito) {
            focaSePuder(edValorPagamento[0]);
            return false;
        }
        // The check may come back with a different customer from the one passed in. The form is
        // brought in line so that the screen, the receipt and the closing name the same person.
        cliente = cf.id_cliente;
        parcelas = cf.parcelas;
        if (cliente != cdsVenda.cli_001)
            alteraCliente(cliente);
    }

    // The payments written: the rows with an amount, in order.
    tables::DadosFechamento d;
    for (int i = 0; i < 3; ++i) {
        if (pp.linhas[i].valor <= Currency())
            continue;
        // linha_troco is a screen row in ch but a position among the written payments in d. With
        // 60,00 in row 1, nothing in row 2 and change on row 3, ch holds 2, and d gets 1 because
        // one payment has been stored so far.
        if (i == ch.linha_troco)
            d.linha_troco = d.pagamentos.size();
        tables::LinhaPagamento l;
        l.id_formapgto = pp.linhas[i].id_formapgto;
        l.descricao = cbFormaPgto[i]->currentText();
        l.valor = pp.linhas[i].valor;
        l.dinheiro = pp.linhas[i].dinheiro;
        l.fiado = pp.linhas[i].fiado;
        l.id_conta = pp.linhas[i].id_conta;
        d.pagamentos << l;
    }

    // Fiscal route and copies.
    EmissorFiscal &emissor = emissorFiscal();
    // The route depends on the payments collected above, so it is chosen after them. If prossegue
    // is false the confirmation stops before anything is closed.
    const tables::EscolhaRota rota =
        tables::escolheRota(c, emp, emissor, d.pagamentos, emite_fiscal, chaves::CKOCULTAR_MENU_FISCAL.ler(), this);
    if (!rota.prossegue)
        return false;
    const bool imprimir = ckImprimirCupom->isChecked();
    // The question about the number of copies is passed as a function, so it is asked only if
    // viasPedidas calls for it.
    const int vias = viasPedidas(imprimir, imprime_duas_vias_cupom, imprime_varias_vias_cupom, [] { return tables::numeroVias(dialogs(), true); });

    // The closing.
    d.id_venda = cdsVenda.id_venda;
    d.id_empresa = emp;
    d.nro_venda = cdsVenda.nro_venda;
    d.id_caixa = cdsVenda.id_caixa;
    d.id_cliente = cliente;
    d.cpf_consum = cdsVenda.cpf_cliente;
    d.valor = cdsVenda.valor_total_venda;
    d.troco = cdsVenda.valor_troco;
    d.valor_acrescimos = cdsVenda.acrescimo;
    d.valor_descontos = cdsVenda.desconto;
    d.parcelas = parcelas;
    d.rota = rota.rota;
    d.nfce_contingencia = nfce_contingencia;
    d.sugerir_nfce_contingencia = sugerir_nfce_contingencia;
    d.cupom_no_fechamento = true;
    d.conta_fiado_primeira = true;
    d.grava_dados_mesa = false;
    d.pergunta_finalizar = true;
    // repaint() draws the text immediately. setText alone would wait for the event loop, which
    // does not run while the closing is busy, and the progress messages would not be seen.
    d.informa = [this](const QString &t) {
        lblInfo->setText(t);
        lblInfo->repaint();
    };
    // Emptied first because an earlier attempt that did not finish may have left its payments,
    // which would then be printed twice.
    cdsParcelasPagamentos.clear();
    for (int i = 0; i < 3; ++i)
        if (pp.linhas[i].valor > Currency())
            insereParcela(pp.linhas[i].id_formapgto, cbFormaPgto[i]->currentText(), pp.linhas[i].valor, QString(), false, false, false);

    const tables::ResultadoFechamento r = tables::FechaVenda(c, sessaoAtual(), emissor, dialogs(), d);
    // Kept even when the closing did not finish, so the form holds the latest coupon number; 0
    // means none was given and the old one stays.
    if (r.numero_cupom > 0)
        cdsVenda.numero_cupom = r.numero_cupom;
    if (r.desfecho != tables::DesfechoFechamento::Fechado) {
        // In these two outcomes the form closes itself and still returns false, so that
        // btConfirmaClick does not accept. In the other unfinished outcomes it stays open for
        // another try.
        if (r.desfecho == tables::DesfechoFechamento::Pendente || r.desfecho == tables::DesfechoFechamento::EmOutroTerminal) {
            // The sale is no longer this form's to close: a later opening settles it.
            Tag = 0;
            reject();
        }
        return false;
    }

    // After the closed sale: failures are shown and never undo it.
    const int recibo = tables::viasRecibo(imprimir, r.documento_fiscal, ch.fiado.valor > Currency(), vias);
    // Each of these steps has its own guard, so a receipt that fails to print does not keep the
    // ticket or the drawer from being tried.
    if (recibo > 0)
        guarded([this, recibo] { ImprimeCupom(false, recibo); });
    if (utiliza_painel_senha)
        guarded([this] { ImprimePainelSenha(); });
    if (utiliza_gaveta)
        guarded([] { settings_print::AbrirGaveta(false); });
    // Remembers the receipt box as it was for this sale; the constructor reads it back as the
    // starting state for the next one.
    guarded([imprimir] { chaves::PRE_FECHAMENTOPDVCKIMPCUPOM.gravar(imprimir); });
    return true;
}

// ---- receipts ----

void TfrmPDVFechamento::AtualizaNumeroCupom(int id_venda)
{
    Connection &c = conexao();
    int cupom = 0;
    // The form takes the number only after the transaction has returned, so an exception on the
    // way leaves the former number in place.
    c.transaction([&] { cupom = tables::AtualizaNumeroCupom(c, RecProj().iEmp, id_venda); });
    cdsVenda.numero_cupom = cupom;
}

// Gathers what both print routes need, partly from cdsVenda and partly from the database. The
// payments come from cdsParcelasPagamentos, so a caller must fill that list first: confirma,
// ReimpressaoCupom and the hidden form each do.
settings_print::DadosCupom TfrmPDVFechamento::DadosCupomVenda()
{
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    const VendaPDV &v = cdsVenda;
    settings_print::DadosCupom d;
    tables::CarregaItensCupom(c, v.id_venda, false, d);
    settings_print::CupomVenda &cv = d.venda;
    cv.tipo_venda = v.tipo_venda;
    cv.data_abertura = v.data_abertura;
    // The closing's time once the sale has one (a reprint), else now.
    const Result fim = c.exec(QStringLiteral("select enc_002 from encerravenda where ven_001 = :venda and emp_001 = :emp "
                                             "order by enc_001 desc limit 1"),
                              Params{{QStringLiteral("venda"), v.id_venda}, {QStringLiteral("emp"), emp}});
    // A sale closed earlier keeps its closing time on a reprint. Without a closing record, or with
    // an empty time in it, the time of the last recalculation is used.
    cv.data_atual = fim.isEmpty() || fim.field(0, 0).isNull() ? v.data_atual : fim.field(0, 0).asDateTime();
    cv.descricao_mesa = v.descricao_mesa;
    cv.garcon = v.nome_vendedor;
    cv.nome_vendedor = v.nome_vendedor;
    // 0 means that no coupon number exists yet, and it prints as blank rather than as "0".
    cv.numero_cupom = v.numero_cupom > 0 ? QString::number(v.numero_cupom) : QString();
    cv.nro_venda = QString::number(v.nro_venda);
    cv.nome_cliente = v.nome_cliente;
    cv.b_taxa_entrega = v.b_taxa_entrega;
    cv.gorjeta = v.gorjeta;
    cv.nro_pessoas = v.nro_pessoas;
    cv.total_itens = v.total_itens;
    cv.valor_desconto_itens = v.valor_desconto_itens;
    cv.desconto = v.desconto;
    cv.acrescimo = v.acrescimo;
    cv.valor_tx = v.valor_tx;
    cv.valor_total_venda = v.valor_total_venda;
    cv.nro_itens = v.nro_itens;
    cv.valor_troco = v.valor_troco;
    d.cliente = tables::CarregaClienteCupom(c, v.cli_001, emp);
    for (const tables::LinhaPagamento &l : cdsParcelasPagamentos)
        d.pagamentos << settings_print::CupomPagamento{l.descricao, l.valor};
    // Instalments are read from the database, not from the form, so they appear only once the
    // closing has written them.
    const Result cr = c.exec(QStringLiteral("select coalesce(documento, ''), data_vencimento, valor from creceber "
                                            "where id_venda = :venda and id_empresa = :emp order by documento"),
                             Params{{QStringLiteral("venda"), v.id_venda}, {QStringLiteral("emp"), emp}});
    for (int i = 0; i < cr.rowCount(); ++i)
        d.parcelas << settings_print::CupomParcela{cr.field(i, 0).asString(), cr.field(i, 1).asDate(), cr.field(i, 2).asCurrency()};
    return d;
}

void TfrmPDVFechamento::ImprimeCupom(bool relatorio2, int numero_vias)
{
    (void)relatorio2; // no caller asks for the second layout
    const settings_print::DadosCupom d = DadosCupomVenda();
    // Only a counter sale with the queue ticket in use carries the order number on its receipt;
    // otherwise the text stays empty.
    const QString comanda = cdsVenda.tipo_venda == QLatin1String("B") && utiliza_painel_senha
                                ? QStringLiteral("COMANDA: ") + QString::number(cdsVenda.nro_venda)
                                : QString();
    // In POS mode the data goes straight to the printer's text layout. Otherwise a report is built
    // and sent to impressora_caixa. Both routes use the same DadosCupom, so their figures agree.
    if (impressora_modo_pos) {
        settings_print::OpcoesCupom o;
        o.variacao_relatorio = 1;
        o.mensagem_final = mensagem_txservico;
        o.mensagem_comanda = comanda;
        o.impressora = QStringLiteral("CAIXA");
        o.numero_vias = numero_vias;
        settings_print::ImprimeCupomPOS(d, o);
        return;
    }
    auto rep = RepFechaConta(d);
    // Replaces the empty value RepFechaConta gives this variable, so it must come after the report
    // is built and before it is printed.
    rep->variables.insert(QStringLiteral("sNroComanda"), comanda);
    tables::ImprimeRelatorioVias(*rep, impressora_caixa, numero_vias);
}

// Builds the receipt as a list of lines in printing order. Names in square brackets are variables
// filled from r->variables at the end, so a new one needs its entry there; the other values are
// fixed into the text here.
std::unique_ptr<reports::Report> TfrmPDVFechamento::RepFechaConta(const settings_print::DadosCupom &d)
{
    using settings_print::LinhaBobina;
    const VendaPDV &v = cdsVenda;
    const settings_print::CupomEmpresa emp = settings_print::CarregaEmpresaCupom(conexao(), RecProj().iEmp);
    QList<LinhaBobina> l;
    l << LinhaBobina{QStringLiteral("lbConferencia"), QStringLiteral("*** CUPOM PARA SIMPLES CONFERENCIA *** "), true}
      << LinhaBobina{QStringLiteral("lbNaoFiscal"), QStringLiteral("*** NAO É DOCUMENTO FISCAL ***"), true}
      << LinhaBobina{QStringLiteral("lbEmpresa"), emp.emp_003, true}
      << LinhaBobina{QStringLiteral("lbEndereco"), emp.emp_007}
      << LinhaBobina{QStringLiteral("lbRua"), emp.cep_004}
      << LinhaBobina{QStringLiteral("lbBairro"), emp.cep_003}
      << LinhaBobina{QStringLiteral("lbFone"), QStringLiteral("Fone.: ") + emp.emp_013}
      << LinhaBobina{QStringLiteral("lbRegua"), QString(60, QLatin1Char('-'))}
      << LinhaBobina{QStringLiteral("lbVenda"), QStringLiteral("Venda: %1    Cupom: %2").arg(v.nro_venda).arg(d.venda.numero_cupom)}
      << LinhaBobina{QStringLiteral("lbData"), QStringLiteral("Data: ") + d.venda.data_atual.toString(QStringLiteral("dd/MM/yyyy hh:mm"))}
      << LinhaBobina{QStringLiteral("lbOperador"), QStringLiteral("Operador: [sNomeOperador]")}
      << LinhaBobina{QStringLiteral("lbVendedor"), QStringLiteral("Vendedor: ") + v.nome_vendedor};
    tables::LinhasItensConta(l, d, {});
    l << LinhaBobina{QStringLiteral("lbSubTotal"), QStringLiteral("Sub Total: ") + V(v.total_itens)}
      << LinhaBobina{QStringLiteral("lbAcrescimo"), QStringLiteral("Acréscimo (+): [sAcrescimo]")}
      << LinhaBobina{QStringLiteral("lbDescontoItens"), QStringLiteral("Desconto nos itens: ") + V(v.valor_desconto_itens)}
      << LinhaBobina{QStringLiteral("lbDesconto"), QStringLiteral("Desconto (-): ") + V(v.desconto)}
      << LinhaBobina{QStringLiteral("lbTotal"), QStringLiteral("Total: ") + V(v.valor_total_venda), true};
    int k = 0;
    // The counter gives each payment line its own name, lbPag1, lbPag2 and so on, so that lines of
    // the same report do not share one.
    for (const settings_print::CupomPagamento &p : d.pagamentos)
        l << LinhaBobina{QStringLiteral("lbPag%1").arg(++k), p.desc_formapag + QStringLiteral(": ") + V(p.valor)};
    l << LinhaBobina{QStringLiteral("lbTroco"), QStringLiteral("Troco: ") + V(v.valor_troco)};
    // The customer block is left out altogether when the name is blank, which avoids a run of
    // captions without values.
    if (d.cliente && !d.cliente->nome.trimmed().isEmpty()) {
        const settings_print::CupomCliente &c = *d.cliente;
        l << LinhaBobina{QStringLiteral("lbCliente"), QStringLiteral("Cliente: ") + c.nome}
          << LinhaBobina{QStringLiteral("lbEnderecoCliente"), QStringLiteral("Endereço: ") + c.endereco}
          << LinhaBobina{QStringLiteral("lbBairroCliente"), QStringLiteral("Bairro: ") + c.bairro}
          << LinhaBobina{QStringLiteral("lbCidadeCliente"), QStringLiteral("Cidade: ") + c.cidade_desc}
          << LinhaBobina{QStringLiteral("lbTelefoneCliente"), QStringLiteral("Telefone: ") + c.telefone1}
          << LinhaBobina{QStringLiteral("lbCpfCliente"), QStringLiteral("CPF: ") + c.cpf};
    }
    tables::LinhasParcelasConta(l, d.parcelas);
    if (!mensagem_txservico.isEmpty())
        l << LinhaBobina{QStringLiteral("lbMensagem"), QStringLiteral("[sMensagemTxServico]")};
    l << LinhaBobina{QStringLiteral("lbComanda"), QStringLiteral("[sNroComanda]"), true}
      << LinhaBobina{QStringLiteral("lbRevenda"), QStringLiteral("Sistema desenvolvido por Quadrel Sistemas")}
      << LinhaBobina{QStringLiteral("lbSite"), RecProj().sSiteDevSistema};
    auto r = settings_print::RelatorioBobina(QStringLiteral("Venda %1").arg(v.nro_venda), l);
    r->variables.insert(QStringLiteral("sNomeOperador"), RecProj().sUsuario);
    r->variables.insert(QStringLiteral("sMensagemTxServico"), mensagem_txservico);
    r->variables.insert(QStringLiteral("sNroComanda"), QString());
    r->variables.insert(QStringLiteral("sAcrescimo"), v.acrescimo.toBr(2));
    return r;
}

// Prints one copy from the stored closing. The payments go straight into the list, without the
// value check of insereParcela, because they were already accepted when the sale was closed.
void TfrmPDVFechamento::ReimpressaoCupom()
{
    cdsParcelasPagamentos.clear();
    const Result r = conexao().exec(
        QStringLiteral(" select evi.id_formapgto, f.for_002 as desc_fpag, ") + sqlValorRecebidoPagamento(QStringLiteral("evi")) +
            QStringLiteral(" as valor, coalesce(evi.troco_dinheiro, 0.0) as troco_dinheiro   from encerravendaitem evi   join encerravenda e on  "
                       "e.enc_001=evi.enc_001 and e.emp_001=evi.emp_001  join venda v on v.ven_001=e.ven_001 and e.emp_001=v.emp_001  "
                       "join formapgto f on f.for_001=evi.id_formapgto and f.emp_001 = evi.emp_001  where v.ven_001=:venda and v.emp_001=:emp "
                       "order by evi.enc_001, evi.ite_001"),
        Params{{QStringLiteral("venda"), cdsVenda.id_venda}, {QStringLiteral("emp"), RecProj().iEmp}});
    Currency troco;
    for (int i = 0; i < r.rowCount(); ++i) {
        tables::LinhaPagamento l;
        l.id_formapgto = r.field(i, 0).asInt();
        l.descricao = r.field(i, 1).asString();
        l.valor = r.field(i, 2).asCurrency();
        cdsParcelasPagamentos << l;
        // The change is stored per payment, so it is added up: rows with 0,00 and 5,00 print 5,00.
        troco += r.field(i, 3).asCurrency();
    }
    // CalculaValorPago refreshes the total but also sets valor_troco from the screen's rows, which
    // know nothing of the stored payments. The stored change must therefore be assigned after it.
    // b_calcular goes off first and stays off, so the printed figures are not recalculated.
    CalculaValorPago();
    b_calcular = false;
    cdsVenda.valor_troco = troco;
    ImprimeCupom(false, 1);
}

// Prints one ticket with the sale's number, which is also the number the receipt shows as its
// order. The POS text uses the trade name held in memory, while the report reads the company's
// name from the database.
void TfrmPDVFechamento::ImprimePainelSenha()
{
    const QString numero = QString::number(cdsVenda.nro_venda);
    if (impressora_modo_pos) {
        settings_print::ImprimirTextoPOS(QStringLiteral("CAIXA"), tables::TextoPainelSenha(RecProj().sEmpFantasia, numero));
        return;
    }
    // The report carries the company's name.
    const QString nome = settings_print::CarregaEmpresaCupom(conexao(), RecProj().iEmp).emp_003;
    tables::ImprimeRelatorioVias(*tables::repPainelSenha(nome, numero), impressora_caixa, 1);
}

} // namespace counter
