/*
 * Runs the reports screen: the user picks a report by its position in a list, sets the filters
 * that apply to it, and gets a preview. The screen's state lives in its widgets plus the looked-up
 * client and CFOP codes, which the field exit handlers keep up to date and filtros() gathers into
 * one structure. Printing then takes one of two paths, a fiscal one for kinds that have a fiscal
 * type and a general one for the rest, and both end in mostra(), which keeps the last report. The
 * free functions at the top build or read the category, period and radio controls.
 */
#include "backoffice/uRelatorioVendas.h"

#include "backoffice/TelaRelatorio.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Funcoes_XE.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "core/uPadrao.h"
#include "platform/reports/Output.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace backoffice {

using namespace core;

// Reloads the category list for one company. The ordem column, 0 for the fixed row and 1 for real
// categories, keeps "(TODAS)" first whatever the names are; the rest follow by name.
void carregaCategorias(QComboBox *cb, int empresa)
{
    cb->clear();
    const Result r = conexao().exec(
        QStringLiteral("select cast(null as integer) as cat_001, '(TODAS)' as cat_002, 0 as ordem union all "
                       "select cat_001, cat_002, 1 from categoria where emp_001 = :emp order by 3, 2"),
        Params{{QStringLiteral("emp"), empresa}});
    // The "(TODAS)" row has a null id, which is stored as a string value, while real categories
    // store an integer, so the item's data tells the two apart.
    for (int i = 0; i < r.rowCount(); ++i)
        cb->addItem(r.field(i, 1).asString(), r.field(i, 0).isNull() ? QVariant(QString()) : QVariant(r.field(i, 0).asInt()));
    // Qt selects the first item added to an empty combo. Going back to -1 keeps "nothing chosen"
    // distinct from an explicit "(TODAS)", a difference selecaoCategoria() reports.
    cb->setCurrentIndex(-1);
}

// Gives three outcomes: index -1 leaves selecionada false and valor untouched, "(TODAS)" gives
// selecionada true with the string value, and a category gives true with its integer id.
SelecaoCategoria selecaoCategoria(const QComboBox *cb)
{
    SelecaoCategoria s;
    s.selecionada = cb->currentIndex() >= 0;
    if (s.selecionada)
        s.valor = cb->currentData();
    return s;
}

// Creates both date fields and hands them back through the reference parameters, so the caller's
// pointers may be unset on entry. The fields start with the current month's period.
void novoPeriodo(QWidget *pai, QBoxLayout *l, QDateEdit *&inicial, QDateEdit *&final_)
{
    auto *datas = new QHBoxLayout;
    inicial = new QDateEdit(pai);
    final_ = new QDateEdit(pai);
    for (QDateEdit *d : {inicial, final_}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        datas->addWidget(d);
    }
    inicial->setObjectName(QStringLiteral("dtpDataInicial"));
    final_->setObjectName(QStringLiteral("dtpDataFinal"));
    l->addLayout(datas);
    periodoMesAtual(inicial, final_);
}

// Sets the period from the first day of this month up to today, not to the month's end: on 17 May
// it gives 1 May to 17 May.
void periodoMesAtual(QDateEdit *inicial, QDateEdit *final_)
{
    const QDate hoje = QDate::currentDate();
    inicial->setDate(QDate(hoje.year(), hoje.month(), 1));
    final_->setDate(hoje);
}

// Each button's id is its position in opcoes, so checkedId() can be read as an option index.
// Reordering the texts changes the meaning of the ids that filtros() reads.
QButtonGroup *novoGrupoRadio(QGroupBox *caixa, const QStringList &opcoes)
{
    auto *g = new QButtonGroup(caixa);
    auto *l = new QVBoxLayout(caixa);
    for (int i = 0; i < opcoes.size(); ++i) {
        auto *b = new QRadioButton(opcoes[i], caixa);
        g->addButton(b, i);
        l->addWidget(b);
    }
    // Needs at least one option, because button(0) is null in an empty group.
    g->button(0)->setChecked(true);
    return g;
}


TfrmRelatorioVendas::TfrmRelatorioVendas(QWidget *owner, int i_relatorio) : TfrmModelo(owner)
{
    setObjectName(QStringLiteral("frmRelatorioVendas"));
    setWindowTitle(QStringLiteral("Relatórios"));
    auto *l = new QVBoxLayout(pnPrincipal);
    cbRelatorio = new QComboBox(pnPrincipal);
    cbRelatorio->setObjectName(QStringLiteral("cbRelatorio"));
    cbRelatorio->addItems(textosRelatorios());
    l->addWidget(cbRelatorio);

    novoPeriodo(pnPrincipal, l, dtpDataInicial, dtpDataFinal);

    gbImpressora = new QGroupBox(QStringLiteral("Impressora"), pnPrincipal);
    rgImpressora = novoGrupoRadio(gbImpressora, {QStringLiteral("Gráfica A4"), QStringLiteral("Térmica (bobina)")});
    l->addWidget(gbImpressora);
    gbFiltroTipoVenda = new QGroupBox(QStringLiteral("Filtrar por"), pnPrincipal);
    gbFiltroTipoVenda->setObjectName(QStringLiteral("gbFiltroTipoVenda"));
    rgFiltro = novoGrupoRadio(gbFiltroTipoVenda, {QStringLiteral("Todos"), QStringLiteral("Mesa"), QStringLiteral("Delivery"),
                                                  QStringLiteral("Balcão"), QStringLiteral("Comanda"), QStringLiteral("PDV")});
    l->addWidget(gbFiltroTipoVenda);

    lbFiltroCategoria = new QLabel(QStringLiteral("Categoria"), pnPrincipal);
    cbFiltroCategoria = new QComboBox(pnPrincipal);
    cbFiltroCategoria->setObjectName(QStringLiteral("cbFiltroCategoria"));
    l->addWidget(lbFiltroCategoria);
    l->addWidget(cbFiltroCategoria);
    CBTotalVendas = new QCheckBox(QStringLiteral("Mostrar total de vendas"), pnPrincipal);
    l->addWidget(CBTotalVendas);

    gbFiltroNFe = new QGroupBox(QStringLiteral("Filtro NFe"), pnPrincipal);
    auto *gn = new QGridLayout(gbFiltroNFe);
    // The button and label pointers are filled in by this call, so the connections to the search
    // buttons further down must come after it.
    edCodCliente = novoEditCodigo(gbFiltroNFe, "edCodCliente", btBuscaCliente, lbCliente, "lbCliente", gn, 0);
    edCFOP = novoEditCodigo(gbFiltroNFe, "edCFOP", btBuscaCFOP, lbCFOP, "lbCFOP", gn, 1);
    l->addWidget(gbFiltroNFe);
    gbFornecedor = new QGroupBox(QStringLiteral("Fornecedor"), pnPrincipal);
    auto *gf = new QGridLayout(gbFornecedor);
    edCodigofornecedor = novoEditCodigo(gbFornecedor, "edCodigofornecedor", btBuscafornecedor, lblFornecedor, "lblFornecedor", gf, 0);
    l->addWidget(gbFornecedor);
    gbCliente = new QGroupBox(QStringLiteral("Cliente"), pnPrincipal);
    auto *gc = new QGridLayout(gbCliente);
    edCodigoCliente = novoEditCodigo(gbCliente, "edCodigoCliente", btCliente, lblCliente, "lblCliente", gc, 0);
    l->addWidget(gbCliente);

    btImprimir = novoBotao("btImprimir", QStringLiteral("Imprimir"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Sair"));
    conecta(btImprimir, this, &TfrmRelatorioVendas::btImprimirClick);
    conecta(btCancelar, this, &TfrmRelatorioVendas::btCancelarClick);
    conecta(btBuscaCliente, this, &TfrmRelatorioVendas::acBuscaClienteExecute);
    conecta(btBuscaCFOP, this, &TfrmRelatorioVendas::acBuscaCFOPExecute);
    conecta(btBuscafornecedor, this, &TfrmRelatorioVendas::acBuscafornecedorExecute);
    conecta(btCliente, this, &TfrmRelatorioVendas::acClienteExecute);
    // editingFinished fires on Enter and on loss of focus, so a typed code is looked up before the
    // user reaches another control.
    const auto saida = [this](QLineEdit *ed, void (TfrmRelatorioVendas::*h)()) {
        connect(ed, &QLineEdit::editingFinished, this, [this, h] { guarded([this, h] { (this->*h)(); }); });
    };
    saida(edCodCliente, &TfrmRelatorioVendas::edCodClienteExit);
    saida(edCFOP, &TfrmRelatorioVendas::edCFOPExit);
    saida(edCodigofornecedor, &TfrmRelatorioVendas::edCodigofornecedorExit);
    saida(edCodigoCliente, &TfrmRelatorioVendas::edCodigoClienteExit);
    connect(cbRelatorio, &QComboBox::currentIndexChanged, this, [this] { guarded([this] { cbRelatorioChange(); }); });

    carregaCategorias(cbFiltroCategoria, RecProj().iEmp);
    // An index outside the list falls back to the first report.
    cbRelatorio->setCurrentIndex(i_relatorio >= 0 && i_relatorio < QtdeRelatorios ? i_relatorio : 0);
    // Called by hand because the combo already stands at 0 after addItems(), so setting 0 again
    // emits no change signal and the filters would keep their initial enabled state.
    cbRelatorioChange();
}

TfrmRelatorioVendas::~TfrmRelatorioVendas() = default;

// The setup runs on the first showing alone. It puts the period back to the current month,
// replacing dates set between construction and that showing; later showings keep what the user
// entered.
void TfrmRelatorioVendas::showEvent(QShowEvent *e)
{
    TfrmModelo::showEvent(e);
    if (m_mostrado)
        return;
    m_mostrado = true;
    periodoMesAtual(dtpDataInicial, dtpDataFinal);
    cbRelatorioChange();
    setMinimumSize(497, 671);
}

// Enables the filters that suit the chosen report. The numbers are positions in the list from
// textosRelatorios(), so reordering that list means changing them here and in btImprimirClick().
// For example, index 2 enables sale type and category, while index 29 enables category but not
// sale type. Disabling a filter does not clear it: filtros() still reads its value.
void TfrmRelatorioVendas::cbRelatorioChange()
{
    const int k = cbRelatorio->currentIndex();
    const auto em = [k](std::initializer_list<int> tipos) { return std::find(tipos.begin(), tipos.end(), k) != tipos.end(); };
    gbFiltroTipoVenda->setEnabled(em({0, 1, 2, 4, 5}));
    lbFiltroCategoria->setEnabled(em({0, 1, 2, 29}));
    cbFiltroCategoria->setEnabled(em({0, 1, 2, 29}));
    gbFornecedor->setEnabled(k == 3);
    gbFiltroNFe->setEnabled(em({15, 16}));
    gbCliente->setEnabled(k == 27);
    // One box serves two options. Its state goes to totalVendas in either case, so for index 4
    // that field carries the detailed commission choice.
    CBTotalVendas->setText(k == 4 ? QStringLiteral("Relatório Detalhado de Comissão") : QStringLiteral("Mostrar total de vendas"));
}

// Collects the filters for any report kind, without regard to which are enabled. The supplier is
// not set here; btImprimirClick() adds it for the one kind that uses it.
FiltrosRelatorio TfrmRelatorioVendas::filtros() const
{
    FiltrosRelatorio f;
    f.empresa = RecProj().iEmp;
    f.inicial = dtpDataInicial->date();
    f.final_ = dtpDataFinal->date();
    f.tipoVenda = rgFiltro->checkedId() < 0 ? 0 : rgFiltro->checkedId();
    f.categoria = selecaoCategoria(cbFiltroCategoria);
    f.cliente = cod_cliente;
    // The CFOP travels as text, with "0" standing for no CFOP chosen.
    f.cfop = cfop > 0 ? QString::number(cfop) : QStringLiteral("0");
    f.totalVendas = CBTotalVendas->isChecked();
    f.termica = rgImpressora->checkedId() == 1;
    f.taxaGarcom = settings_print::chaves::EDTPORTAXAGARCON.ler();
    return f;
}

void TfrmRelatorioVendas::btImprimirClick()
{
    const int k = cbRelatorio->currentIndex();
    if (k < 0 || k >= QtdeRelatorios)
        return;
    FiltrosRelatorio f = filtros();
    // A non-empty fiscal type sends the report down the fiscal path, which receives the period,
    // CFOP and client but not the sale type or category.
    const QString tipoFiscal = tipoFiscalDoRelatorio(k);
    if (!tipoFiscal.isEmpty()) {
        if (!GeraRelatorioCFe(k, f.inicial, f.final_, tipoFiscal, false, QString(), f.cfop))
            informacao(mensagemSemDados(k));
        return;
    }
    if (k == 3) {
        const QString texto = edCodigofornecedor->text().trimmed();
        // Starts true so that an empty field means supplier 0 and passes, while text such as "12a"
        // or a number too large for an int fails the conversion and stops the printing.
        bool ok = true;
        f.fornecedor = texto.isEmpty() ? 0 : texto.toInt(&ok);
        if (!ok) {
            aviso(QStringLiteral("Fornecedor inválido, Por favor informe um fornecedor válido"));
            edCodigofornecedor->setFocus();
            return;
        }
    }
    auto r = executaRelatorio(conexao(), k, f);
    if (!r) {
        // A kind may have no message for an empty result; then the click ends silently.
        const QString msg = mensagemSemDados(k);
        if (!msg.isEmpty())
            informacao(msg);
        return;
    }
    mostra(std::move(r), cbRelatorio->currentText());
}

// Takes ownership of a non-null report and holds it in m_ultimo, so it outlives this call until
// the next report replaces it.
void TfrmRelatorioVendas::mostra(std::unique_ptr<RelatorioPronto> r, const QString &titulo)
{
    m_ultimo = std::move(r);
    reports::PreviewOptions o;
    o.title = titulo;
    o.job.title = titulo;
    // Thermal reports go to the printer configured for the cashier, with the text to use when none
    // is configured; other reports keep the default job settings.
    if (m_ultimo->termico) {
        o.job.printerName = settings_print::chaves::CAMIMPCAIXA.ler();
        o.job.semImpressora = settings_print::MensagemImpressoraNaoConfigurada(QStringLiteral("CAIXA"));
    }
    mostraRelatorio(*m_ultimo, o);
}

// Returns false when there is no report to show. With exporta_pdf the result comes from the
// export, and neither the preview nor m_ultimo is touched. The client comes from cod_cliente, not
// from a parameter.
bool TfrmRelatorioVendas::GeraRelatorioCFe(int indice_rel, const QDate &data_inicial, const QDate &data_final,
                                          const QString &tipo_fiscal, bool exporta_pdf, const QString &caminho_pdf,
                                          const QString &cfop_rep)
{
    // The company is the second argument here but sits just before the client in RelatorioCFe(),
    // so the two argument lists cannot be copied from one another.
    if (exporta_pdf)
        return ExportaRelatorioCFe(conexao(), RecProj().iEmp, indice_rel, data_inicial, data_final, tipo_fiscal, caminho_pdf,
                                   cfop_rep, cod_cliente);
    auto r = RelatorioCFe(conexao(), indice_rel, data_inicial, data_final, tipo_fiscal, cfop_rep, RecProj().iEmp, cod_cliente);
    if (!r)
        return false;
    mostra(std::move(r), cbRelatorio->itemText(indice_rel));
    return true;
}

void TfrmRelatorioVendas::btCancelarClick() { reject(); }

// Text set by code does not raise editingFinished, so after a successful search the exit handler
// is called directly to refresh the stored code and the label. The other searches do the same.
void TfrmRelatorioVendas::acBuscaClienteExecute()
{
    if (buscaCliente(this, edCodCliente))
        edCodClienteExit();
}

void TfrmRelatorioVendas::acBuscaCFOPExecute()
{
    if (buscaCodigo(this, edCFOP, QStringLiteral("select cfop_codigo, cfop_descricao from cfop"), {0, 1},
              {QStringLiteral("CFOP"), QStringLiteral("Descrição")}, QString(), 0, 0, 0))
        edCFOPExit();
}

void TfrmRelatorioVendas::acBuscafornecedorExecute()
{
    if (buscaCodigo(this, edCodigofornecedor, QStringLiteral("select id_fornecedor, nome_fantasia, razao_social from fornecedor"),
              {0, 1, 2}, {QStringLiteral("Código"), QStringLiteral("Nome Fantasia"), QStringLiteral("Razão Social")},
              QStringLiteral("id_empresa = %1").arg(RecProj().iEmp)))
        edCodigofornecedorExit();
}

void TfrmRelatorioVendas::acClienteExecute()
{
    if (buscaCodigo(this, edCodigoCliente, QStringLiteral("select cli_001, cli_002, cep_003, cidade_desc from clientes"), {0, 1, 2},
              {QStringLiteral("Código"), QStringLiteral("Nome Fantasia"), QStringLiteral("Bairro"), QStringLiteral("Cidade")},
              QStringLiteral("emp_001 = %1").arg(RecProj().iEmp)))
        edCodigoClienteExit();
}

// arg() replaces %1 with the company and leaves %d for LookupBuscaExit() to fill with the typed
// code. For company 3 the text becomes "cli_001 = %d and emp_001 = 3".
void TfrmRelatorioVendas::edCodClienteExit()
{
    LookupBuscaExit(cod_cliente, edCodCliente, lbCliente,
                    QStringLiteral("select cli_002 from clientes where cli_001 = %d and emp_001 = %1").arg(RecProj().iEmp),
                    QStringLiteral("Cliente"), false);
}

void TfrmRelatorioVendas::edCFOPExit()
{
    // The CFOP code is text in its table: bound, not spliced.
    const QString texto = edCFOP->text().trimmed();
    bool ok = false;
    const int codigo = texto.toInt(&ok);
    // Passing through an integer normalises the text, so "05102" is searched as "5102". Text that
    // is not a number skips the query and is handled like a code that was not found.
    const Result r = ok ? conexao().exec(QStringLiteral("select cfop_descricao from cfop where cfop_codigo = :c"),
                                         Params{{QStringLiteral("c"), QString::number(codigo)}})
                        : Result();
    if (!ok || r.isEmpty()) {
        cfop = 0;
        lbCFOP->clear();
        if (!texto.isEmpty())
            edCFOP->clear();
        return;
    }
    // Reached when the code exists in the table, so after this handler cfop holds either a known
    // code or 0.
    cfop = codigo;
    lbCFOP->setText(r.field(0, 0).asString());
}

// The looked-up code is dropped here, as the lookup serves the label; btImprimirClick() reads the
// supplier from the field's text again.
void TfrmRelatorioVendas::edCodigofornecedorExit()
{
    int codigo = 0;
    LookupBuscaExit(codigo, edCodigofornecedor, lblFornecedor,
                    QStringLiteral("select nome_fantasia from fornecedor where id_fornecedor = %d and id_empresa = %1")
                        .arg(RecProj().iEmp),
                    QStringLiteral("Fornecedor"), false);
}

// Writes the same cod_cliente as edCodClienteExit(), so the reports use whichever client field was
// looked up last. This lookup also requires sit_001 = 4, which the other does not.
void TfrmRelatorioVendas::edCodigoClienteExit()
{
    LookupBuscaExit(cod_cliente, edCodigoCliente, lblCliente,
                    QStringLiteral("select cli_002 from clientes where cli_001 = %d and emp_001 = %1 and sit_001 = 4")
                        .arg(RecProj().iEmp),
                    QStringLiteral("Cliente"), false);
}

} // namespace backoffice
