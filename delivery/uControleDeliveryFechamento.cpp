/*
 * Takes the payment of one delivery order and produces its receipt. The constructor builds the
 * screen, reads the order into cdsVenda, adds the prepayments to cdsParcelasPagamentos and
 * computes the balance. Those two objects are the shared state: each change to payments or
 * discount ends in CalculaValorPago, which recomputes paid, remaining and change and redraws the
 * form. Confirming copies both into a PedidoDelivery for confirmaDelivery and leaves the outcome
 * in Tag. Printing reads the same state through DadosCupomDelivery, then goes to the POS printer
 * or to a roll report for each target printer.
 */
#include "delivery/uControleDeliveryFechamento.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/ServicosMenu.h"
#include "core/SessaoOperacao.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesVenda.h"
#include "delivery/ConfirmacaoDelivery.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ImpressaoCupom.h"
#include "settings_print/RelatorioBobina.h"
#include "platform/reports/Report.h"
#include "tables/FechamentoVenda.h"
#include "tables/ServicosFechamento.h"
#include "tables/uControleMesaRelatorios.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QVBoxLayout>

namespace delivery {

using namespace core;
namespace chaves = settings_print::chaves;

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString rotulo(Currency v)
{
    return v.toBr(2);
}

} // namespace

// Worked out on each call and not stored, so a new discount, fee or item total shows up in the
// next read with nothing to keep in step.
Currency VendaDelivery::valor_total_venda() const
{
    return valorTotalVenda(valor_venda, valor_tx, desconto);
}

// The street decides everything: when it is blank the placeholder is returned and number,
// district, city and reference are ignored even if filled. Otherwise each filled part is appended
// with its own separator: street "Rua A", number "10", district "Centro", city "Santos" give "Rua
// A, N.º10 Centro / Santos".
QString VendaDelivery::EnderecoCompleto() const
{
    if (endereco.trimmed().isEmpty())
        return QStringLiteral("** SEM ENDEREÇO **");
    QString e = endereco;
    if (!endereco_numero.trimmed().isEmpty())
        e += QStringLiteral(", N.º") + endereco_numero;
    if (!endereco_complemento.trimmed().isEmpty())
        e += QLatin1Char(' ') + endereco_complemento;
    if (!bairro.trimmed().isEmpty())
        e += QLatin1Char(' ') + bairro;
    if (!cidade.trimmed().isEmpty())
        e += QStringLiteral(" / ") + cidade;
    if (!endereco_referencia.trimmed().isEmpty())
        e += QStringLiteral(" Ref.") + endereco_referencia;
    // Caps the text at 1000 characters, so an overlong address loses its end, where the reference
    // stands.
    return e.left(1000);
}

// Joins the filled phones with " / " under a heading that appears even when there are none, then
// adds the notes under their own heading.
QString VendaDelivery::TelefoneObs() const
{
    QStringList fones;
    for (const QString &f : {telefone1, telefone2, celular1})
        if (!f.trimmed().isEmpty())
            fones << f;
    QString t = QStringLiteral("Telefone(s)") + CRLF + fones.join(QStringLiteral(" / "));
    if (!observacoes.trimmed().isEmpty()) {
        // With no phones the text already ends in a line break after the heading; a second one
        // would print a blank line.
        if (!fones.isEmpty())
            t += CRLF;
        t += QStringLiteral("Observações") + CRLF + observacoes;
    }
    return t.left(2000);
}

// Settings are read once into members, so a change made while the form is open is not seen, apart
// from the few that are read again when confirming or printing. Throws Abort, leaving no form,
// when the recovery stops it or the order cannot be loaded.
TfrmControleDeliveryFechamento::TfrmControleDeliveryFechamento(QWidget *owner, int id_venda, bool concluida, bool recupera)
    : TfrmModelo(owner), venda_concluida(concluida)
{
    setWindowTitle(QStringLiteral("Delivery - Fechamento"));
    bGlbFracionadoMaiorValor = chaves::CKFACIONADOMAIORVALORDELIVERY.ler();
    sMensagemTxServico = chaves::EDMENSAGEMCUPOMDELIVERY.ler();
    bTaxaAdicional = chaves::TAXAADICIONAL.ler();
    bImprimeCupomFechamento = chaves::CKIMPRIMIRCUPOMFECHAMENTODELIVERY.ler();
    bUtilizaGaveta = chaves::CKUTILIZAGAVETA.ler();
    cede_troco_enregador = chaves::CKCEDERTROCOENTREGADORDELIVERY.ler();
    suprimir_cabecalho_rodape_cupom = chaves::CKSUPRIMIRCABECALHORODAPEDELIVERY.ler();
    // The stored setting says "do not print in the kitchen", so it is inverted here; the member is
    // true when the kitchen does print.
    imprimir_cozinha = !chaves::CKNAOIMPRIMIRCOZINHADELIVERY.ler();
    nfce_contingencia = chaves::CKNFCEEMITIREMCONTINGENCIA.ler();
    sugerir_nfce_contingencia = chaves::CKNFCESUGERIRCONTINGENCIA.ler();
    imprime_todas = chaves::CKREPLICAIMPRESSAOCOZINHA.ler();
    sCamImpDelivery = chaves::CAMIMPDELIVERY.ler();
    sCamImpBalcao = chaves::CAMIMPBALCAO.ler();
    sCamImpCozinha = chaves::CAMIMPCOZINHA.ler();
    sCamImpCozinha2 = chaves::CAMIMPCOZINHA2.ler();
    sCamImpBar1 = chaves::CAMIMPBAR1.ler();
    sCamImpBar2 = chaves::CAMIMPBAR2.ler();
    sCamImpCaixa = chaves::CAMIMPCAIXA.ler();

    // Runs before the order is read, so that carregaVenda sees whatever state the recovery leaves
    // in the database. Three of its results mean this form must not open; with the others the
    // loading goes on.
    if (recupera) {
        const tables::Recuperacao r = tables::recuperaFechamento(conexao(), sessaoAtual(), emissorFiscal(), dialogs(), RecProj().iEmp,
                                                                 id_venda, chaves::CKCLUBEPONTOS.ler());
        if (r == tables::Recuperacao::EmOutroTerminal || r == tables::Recuperacao::Pendente || r == tables::Recuperacao::Concluida)
            throw Abort();
    }
    // The order matters: carregaVenda writes into widgets made by montaTela, carregaAntecipados
    // needs the order id that carregaVenda stores, and CalculaValorPago at the end needs both the
    // order total and the prepayments.
    montaTela();
    carregaVenda(id_venda);
    carregaPagamentosBotoes();
    carregaAntecipados();
    // For a concluded order the box is only hidden. It still gets the remembered choice below, and
    // btConfirmaClick still passes that value on.
    ckImprimirCupom->setVisible(!venda_concluida);
    ckImprimirCupom->setChecked(chaves::PRE_FECHAMENTODELIVERYCKIMPCUPOM.ler());
    CalculaValorPago();
}

void TfrmControleDeliveryFechamento::montaTela()
{
    auto *grade = new QGridLayout(pnPrincipal);
    lbCliente = new QLabel(pnPrincipal);
    lbEndereco = new QLabel(pnPrincipal);
    lbEndereco->setWordWrap(true);
    grade->addWidget(lbCliente, 0, 0, 1, 4);
    grade->addWidget(lbEndereco, 1, 0, 1, 4);

    // Takes the label pointer by reference, so the call fills the member itself. The caption also
    // becomes the object name of the value label, so changing a caption changes the name it is
    // found by.
    auto linhaValor = [&](int linha, int col, const QString &texto, QLabel *&lb) {
        grade->addWidget(new QLabel(texto, pnPrincipal), linha, col);
        lb = new QLabel(pnPrincipal);
        lb->setObjectName(texto);
        grade->addWidget(lb, linha, col + 1);
    };
    linhaValor(2, 0, QStringLiteral("Sub Total"), lbSubTotal);
    linhaValor(2, 2, QStringLiteral("Taxa de Entrega"), lbTaxa);
    grade->addWidget(new QLabel(QStringLiteral("Desconto"), pnPrincipal), 3, 0);
    edDesconto = new QLineEdit(pnPrincipal);
    edDesconto->setReadOnly(true);
    grade->addWidget(edDesconto, 3, 1);
    grade->addWidget(new QLabel(QStringLiteral("Desconto %"), pnPrincipal), 3, 2);
    edDescontoPercent = new QLineEdit(pnPrincipal);
    edDescontoPercent->setReadOnly(true);
    grade->addWidget(edDescontoPercent, 3, 3);
    linhaValor(4, 0, QStringLiteral("Total"), lbTotal);
    linhaValor(4, 2, QStringLiteral("Total Pago"), lbTotalPago);
    linhaValor(5, 0, QStringLiteral("Restante"), lbRestante);
    linhaValor(5, 2, QStringLiteral("Troco"), lbTroco);

    grade->addWidget(new QLabel(QStringLiteral("Valor"), pnPrincipal), 6, 0);
    edValorPagamento = new core::CampoNumero(pnPrincipal, QStringLiteral("Valor"));
    edValorPagamento->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edValorPagamento->setObjectName(QStringLiteral("edValorPagamento"));
    grade->addWidget(edValorPagamento, 6, 1);
    grade->addWidget(new QLabel(QStringLiteral("Nº Autorização"), pnPrincipal), 6, 2);
    edNroAutorizacao = new QLineEdit(pnPrincipal);
    grade->addWidget(edNroAutorizacao, 6, 3);
    grade->addWidget(new QLabel(QStringLiteral("CPF/CNPJ"), pnPrincipal), 7, 0);
    edCpfCliente = new QLineEdit(pnPrincipal);
    grade->addWidget(edCpfCliente, 7, 1);

    // Buttons start disabled; carregaPagamentosBotoes enables those that have a payment form. They
    // fill rows of three from row 8: index 4 goes to row 8 + 4 / 3 = 9, column 4 % 3 = 1.
    auto botao = [&](const char *nome, const QString &texto, int col) {
        auto *b = new QPushButton(texto, pnPrincipal);
        b->setObjectName(QString::fromLatin1(nome));
        b->setEnabled(false);
        grade->addWidget(b, 8 + col / 3, col % 3);
        return b;
    };
    btDinheiro = botao("btDinheiro", QStringLiteral("Dinheiro"), 0);
    btDebito = botao("btDebito", QStringLiteral("Débito"), 1);
    BtCredito = botao("BtCredito", QStringLiteral("Crédito"), 2);
    btCheque = botao("btCheque", QStringLiteral("Cheque"), 3);
    btOutros = botao("btOutros", QStringLiteral("Outra"), 4);
    btFiado = botao("btFiado", QStringLiteral("Fiado"), 5);
    pmDebito = new QMenu(this);
    pmCredito = new QMenu(this);
    pmOutros = new QMenu(this);
    btDebito->setMenu(pmDebito);
    BtCredito->setMenu(pmCredito);
    btOutros->setMenu(pmOutros);
    // These entries are made once and kept. carregaPagamentosBotoes later sets only their enabled
    // state and data, matching them by the same index 0 to 3, while the pmOutros entries are
    // recreated each time.
    for (int i = 0; i < 4; ++i) {
        itensDebito[i] = pmDebito->addAction(legendaBandeira(i));
        itensCredito[i] = pmCredito->addAction(legendaBandeira(i));
    }
    // One handler serves the three menus; PopupItemClick tells them apart by the parent of the
    // action.
    for (QMenu *m : {pmDebito, pmCredito, pmOutros})
        conecta(m, &QMenu::triggered, this, [this](QAction *a) { PopupItemClick(a); });
    conecta(btDinheiro, this, &TfrmControleDeliveryFechamento::btDinheiroClick);
    conecta(btCheque, this, &TfrmControleDeliveryFechamento::btChequeClick);
    conecta(btFiado, this, &TfrmControleDeliveryFechamento::btFiadoClick);

    grdPagamentos = new QTableWidget(0, 3, pnPrincipal);
    grdPagamentos->setHorizontalHeaderLabels({QStringLiteral("Forma de Pagamento"), QStringLiteral("Valor"), QString()});
    grdPagamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPagamentos->horizontalHeader()->setStretchLastSection(true);
    grade->addWidget(grdPagamentos, 10, 0, 1, 4);

    ckImprimirCupom = new QCheckBox(QStringLiteral("Imprimir cupom"), pnPrincipal);
    grade->addWidget(ckImprimirCupom, 11, 0, 1, 2);

    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btConfirma, this, &TfrmControleDeliveryFechamento::btConfirmaClick);
    conecta(btCancelar, this, &TfrmControleDeliveryFechamento::btCancelarClick);
    // Qt can emit editingFinished for Enter and again when focus leaves. The comparison lets only
    // a real change through, so the user is not warned twice about the same document.
    conecta(edCpfCliente, &QLineEdit::editingFinished, this, [this] {
        if (edCpfCliente->text() != cdsVenda.cpf_cliente)
            alteraCpfCliente(edCpfCliente->text());
    });
    // The listed widgets share the Enter handling of eventFilter. The list type is spelled out
    // because the pointers are of different classes and would not deduce to one type.
    for (QWidget *w : std::initializer_list<QWidget *>{edValorPagamento, edNroAutorizacao, edCpfCliente, grdPagamentos, ckImprimirCupom})
        w->installEventFilter(this);
    // The window-wide context makes Ctrl+G open the drawer whichever field has the focus; the
    // press does nothing when the drawer setting is off.
    auto *gaveta = new QAction(this);
    gaveta->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    gaveta->setShortcutContext(Qt::WindowShortcut);
    addAction(gaveta);
    conecta(gaveta, &QAction::triggered, this, [this] {
        if (bUtilizaGaveta)
            settings_print::AbrirGaveta(false);
    });
}

// Fills cdsVenda from a single row and then the customer fields of the screen. The field numbers
// below follow the order of the select list, so a column added in the middle shifts all the later
// ones.
void TfrmControleDeliveryFechamento::carregaVenda(int id_venda)
{
    Connection &c = conexao();
    // The inner joins and the exists clause make the row vanish when the order, its customer, the
    // current cash register or an item in situation 4 is missing, which is why one message covers
    // all four cases. The deliverer is a left join, so an order without one still loads. The
    // document comes from the customer record and falls back to the one saved in the order when
    // that is null or empty.
    const Result r = c.exec(
        QStringLiteral("select v.ven_001, coalesce(v.ven_029, 0), coalesce(v.ven_008, 0), v.dat_001_1, coalesce(v.ven_007, 0), "
                       "coalesce(v.ven_009, 0), coalesce(nullif(cl.cli_004, ''), v.cpf_cliente, ''), cx.id_caixa, coalesce(v.ven_027, ''), "
                       "coalesce(cl.cli_002, ''), coalesce(v.sit_001, 0), coalesce(cl.cli_012, ''), coalesce(cl.cli_013, ''), "
                       "coalesce(cl.celular1, ''), coalesce(cl.cep_004, ''), coalesce(cl.cli_008, ''), coalesce(cl.cli_009, ''), "
                       "coalesce(cl.cep_003, ''), coalesce(cl.cidade_desc, ''), coalesce(cl.cli_007, ''), coalesce(u.usu_002, ''), "
                       "coalesce(v.b_taxa_entrega, false), coalesce(v.numero_cupom, 0), coalesce(v.ven_024, ''), cl.cli_001, "
                       "(select coalesce(sum(i.desconto), 0) from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 and i.sit_001 = 4), "
                       "(select count(*) from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 and i.sit_001 = 4), "
                       "(select coalesce(sum(i.ite_005), 0) from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 and i.sit_001 = 4) "
                       "from venda v join caixa cx on cx.id_caixa = :caixa and cx.id_empresa = v.emp_001 "
                       "join clientes cl on cl.cli_001 = v.cli_001 and cl.emp_001 = v.emp_001 "
                       "left join usuarios u on u.usu_001 = v.id_entregador "
                       "where v.ven_001 = :venda and v.emp_001 = :emp "
                       "and exists (select 1 from vendaitem i where i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 and i.sit_001 = 4)"),
        Params{{QStringLiteral("venda"), id_venda}, {QStringLiteral("emp"), RecProj().iEmp}, {QStringLiteral("caixa"), RecProj().iIDCaixa}});
    if (r.isEmpty()) {
        informacao(QStringLiteral("Venda não encontrada, sem cliente, sem itens ou sem caixa aberto."));
        throw Abort();
    }
    VendaDelivery &v = cdsVenda;
    v.id_venda = r.field(0, 0).asInt();
    v.nro_venda = r.field(0, 1).asInt();
    v.valor_tx = r.field(0, 2).asCurrency();
    v.data_abertura = r.field(0, 3).value().toDateTime();
    v.desconto = r.field(0, 4).asCurrency();
    const Currency ven_009 = r.field(0, 5).asCurrency();
    // Guards the division: with ven_009 at zero the percentage is zero. A discount of 5,00 over
    // 50,00 gives 0,1 * 100 = 10.
    v.desconto_percent = ven_009 == Currency() ? Currency() : v.desconto.div(ven_009) * 100;
    v.cpf_cliente = r.field(0, 6).asString();
    v.id_caixa = r.field(0, 7).asInt();
    v.observacoes = r.field(0, 8).asString();
    v.nome_cliente = r.field(0, 9).asString();
    v.sit_001 = r.field(0, 10).asInt();
    v.telefone1 = r.field(0, 11).asString();
    v.telefone2 = r.field(0, 12).asString();
    v.celular1 = r.field(0, 13).asString();
    v.endereco = r.field(0, 14).asString();
    v.endereco_numero = r.field(0, 15).asString();
    v.endereco_complemento = r.field(0, 16).asString();
    v.bairro = r.field(0, 17).asString();
    v.cidade = r.field(0, 18).asString();
    v.endereco_referencia = r.field(0, 19).asString();
    v.nome_entregador = r.field(0, 20).asString();
    v.b_taxa_entrega = r.field(0, 21).asBool();
    v.numero_cupom = r.field(0, 22).asInt();
    v.tipo_venda = r.field(0, 23).asString();
    v.id_cliente = r.field(0, 24).asInt();
    v.valor_desconto_itens = r.field(0, 25).asCurrency();
    v.nro_itens = r.field(0, 26).asInt();
    v.total_itens = r.field(0, 27).asCurrency();
    // This computed sum, and not total_itens read just above, is the base of valor_total_venda. It
    // depends on the fractional item setting, so the constructor must have read that setting
    // before.
    v.valor_venda = TotalItensVenda(c, sessaoAtual(), v.id_venda, bGlbFracionadoMaiorValor);

    // Setting the text by code does not emit editingFinished, so loading the document does not
    // trigger its validation.
    edCpfCliente->setText(v.cpf_cliente);
    lbCliente->setText(v.nome_cliente);
    lbEndereco->setText(v.EnderecoCompleto());
}

// Adds the prepayments in situation 4 straight to the list, in the order they were recorded and
// marked as prepaid. It bypasses insereParcela, so the screen is not recalculated for each row;
// the caller must run CalculaValorPago afterwards. The account comes from the same join, which
// spares the extra query made for fiado.
void TfrmControleDeliveryFechamento::carregaAntecipados()
{
    const Result r = conexao().exec(QStringLiteral("select a.id_formapgto, f.for_002, coalesce(f.id_conta, 0), f.b_fiado, f.sfi_codigo = 1, a.valor "
                                                   "from venda_pag_antecipado a join formapgto f on f.for_001 = a.id_formapgto and f.emp_001 = a.id_empresa "
                                                   "where a.id_venda = :venda and a.id_empresa = :emp and a.id_situacao = 4 "
                                                   "order by a.id_venda_pag_antecipado"),
                                    Params{{QStringLiteral("venda"), cdsVenda.id_venda}, {QStringLiteral("emp"), RecProj().iEmp}});
    for (int i = 0; i < r.rowCount(); ++i)
        cdsParcelasPagamentos.insereParcela(r.field(i, 0).asInt(), r.field(i, 1).asString(), r.field(i, 3).asBool(), true,
                                            r.field(i, 4).asBool(), QString(), r.field(i, 5).asCurrency(), r.field(i, 2).asInt());
}

// Sets which payment buttons and menu entries can be used and which payment form id each one
// carries. The forms are queried on the first call and kept in m_formas, because CalculaValorPago
// calls this again whenever a balance remains.
void TfrmControleDeliveryFechamento::carregaPagamentosBotoes()
{
    if (m_formas.isEmpty())
        m_formas = formasPagamento(conexao(), RecProj().iEmp);
    const BotoesPagamento b = delivery::carregaPagamentosBotoes(m_formas);
    // The entries of this menu are added again at the end, so without the clear each recalculation
    // would duplicate them. Clearing deletes the actions the menu owns; no pointer to one may be
    // kept across this call.
    pmOutros->clear();
    // The id travels in the dynamic property "Tag", from which the click handlers read it back.
    auto aplica = [](QPushButton *botao, const BotaoPagamento &bp) {
        botao->setEnabled(bp.habilitado);
        botao->setProperty("Tag", bp.tag);
    };
    aplica(btDinheiro, b.dinheiro);
    aplica(btCheque, b.cheque);
    aplica(btFiado, b.fiado);
    aplica(BtCredito, b.credito);
    aplica(btDebito, b.debito);
    aplica(btOutros, b.outros);
    for (int i = 0; i < 4; ++i) {
        itensCredito[i]->setEnabled(b.itensCredito[i].habilitado);
        itensCredito[i]->setData(b.itensCredito[i].tag);
        itensDebito[i]->setEnabled(b.itensDebito[i].habilitado);
        itensDebito[i]->setData(b.itensDebito[i].tag);
    }
    for (const ItemOutra &o : b.itensOutros)
        pmOutros->addAction(o.legenda)->setData(o.tag);
}

Currency TfrmControleDeliveryFechamento::valorDigitado() const
{
    return edValorPagamento->valor(); // a text that does not read is refused naming the field
}

// Common end of all the payment buttons: takes the typed value and authorization number and adds
// one payment. The account is looked up only for fiado; the other forms pass 0. When the list
// refuses the payment its reason is shown and nothing is recalculated, so what was typed stays in
// the fields for correction.
void TfrmControleDeliveryFechamento::insereParcela(int id_formapgto, const QString &descricao, bool fiado, bool antecipado, bool dinheiro)
{
    int conta = 0;
    if (fiado)
        conta = conexao()
                    .exec(QStringLiteral("select coalesce(id_conta, 0) from formapgto where for_001 = :forma and emp_001 = :emp"),
                          Params{{QStringLiteral("forma"), id_formapgto}, {QStringLiteral("emp"), RecProj().iEmp}})
                    .field(0, 0)
                    .asInt();
    const std::optional<QString> recusa = cdsParcelasPagamentos.insereParcela(id_formapgto, descricao, fiado, antecipado, dinheiro,
                                                                              edNroAutorizacao->text(), valorDigitado(), conta);
    if (recusa) {
        informacao(*recusa);
        return;
    }
    CalculaValorPago();
}

// The only button that passes true as the last flag, which marks the payment as cash.
void TfrmControleDeliveryFechamento::btDinheiroClick()
{
    insereParcela(btDinheiro->property("Tag").toInt(), QStringLiteral("DINHEIRO"), false, false, true);
}

void TfrmControleDeliveryFechamento::btChequeClick()
{
    insereParcela(btCheque->property("Tag").toInt(), QStringLiteral("Cheque"), false, false, false);
}

void TfrmControleDeliveryFechamento::btFiadoClick()
{
    insereParcela(btFiado->property("Tag").toInt(), QStringLiteral("FIADO"), true, false, false);
}

// Puts the kind before the brand, since the menu text alone would not tell credit from debit in
// the payment list. The parent test works because QMenu::addAction makes the menu the parent of
// the action. Entries of pmOutros keep their own text.
void TfrmControleDeliveryFechamento::PopupItemClick(QAction *item)
{
    QString texto = textoItemMenu(item->text());
    if (item->parent() == pmCredito)
        texto = QStringLiteral("Crédito ") + texto;
    else if (item->parent() == pmDebito)
        texto = QStringLiteral("Débito ") + texto;
    // The action must not be used after this call: the recalculation it leads to can clear
    // pmOutros and delete the action that was clicked. Text and id are already copied by then.
    insereParcela(item->data().toInt(), texto, false, false, false);
}

// Rebuilds the whole table from the payment list, one table row per payment in the same order.
void TfrmControleDeliveryFechamento::mostraPagamentos()
{
    const QList<tables::LinhaPagamento> &l = cdsParcelasPagamentos.linhas();
    grdPagamentos->setRowCount(int(l.size()));
    for (int i = 0; i < l.size(); ++i) {
        grdPagamentos->setItem(i, 0, new QTableWidgetItem(l[i].descricao));
        grdPagamentos->setItem(i, 1, new QTableWidgetItem(rotulo(l[i].valor)));
        auto *exclui = new QPushButton(QStringLiteral("Excluir"), grdPagamentos);
        exclui->setObjectName(QStringLiteral("btExcluir%1").arg(i));
        // The button keeps the row number, not the payment, so it is right only until the list
        // changes. Every insertion or removal has to be followed by this rebuild, which
        // CalculaValorPago does.
        conecta(exclui, &QPushButton::clicked, this, [this, i] { excluiParcela(i); });
        grdPagamentos->setCellWidget(i, 2, exclui);
    }
}

// The single refresh point: recomputes the balance from the order total and the payments, stores
// it in cdsVenda and redraws everything that depends on it. do_desconto changes nothing in the
// sums; it only keeps the focus where it is.
void TfrmControleDeliveryFechamento::CalculaValorPago(bool do_desconto)
{
    const ValoresPagamento v = delivery::CalculaValorPago(cdsVenda.valor_total_venda(), cdsParcelasPagamentos.linhas());
    cdsVenda.total_pago = v.total_pago;
    cdsVenda.valor_restante = v.valor_restante;
    cdsVenda.valor_troco = v.valor_troco;
    // With nothing left to pay all six buttons are locked, so no further payment can be added.
    // Removing a payment brings a balance back, and the other branch enables again just the
    // buttons that have a form.
    if (cdsVenda.valor_restante == Currency()) {
        for (QPushButton *b : {btDinheiro, btDebito, BtCredito, btCheque, btOutros, btFiado})
            b->setEnabled(false);
    } else {
        carregaPagamentosBotoes();
    }
    // The number belongs to the payment just added; left in place it would be attached to the next
    // one too.
    edNroAutorizacao->clear();
    // Proposes the whole remaining balance, so paying it in one form needs no typing. Any value
    // typed but not yet added is replaced.
    edValorPagamento->setText(cdsVenda.valor_restante.toBr(2, false));
    lbSubTotal->setText(rotulo(cdsVenda.valor_venda));
    lbTaxa->setText(rotulo(cdsVenda.valor_tx));
    lbTotal->setText(rotulo(cdsVenda.valor_total_venda()));
    lbTotalPago->setText(rotulo(cdsVenda.total_pago));
    lbRestante->setText(rotulo(cdsVenda.valor_restante));
    lbTroco->setText(rotulo(cdsVenda.valor_troco));
    edDesconto->setText(rotulo(cdsVenda.desconto));
    edDescontoPercent->setText(cdsVenda.desconto_percent.toBr(2));
    mostraPagamentos();
    // While the constructor runs the form is not visible yet, and showEvent sets the first focus
    // instead.
    if (isVisible() && !do_desconto)
        edValorPagamento->setFocus();
}

// Turns the percentage into an amount in whole cents, then lets edDescontoExit derive the
// percentage again from that amount. With 28,33 of items and a 5,00 fee, 10% of 33,33 is 3,333,
// rounded to 3,33, and the percentage kept ends just under 10.
void TfrmControleDeliveryFechamento::edDescontoPercentExit()
{
    const Currency base = cdsVenda.valor_venda + cdsVenda.valor_tx;
    cdsVenda.desconto = base.percent(cdsVenda.desconto_percent).round2();
    edDescontoExit();
}

// The amount rules and the percentage follows, taken over items plus delivery fee: 5,00 over 45,00
// + 5,00 gives 10. A zero base gives zero percent instead of a division by zero.
void TfrmControleDeliveryFechamento::edDescontoExit()
{
    const Currency base = cdsVenda.valor_venda + cdsVenda.valor_tx;
    cdsVenda.desconto_percent = base == Currency() ? Currency() : cdsVenda.desconto.div(base) * 100;
    CalculaValorPago(true);
}

// linha is both the table row and the position in the payment list. The recalculation afterwards
// also redraws the table, which renumbers the remaining "Excluir" buttons.
void TfrmControleDeliveryFechamento::excluiParcela(int linha)
{
    if (!pergunta(QStringLiteral("Deseja excluir o registro?")))
        return;
    cdsParcelasPagamentos.remove(linha);
    CalculaValorPago();
}

// An invalid document only causes a warning and is still kept; an empty one is accepted without a
// message.
void TfrmControleDeliveryFechamento::alteraCpfCliente(const QString &documento)
{
    // Stored before the message is shown: the dialog takes the focus from the field, and a second
    // editingFinished then finds equal values and stops.
    cdsVenda.cpf_cliente = documento;
    if (!documento.trimmed().isEmpty() && !Valida_CPF(documento) && !Valida_CNPJ(documento))
        informacao(QStringLiteral("CPF/CNPJ inválido"));
}

// Tag carries the outcome of the form: 0 here, 1 only after a confirmed closing.
void TfrmControleDeliveryFechamento::btCancelarClick()
{
    Tag = 0;
    close();
}

// Copies the state of the form into a PedidoDelivery, runs the confirmation and decides whether
// the form closes. Throws Abort when the user has to correct something and try again.
void TfrmControleDeliveryFechamento::btConfirmaClick()
{
    // Keeps a second click from starting another confirmation while dialogs are open. The
    // destructor of the local struct enables the button again on every way out, exceptions
    // included.
    btConfirma->setEnabled(false);
    struct Reabilita {
        QPushButton *b;
        ~Reabilita() { b->setEnabled(true); }
    } reabilita{btConfirma};
    // Picks up a document still being edited, for when the button is triggered without the field
    // losing focus and editingFinished has not run.
    if (edCpfCliente->text() != cdsVenda.cpf_cliente)
        alteraCpfCliente(edCpfCliente->text());
    // Brings the totals up to date before they are copied below. Only payments already in the list
    // count; a value merely typed is overwritten by the remaining balance.
    CalculaValorPago(true);

    PedidoDelivery p;
    p.id_venda = cdsVenda.id_venda;
    p.id_empresa = RecProj().iEmp;
    p.nro_venda = cdsVenda.nro_venda;
    p.id_caixa = cdsVenda.id_caixa;
    p.id_cliente = cdsVenda.id_cliente;
    p.sit_001 = cdsVenda.sit_001;
    p.nome_cliente = cdsVenda.nome_cliente;
    p.cpf_cliente = cdsVenda.cpf_cliente;
    p.valor_total_venda = cdsVenda.valor_total_venda();
    p.total_pago = cdsVenda.total_pago;
    p.valor_troco = cdsVenda.valor_troco;
    p.desconto = cdsVenda.desconto;
    p.valor_tx = cdsVenda.valor_tx;
    p.pagamentos = cdsParcelasPagamentos.linhas();
    p.venda_concluida = venda_concluida;
    p.bGlbSoSAT = bGlbSoSAT;
    p.id_entregador = id_entregador;
    p.nome_entregador = nome_entregador;
    p.imprimir_cozinha = imprimir_cozinha;
    p.ocultar_menu_fiscal = chaves::CKOCULTAR_MENU_FISCAL.ler();
    p.nfce_contingencia = nfce_contingencia;
    p.sugerir_nfce_contingencia = sugerir_nfce_contingencia;
    p.clube_pontos = chaves::CKCLUBEPONTOS.ler();
    p.imprime_cupom_fechamento = bImprimeCupomFechamento;
    p.cede_troco_entregador = cede_troco_enregador;
    p.utiliza_gaveta = bUtilizaGaveta;
    p.imprimir_cupom = ckImprimirCupom->isChecked();
    // The callbacks capture this form or run on its behalf, so it has to stay alive until
    // confirmaDelivery is done with them.
    p.imprimeCupom = [this] { ImprimirRelatorio(false, 1); };
    p.abreGaveta = [] { settings_print::AbrirGaveta(false); };
    p.owner = this;

    const ResultadoDelivery r =
        confirmaDelivery(conexao(), sessaoAtual(), emissorFiscal(), dialogs(), tables::servicosFechamento().planoFiado, p);
    // Kept before the result is examined, so a number obtained in an attempt that did not complete
    // still appears on later receipts.
    if (r.fechamento.numero_cupom > 0)
        cdsVenda.numero_cupom = r.fechamento.numero_cupom;
    // Neither confirmed nor told to close: the form stays open with its payments, and Abort ends
    // the action here.
    if (!r.confirmado && !r.encerra_form) {
        edValorPagamento->setFocus();
        throw Abort();
    }
    // Saved only when the form is about to close; the constructor uses it as the starting state of
    // the box for the next order.
    chaves::PRE_FECHAMENTODELIVERYCKIMPCUPOM.gravar(ckImprimirCupom->isChecked());
    // The form can also close without a confirmation, when encerra_form is set; Tag is then 0, as
    // after cancelling.
    Tag = r.confirmado ? 1 : 0;
    close();
}

// Gathers everything the receipt shows. Header values, totals and payments come from the form, so
// they reflect the current discount and payments; items, customer and instalments are read from
// the database.
settings_print::DadosCupom TfrmControleDeliveryFechamento::DadosCupomDelivery()
{
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    const VendaDelivery &v = cdsVenda;
    settings_print::DadosCupom d;
    tables::CarregaItensCupom(c, v.id_venda, false, d);
    settings_print::CupomVenda &cv = d.venda;
    cv.tipo_venda = v.tipo_venda.isEmpty() ? QStringLiteral("D") : v.tipo_venda;
    cv.data_abertura = v.data_abertura;
    cv.data_atual = QDateTime::currentDateTime();
    // Zero means there is no coupon number yet; an empty text is passed so that "0" is not
    // printed.
    cv.numero_cupom = v.numero_cupom > 0 ? QString::number(v.numero_cupom) : QString();
    cv.nro_venda = QString::number(v.nro_venda);
    cv.nome_cliente = v.nome_cliente;
    // With a blank street, EnderecoCompleto returns its "** SEM ENDEREÇO **" text; otherwise only
    // the street goes here.
    cv.endereco = v.endereco.trimmed().isEmpty() ? v.EnderecoCompleto() : v.endereco;
    cv.b_taxa_entrega = v.b_taxa_entrega;
    cv.observacoes = v.observacoes;
    cv.total_itens = v.valor_venda;
    cv.valor_desconto_itens = v.valor_desconto_itens;
    cv.desconto = v.desconto;
    cv.valor_tx = v.valor_tx;
    cv.valor_total_venda = v.valor_total_venda();
    cv.nro_itens = v.nro_itens;
    cv.valor_troco = v.valor_troco;
    d.cliente = tables::CarregaClienteCupom(c, v.id_cliente, emp);
    for (const tables::LinhaPagamento &l : cdsParcelasPagamentos.linhas())
        d.pagamentos << settings_print::CupomPagamento{l.descricao, l.valor};
    // Instalments exist here only if they are already recorded for the order; otherwise the list
    // stays empty.
    const Result cr = c.exec(QStringLiteral("select coalesce(documento, ''), data_vencimento, valor from creceber "
                                            "where id_venda = :venda and id_empresa = :emp order by data_vencimento, documento"),
                             Params{{QStringLiteral("venda"), v.id_venda}, {QStringLiteral("emp"), emp}});
    for (int i = 0; i < cr.rowCount(); ++i)
        d.parcelas << settings_print::CupomParcela{cr.field(i, 0).asString(), cr.field(i, 1).asDate(), cr.field(i, 2).asCurrency()};
    return d;
}

// These names serve twice: ImprimeCupomPOS receives them as the printer, and filaImpressora maps
// them to a print queue. A name added here needs a case there, or it goes to the delivery queue.
QStringList TfrmControleDeliveryFechamento::impressorasCupom() const
{
    if (imprime_todas)
        return {QStringLiteral("BALCAO"), QStringLiteral("COZINHA"), QStringLiteral("CAIXA"), QStringLiteral("BAR"), QStringLiteral("DELIVERY")};
    return {QStringLiteral("DELIVERY")};
}

QString TfrmControleDeliveryFechamento::filaImpressora(const QString &impressora) const
{
    if (impressora == QLatin1String("BALCAO"))
        return sCamImpBalcao;
    if (impressora == QLatin1String("COZINHA"))
        return sCamImpCozinha;
    if (impressora == QLatin1String("CAIXA"))
        return sCamImpCaixa;
    if (impressora == QLatin1String("BAR"))
        return sCamImpBar1;
    return sCamImpDelivery;
}

// Builds the receipt as a list of named lines for the roll printer. Texts in brackets are
// placeholders; their values are put in the report variables at the end, and the names must match
// exactly.
std::unique_ptr<reports::Report> TfrmControleDeliveryFechamento::RepFechaConta(const settings_print::DadosCupom &d, bool com_entregador)
{
    using settings_print::LinhaBobina;
    const VendaDelivery &v = cdsVenda;
    const settings_print::CupomEmpresa emp = settings_print::CarregaEmpresaCupom(conexao(), RecProj().iEmp);
    QList<LinhaBobina> l;
    l << LinhaBobina{QStringLiteral("lbConferencia"), QStringLiteral("*** CUPOM PARA SIMPLES CONFERENCIA *** "), true}
      << LinhaBobina{QStringLiteral("lbNaoFiscal"), QStringLiteral("*** NAO É DOCUMENTO FISCAL ***"), true}
      << LinhaBobina{QStringLiteral("lbEmpresa"), emp.emp_003, true}
      << LinhaBobina{QStringLiteral("lbEndereco"), emp.cep_004 + QStringLiteral(", ") + emp.emp_007 + QStringLiteral(" ") + emp.cep_003}
      << LinhaBobina{QStringLiteral("lbFone"), QStringLiteral("Fone.: ") + emp.emp_013}
      << LinhaBobina{QStringLiteral("lbPedido"), QStringLiteral("%1 (DELIVERY)").arg(v.nro_venda), true}
      << LinhaBobina{QStringLiteral("lbData"), QStringLiteral("Data: ") + v.data_abertura.toString(QStringLiteral("dd/MM/yyyy hh:mm"))}
      << LinhaBobina{QStringLiteral("lbVenda"), QStringLiteral("Venda: %1    Cupom: %2").arg(v.nro_venda).arg(d.venda.numero_cupom)}
      << LinhaBobina{QStringLiteral("lbCliente"), QStringLiteral("Cliente: ") + v.nome_cliente}
      << LinhaBobina{QStringLiteral("lbTituloEndereco"), QStringLiteral(" * * ENDEREÇO * *"), true}
      << LinhaBobina{QStringLiteral("lbEnderecoCompleto"), v.EnderecoCompleto()}
      << LinhaBobina{QStringLiteral("lbTelefoneObs"), v.TelefoneObs()}
      << LinhaBobina{QStringLiteral("lbRetBalcao"), QStringLiteral("[sMensagemRetBalcao]"), true}
      << LinhaBobina{QStringLiteral("lbCabecalhoItens"), QStringLiteral("Descrição do Item   Valor   Qtde.   Total")};
    tables::LinhasItensConta(l, d, {});
    l << LinhaBobina{QStringLiteral("lbSubTotal"), QStringLiteral("Sub Total: ") + rotulo(v.valor_venda)}
      << LinhaBobina{QStringLiteral("lbTaxa"), QStringLiteral("Taxa de Entrega (+): ") + rotulo(v.valor_tx)}
      << LinhaBobina{QStringLiteral("lbTotal"), QStringLiteral("TOTAL DO PEDIDO: ") + rotulo(v.valor_total_venda()), true}
      << LinhaBobina{QStringLiteral("lbDesconto"), QStringLiteral("Desconto (-): ") + rotulo(v.desconto)}
      << LinhaBobina{QStringLiteral("lbDescontoItens"), QStringLiteral("Desconto nos itens: ") + rotulo(v.valor_desconto_itens)}
      << LinhaBobina{QStringLiteral("lbQtdeItens"), QStringLiteral("Qtde. de itens: %1").arg(v.nro_itens)};
    // Numbers the payment lines lbPag1, lbPag2 and so on, so that each has a distinct name.
    int k = 0;
    for (const settings_print::CupomPagamento &p : d.pagamentos)
        l << LinhaBobina{QStringLiteral("lbPag%1").arg(++k), QStringLiteral("TOTAL EM ") + p.desc_formapag + QStringLiteral(": ") + rotulo(p.valor)};
    l << LinhaBobina{QStringLiteral("lbTroco"), QStringLiteral("TROCO SOLICITADO: ") + rotulo(v.valor_troco)};
    tables::LinhasParcelasConta(l, d.parcelas);
    l << LinhaBobina{QStringLiteral("lbEntregador"), QStringLiteral("[sEntregador]")}
      << LinhaBobina{QStringLiteral("lbVersao"), QStringLiteral("[sSisVersao]")};
    auto r = settings_print::RelatorioBobina(QStringLiteral("Delivery %1").arg(v.nro_venda), l);

    // The pickup notice appears only when the copy is not for the deliverer and the order charges
    // no delivery fee. The || binds tighter than the ?:, so either condition alone blanks it.
    const QString retirada = com_entregador || v.b_taxa_entrega ? QString() : QStringLiteral("RETIRADA NO BALCÃO");
    QString entregador;
    // The deliverer set on this form comes before the one saved with the order.
    if (com_entregador)
        entregador = QStringLiteral("Entregador: ") + (nome_entregador.isEmpty() ? v.nome_entregador : nome_entregador);
    // The closing message shares the placeholder of the deliverer. The line break goes in only
    // when a deliverer line comes first, so the message alone does not start with a blank line.
    if (!sMensagemTxServico.trimmed().isEmpty())
        entregador += (entregador.isEmpty() ? QString() : CRLF) + sMensagemTxServico;
    QString versao = RecProj().sInfoDevSistema2;
    if (!versao.trimmed().isEmpty())
        versao += CRLF;
    versao += QStringLiteral("Vantora ") + QCoreApplication::applicationVersion();
    r->variables.insert(QStringLiteral("sMensagemRetBalcao"), retirada);
    r->variables.insert(QStringLiteral("sEntregador"), entregador.trimmed().isEmpty() ? QString() : entregador);
    r->variables.insert(QStringLiteral("sSisVersao"), versao);
    return r;
}

// Prints the receipt on each target printer, from data gathered once so that all copies agree.
// Zero or fewer copies counts as success and prints nothing. The result reflects only the POS
// mode; report mode leaves it true.
bool TfrmControleDeliveryFechamento::ImprimirRelatorio(bool com_entregador, int numero_vias)
{
    if (numero_vias <= 0)
        return true;
    bool impresso = true;
    const settings_print::DadosCupom d = DadosCupomDelivery();
    const bool modo_pos = chaves::CXMODOIMPDELIVERY.ler() == 1;
    const QString entregador = nome_entregador.isEmpty() ? cdsVenda.nome_entregador : nome_entregador;
    for (const QString &impressora : impressorasCupom()) {
        if (modo_pos) {
            settings_print::OpcoesCupom o;
            o.variacao_relatorio = 1;
            o.impressora = impressora;
            o.numero_vias = numero_vias;
            o.entregador_delivery = com_entregador ? entregador : QString();
            o.suprimir_cabecalho_rodape_cupom = suprimir_cabecalho_rodape_cupom;
            o.mensagem_final = sMensagemTxServico;
            // The call stands before the &&, so every printer is tried even after one has failed;
            // the other order would skip the rest.
            impresso = settings_print::ImprimeCupomPOS(d, o) && impresso;
        } else {
            auto rep = RepFechaConta(d, com_entregador);
            tables::ImprimeRelatorioVias(*rep, filaImpressora(impressora), numero_vias, impressora);
        }
    }
    return impresso;
}

// Makes up for the focus that CalculaValorPago leaves unset while the form is still hidden.
void TfrmControleDeliveryFechamento::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edValorPagamento->setFocus();
}

// Lets the user go through the payment with Enter. Only the widgets registered in montaTela come
// through here; the payment and confirm buttons are not among them.
bool TfrmControleDeliveryFechamento::eventFilter(QObject *obj, QEvent *ev)
{
    if (ev->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(ev);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // From the value field Enter moves to the next field. From the others it goes to the
            // cash button while a balance remains and cash is available, and otherwise to
            // Confirma: with 10,00 left it stops at Dinheiro, with 0,00 at Confirma.
            if (obj == edValorPagamento)
                focusNextChild();
            else if (cdsVenda.valor_restante != Currency() && btDinheiro->isEnabled())
                btDinheiro->setFocus();
            else
                btConfirma->setFocus();
            // Consumes the key, so that Enter does not also reach the dialog and press its default
            // button.
            return true;
        }
    }
    return TfrmModelo::eventFilter(obj, ev);
}

} // namespace delivery
