/*
 * Runs the screen that closes one sale: it loads the sale, collects payments and discounts, has
 * the closing confirmed, and prints the receipt. The constructor builds the widgets and then calls
 * carregaVenda, which fills the shared cdsVendaMesa and the payment list cdsParcelasPagamentos.
 * The edit handlers write to cdsVendaMesa.conta first and then call CalculaValorPago, which sets
 * the payment buttons and redraws the totals, so that order has to be kept. btConfirmaClick copies
 * this state into a request for ConfirmaFechamento, which gets callbacks to pick a customer and to
 * print. Tag is 1 when the sale was closed here and 0 when the screen was left without closing it.
 */
#include "tables/uControleMesaFechamento.h"

#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/ServicosMenu.h"
#include "core/SessaoOperacao.h"
#include "core/TecladoTouch.h"
#include "tables/TecladoNumerico.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoes.h"
#include "core/uMenu.h"
#include "platform/reports/Output.h"
#include "platform/reports/Report.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/RelatorioBobina.h"
#include "tables/ConfirmacaoFechamento.h"
#include "tables/FechamentoVenda.h"
#include "tables/ImpressaoFechamento.h"
#include "tables/ServicosFechamento.h"
#include "tables/VendasAbertas.h"
#include "tables/uControleMesaRelatorios.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tables {

using namespace core;
namespace chaves = settings_print::chaves;

namespace {

// Pixels. The keypad width is added to the minimum width in touch mode, so the form itself keeps
// its room.
constexpr int kLarguraMinima = 625, kLarguraTeclado = 230, kAlturaMinima = 600;

// Binds :v to the sale and :emp to the current company, so a query that uses it must name its
// parameters exactly like that.
Params chave(int id_venda)
{
    return Params{{QStringLiteral("v"), id_venda}, {QStringLiteral("emp"), RecProj().iEmp}};
}

// Two-decimal text, used for the money labels, edits, grid cells and report lines so that they
// read alike. It also formats the discount percentage.
QString V(Currency c)
{
    return c.toBr(2, false);
}

// The raw value holds the number multiplied by Scale, so 3 people are stored as 3 * Scale and the
// integer division gives back 3. A fraction, if there were one, would be cut off and not rounded.
int leInteiro(const CampoNumero *ed)
{
    return int(ed->valor().raw() / Currency::Scale);
}

// campo is the readable field name handed to the edit, while nome becomes the Qt object name. The
// count fields pass 0 decimals; callers that leave casas out hand on -1.
CampoNumero *novoNumero(QWidget *pai, const char *nome, const QString &campo, TipoNumero tipo = TipoNumero::Moeda,
                        int casas = -1)
{
    auto *ed = new CampoNumero(pai, campo, tipo, casas);
    ed->setObjectName(QString::fromLatin1(nome));
    ed->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return ed;
}

// With maximo at 0 the edit keeps Qt's own length limit.
QLineEdit *novaEdicao(QWidget *pai, const char *nome, int maximo = 0)
{
    auto *ed = new QLineEdit(pai);
    ed->setObjectName(QString::fromLatin1(nome));
    if (maximo > 0)
        ed->setMaxLength(maximo);
    return ed;
}

QLabel *novoValor(QWidget *pai, const char *nome)
{
    auto *l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// Order matters here: the register check and the recovery of an unfinished closing come before any
// widget exists, and carregaVenda comes last because it writes to the widgets and menu actions
// built in between. The constructor can throw Abort, so the caller must be ready to get no form at
// all.
TfrmControleMesaFechamento::TfrmControleMesaFechamento(QWidget *owner, int id_venda, bool touch) : TfrmModelo(owner), modo_touch(touch)
{
    // 1. The open cash register.
    VerificaCaixaAberto();
    setWindowTitle(QStringLiteral("Mesa - Fechamento"));

    // 2. Terminal and company settings.
    sCamImpCaixa = chaves::CAMIMPCAIXA.ler();
    utiliza_gaveta = chaves::CKUTILIZAGAVETA.ler();
    // Decides in ImprimeCupom between direct POS printing and a report sent to sCamImpCaixa.
    impressora_modo_pos = chaves::CXMODOIMPCAIXA.ler() == settings_print::mdEscPos;
    nfce_contingencia = chaves::CKNFCEEMITIREMCONTINGENCIA.ler();
    sugerir_nfce_contingencia = chaves::CKNFCESUGERIRCONTINGENCIA.ler();
    // Refreshes the menu's copy of the setting, because the receipt callback in btConfirmaClick
    // reads usa_touch from the menu when there is one.
    if (TfrmMenu *menu = frmMenu())
        menu->usa_touch = chaves::CKBALCAOMODOTOUCH.ler();
    const Result e = conexao().exec(QStringLiteral("select coalesce(b_utiliza_controle_cliente, false), coalesce(b_permite_troco_todas_formas, false) "
                                                   "from empresas where emp_001 = :emp"),
                                    Params{{QStringLiteral("emp"), RecProj().iEmp}});
    // Without a company row both flags keep the values they already had.
    if (!e.isEmpty()) {
        b_utiliza_controle_cliente = e.field(0, 0).asBool();
        b_permite_troco_todas_formas = e.field(0, 1).asBool();
    }

    // A closing left between its steps is settled before the sale is closed again.
    switch (recuperaFechamento(conexao(), sessaoAtual(), emissorFiscal(), dialogs(), RecProj().iEmp, id_venda, chaves::CKCLUBEPONTOS.ler())) {
    // These two outcomes are the ones that let the screen go on to load the sale.
    case Recuperacao::Nenhuma:
    case Recuperacao::Desfeita:
        break;
    // With any other outcome this sale must not be closed again from here, so construction ends
    // before a control is made.
    default:
        throw Abort();
    }

    // Controls.
    auto *raiz = new QHBoxLayout(pnPrincipal);
    auto *dados = new QVBoxLayout;
    raiz->addLayout(dados, 1);
    lbMesa = new QLabel(pnPrincipal);
    lbMesa->setObjectName(QStringLiteral("lbMesa"));
    QFont f = lbMesa->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lbMesa->setFont(f);
    dados->addWidget(lbMesa);

    auto *grade = new QGridLayout;
    dados->addLayout(grade);
    // par captures linha by reference, so each ++linha moves both columns down together. A pair in
    // coluna 0 takes grid columns 0 and 1, and one in coluna 1 takes columns 2 and 3.
    int linha = 0;
    auto par = [&](const QString &rotulo, QWidget *w, int coluna) {
        grade->addWidget(new QLabel(rotulo, pnPrincipal), linha, coluna * 2);
        grade->addWidget(w, linha, coluna * 2 + 1);
    };
    lbSubTotal = novoValor(pnPrincipal, "lbSubTotal");
    lbTaxa = novoValor(pnPrincipal, "lbTaxa");
    lbCouvert = novoValor(pnPrincipal, "lbCouvert");
    lbTotal = novoValor(pnPrincipal, "lbTotal");
    lbPago = novoValor(pnPrincipal, "lbPago");
    lbRestante = novoValor(pnPrincipal, "lbRestante");
    lbTroco = novoValor(pnPrincipal, "lbTroco");
    lbValorPessoa = novoValor(pnPrincipal, "lbValorPessoa");
    lbValorPessoaTotal = novoValor(pnPrincipal, "lbValorPessoaTotal");
    edCouvertF = novoNumero(pnPrincipal, "edCouvertF", QStringLiteral("Couvert mulheres"), TipoNumero::Quantidade, 0);
    edCouvertM = novoNumero(pnPrincipal, "edCouvertM", QStringLiteral("Couvert homens"), TipoNumero::Quantidade, 0);
    edValorCouvertF = novoNumero(pnPrincipal, "edValorCouvertF", QStringLiteral("Valor couvert mulheres"));
    edValorCouvertM = novoNumero(pnPrincipal, "edValorCouvertM", QStringLiteral("Valor couvert homens"));
    edPessoas = novoNumero(pnPrincipal, "edPessoas", QStringLiteral("Pessoas"), TipoNumero::Quantidade, 0);
    edDescontoPercent = novoNumero(pnPrincipal, "edDescontoPercent", QStringLiteral("Desconto %"), TipoNumero::Percentual);
    // The percentage has a fixed ceiling. The one for edDesconto depends on the sale and is set in
    // carregaVenda.
    edDescontoPercent->setMaximo(Currency::fromInt(100));
    edDesconto = novoNumero(pnPrincipal, "edDesconto", QStringLiteral("Desconto R$"));
    edValorPagamento = novoNumero(pnPrincipal, "edValorPagamento", QStringLiteral("Valor do pagamento"));
    edNroAutorizacao = novaEdicao(pnPrincipal, "edNroAutorizacao", 20);
    edCpfCliente = novaEdicao(pnPrincipal, "edCpfCliente", 20);
    edNomeCliente = novaEdicao(pnPrincipal, "edNomeCliente", 80);
    ckNaoCobrarTaxa = new QCheckBox(QStringLiteral("Não cobrar taxa 10% do garçom"), pnPrincipal);
    ckNaoCobrarTaxa->setObjectName(QStringLiteral("ckNaoCobrarTaxa"));
    ckImprimirCupom = new QCheckBox(QStringLiteral("Imprimir cupom"), pnPrincipal);
    ckImprimirCupom->setObjectName(QStringLiteral("ckImprimirCupom"));

    par(QStringLiteral("Sub Total:"), lbSubTotal, 0);
    par(QStringLiteral("Pessoas:"), edPessoas, 1);
    ++linha;
    par(QStringLiteral("Taxa de Serviço (+):"), lbTaxa, 0);
    par(QStringLiteral("Couvert mulheres:"), edCouvertF, 1);
    ++linha;
    par(QStringLiteral("Couvert (+):"), lbCouvert, 0);
    par(QStringLiteral("Couvert homens:"), edCouvertM, 1);
    ++linha;
    par(QStringLiteral("% (F2)"), edDescontoPercent, 0);
    par(QStringLiteral("Valor couvert mulheres:"), edValorCouvertF, 1);
    ++linha;
    par(QStringLiteral("R$(F3)"), edDesconto, 0);
    par(QStringLiteral("Valor couvert homens:"), edValorCouvertM, 1);
    ++linha;
    par(QStringLiteral("Total:"), lbTotal, 0);
    par(QStringLiteral("Por pessoa:"), lbValorPessoa, 1);
    ++linha;
    par(QStringLiteral("Pago:"), lbPago, 0);
    par(QStringLiteral("Total por pessoa:"), lbValorPessoaTotal, 1);
    ++linha;
    par(QStringLiteral("Restante:"), lbRestante, 0);
    par(QStringLiteral("Troco:"), lbTroco, 1);
    ++linha;
    // Each check box spans a whole label and field pair: columns 0-1 for the first, 2-3 for the
    // second.
    grade->addWidget(ckNaoCobrarTaxa, linha, 0, 1, 2);
    grade->addWidget(ckImprimirCupom, linha, 2, 1, 2);
    ++linha;
    par(QStringLiteral("CPF/CNPJ Cliente"), edCpfCliente, 0);
    par(QStringLiteral("Nome Cliente"), edNomeCliente, 1);
    ++linha;
    par(QStringLiteral("Valor do pagamento (F4)"), edValorPagamento, 0);
    par(QStringLiteral("Nro. autorização"), edNroAutorizacao, 1);

    auto *botoes = new QHBoxLayout;
    dados->addLayout(botoes);
    // Creates the button and puts it in the row in call order, so the order of the calls below is
    // the order on screen.
    auto botao = [&](const char *nome, const QString &texto) {
        auto *b = new QPushButton(texto, pnPrincipal);
        b->setObjectName(QString::fromLatin1(nome));
        botoes->addWidget(b);
        return b;
    };
    btDinheiro = botao("btDinheiro", QStringLiteral("Dinheiro"));
    btCheque = botao("btCheque", QStringLiteral("Cheque"));
    btFiado = botao("btFiado", QStringLiteral("Fiado"));
    btCredito = botao("btCredito", QStringLiteral("Crédito"));
    btDebito = botao("btDebito", QStringLiteral("Débito"));
    btOutra = botao("btOutra", QStringLiteral("Outra"));
    btCliente = botao("btCliente", QStringLiteral("Cliente"));
    pmCredito = new QMenu(this);
    pmDebito = new QMenu(this);
    pmOutra = new QMenu(this);
    // The four pointers are passed by reference so that one lambda can fill the credit members and
    // then the debit ones. The prefix is captured by value for each menu: choosing "Visa" under
    // debit gives the description "Débito Visa". The payment form id is not captured;
    // pagamentoMenu reads it from the action when it is triggered, since carregaPagamentosBotoes
    // can change it.
    auto bandeiras = [this](QMenu *m, QAction *&master, QAction *&visa, QAction *&amex, QAction *&outro, const QString &prefixo) {
        master = m->addAction(QStringLiteral("Master Card"));
        visa = m->addAction(QStringLiteral("Visa"));
        amex = m->addAction(QStringLiteral("American Express"));
        outro = m->addAction(QStringLiteral("Outro"));
        for (QAction *a : {master, visa, amex, outro})
            conecta(a, &QAction::triggered, this, [this, a, prefixo] { pagamentoMenu(a, prefixo); });
    };
    bandeiras(pmCredito, acCreditoMaster, acCreditoVisa, acCreditoAmex, acCreditoOutro, QStringLiteral("Crédito "));
    bandeiras(pmDebito, acDebitoMaster, acDebitoVisa, acDebitoAmex, acDebitoOutro, QStringLiteral("Débito "));
    btCredito->setMenu(pmCredito);
    btDebito->setMenu(pmDebito);
    // This menu is still empty; carregaPagamentosBotoes creates its entries from the registered
    // payment forms.
    btOutra->setMenu(pmOutra);
    // Not attached with setMenu, because btClienteClick must first decide whether to open the menu
    // or go straight to the search.
    pmCliente = new QMenu(this);
    acClienteAlterar = pmCliente->addAction(QStringLiteral("Alterar"));
    acClienteRemover = pmCliente->addAction(QStringLiteral("Remover"));
    conecta(acClienteAlterar, this, &TfrmControleMesaFechamento::BuscaCliente);
    conecta(acClienteRemover, this, &TfrmControleMesaFechamento::RemoveCliente);

    grdPagamentos = new QTableWidget(0, 3, pnPrincipal);
    grdPagamentos->setObjectName(QStringLiteral("grdPagamentos"));
    grdPagamentos->setHorizontalHeaderLabels({QStringLiteral("Forma de pagamento"), QStringLiteral("Valor"), QString()});
    grdPagamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPagamentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdPagamentos->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    dados->addWidget(grdPagamentos, 1);

    if (modo_touch) {
        pnTeclado = tecladoToqueNumerico(pnPrincipal);
        pnTeclado->setFixedWidth(kLarguraTeclado);
        raiz->addWidget(pnTeclado);
    }

    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btConfirma, this, &TfrmControleMesaFechamento::btConfirmaClick);
    conecta(btCancelar, this, &TfrmControleMesaFechamento::btCancelarClick);
    // The two booleans are the cash flag and the fiado flag of the payment line. The form id is
    // left to the button's Tag at the time of the click.
    conecta(btDinheiro, &QPushButton::clicked, this, [this] { pagamentoBotao(btDinheiro, QStringLiteral("Dinheiro"), true, false); });
    conecta(btCheque, &QPushButton::clicked, this, [this] { pagamentoBotao(btCheque, QStringLiteral("Cheque"), false, false); });
    conecta(btFiado, &QPushButton::clicked, this, [this] { pagamentoBotao(btFiado, QStringLiteral("Fiado"), false, true); });
    conecta(btCliente, this, &TfrmControleMesaFechamento::btClienteClick);
    // clicked comes from the user and not from setChecked, so the initial state set in
    // carregaVenda does not run this handler.
    conecta(ckNaoCobrarTaxa, &QCheckBox::clicked, this, [this] { ckNaoCobrarTaxaClick(); });
    // 1 means the percentage was edited and 2 the amount. editingFinished also fires when the edit
    // loses focus, so a discount takes effect without Enter.
    conecta(edDescontoPercent, &QLineEdit::editingFinished, this, [this] { aplicaDesconto(1); });
    conecta(edDesconto, &QLineEdit::editingFinished, this, [this] { aplicaDesconto(2); });
    conecta(edCpfCliente, &QLineEdit::editingFinished, this, [this] { edCpfClienteExit(); });
    // textEdited reports typing and not setText, so filling the edit from code does not come back
    // through here.
    conecta(edNomeCliente, &QLineEdit::textEdited, this, [this](const QString &t) { cdsVendaMesa.nome_cliente = t; });
    // leContagens must run first, because the totals are worked out from the counts in conta and
    // not from the edits. Passing true leaves the focus where the user is moving it.
    for (QLineEdit *ed : {edCouvertF, edCouvertM, edValorCouvertF, edValorCouvertM, edPessoas})
        conecta(ed, &QLineEdit::editingFinished, this, [this] {
            leContagens();
            CalculaValorPago(true);
        });
    // Touch mode selects the whole text on a click; the payment value always does on entering.
    for (QLineEdit *ed : std::initializer_list<QLineEdit *>{edDescontoPercent, edDesconto, edNroAutorizacao, edCouvertF, edCouvertM, edPessoas, edValorPagamento,
                          edCpfCliente, edNomeCliente})
        ed->installEventFilter(this);
    teclas()->enterComoTab = true;
    // teclaFormulario answers true for a key it has dealt with and false for one that should
    // follow its normal course.
    teclas()->antes = [this](QWidget *alvo, QKeyEvent *ev) { return teclaFormulario(alvo, ev); };

    // Sizes: the keypad panel beside the form in touch mode.
    setMinimumSize(kLarguraMinima, kAlturaMinima);
    // In touch mode the width is 625 + 230 + 6 = 861; otherwise it is 625.
    resize(modo_touch ? kLarguraMinima + kLarguraTeclado + 6 : kLarguraMinima, kAlturaMinima);

    // Starts from the last choice saved; btConfirmaClick writes it back once a closing succeeds.
    ckImprimirCupom->setChecked(chaves::PRE_FECHAMENTOMESACKIMPCUPOM.ler());

    // 3. The sale, its kind's settings, 4. the service charge, 5. the payment buttons, 6. the advances.
    carregaVenda(id_venda);
}

// Fills cdsVendaMesa and the widgets for one sale. The steps build on each other: the row gives
// the amounts and the kind, the kind picks the settings, the settings drive couvert and the
// service charge, and the discount ceiling needs all of them. Advance payments go in last, since
// each insertion recalculates the totals. Throws Abort when the query finds nothing.
void TfrmControleMesaFechamento::carregaVenda(int id_venda)
{
    Connection &c = conexao();
    // The inner joins also act as checks: no row comes back when the sale has no item with sit_001
    // = 4, or when the current register does not belong to the company. Items are summed in a
    // subquery, so the sale stays a single row. The document and name saved on the sale win over
    // those of the customer record. ven_029 is read twice, with null becoming 0 in nro_venda and
    // -1 in cod_venda.
    const Result r = c.exec(
        QStringLiteral(
            "select v.ven_001, coalesce(v.ven_025, 0) as id_mesa, coalesce(m.mes_003, 0) as nro_mesa, coalesce(v.ven_029, 0) as nro_venda, "
            "  coalesce(v.ven_029, -1) as cod_venda, coalesce(v.ven_024, '') as tipo_venda, cx.id_caixa, coalesce(v.ven_027, '') as obs_mesa, "
            "  v.dat_001_1 as data_abertura, coalesce(u.usu_002, '') as garcon, coalesce(v.numero_cupom, 0) as numero_cupom, "
            "  coalesce(m.mes_002, '') as mes_002, coalesce(v.ven_026::text, '') as comanda, coalesce(v.ven_009, 0) as valor_venda, "
            "  it.total_itens, it.desconto, it.nro_itens, coalesce(v.nro_couvert_m, 0) as nro_couvert_m, "
            "  coalesce(v.nro_couvert_f, 0) as nro_couvert_f, coalesce(v.nro_pessoas, 0) as nro_pessoas, coalesce(v.gorjeta, 0) as gorjeta, "
            "  coalesce(v.cpf_cliente, c.cli_004, '') as cpf_cliente, coalesce(v.cli_001, 0) as cli_001, "
            "  coalesce(v.nome_cliente, c.cli_002, '') as nome_cliente "
            "from venda v "
            "join (select ven_001, emp_001, sum(coalesce(ite_005, 0)) as total_itens, sum(coalesce(desconto, 0)) as desconto, count(*) as nro_itens "
            "      from vendaitem where sit_001 = 4 group by ven_001, emp_001) it on it.ven_001 = v.ven_001 and it.emp_001 = v.emp_001 "
            "join caixa cx on cx.id_empresa = v.emp_001 and cx.id_caixa = :caixa "
            "left join usuarios u on u.usu_001 = v.usu_001_1 "
            "left join mesa m on m.mes_001 = v.ven_025 and m.emp_001 = v.emp_001 "
            "left join clientes c on c.cli_001 = v.cli_001 and c.emp_001 = v.emp_001 "
            "where v.ven_001 = :v and v.emp_001 = :emp"),
        Params{{QStringLiteral("v"), id_venda}, {QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("caixa"), RecProj().iIDCaixa}});
    if (r.isEmpty()) {
        informacao(QStringLiteral("Esta venda não possui itens!"));
        throw Abort();
    }
    auto f = [&](const char *n) { return r.field(0, QLatin1String(n)); };
    VendaFechamento &v = cdsVendaMesa;
    v.id_venda = id_venda;
    v.id_mesa = f("id_mesa").asInt();
    v.nro_mesa = f("nro_mesa").asInt();
    v.nro_venda = f("nro_venda").asInt();
    v.cod_venda = f("cod_venda").asInt();
    // Reduced to one upper-case letter, since the tests below and the receipt compare against
    // exactly "M", "C" or "B".
    v.tipo_venda = f("tipo_venda").asString().trimmed().toUpper().left(1);
    v.id_caixa = f("id_caixa").asInt();
    v.obs_mesa = f("obs_mesa").asString().left(200);
    v.data_abertura = f("data_abertura").asDateTime();
    v.garcon = f("garcon").asString().left(30);
    v.numero_cupom = f("numero_cupom").asInt();
    // A table shows its registered name, a comanda shows text such as "COMANDA 12", and every
    // other kind is labelled as the counter.
    if (v.tipo_venda == QLatin1String("M"))
        v.descricao_mesa = f("mes_002").asString().left(40);
    else if (v.tipo_venda == QLatin1String("C"))
        v.descricao_mesa = QString(QStringLiteral("COMANDA ") + f("comanda").asString()).left(40);
    else
        v.descricao_mesa = QStringLiteral("BALCÃO");
    // trimmed removes the joining space when either part is empty: "Mesa 5" with no note stays
    // "Mesa 5".
    v.nro_nome_mesa = QString(f("mes_002").asString() + QLatin1Char(' ') + v.obs_mesa).trimmed().left(100);
    v.total_itens = f("total_itens").asCurrency();
    v.valor_desconto_itens = f("desconto").asCurrency();
    v.nro_itens = f("nro_itens").asInt();
    v.cpf_cliente = f("cpf_cliente").asString();
    v.cli_001 = f("cli_001").asInt();
    v.nome_cliente = f("nome_cliente").asString().left(80);
    // A reference into cdsVendaMesa, so what is written here is what the totals and the
    // confirmation read later.
    ContaFechamento &conta = v.conta;
    conta.valor_venda = f("valor_venda").asCurrency();
    conta.gorjeta = f("gorjeta").asCurrency();
    conta.nro_couvert_m = f("nro_couvert_m").asInt();
    conta.nro_couvert_f = f("nro_couvert_f").asInt();
    conta.nro_pessoas = f("nro_pessoas").asInt();

    // The settings of the sale's kind.
    const bool mesa = v.tipo_venda == QLatin1String("M"), comanda = v.tipo_venda == QLatin1String("C");
    // Both start as false, so a right the kind's branch does not read stays denied. The counter
    // branch reads none for the couvert price, and those edits end up disabled.
    bool alteraCouvert = false, permiteDesconto = false;
    if (mesa) {
        b_taxa_adicional = chaves::TAXAADICIONAL.ler();
        b_couvert = chaves::CKCOUVERTMESA.ler();
        valor_couvert_masc = chaves::EDVALORCOUVERTMASC.ler();
        valor_couvert_fem = chaves::EDVALORCOUVERTFEM.ler();
        sMensagemTxServico = chaves::EDMENSAGEMTXSERVICO.ler();
        sMensagemCouvert = chaves::EDMENSAGEMCOUVERTMESA.ler();
        b_aguarda_liberacao = chaves::CKLIBERACAOPOSFECHAMENTOMESA.ler();
        cede_troco_garcom = chaves::CKCEDERTROCOGARCOMMESA.ler();
        imprime_varias_vias_cupom = chaves::CKIMPRIMIRVARIASVIASCUPOMMESA.ler();
        agrupa_itens_cupom = chaves::CKAGRUPARITENSIGUAISIMPRESSAOMESA.ler();
        alteraCouvert = chaves::CKHABILITARALTERARVALORUNITARIOCOUVERTMESA.ler();
        permiteDesconto = chaves::CKPERMITEDESCONTOFECHAMENTOMESA.ler();
    } else if (comanda) {
        b_taxa_adicional = chaves::TAXAADICIONALCOMANDA.ler();
        b_couvert = chaves::CKCOUVERTCOMANDA.ler();
        valor_couvert_masc = chaves::EDVALORCOUVERTMASCCOMANDA.ler();
        valor_couvert_fem = chaves::EDVALORCOUVERTFEMCOMANDA.ler();
        sMensagemTxServico = chaves::EDMENSAGEMTXSERVICOCOMANDA.ler();
        sMensagemCouvert = chaves::EDMENSAGEMCOUVERTCOMANDA.ler();
        b_aguarda_liberacao = chaves::CKLIBERACAOPOSFECHAMENTOCOMANDA.ler();
        cede_troco_garcom = chaves::CKCEDERTROCOGARCOMCOMANDA.ler();
        imprime_varias_vias_cupom = chaves::CKIMPRIMIRVARIASVIASCUPOMCOMANDA.ler();
        agrupa_itens_cupom = chaves::CKAGRUPARITENSIGUAISIMPRESSAOCOMANDA.ler();
        alteraCouvert = chaves::CKHABILITARALTERARVALORUNITARIOCOUVERTCOMANDA.ler();
        permiteDesconto = chaves::CKPERMITEDESCONTOFECHAMENTOCOMANDA.ler();
    } else {
        // The counter reads no service charge, couvert or release setting, so those members keep
        // the values they had. In exchange, it is the one branch that sets emite_fiscal and
        // utiliza_painel_senha.
        imprime_varias_vias_cupom = chaves::CKIMPRIMIRVARIASVIASCUPOMBALCAO.ler();
        emite_fiscal = chaves::CKEMITEFISCALBALCAO.ler();
        utiliza_painel_senha = chaves::CKUTILIZAPAINELSENHABALCAO.ler();
        permiteDesconto = chaves::CKPERMITEDESCONTOFECHAMENTOBALCAO.ler();
    }
    // Gives the couvert line of the receipt a label when none was configured.
    if (sMensagemCouvert.isEmpty())
        sMensagemCouvert = QStringLiteral("Couvert (+):");
    edValorCouvertM->setEnabled(alteraCouvert);
    edValorCouvertF->setEnabled(alteraCouvert);
    edDesconto->setEnabled(permiteDesconto);
    edDescontoPercent->setEnabled(permiteDesconto);
    // Unit prices enter conta only for a kind that charges couvert. leContagens has the same
    // guard, so a price left in a disabled edit cannot add couvert to the bill.
    if (b_couvert) {
        conta.couvert_m = valor_couvert_masc;
        conta.couvert_f = valor_couvert_fem;
    }

    // 4. The service charge leaves out the items whose product pays none.
    valor_itens_sem_taxa = conexao()
                               .exec(QStringLiteral("select ") + sqlItensSemTaxa(QStringLiteral(":v"), QStringLiteral(":emp")),
                                     chave(id_venda))
                               .field(0, 0)
                               .asCurrency();
    // A kind that charges none shows the charge waived, and it cannot be charged here.
    ckNaoCobrarTaxa->setChecked(!b_taxa_adicional);
    ckNaoCobrarTaxa->setEnabled(b_taxa_adicional);
    // Reads the check box and valor_itens_sem_taxa, so both have to be set by now. It must also
    // come before the discount ceiling below, which is taken from a total.
    recalculaTaxa();

    // 5. The payment buttons and an empty payment list.
    carregaPagamentosBotoes();
    // Emptied before the advances are read, as they are appended through insereParcela.
    cdsParcelasPagamentos.clear();
    v.data_atual = agora();

    // setText does not emit editingFinished, so filling the edits runs none of their handlers and
    // conta stays as loaded.
    edPessoas->setText(QString::number(conta.nro_pessoas));
    edCouvertM->setText(QString::number(conta.nro_couvert_m));
    edCouvertF->setText(QString::number(conta.nro_couvert_f));
    edValorCouvertM->setText(V(conta.couvert_m));
    edValorCouvertF->setText(V(conta.couvert_f));
    edDesconto->setText(V(Currency()));
    // Taken after couvert and service charge are in conta and before any discount is typed on this
    // screen.
    desconto_maximo = conta.valor_total_venda();
    edDesconto->setMaximo(desconto_maximo);
    edDescontoPercent->setText(V(Currency()));
    edCpfCliente->setText(v.cpf_cliente);
    edNomeCliente->setText(v.nome_cliente);
    lbMesa->setText(v.descricao_mesa);

    // 6. The advance payments.
    const Result a = c.exec(QStringLiteral("select a.id_formapgto, f.for_002, a.valor, f.sfi_codigo = 1 as dinheiro, f.b_fiado "
                                           "from venda_pag_antecipado a "
                                           "join formapgto f on f.for_001 = a.id_formapgto and f.emp_001 = a.id_empresa "
                                           "where a.id_venda = :v and a.id_empresa = :emp and a.id_situacao = 4 "
                                           "order by a.id_venda_pag_antecipado"),
                            chave(id_venda));
    // Advances go through the same insereParcela as typed payments, but with the antecipado flag,
    // which makes excluiParcela refuse to delete them. The cash flag comes from sfi_codigo = 1 and
    // there is no authorization number. The form is not shown yet, so the recalculation after each
    // insertion leaves the focus alone.
    for (int i = 0; i < a.rowCount(); ++i)
        insereParcela(a.field(i, 0).asInt(), a.field(i, 1).asString() + QStringLiteral(" (ANTECIPADO)"), a.field(i, 2).asCurrency(), QString(),
                      a.field(i, 3).asBool(), true, a.field(i, 4).asBool());
    // Still needed when there are no advances, because nothing else has set the buttons and total
    // labels by then.
    CalculaValorPago(true);
}

// Works out the charge from the sale value, the items that pay none, the discount and the waiver
// box. It changes conta.valor_tx and no widget, so a caller must follow it with CalculaValorPago
// for the new total to be seen.
void TfrmControleMesaFechamento::recalculaTaxa()
{
    ContaFechamento &conta = cdsVendaMesa.conta;
    conta.valor_tx = ContaFechamento::taxaServico(b_taxa_adicional, ckNaoCobrarTaxa->isChecked(), conta.valor_venda, valor_itens_sem_taxa,
                                                  conta.desconto);
}

void TfrmControleMesaFechamento::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    // From now on CalculaValorPago may move the focus; during loading it must not.
    m_mostrado = true;
    edValorPagamento->setFocus();
    edValorPagamento->selectAll();
}

// Handles the shortcuts of the form. true means the key was used here, even if the action behind
// it was not available; false leaves it to the normal handling, so that a plain G can still be
// typed in a name.
bool TfrmControleMesaFechamento::teclaFormulario(QWidget *alvo, QKeyEvent *ev)
{
    switch (ev->key()) {
    case Qt::Key_F2:
        edDescontoPercent->setFocus();
        return true;
    case Qt::Key_F3:
        edDesconto->setFocus();
        return true;
    case Qt::Key_F4:
        edValorPagamento->setFocus();
        return true;
    // Hides the touch keypad when there is one. The key counts as handled either way, so Escape is
    // not used here to leave the screen; that is the job of btCancelar.
    case Qt::Key_Escape:
        if (pnTeclado)
            pnTeclado->hide();
        return true;
    case Qt::Key_G:
        // Ctrl+G opens the cash drawer when this terminal uses one. Without a drawer the shortcut
        // is still taken and does nothing.
        if (ev->modifiers() & Qt::ControlModifier) {
            if (utiliza_gaveta)
                guarded([] { settings_print::AbrirGaveta(false); });
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter moves along the usual path of a payment. With 30 still owed it goes to btDinheiro,
        // so a second Enter can pay in cash; with nothing left it goes to btConfirma. If the
        // target button is disabled, no focus change is requested.
        if (alvo == edValorPagamento) {
            // Leaving the edit commits what it holds before the focus moves.
            if (!cdsVendaMesa.conta.valor_restante().isZero()) {
                if (btDinheiro->isEnabled())
                    btDinheiro->setFocus();
            } else if (btConfirma->isEnabled()) {
                btConfirma->setFocus();
            }
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool TfrmControleMesaFechamento::eventFilter(QObject *obj, QEvent *ev)
{
    // The cast gives null for an object that is not a line edit, and the test below then skips it.
    auto *ed = qobject_cast<QLineEdit *>(obj);
    if (ed && ((ev->type() == QEvent::MouseButtonRelease && modo_touch) || (ev->type() == QEvent::FocusIn && ed == edValorPagamento)))
        QMetaObject::invokeMethod(ed, &QLineEdit::selectAll, Qt::QueuedConnection);
    // The event is passed on to the base class, as the selection is an addition to the normal
    // handling and does not replace it. The selection itself is queued because a filter sees the
    // event before the edit does, and the edit's own mouse or focus handling could undo a
    // selection made at once.
    return TfrmModelo::eventFilter(obj, ev);
}

// Copies the head counts, and the couvert prices if this kind charges them, from the edits to
// conta. It redraws nothing. The edit handlers and btConfirmaClick call it before they use the
// totals.
void TfrmControleMesaFechamento::leContagens()
{
    ContaFechamento &conta = cdsVendaMesa.conta;
    conta.nro_couvert_f = leInteiro(edCouvertF);
    conta.nro_couvert_m = leInteiro(edCouvertM);
    conta.nro_pessoas = leInteiro(edPessoas);
    if (b_couvert) {
        conta.couvert_f = edValorCouvertF->valor();
        conta.couvert_m = edValorCouvertM->valor();
    }
}

Currency TfrmControleMesaFechamento::ValorPagoAntecipado() const
{
    return cdsVendaMesa.conta.total_pago_antecipado();
}

// The single way into the payment list, for buttons, menus and advances. It builds the whole line
// first and offers it to the shared function of the same name, which may refuse it; grid and
// totals are then left as they were.
void TfrmControleMesaFechamento::insereParcela(int id_formapgto, const QString &descricao, Currency valor, const QString &nro_autorizacao,
                                               bool dinheiro, bool antecipado, bool fiado)
{
    LinhaPagamento l;
    l.id_formapgto = id_formapgto;
    l.descricao = descricao.left(100);
    l.valor = valor;
    // The same 20 characters that edNroAutorizacao accepts, so a typed number is not shortened
    // here.
    l.nro_autorizacao = nro_autorizacao.left(20);
    l.dinheiro = dinheiro;
    l.antecipado = antecipado;
    l.fiado = fiado;
    // A fiado line also carries the account of its payment form. If the form is not found for this
    // company the account is 0.
    if (fiado) {
        const Result r = conexao().exec(QStringLiteral("select id_conta from formapgto where for_001 = :forma and emp_001 = :emp"),
                                        Params{{QStringLiteral("forma"), id_formapgto}, {QStringLiteral("emp"), RecProj().iEmp}});
        l.id_conta = r.isEmpty() ? 0 : r.field(0, 0).asInt();
    }
    // The tables:: prefix is required: inside this method the plain name would find the member
    // function and hide the one of the namespace.
    if (!tables::insereParcela(cdsParcelasPagamentos, dialogs(), l))
        return;
    mostraPagamentos();
    CalculaValorPago(false);
}

// Removes one payment after asking. The index comes from the button of a grid row, and it is
// checked against the list before use.
void TfrmControleMesaFechamento::excluiParcela(int linha)
{
    if (linha < 0 || linha >= cdsParcelasPagamentos.size())
        return;
    if (cdsParcelasPagamentos[linha].antecipado) {
        informacao(QStringLiteral("Não é possível excluir um pagamento antecipado!"));
        return;
    }
    if (!pergunta(QStringLiteral("Deseja excluir o registro?"), QStringLiteral("Atenção"), MsgResult::Yes))
        return;
    // The rows after the removed one move up by one, so the grid must be rebuilt at once. With
    // three payments, removing index 1 turns index 2 into 1, and its button has to carry the new
    // number.
    cdsParcelasPagamentos.removeAt(linha);
    mostraPagamentos();
    CalculaValorPago(false);
}

// Rewrites every row from cdsParcelasPagamentos; the grid is just a view and is never read back.
// Call it after each change to the list.
void TfrmControleMesaFechamento::mostraPagamentos()
{
    grdPagamentos->setRowCount(int(cdsParcelasPagamentos.size()));
    for (int i = 0; i < cdsParcelasPagamentos.size(); ++i) {
        const LinhaPagamento &l = cdsParcelasPagamentos[i];
        // The table takes ownership of the item and deletes the one that was in the cell.
        grdPagamentos->setItem(i, 0, new QTableWidgetItem(l.descricao));
        auto *valor = new QTableWidgetItem(V(l.valor));
        valor->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grdPagamentos->setItem(i, 1, valor);
        // The row number is captured by value and stays right only while the list is unchanged,
        // which is why both insertion and removal end in a rebuild.
        botaoNaLinha(grdPagamentos, i, 2, QStringLiteral("Excluir"), [this, i] { excluiParcela(i); });
    }
}

// Brings the screen in line with conta after a change: payment buttons, suggested value, labels
// and, if asked, focus. Pass true when the user is leaving another edit, so the focus is not
// pulled away; pass false after a payment or waiver change, when the next step is the payment
// value.
void TfrmControleMesaFechamento::CalculaValorPago(bool flag_outros)
{
    VendaFechamento &v = cdsVendaMesa;
    v.data_atual = agora();
    const Currency restante = v.conta.valor_restante();
    const bool pagar = restante > Currency();
    // With nothing left to pay, all six payment buttons are switched off. Otherwise they are
    // loaded again from the database, which also brings back those switched off earlier, for
    // example after a payment is deleted.
    if (!pagar)
        for (QPushButton *b : {btDinheiro, btCheque, btFiado, btCredito, btDebito, btOutra})
            b->setEnabled(false);
    else
        carregaPagamentosBotoes();
    // An authorization number belongs to one payment and must not be carried over to the next.
    edNroAutorizacao->clear();
    // Offers the whole remaining amount: if 50 is still owed, the edit shows 50 and one click on a
    // button pays it. The user may type less to split the bill.
    edValorPagamento->setText(V(restante));
    mostraTotais();
    if (!flag_outros && m_mostrado) {
        edValorPagamento->setFocus();
        edValorPagamento->selectAll();
    }
}

// Copies the figures to the labels. They are asked from conta at this moment, so a change to conta
// stays unseen until this runs.
void TfrmControleMesaFechamento::mostraTotais()
{
    const ContaFechamento &c = cdsVendaMesa.conta;
    lbSubTotal->setText(V(c.valor_venda));
    lbTaxa->setText(V(c.valor_tx));
    lbCouvert->setText(V(c.total_couvert()));
    lbTotal->setText(V(c.valor_total_venda()));
    lbPago->setText(V(c.total_pago()));
    lbRestante->setText(V(c.valor_restante()));
    lbTroco->setText(V(c.valor_troco()));
    lbValorPessoa->setText(V(c.valor_pessoa()));
    lbValorPessoaTotal->setText(V(c.valor_pessoa_total()));
}

// Switches everything off and then enables what the company's payment forms allow, leaving on each
// button or menu item the id of the form it stands for. CalculaValorPago calls it whenever an
// amount is still owed, so it must give the same result when run again.
void TfrmControleMesaFechamento::carregaPagamentosBotoes()
{
    // Deletes the entries made by the previous run, and their connections go with them; otherwise
    // the list would grow at each recalculation. The card actions are kept for the life of the
    // form and are just disabled.
    pmOutra->clear();
    for (QAction *a : {acCreditoMaster, acCreditoVisa, acCreditoAmex, acCreditoOutro, acDebitoMaster, acDebitoVisa, acDebitoAmex, acDebitoOutro})
        a->setEnabled(false);
    for (QPushButton *b : {btDinheiro, btCheque, btFiado, btCredito, btDebito, btOutra}) {
        // Not only for looks: habilita below takes a disabled button as one that has no form yet.
        b->setEnabled(false);
        b->setProperty("Tag", 0);
    }
    // Leaves out inactive forms, those for returns, and fiado forms with no account to post to.
    const Result r = conexao().exec(QStringLiteral("select for_001, for_002, sfi_codigo, b_fiado, coalesce(bandeira_cartao, ''), pix "
                                                   "from formapgto where emp_001 = :emp and sit_001 = 4 "
                                                   "and not (b_fiado and id_conta is null) and not b_devolucao"),
                                    Params{{QStringLiteral("emp"), RecProj().iEmp}});
    // The first form found for a button keeps it. If forms 7 and 12 are both cash, 7 disables
    // nothing but is stored in Tag, and 12 then finds the button enabled and leaves Tag at 7.
    auto habilita = [](QPushButton *b, int forma) {
        if (!b->isEnabled())
            b->setProperty("Tag", forma);
        b->setEnabled(true);
    };
    for (int i = 0; i < r.rowCount(); ++i) {
        const int forma = r.field(i, 0).asInt();
        const int codigo = r.field(i, 2).asInt();
        const bool fiado = r.field(i, 3).asBool();
        const QString bandeira = r.field(i, 4).asString().trimmed().toUpper();
        // Tested before the code, so a fiado form goes to btFiado whatever its sfi_codigo is.
        if (fiado) {
            habilita(btFiado, forma);
        } else if (codigo == 1) {
            habilita(btDinheiro, forma);
        } else if (codigo == 2) {
            habilita(btCheque, forma);
        } else if (codigo == 3 || codigo == 4) {
            // Code 3 is credit and code 4 is debit; the letter of the card brand then picks the
            // entry within that menu.
            const bool credito = codigo == 3;
            (credito ? btCredito : btDebito)->setEnabled(true);
            QAction *item = nullptr;
            if (bandeira == QLatin1String("M"))
                item = credito ? acCreditoMaster : acDebitoMaster;
            else if (bandeira == QLatin1String("V"))
                item = credito ? acCreditoVisa : acDebitoVisa;
            else if (bandeira == QLatin1String("A"))
                item = credito ? acCreditoAmex : acDebitoAmex;
            else if (bandeira == QLatin1String("O"))
                item = credito ? acCreditoOutro : acDebitoOutro;
            // Unlike the buttons, a menu entry takes the id of the last matching form: with two
            // credit forms marked "V", ids 5 and then 9, the Visa entry ends up with 9.
            if (item)
                habilitaItemMenuFPag(item, forma);
        } else {
            // Any other code has no button of its own, so the form is listed by its registered
            // name. Its prefix is empty, and that name alone becomes the payment description.
            btOutra->setEnabled(true);
            QAction *item = pmOutra->addAction(r.field(i, 1).asString());
            item->setProperty("pix", r.field(i, 5).asBool()); // the program has no picture list yet
            habilitaItemMenuFPag(item, forma);
            conecta(item, &QAction::triggered, this, [this, item] { pagamentoMenu(item, QString()); });
        }
    }
}

// The id stored in the action's data is what pagamentoMenu reads when the entry is chosen, so
// enabling and setting it belong together.
void TfrmControleMesaFechamento::habilitaItemMenuFPag(QAction *item, int id_formapgto)
{
    item->setEnabled(true);
    item->setData(id_formapgto);
}

// Adds a payment with the value in the edit, which may be less than what is owed. The fixed false
// marks the line as not being an advance, so it can be deleted again.
void TfrmControleMesaFechamento::pagamentoBotao(QPushButton *botao, const QString &descricao, bool dinheiro, bool fiado)
{
    insereParcela(botao->property("Tag").toInt(), descricao, edValorPagamento->valor(), edNroAutorizacao->text(), dinheiro, false, fiado);
}

// Qt menu texts may hold an & as shortcut mark, which must not reach the payment list or the
// receipt: "Crédito " and "&Visa" give "Crédito Visa". Menu payments are entered as neither cash,
// advance nor fiado.
void TfrmControleMesaFechamento::pagamentoMenu(QAction *item, const QString &prefixo)
{
    const QString descricao = QString(prefixo + item->text()).remove(QLatin1Char('&')).trimmed();
    insereParcela(item->data().toInt(), descricao, edValorPagamento->valor(), edNroAutorizacao->text(), false, false, false);
}

// The user edits either the percentage or the amount, and conta takes it in the matching form.
// Both edits are then rewritten from conta, so they agree with each other and with the total.
void TfrmControleMesaFechamento::aplicaDesconto(int tipo)
{
    ContaFechamento &c = cdsVendaMesa.conta;
    // Above its maximum (100 %, the total at load) a discount is refused naming the field, never cut down to it.
    if (tipo == 1)
        c.aplicaDescontoPercentual(edDescontoPercent->valor());
    else
        c.aplicaDescontoValor(edDesconto->valor());
    edDesconto->setText(V(c.desconto));
    edDescontoPercent->setText(V(c.desconto_percent));
    CalculaValorPago(true);
}

// The charge has to be worked out again before the totals are shown. false sends the focus back to
// the payment value.
void TfrmControleMesaFechamento::ckNaoCobrarTaxaClick()
{
    recalculaTaxa();
    CalculaValorPago(false);
}

void TfrmControleMesaFechamento::btClienteClick()
{
    // 0 stands for no customer. There is nothing to change or remove then, so the search opens
    // directly.
    if (cdsVendaMesa.cli_001 == 0) {
        BuscaCliente();
        return;
    }
    // Opens the menu above the button: the negative y lifts it by its own height plus a gap of 10,
    // so a menu 50 high starts 60 above the button's top edge. sizeHint is used because the menu
    // may not have been laid out yet.
    pmCliente->popup(btCliente->mapToGlobal(QPoint(0, -pmCliente->sizeHint().height() - 10)));
}

// Lets the user choose an active customer of the company and stores the id and name in
// cdsVendaMesa. The document typed for the sale is left as it is. It is also called during the
// confirmation, through the buscaCliente callback.
void TfrmControleMesaFechamento::BuscaCliente()
{
    TfrmBuscaRegistro busca(this, QStringLiteral(" select cli_001, cli_002, cli_012, saldo_atual, limite_credito, fn_situacoes(sit_001) from clientes "),
                            {0, 1, 2, 3, 4},
                            {QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Telefone 1"), QStringLiteral("Saldo Atual"),
                             QStringLiteral("Limite Crédito"), QStringLiteral("Status")},
                            1, 0, QStringLiteral(" sit_001=4 and emp_001=") + QString::number(RecProj().iEmp), 800, 500, modo_touch,
                            QStringLiteral("cli_002"));
    dialogs().exec(&busca);
    // A search left without a choice, or a return value that is not a positive number, keeps the
    // current customer.
    if (busca.Tag != 1 || busca.valor_retorno.toInt() <= 0)
        return;
    cdsVendaMesa.cli_001 = busca.valor_retorno.toInt();
    const Result r = conexao().exec(QStringLiteral("select cli_002 from clientes where cli_001 = :cli and emp_001 = :emp"),
                                    Params{{QStringLiteral("cli"), cdsVendaMesa.cli_001}, {QStringLiteral("emp"), RecProj().iEmp}});
    // Read again by id, so the name does not depend on which column the search shows. It is blank
    // if the record is not found.
    cdsVendaMesa.nome_cliente = r.isEmpty() ? QString() : r.field(0, 0).asString().left(80);
    edNomeCliente->setText(cdsVendaMesa.nome_cliente);
}

// With the id back at 0 the next click on btCliente opens the search and not the menu. The
// CPF/CNPJ edit is not cleared.
void TfrmControleMesaFechamento::RemoveCliente()
{
    cdsVendaMesa.cli_001 = 0;
    cdsVendaMesa.nome_cliente.clear();
    edNomeCliente->clear();
}

void TfrmControleMesaFechamento::edCpfClienteExit()
{
    const QString doc = edCpfCliente->text().trimmed();
    // Stops here if nothing changed, so the message is not repeated when btConfirmaClick calls
    // this again after the edit has already reported the same text.
    if (doc == cdsVendaMesa.cpf_cliente)
        return;
    cdsVendaMesa.cpf_cliente = doc;
    // Accepts a valid CPF or a valid CNPJ, and an empty field raises no message.
    if (!doc.isEmpty() && !Valida_CPF(doc) && !Valida_CNPJ(doc))
        informacao(QStringLiteral("CPF/CNPJ inválido"));
}

// Takes in what the edits still hold, packs the state of the screen into one request and hands it
// to ConfirmaFechamento. The form closes when the sale was closed or can no longer be closed from
// here; in other cases it stays open so the user can correct something and try again.
void TfrmControleMesaFechamento::btConfirmaClick()
{
    // Leaving an edit by the button commits what it holds.
    edCpfClienteExit();
    cdsVendaMesa.nome_cliente = edNomeCliente->text().left(80);
    leContagens();
    b_imprimir_fechamento = ckImprimirCupom->isChecked();
    // Prevents a second confirmation while the first is running, since that one can open dialogs.
    btConfirma->setEnabled(false);
    // Its destructor enables the button again on every way out of the method: the early returns,
    // the normal end and an exception.
    struct Reabilita {
        QPushButton *b;
        ~Reabilita() { b->setEnabled(true); }
    } reabilita{btConfirma};
    VendaFechamento &v = cdsVendaMesa;
    const ContaFechamento &conta = v.conta;

    PedidoConfirmacao p;
    // A reference to the request's inner record, so the assignments below fill p directly.
    DadosFechamento &d = p.dados;
    d.id_venda = v.id_venda;
    d.id_empresa = RecProj().iEmp;
    d.nro_venda = v.nro_venda;
    d.id_caixa = v.id_caixa;
    d.id_cliente = v.cli_001;
    d.cpf_consum = edCpfCliente->text().trimmed().isEmpty() ? v.cpf_cliente : edCpfCliente->text().trimmed();
    d.nome_cliente = v.nome_cliente;
    // Each group is sent as an amount, not as a price: 2 men at 15 give 30.
    d.valor_couvert_m = conta.couvert_m * conta.nro_couvert_m;
    d.valor_couvert_f = conta.couvert_f * conta.nro_couvert_f;
    d.valor = conta.valor_total_venda();
    d.troco = conta.valor_troco();
    // Couvert and service charge travel as one sum: 30 of couvert and 12 of charge give 42.
    d.valor_acrescimos = conta.total_couvert() + conta.valor_tx;
    d.valor_descontos = conta.desconto;
    d.aguarda_liberacao = b_aguarda_liberacao ? 1 : 0;
    d.pagamentos = cdsParcelasPagamentos;
    d.nfce_contingencia = nfce_contingencia;
    d.sugerir_nfce_contingencia = sugerir_nfce_contingencia;
    d.clube_pontos = chaves::CKCLUBEPONTOS.ler();
    p.permite_troco_todas_formas = b_permite_troco_todas_formas;
    p.fiado.utiliza_controle_cliente = b_utiliza_controle_cliente;
    p.fiado.cliente_padrao = chaves::CODCLIENTEPADRAO.ler();
    p.emite_fiscal = emite_fiscal;
    p.ocultar_menu_fiscal = chaves::CKOCULTAR_MENU_FISCAL.ler();
    p.imprimir_cupom = b_imprimir_fechamento;
    p.imprime_varias_vias = imprime_varias_vias_cupom;
    p.final.tipo_venda = v.tipo_venda;
    p.final.utiliza_painel_senha = utiliza_painel_senha;
    p.final.cede_troco_garcom = cede_troco_garcom;
    p.final.utiliza_gaveta = utiliza_gaveta;
    // Returns the customer in force after the search. If the user gives up, that is the earlier
    // one, or 0 when there was none. The callbacks capture this form, and the form is alive for
    // the whole call below.
    p.buscaCliente = [this] {
        BuscaCliente();
        return cdsVendaMesa.cli_001;
    };
    // Stores a receipt number above 0 before printing, because both printing paths take the number
    // from cdsVendaMesa.
    p.imprimeRecibo = [this](int vias, int numero_cupom) {
        if (numero_cupom > 0)
            cdsVendaMesa.numero_cupom = numero_cupom;
        // A counter sale out of touch mode prints through the counter's own closing, when installed.
        const FabricaFechamentoBalcao &fabrica = servicosFechamento().fechamentoBalcao;
        // The menu's value is used if the menu exists; without it the setting is read directly.
        const bool touch = frmMenu() ? frmMenu()->usa_touch : chaves::CKBALCAOMODOTOUCH.ler();
        if (cdsVendaMesa.tipo_venda == QLatin1String("B") && !touch && fabrica) {
            // The object lives until the return below. It is created with just the sale id, so the
            // payments of this screen are added before it prints.
            std::unique_ptr<FechamentoBalcaoOculto> balcao = fabrica(this, cdsVendaMesa.id_venda);
            for (const LinhaPagamento &l : cdsParcelasPagamentos)
                balcao->insereParcela(l.id_formapgto, l.descricao, l.valor);
            balcao->ImprimeCupom(vias, cdsVendaMesa.numero_cupom, cdsVendaMesa.conta.valor_troco(), cdsVendaMesa.conta.desconto);
            return;
        }
        ImprimeCupom(vias);
    };
    p.owner = this;

    const ResultadoConfirmacao r = ConfirmaFechamento(conexao(), sessaoAtual(), emissorFiscal(), dialogs(), p);
    if (!r.fechado) {
        if (r.fechamento.desfecho == DesfechoFechamento::Pendente || r.fechamento.desfecho == DesfechoFechamento::EmOutroTerminal) {
            // The sale is no longer this screen's to close: a later opening settles it.
            Tag = 0;
            reject();
        }
        // In other cases the form stays open with its payments, and the guard above enables the
        // button again.
        return;
    }
    // The choice is remembered after a successful closing; cancelling leaves the saved one
    // untouched.
    chaves::PRE_FECHAMENTOMESACKIMPCUPOM.gravar(ckImprimirCupom->isChecked());
    // Set before accept, so the code that opened the form finds it when the dialog returns.
    Tag = 1;
    accept();
}

// Leaves without asking for confirmation and without calling ConfirmaFechamento.
void TfrmControleMesaFechamento::btCancelarClick()
{
    Tag = 0;
    reject();
}

// ---- receipt ----

settings_print::DadosCupom TfrmControleMesaFechamento::DadosCupomFechamento()
{
    Connection &c = conexao();
    const VendaFechamento &v = cdsVendaMesa;
    const ContaFechamento &conta = v.conta;
    settings_print::DadosCupom d;
    // Loads the sale's items into d, joined or not according to agrupa_itens_cupom. The rest of d
    // is filled from the values on this screen.
    CarregaItensCupom(c, v.id_venda, agrupa_itens_cupom, d);

    settings_print::CupomVenda &cv = d.venda;
    cv.tipo_venda = v.tipo_venda;
    cv.data_abertura = v.data_abertura;
    cv.data_atual = v.data_atual;
    cv.descricao_mesa = v.descricao_mesa;
    cv.garcon = v.garcon;
    // A sale with no receipt number prints a blank and not "0".
    cv.numero_cupom = v.numero_cupom > 0 ? QString::number(v.numero_cupom) : QString();
    cv.nro_venda = QString::number(v.nro_venda);
    cv.nome_cliente = v.nome_cliente;
    cv.total_couvert = conta.total_couvert();
    cv.gorjeta = conta.gorjeta;
    cv.nro_pessoas = conta.nro_pessoas;
    cv.valor_pessoa = conta.valor_pessoa();
    cv.total_itens = v.total_itens;
    cv.valor_desconto_itens = v.valor_desconto_itens;
    cv.desconto = conta.desconto;
    cv.valor_tx = conta.valor_tx;
    cv.valor_total_venda = conta.valor_total_venda();
    cv.nro_itens = v.nro_itens;
    cv.valor_troco = conta.valor_troco();

    d.cliente = CarregaClienteCupom(c, v.cli_001, RecProj().iEmp);
    for (const LinhaPagamento &l : cdsParcelasPagamentos)
        d.pagamentos << settings_print::CupomPagamento{l.descricao, l.valor};
    // Instalments are read from the database and not from the screen, so the receipt shows those
    // saved at the moment of printing, in order of due date.
    const Result cr = c.exec(QStringLiteral("select coalesce(documento, ''), data_vencimento, valor from creceber "
                                            "where id_venda = :v and id_empresa = :emp order by data_vencimento, id_creceber"),
                             chave(v.id_venda));
    for (int i = 0; i < cr.rowCount(); ++i)
        d.parcelas << settings_print::CupomParcela{cr.field(i, 0).asString(), cr.field(i, 1).asDate(), cr.field(i, 2).asCurrency()};
    return d;
}

// Options for POS printing. The service charge message goes at the end of the receipt, and the
// number of copies comes from the caller.
settings_print::OpcoesCupom TfrmControleMesaFechamento::OpcoesCupomFechamento(int vias) const
{
    settings_print::OpcoesCupom o;
    o.variacao_relatorio = 1;
    o.mensagem_couvert = sMensagemCouvert;
    o.mensagem_final = sMensagemTxServico;
    o.impressora = QStringLiteral("CAIXA");
    o.numero_vias = vias;
    return o;
}

// Prints through the path chosen by the terminal's settings. The date is renewed first because
// DadosCupomFechamento copies it, and the closing time on paper should be that of this printing.
void TfrmControleMesaFechamento::ImprimeCupom(int vias)
{
    cdsVendaMesa.data_atual = agora();
    const settings_print::DadosCupom d = DadosCupomFechamento();
    if (impressora_modo_pos) {
        settings_print::ImprimeCupomPOS(d, OpcoesCupomFechamento(vias));
        return;
    }
    // The temporary report is kept until the end of this statement, so it outlives the printing
    // call.
    ImprimeRelatorioVias(*RepFechaConta(d), sCamImpCaixa, vias);
}

// Chooses the customer text for the report: the one from the customer record if it has any
// content, otherwise the name typed on the screen, with the document on a second line when there
// is one. Without a name the result is empty, even if a document was typed.
QString TfrmControleMesaFechamento::sCliente(const QString &tem_cliente) const
{
    if (!tem_cliente.trimmed().isEmpty())
        return tem_cliente;
    const QString nome = edNomeCliente->text().trimmed();
    if (nome.isEmpty())
        return {};
    QString s = QStringLiteral("Cliente: ") + nome;
    const QString doc = edCpfCliente->text().trimmed();
    if (!doc.isEmpty())
        s += QStringLiteral("\r\nCPF: ") + doc;
    return s;
}

// Builds the receipt as a list of lines in printed order and turns it into a report. Names in
// square brackets inside a line are placeholders that take their text from the report's variables
// at the end of the method.
std::unique_ptr<reports::Report> TfrmControleMesaFechamento::RepFechaConta(const settings_print::DadosCupom &d)
{
    using settings_print::LinhaBobina;
    const VendaFechamento &v = cdsVendaMesa;
    const ContaFechamento &conta = v.conta;
    // Stays empty when the sale has no customer record, and sCliente then falls back to the typed
    // name.
    const QString tem_cliente = d.cliente ? TemCliente(d.cliente->nome, d.cliente->cpf, d.cliente->endereco, d.cliente->bairro, d.cliente->telefone1)
                                          : QString();
    const QString cliente = sCliente(tem_cliente);
    const auto dh = [](const QDateTime &t) { return t.toString(QStringLiteral("dd/MM/yyyy hh:mm")); };
    QList<LinhaBobina> l;
    l << LinhaBobina{QStringLiteral("lbConferencia"), QStringLiteral("*** CUPOM PARA SIMPLES CONFERENCIA *** "), true}
      << LinhaBobina{QStringLiteral("lbNaoFiscal"), QStringLiteral("*** NAO É DOCUMENTO FISCAL ***"), true};
    // A local object used just to obtain the company's heading lines.
    TfrmControleMesaRelatorios empresa;
    l << empresa.linhasEmpresa();
    l << LinhaBobina{QStringLiteral("lbMesa"), v.descricao_mesa, true}
      << LinhaBobina{QStringLiteral("lbCupom"), QStringLiteral("Cupom: ") + (v.numero_cupom > 0 ? QString::number(v.numero_cupom) : QString())};
    if (!cliente.isEmpty())
        l << LinhaBobina{QStringLiteral("lbCliente"), QStringLiteral("[sCliente]")};
    l << LinhaBobina{QStringLiteral("lbAbertura"), QStringLiteral("Abertura: ") + dh(v.data_abertura)}
      << LinhaBobina{QStringLiteral("lbFechamento"), QStringLiteral("Fechamento: ") + dh(d.venda.data_atual)};
    QList<PagamentoConta> pagamentos;
    // Copies the payments into the type that LinhasItensConta takes.
    for (const LinhaPagamento &p : cdsParcelasPagamentos)
        pagamentos << PagamentoConta{p.id_formapgto, p.descricao, p.valor};
    LinhasItensConta(l, d, pagamentos);
    l << LinhaBobina{QStringLiteral("lbSubTotal"), QStringLiteral("Sub Total: ") + V(v.total_itens)}
      << LinhaBobina{QStringLiteral("lbTaxa"), QStringLiteral("Taxa de Serviço (+): ") + V(conta.valor_tx + conta.total_couvert())}
      << LinhaBobina{QStringLiteral("lbCouvert"), QStringLiteral("[sMensagemCouvert] ") + V(conta.total_couvert())}
      << LinhaBobina{QStringLiteral("lbDesconto"), QStringLiteral("Desconto (-): ") + V(conta.desconto)}
      << LinhaBobina{QStringLiteral("lbDescontoItens"), QStringLiteral("Desconto nos itens: ") + V(v.valor_desconto_itens)}
      << LinhaBobina{QStringLiteral("lbTotal"), QStringLiteral("Total: ") + V(conta.valor_total_venda()), true}
      << LinhaBobina{QStringLiteral("lbPessoas"), QStringLiteral("Qtde. de Pessoas: ") + QString::number(conta.nro_pessoas)}
      << LinhaBobina{QStringLiteral("lbPorPessoa"), QStringLiteral("Total por pessoa: ") + V(conta.valor_pessoa())}
      << LinhaBobina{QStringLiteral("lbItens"), QStringLiteral("Qtde. de itens: ") + QString::number(v.nro_itens)}
      << LinhaBobina{QStringLiteral("lbTroco"), QStringLiteral("Troco: ") + V(conta.valor_troco())};
    LinhasParcelasConta(l, d.parcelas);
    if (!sMensagemTxServico.isEmpty())
        l << LinhaBobina{QStringLiteral("lbMensagem"), QStringLiteral("[sMensagemTxServico]")};
    l << LinhaBobina{QStringLiteral("lbVersao"), QStringLiteral("[sVersao]")};
    auto r = settings_print::RelatorioBobina(QStringLiteral("Fechamento ") + v.descricao_mesa, l);
    // Each key must match its bracketed name exactly, as "sCliente" does for "[sCliente]"; when
    // renaming one, rename the other.
    r->variables.insert(QStringLiteral("sCliente"), cliente);
    r->variables.insert(QStringLiteral("sEndereco"), tem_cliente);
    r->variables.insert(QStringLiteral("sMensagemTxServico"), sMensagemTxServico);
    r->variables.insert(QStringLiteral("sMensagemCouvert"), sMensagemCouvert);
    r->variables.insert(QStringLiteral("sVersao"), QString(QStringLiteral("Vantora ") + QCoreApplication::applicationVersion()));
    return r;
}

} // namespace tables
