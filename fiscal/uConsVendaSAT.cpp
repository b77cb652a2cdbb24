/*
 * A dialog that lists the fiscal sales of a period and acts on the current one: reprint, cancel,
 * mail, query at SEFAZ, recover the XML or issue again. A search turns the filters into SQL and
 * fills m_linhas, and the grid is painted from it in the same order, so a grid row is also an
 * index into m_linhas. A new search replaces that list, so handlers that search afterwards work on
 * a copy of their line. The NFC-e handlers share one component and one DANFE printer, which
 * ConfiguraNFe sets up first and whose loaded documents and print options carry over from one
 * handler to the next.
 */
#include "fiscal/uConsVendaSAT.h"

#include "core/AppContext.h"
#include "core/Currency.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/SessaoOperacao.h"
#include "core/uEnvioEmail.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesVenda.h"
#include "core/uMemo.h"
#include "core/uPadrao.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/DAZuDFeUtil.h"
#include "fiscal/AutorizarNFCe.h"
#include "fiscal/GerarCFe.h"
#include "fiscal/GerarECF.h"
#include "fiscal/GerarNFCe.h"
#include "fiscal/OperacoesNFCe.h"
#include "fiscal/TNFCe.h"
#include "fiscal/uComunicadorServerSAT.h"
#include "fiscal/uInutilizacaoNFCe.h"
#include "fiscal/uReimpressaoCupom.h"
#include "fiscal_print/DAZuDANFCeFortesFr.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "settings_print/ChavesConfiguracao.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace fiscal {

namespace ch = settings_print::chaves;

namespace {

const QColor kCorCancelado(255, 200, 200);
const QColor kCorInutilizado(255, 165, 0);

// The list; the filters of each search follow the company line.
const QString kSqlVendas = QStringLiteral(R"(
select distinct v.ven_001 as id_venda, v.emp_001 as id_empresa, v.ven_037,
       substr(v.ven_038, 23, 3) as serie, v.numero_cupom as nro_cupom, cl.cli_002 as nome_cliente,
       v.ven_009 as valor,
       case v.ven_024 when 'M' then 'Mesa' when 'B' then 'Balcão' when 'C' then 'Comanda' when 'D' then 'Delivery'
                      else 'Outro' end as tipo_venda,
       v.tipofiscal,
       case when v.sit_001 = 2 then 5
            when v.tipofiscal = 'ECF' then 1
            when v.tipofiscal in ('SAT', 'MFE') then 2
            when v.tipofiscal = 'NFCE' and not coalesce(v.nfce_contingencia, false) then 2
            when v.tipofiscal = 'NFCE' and coalesce(v.nfce_contingencia_enviada, false) then 2
            when v.tipofiscal = 'NFCE' and localtimestamp - v.ven_037 < interval '24 hours' then 3
            when v.tipofiscal = 'NFCE' and localtimestamp - v.ven_037 > interval '24 hours' then 4
       end as status_envio_sefaz,
       (v.ven_034 is not null or v.sit_001 = 2) as sat_cancelado,
       v.ven_038 as chave_acesso, v.ven_034 as chave_cancelamento, v.ven_024, c.id_situacao as situacao_caixa,
       coalesce(v.nfce_contingencia, false) as nfce_contingencia,
       coalesce(v.nfce_contingencia_enviada, false) as nfce_contingencia_enviada
  from venda v
  join caixaitem ci on ci.id_venda = v.ven_001 and ci.id_empresa = v.emp_001
  join caixa c on c.id_caixa = ci.id_caixa and c.id_empresa = ci.id_empresa
  left join clientes cl on cl.cli_001 = v.cli_001 and cl.emp_001 = v.emp_001
 where v.ven_038 is not null and v.ven_037 between :data1 and :data2 and v.emp_001 = :id_empresa
)");

// Builds a titled box of radio buttons whose ids are the positions in opcoes. btPesquisarClick
// reads those ids as numbers, so inserting or moving an option means changing its switch and
// tables too. A padrao outside the list leaves no button marked.
QButtonGroup *grupo(QWidget *pai, QBoxLayout *layout, const QString &titulo, const QStringList &opcoes, int padrao,
                    const char *nome)
{
    auto *caixa = new QGroupBox(titulo, pai);
    auto *l = new QVBoxLayout(caixa);
    auto *g = new QButtonGroup(pai);
    g->setObjectName(QLatin1String(nome));
    for (int i = 0; i < opcoes.size(); ++i) {
        auto *b = new QRadioButton(opcoes[i], caixa);
        g->addButton(b, i);
        l->addWidget(b);
        b->setChecked(i == padrao);
    }
    layout->addWidget(caixa);
    return g;
}

// An index without a button is ignored and the choice stays as it was. Marking by code does not
// emit idClicked, so whoever marks a fiscal type has to call rgFiltroTipoFiscalClick as well.
void marca(QButtonGroup *g, int indice)
{
    if (QAbstractButton *b = g->button(indice))
        b->setChecked(true);
}

QPushButton *botao(QWidget *pai, const QString &texto, const char *nome)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    return b;
}

// Year and month without a separator, the name of the monthly folder for contingency files: March
// ends in 03.
QString mesEAno(const QDateTime &d) { return d.toString(QStringLiteral("yyyyMM")); }

// The first 44-digit run after the first "[" of a reason text.
QString chaveEntreColchetes(const QString &motivo)
{
    // The search starts at the bracket, so digits before it are not considered, and the closing
    // bracket is not required. For a reason such as "text [label: 44 digits]" it gives the 44
    // digits; without a bracket or without a long enough run it gives an empty string.
    const int i = motivo.indexOf(QLatin1Char('['));
    if (i < 0)
        return {};
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\d{44}")).match(motivo, i);
    return m.hasMatch() ? m.captured(0) : QString();
}

} // namespace

TfrmConsVendaSAT::TfrmConsVendaSAT(QWidget *owner)
    : QDialog(owner), m_nfe(std::make_unique<nfe::TDAZuNFe>()),
      m_danfe(std::make_unique<fiscal_print::TDAZuNFeDANFCeFortes>())
{
    setObjectName(QStringLiteral("frmConsVendaSAT"));
    setWindowTitle(QStringLiteral("Consulta de vendas Fiscais"));
    new core::TeclasFormulario(this);
    // m_nfe keeps the address of a printer that this dialog owns; the destructor takes it out
    // again.
    m_nfe->SetDANFE(m_danfe.get());
    ligaStatusJanela(*m_nfe, false);

    auto *principal = new QVBoxLayout(this);
    auto *filtros = new QHBoxLayout;
    principal->addLayout(filtros);

    auto *datas = new QGroupBox(QStringLiteral("Data da nota"), this);
    auto *ld = new QHBoxLayout(datas);
    dtpDataInicial = new QDateEdit(datas);
    dtpDataInicial->setObjectName(QStringLiteral("dtpDataInicial"));
    dtpDataFinal = new QDateEdit(datas);
    dtpDataFinal->setObjectName(QStringLiteral("dtpDataFinal"));
    for (QDateEdit *d : {dtpDataInicial, dtpDataFinal}) {
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setCalendarPopup(true);
        ld->addWidget(d);
    }
    filtros->addWidget(datas);
    auto *cliente = new QGroupBox(QStringLiteral("Cliente"), this);
    edNomeCliente = new QLineEdit(cliente);
    edNomeCliente->setObjectName(QStringLiteral("edNomeCliente"));
    (new QVBoxLayout(cliente))->addWidget(edNomeCliente);
    filtros->addWidget(cliente);
    auto *cupom = new QGroupBox(QStringLiteral("Cupom"), this);
    edCupom = new QLineEdit(cupom);
    edCupom->setObjectName(QStringLiteral("edCupom"));
    // Nine digits at most keep the number within an int: 999999999 is below 2147483647, so the
    // toInt of the search cannot overflow.
    edCupom->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), edCupom));
    (new QVBoxLayout(cupom))->addWidget(edCupom);
    filtros->addWidget(cupom);
    rgFiltroSituacao = grupo(this, filtros, QStringLiteral("Situação"),
                             {QStringLiteral("Todas"), QStringLiteral("Emitidas"), QStringLiteral("Canceladas"),
                              QStringLiteral("Em contingência"), QStringLiteral("Prazo Vencido")},
                             0, "rgFiltroSituacao");
    rgFiltroTipo = grupo(this, filtros, QStringLiteral("Tipo de Venda"),
                         {QStringLiteral("Todos"), QStringLiteral("Mesa"), QStringLiteral("Delivery"), QStringLiteral("Balcão"),
                          QStringLiteral("Comanda"), QStringLiteral("PDV")},
                         0, "rgFiltroTipo");
    // Starts on id 1, NFCe. Unlike the two groups before it, this one has no option for all types.
    rgFiltroTipoFiscal = grupo(this, filtros, QStringLiteral("Tipo Fiscal"),
                               {QStringLiteral("SAT"), QStringLiteral("NFCe"), QStringLiteral("ECF"), QStringLiteral("MFE")}, 1,
                               "rgFiltroTipoFiscal");

    auto *botoes = new QHBoxLayout;
    btPesquisar = botao(this, QStringLiteral("Pesquisar"), "btPesquisar");
    btImprimir = botao(this, QString(), "btImprimir");
    btImprimir->setToolTip(QStringLiteral("Imprimir"));
    btImprimir->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    btCancelarCupom = botao(this, QStringLiteral("Cancelar Cupom"), "btCancelarCupom");
    btInutilizacao = botao(this, QStringLiteral("Inutilização de NFCe"), "btInutilizacao");
    btEnviarEmail = botao(this, QStringLiteral("Enviar por email"), "btEnviarEmail");
    btEnviarContingencia = botao(this, QStringLiteral("Enviar notas em contingência à SEFAZ"), "btEnviarContingencia");
    btOpcoes = botao(this, QStringLiteral("Opções"), "btOpcoes");
    AdvGlowButton2 = botao(this, QStringLiteral("Emitir com Data de Hoje"), "AdvGlowButton2");
    btEmitirNFe = botao(this, QStringLiteral("Emitir NFE"), "btEmitirNFe");
    btSair = botao(this, QStringLiteral("Sair"), "btSair");
    for (QPushButton *b : {btPesquisar, btImprimir, btCancelarCupom, btInutilizacao, btEnviarEmail, btEnviarContingencia,
                           btOpcoes, AdvGlowButton2, btEmitirNFe, btSair})
        botoes->addWidget(b);
    principal->addLayout(botoes);

    pmOpcoes = new QMenu(this);
    pmOpcoes->setObjectName(QStringLiteral("pmOpcoes"));
    ConsultarNFCe1 = pmOpcoes->addAction(QStringLiteral("Consultar NFC-e(XML)"));
    ConsultarNFCe1->setObjectName(QStringLiteral("ConsultarNFCe1"));
    ConsultarNFCeCHAVE1 = pmOpcoes->addAction(QStringLiteral("Consultar NFC-e(CHAVE)"));
    ConsultarNFCeCHAVE1->setObjectName(QStringLiteral("ConsultarNFCeCHAVE1"));
    RecuperarXML1 = pmOpcoes->addAction(QStringLiteral("Recuperar XML"));
    RecuperarXML1->setObjectName(QStringLiteral("RecuperarXML1"));

    grVendas = new QTableWidget(0, 11, this);
    grVendas->setObjectName(QStringLiteral("grVendas"));
    grVendas->setHorizontalHeaderLabels({QStringLiteral("Cód. Venda"), QStringLiteral("Dt. Emissão"), QStringLiteral("H. Emissão"),
                                         QStringLiteral("Série"), QStringLiteral("Nº Cupom"), QStringLiteral("Cliente"),
                                         QStringLiteral("Valor"), QStringLiteral("Tipo"), QStringLiteral("Tipo Fiscal"),
                                         QStringLiteral("Envio à SEFAZ"), QString()});
    // The last column carries the company id and is not shown. The column count, the titles and
    // the texts in mostraLinhas have to stay in step.
    grVendas->setColumnHidden(10, true);
    grVendas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows, one at a time, because the actions work on a single current sale.
    grVendas->setSelectionBehavior(QAbstractItemView::SelectRows);
    grVendas->setSelectionMode(QAbstractItemView::SingleSelection);
    grVendas->verticalHeader()->hide();
    principal->addWidget(grVendas, 1);

    auto *rodape = new QHBoxLayout;
    auto *legCancelado = new QLabel(QStringLiteral("Cupom cancelado"), this);
    legCancelado->setObjectName(QStringLiteral("lblLegendaCancelado"));
    legCancelado->setStyleSheet(QStringLiteral("background-color: %1").arg(kCorCancelado.name()));
    auto *legInutilizado = new QLabel(QStringLiteral("Cupom Inutilizado"), this);
    legInutilizado->setObjectName(QStringLiteral("lblLegendaInutilizado"));
    legInutilizado->setStyleSheet(QStringLiteral("background-color: %1").arg(kCorInutilizado.name()));
    lblValorTotal = new QLabel(this);
    lblValorTotal->setObjectName(QStringLiteral("lblValorTotal"));
    LblInfo = new QLabel(this);
    LblInfo->setObjectName(QStringLiteral("LblInfo"));
    rodape->addWidget(legCancelado);
    rodape->addWidget(legInutilizado);
    rodape->addWidget(LblInfo, 1);
    rodape->addWidget(lblValorTotal);
    principal->addLayout(rodape);

    auto *chaves = new QHBoxLayout;
    edChaveAcesso = new QLineEdit(this);
    edChaveAcesso->setObjectName(QStringLiteral("edChaveAcesso"));
    edChaveCancelamento = new QLineEdit(this);
    edChaveCancelamento->setObjectName(QStringLiteral("edChaveCancelamento"));
    for (QLineEdit *e : {edChaveAcesso, edChaveCancelamento})
        e->setReadOnly(true);
    chaves->addWidget(new QLabel(QStringLiteral("Chave de acesso"), this));
    chaves->addWidget(edChaveAcesso, 1);
    chaves->addWidget(new QLabel(QStringLiteral("Chave de acesso - Cancelamento"), this));
    chaves->addWidget(edChaveCancelamento, 1);
    principal->addLayout(chaves);
    resize(1100, 640);

    core::conecta(btPesquisar, this, &TfrmConsVendaSAT::btPesquisarClick);
    core::conecta(btImprimir, this, &TfrmConsVendaSAT::btImprimirClick);
    core::conecta(btCancelarCupom, this, &TfrmConsVendaSAT::btCancelarCupomClick);
    core::conecta(btInutilizacao, this, &TfrmConsVendaSAT::btInutilizacaoClick);
    core::conecta(btEnviarEmail, this, &TfrmConsVendaSAT::btEnviarEmailClick);
    core::conecta(btEnviarContingencia, this, &TfrmConsVendaSAT::btEnviarContingenciaClick);
    core::conecta(btOpcoes, this, &TfrmConsVendaSAT::btOpcoesClick);
    core::conecta(ConsultarNFCe1, this, &TfrmConsVendaSAT::ConsultarNFCe1Click);
    core::conecta(ConsultarNFCeCHAVE1, this, &TfrmConsVendaSAT::ConsultarNFCeCHAVE1Click);
    core::conecta(RecuperarXML1, this, &TfrmConsVendaSAT::RecuperarXML1Click);
    // Both re-issue buttons run the same handler.
    core::conecta(AdvGlowButton2, this, &TfrmConsVendaSAT::AdvGlowButton2Click);
    core::conecta(btEmitirNFe, this, &TfrmConsVendaSAT::AdvGlowButton2Click);
    QObject::connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    core::conecta(rgFiltroTipoFiscal, &QButtonGroup::idClicked, this, [this] { rgFiltroTipoFiscalClick(); });
    // Also fires while mostraLinhas refills the grid. That does no harm, since m_linhas is
    // complete by then and linhaAtual falls back to a valid index.
    core::conecta(grVendas, &QTableWidget::currentCellChanged, this, [this] { mostraChaves(); });

    const QDate hoje = core::agora().date();
    // The initial period runs from the first day of the current month to today.
    dtpDataInicial->setDate(QDate(hoje.year(), hoje.month(), 1));
    dtpDataFinal->setDate(hoje);
    // The default mark was set by code, which emits no idClicked, so the state of the contingency
    // button is worked out here once.
    rgFiltroTipoFiscalClick();
}

TfrmConsVendaSAT::~TfrmConsVendaSAT()
{
    // Runs first, while the members that the handlers use still exist; the child widgets are
    // destroyed only later, by the base class.
    core::silenciaControles(this);
    // The component must not keep the address of m_danfe while the two are being released.
    m_nfe->SetDANFE(nullptr);
}

// The codes come from the case expression of the list's SQL. Cancelled (5) is tested first and
// wins over the rest. An NFC-e in contingency and not sent is 3 while younger than 24 hours and 4
// once older: 5 hours gives NÃO ENVIADA, 30 hours PRAZO VENCIDO. 0 stands for a null status and
// shows nothing.
QString TfrmConsVendaSAT::textoStatus(int status)
{
    switch (status) {
    case 1: return QStringLiteral("NÃO SE APLICA");
    case 2: return QStringLiteral("ENVIADA");
    case 3: return QStringLiteral("NÃO ENVIADA");
    case 4: return QStringLiteral("PRAZO VENCIDO");
    case 5: return QStringLiteral("CANCELADA");
    default: return {};
    }
}

// Lets the opener preset the filters. Keys that are absent leave the filter alone, and the search
// comes last so that it sees the values set above it.
void TfrmConsVendaSAT::aplicaExtras(const QVariantMap &extras)
{
    if (extras.contains(QStringLiteral("dataInicial")))
        dtpDataInicial->setDate(extras.value(QStringLiteral("dataInicial")).toDate());
    if (extras.contains(QStringLiteral("filtroTipoFiscal"))) {
        marca(rgFiltroTipoFiscal, extras.value(QStringLiteral("filtroTipoFiscal")).toInt());
        rgFiltroTipoFiscalClick();
    }
    if (extras.contains(QStringLiteral("filtroSituacao")))
        marca(rgFiltroSituacao, extras.value(QStringLiteral("filtroSituacao")).toInt());
    // A missing key converts to false, so no search runs unless it was asked for.
    if (extras.value(QStringLiteral("pesquisar")).toBool())
        btPesquisarClick();
}

void TfrmConsVendaSAT::showEvent(QShowEvent *ev)
{
    QDialog::showEvent(ev);
    // Qt sends a show event each time the window appears again; the search belongs to the first
    // one only.
    if (m_mostrado)
        return;
    m_mostrado = true;
    core::guarded([this] { btPesquisarClick(); });
    marca(rgFiltroTipoFiscal, 0);
    rgFiltroTipoFiscalClick();
}

// Sending pending notes concerns NFC-e only, id 1 of the group.
void TfrmConsVendaSAT::rgFiltroTipoFiscalClick()
{
    btEnviarContingencia->setEnabled(rgFiltroTipoFiscal->checkedId() == 1);
}

// Gives -1 only for an empty list. With no current row, or one beyond the list, it gives 0, so the
// buttons then act on the first sale shown.
int TfrmConsVendaSAT::linhaAtual() const
{
    if (m_linhas.isEmpty())
        return -1;
    const int r = grVendas->currentRow();
    return r >= 0 && r < m_linhas.size() ? r : 0;
}

// mostraChaves is called explicitly because the grid emits no change when the cell is already the
// current one.
void TfrmConsVendaSAT::selecionaLinha(int linha)
{
    grVendas->setCurrentCell(linha, 0);
    mostraChaves();
}

// The pointer goes into m_linhas and is good only until the next search. A handler that opens
// dialogs and then searches should copy the line, as btCancelarCupomClick does.
const TfrmConsVendaSAT::Linha *TfrmConsVendaSAT::atual() const
{
    const int r = linhaAtual();
    return r < 0 ? nullptr : &m_linhas[r];
}

void TfrmConsVendaSAT::btPesquisarClick()
{
    // The upper limit is midnight after the final day; with the same day in both fields the whole
    // of that day is covered. What the user typed travels as parameters, and only fixed pieces of
    // SQL are joined to the text.
    core::Params p{{QStringLiteral("data1"), QDateTime(dtpDataInicial->date(), QTime(0, 0))},
                   {QStringLiteral("data2"), QDateTime(dtpDataFinal->date().addDays(1), QTime(0, 0))},
                   {QStringLiteral("id_empresa"), core::RecProj().iEmp}};
    // Each filter adds its own "and", so they narrow the list together. The base text ends inside
    // its where clause, which is what allows pieces to be appended.
    QString filtro;
    if (!edCupom->text().trimmed().isEmpty()) {
        filtro += QStringLiteral(" and v.numero_cupom = :cupom");
        p << qMakePair(QStringLiteral("cupom"), QVariant(edCupom->text().trimmed().toInt()));
    }
    if (!edNomeCliente->text().trimmed().isEmpty()) {
        filtro += QStringLiteral(" and cl.cli_002 like :cliente");
        p << qMakePair(QStringLiteral("cliente"), QVariant(QLatin1Char('%') + edNomeCliente->text().trimmed() + QLatin1Char('%')));
    }
    // Id 0, Todas, adds nothing. Emitidas means no cancellation key, while Canceladas goes by the
    // sale's situation. Em contingência includes notes that were sent afterwards.
    switch (rgFiltroSituacao->checkedId()) {
    case 1: filtro += QStringLiteral(" and (v.ven_034 is null or v.ven_034 = '')"); break;
    case 2: filtro += QStringLiteral(" and v.sit_001 = 2"); break;
    case 3: filtro += QStringLiteral(" and coalesce(v.nfce_contingencia, false)"); break;
    case 4:
        filtro += QStringLiteral(" and coalesce(v.nfce_contingencia, false) and not coalesce(v.nfce_contingencia_enviada, false)");
        break;
    default: break;
    }
    static const char *const tipos[] = {nullptr, "M", "D", "B", "C", "P"};
    const int tipo = rgFiltroTipo->checkedId();
    if (tipo >= 1 && tipo <= 5) {
        filtro += QStringLiteral(" and v.ven_024 = :tipo_venda");
        p << qMakePair(QStringLiteral("tipo_venda"), QVariant(QString::fromLatin1(tipos[tipo])));
    }
    static const char *const fiscais[] = {"SAT", "NFCE", "ECF", "MFE"};
    // checkedId is -1 when no button is marked, and the bound turns that into 0, SAT. This filter
    // is applied in every search, so a list holds one fiscal type at a time.
    const int fiscal = qBound(0, rgFiltroTipoFiscal->checkedId(), 3);
    filtro += QStringLiteral(" and v.tipofiscal = :tipofiscal");
    p << qMakePair(QStringLiteral("tipofiscal"), QVariant(QString::fromLatin1(fiscais[fiscal])));

    // The base select is distinct because a sale with several caixaitem rows would otherwise
    // appear once for each. A sale with no caixaitem row is not listed, as that join is an inner
    // one. The order is added last, after the filters.
    core::Result r = core::conexao().exec(kSqlVendas + filtro + QStringLiteral("\n order by v.ven_037"), p);
    // Emptied only after the query has returned: if it throws, the earlier list stays and still
    // matches the grid.
    m_linhas.clear();
    for (int i = 0; i < r.rowCount(); ++i) {
        // Fields are fetched by name, so the columns of the select can be reordered freely, but a
        // renamed alias has to be changed here too.
        auto f = [&r, i](const char *nome) { return r.field(i, QString::fromLatin1(nome)); };
        Linha l;
        l.id_venda = f("id_venda").asInt();
        l.id_empresa = f("id_empresa").asInt();
        l.emissao = f("ven_037").asDateTime();
        l.serie = f("serie").asString();
        l.nro_cupom = f("nro_cupom").asInt();
        l.nome_cliente = f("nome_cliente").asString();
        // Kept as text with two decimals; mostraLinhas turns it back into Currency to add up and
        // format.
        l.valor = f("valor").asCurrency().toString(2);
        l.tipo_venda = f("tipo_venda").asString().left(20);
        l.tipofiscal = f("tipofiscal").asString();
        // The case expression has no else, so a null is possible; it becomes 0, which textoStatus
        // shows as blank.
        l.status_envio_sefaz = f("status_envio_sefaz").isNull() ? 0 : f("status_envio_sefaz").asInt();
        l.sat_cancelado = f("sat_cancelado").asBool();
        // Trimmed because the key becomes part of file names and its emptiness decides whether
        // chaveDaLinha asks the user.
        l.chave_acesso = f("chave_acesso").asString().trimmed();
        l.chave_cancelamento = f("chave_cancelamento").asString().trimmed();
        l.ven_024 = f("ven_024").asString();
        l.situacao_caixa = f("situacao_caixa").asInt();
        l.nfce_contingencia = f("nfce_contingencia").asBool();
        l.nfce_contingencia_enviada = f("nfce_contingencia_enviada").asBool();
        m_linhas << l;
    }
    mostraLinhas();
}

void TfrmConsVendaSAT::mostraLinhas()
{
    // Dropping all rows first discards the old items together with their background, so nothing of
    // the earlier list remains.
    grVendas->setRowCount(0);
    grVendas->setRowCount(m_linhas.size());
    core::Currency total;
    for (int i = 0; i < m_linhas.size(); ++i) {
        const Linha &l = m_linhas[i];
        const core::Currency valor = core::Currency::fromString(l.valor);
        // Adds every line shown, the cancelled ones included: a sale of 10.00 and a cancelled one
        // of 25.50 give 35.50.
        total += valor;
        // In the order of the column titles. The eleven entries match the loop limit below; a new
        // column has to be added in the table, the titles, this array and the loop.
        const QString textos[] = {QString::number(l.id_venda),
                                  l.emissao.date().toString(QStringLiteral("dd/MM/yyyy")),
                                  l.emissao.time().toString(QStringLiteral("hh:mm")),
                                  l.serie,
                                  QString::number(l.nro_cupom),
                                  l.nome_cliente,
                                  QStringLiteral("R$ ") + valor.toBr(2),
                                  l.tipo_venda,
                                  l.tipofiscal,
                                  textoStatus(l.status_envio_sefaz),
                                  QString::number(l.id_empresa)};
        for (int c = 0; c < 11; ++c) {
            // The table takes ownership of the item through setItem and deletes it when the row
            // goes.
            auto *item = new QTableWidgetItem(textos[c]);
            if (l.sat_cancelado)
                item->setBackground(kCorCancelado);
            grVendas->setItem(i, c, item);
        }
    }
    lblValorTotal->setText(QStringLiteral("Valor Total: ") + QStringLiteral("R$ ") + total.toBr(2));
    if (!m_linhas.isEmpty())
        grVendas->setCurrentCell(0, 0);
    // Needed for an empty list as well, where no cell becomes current and the key fields would
    // keep the last sale's keys.
    mostraChaves();
}

void TfrmConsVendaSAT::mostraChaves()
{
    const Linha *l = atual();
    edChaveAcesso->setText(l ? l->chave_acesso : QString());
    edChaveCancelamento->setText(l ? l->chave_cancelamento : QString());
}

// Rebuilds the path from the sale alone: a SAT sale of March is looked for in CFeVenda, then the
// year, then 03, as CFe followed by the key and .xml. MFE differs only in its base folder. It does
// not check that the file exists.
QString TfrmConsVendaSAT::arquivoCFe(const Linha &l) const
{
    const QString pasta = l.tipofiscal == QLatin1String("MFE") ? QStringLiteral("MFE/MFEVenda") : QStringLiteral("CFeVenda");
    return core::appPath(pasta + QLatin1Char('/') + l.emissao.toString(QStringLiteral("yyyy")) + QLatin1Char('/') +
                         l.emissao.toString(QStringLiteral("MM")) + QStringLiteral("/CFe") + l.chave_acesso +
                         QStringLiteral(".xml"));
}

// A note still waiting to be sent, status 3 or 4, is in the contingency folder; the others are
// under the component's PathNFe, so ConfiguraNFe has to run before this. Only the emission moment
// and the key are filled in, as the path is all that is wanted.
QString TfrmConsVendaSAT::arquivoNFCe(const Linha &l) const
{
    const QString pasta = l.status_envio_sefaz == 3 || l.status_envio_sefaz == 4
                              ? core::appPath(QStringLiteral("NFCe/NFCeContingencia"))
                              : m_nfe->Configuracoes().Arquivos().PathNFe;
    DocumentoVendaNFCe doc;
    doc.DataHoraEmissao = l.emissao;
    doc.ChaveAut = l.chave_acesso;
    return arquivoDocumento(pasta, doc);
}

// Creates the folders and loads the settings into the printer and the component. False, after a
// warning, means that this part failed. The certificate check further down only warns and does not
// change the result.
bool TfrmConsVendaSAT::ConfiguraNFe()
{
    try {
        for (const char *p : {"NFCe/NFCeVenda", "NFCe/NFCeInutilizacao", "NFCe/NFCeEvento", "NFCe/NFCeLogs",
                              "NFCe/NFCeCancelamento", "NFCe/NFCeCorrecao"})
            core::criarDiretorio(core::appPath(QLatin1String(p)));
        fiscal_print::TDAZuNFeDANFCeFortes &d = *m_danfe;
        d.SetTipoDANFE(dfe::TdznTipoImpressao::tiNFCe);
        // Set on each call, so a handler that needs no preview, such as the mail one, has to turn
        // it off after calling this.
        d.MostraPreview = true;
        d.Site = core::RecProj().sSiteDevSistema;
        d.Sistema = core::RecProj().sInfoDevSistema1;
        const QString logo = ch::EDLOGOTIPO.ler().trimmed();
        // A logo that is configured but missing on disk is treated as none.
        d.Logo = !logo.isEmpty() && QFile::exists(logo) ? logo : QString();
        OpcoesComponenteNFCe o;
        o.timeOut = tempoEmMilissegundos(ch::EDNFCETIMEOUT.ler(), QStringLiteral("20000"));
        o.formaEmissaoDaConfiguracao = true;
        o.exibirErroSchema = true;
        configuraComponenteNFCe(*m_nfe, o);
    } catch (const std::exception &e) {
        core::aviso(QStringLiteral("Erro ao carregar parâmetros da NFE! Verifique as configurações! Detalhes do erro:\r\n") +
                    QString::fromUtf8(e.what()));
        return false;
    }
    // The certificate's expiry, when one is named; a certificate that cannot be read says nothing here.
    const bool arquivo = !ch::EDNFCECAMINHOCERTIFICADO.ler().trimmed().isEmpty() && !ch::EDNFCESENHACERTIFICADO.ler().isEmpty();
    // Named means a file path together with its password, or a serial number on its own.
    if (arquivo || !ch::EDNFCENUMSERIECERTIFICADO.ler().trimmed().isEmpty()) {
        QDateTime venc;
        try {
            m_nfe->SSL().CarregarCertificado();
            venc = m_nfe->SSL().CertDataVenc();
        } catch (const std::exception &) {
            venc = QDateTime();
        }
        if (venc.isValid()) {
            const QDateTime agora = core::agora();
            // Counts calendar days in local time: 10 days left warns, 11 says nothing. Expiry is
            // tested first by the exact moment, since a certificate that ended an hour ago can
            // still count as 0 days.
            const qint64 dias = agora.date().daysTo(venc.toLocalTime().date());
            if (venc < agora)
                core::aviso(QStringLiteral("O certificado da empresa expirou!"));
            else if (dias <= 10)
                core::aviso(QStringLiteral("O certificado expira em %1 dia(s)!").arg(dias));
        }
    }
    return true;
}

bool TfrmConsVendaSAT::EnviaNFCeContingencia(const QVector<LinhaNFCeContingencia> &linhas, int &tentadas)
{
    // The namespace has to be written out: the plain name would find this member and call itself
    // without end.
    return fiscal::EnviaNFCeContingencia(linhas, tentadas);
}

void TfrmConsVendaSAT::btImprimirClick()
{
    const Linha *l = atual();
    if (!l)
        return;
    if (l->sat_cancelado) {
        core::aviso(QStringLiteral("Não é possível reimprimir pois este cupom foi cancelado!"));
        return;
    }
    // Both types are stored as CF-e files and reprinted from disk. The file is checked first so
    // that its absence gives a clear message instead of the exception of the reprint.
    if (l->tipofiscal == QLatin1String("SAT") || l->tipofiscal == QLatin1String("MFE")) {
        const QString arquivo = arquivoCFe(*l);
        if (!QFile::exists(arquivo)) {
            core::aviso(QStringLiteral("Não foi possível encontrar o arquivo do CFe!"));
            return;
        }
        ReimprimirExtratoCFe(arquivo);
    } else if (l->tipofiscal == QLatin1String("NFCE")) {
        GerarNFCe g(core::conexao());
        // On failure the object keeps the code and the message of the attempt, which is why it is
        // still in scope here.
        if (!g.Imprimir(l->id_venda, l->id_empresa, false, QString()))
            core::aviso(QStringLiteral("Código erro NFCe: ") + QString::number(g.codigoRet) + QStringLiteral("\r\n") + g.mensagem);
    } else {
        core::aviso(QStringLiteral("Opção disponível apenas para SAT, NFCE ou MFE!"));
    }
}

void TfrmConsVendaSAT::btEnviarContingenciaClick()
{
    if (m_linhas.isEmpty())
        return;
    if (!core::pergunta(QStringLiteral("Confirma o envio das NFCe's em contingência à SEFAZ?"), QStringLiteral("Atenção")))
        return;
    // Every line of the list is handed over, not just the selected one. The cancelled flag and the
    // status go along, and tentadas comes back with the number attempted.
    QVector<LinhaNFCeContingencia> linhas;
    for (const Linha &l : std::as_const(m_linhas))
        linhas << LinhaNFCeContingencia{l.id_venda, l.chave_acesso, l.sat_cancelado, l.status_envio_sefaz};
    int tentadas = 0;
    const bool ok = EnviaNFCeContingencia(linhas, tentadas);
    // Three outcomes: nothing was pending, all went well, or some were tried and the result was
    // false, in which case no message is given here.
    if (tentadas == 0)
        core::informacao(QStringLiteral("Nenhuma nota pendente para envio com esses critérios de busca!"));
    else if (ok)
        core::informacao(QStringLiteral("Notas enviadas à SEFAZ!"));
    // Runs whatever the outcome, because part of the notes may have gone through and changed
    // status.
    btPesquisarClick();
}

void TfrmConsVendaSAT::btCancelarCupomClick()
{
    const Linha *atualLinha = atual();
    if (!atualLinha)
        return;
    // A copy, because dialogs open in between and the search at the end replaces the list the
    // pointer goes into.
    const Linha l = *atualLinha;
    bool atualiza = true;
    // The lambda is called on the spot. Each return inside it abandons the cancellation but still
    // reaches the refresh below; only a justification that is too short switches the refresh off.
    [&] {
        if (l.sat_cancelado) {
            core::aviso(QStringLiteral("Este cupom já foi cancelado!"));
            return;
        }
        // Situation 4 is the open cash desk; a sale of any other situation cannot be cancelled
        // from here.
        if (l.situacao_caixa != 4) {
            core::aviso(QStringLiteral("O caixa dessa venda não encontra-se aberto!"));
            return;
        }
        // The sale type decides which permission is asked for; a type without one cannot be
        // cancelled. The user confirmed by the password is the one recorded by CancelaVenda, who
        // need not be the one logged in.
        const QString coluna = ColunaPermissaoCancelamento(l.ven_024);
        if (coluna.isEmpty()) {
            core::aviso(QStringLiteral("Sem permissão para cancelar esse tipo de venda!"));
            return;
        }
        int usuario = 0;
        if (!core::ConfirmacaoSenha(coluna, usuario))
            return;
        const QString just = core::Chama_Justificativa(QStringLiteral("Justificativa para cancelamento de Venda"),
                                                       QStringLiteral("Cancelamento de venda"),
                                                       QStringLiteral("Cancelamento de venda"),
                                                       QStringLiteral("Cancelamento da Nota de Balcao"))
                                 .trimmed();
        // Measured after trimming, so blanks do not count: 14 characters are refused and 15
        // accepted.
        if (just.size() < 15) {
            core::aviso(QStringLiteral("É necessário uma justificativa com  mais 15 caracteres!"));
            atualiza = false;
            return;
        }
        bool descartada = false;
        // The fiscal cancellation comes before the local one. When the device or the authority
        // refuses, the handler leaves here and the sale stays valid in the database.
        if (l.tipofiscal == QLatin1String("SAT") || l.tipofiscal == QLatin1String("MFE")) {
            GerarCFe g(core::conexao());
            if (!g.Cancelar(l.id_venda, l.id_empresa, false)) {
                core::aviso(QStringLiteral("Código erro SAT/MFE: ") + QString::number(g.codigoRet) + QStringLiteral("\r\n") +
                            g.mensagem);
                return;
            }
        } else if (l.tipofiscal == QLatin1String("NFCE")) {
            // True for a note the authority knows: issued normally, or in contingency and sent
            // since. Only such a note is cancelled there.
            if (!l.nfce_contingencia || l.nfce_contingencia_enviada) {
                GerarNFCe g(core::conexao());
                if (!g.Cancelar(l.id_venda, l.id_empresa, just)) {
                    core::aviso(QStringLiteral("Código erro NFCe: ") + QString::number(g.codigoRet) + QStringLiteral("\r\n") +
                                g.mensagem);
                    return;
                }
            } else {
                // Never at the authority: nothing to send; the signed file is kept aside after the local cancel.
                descartada = true;
            }
        } else {
            // Reached by any type other than SAT, MFE and NFCE.
            GerarECF g(core::conexao());
            if (!g.Cancelar(l.id_venda, l.id_empresa)) {
                core::aviso(g.mensagem);
                return;
            }
        }
        if (!core::CancelaVenda(core::conexao(), core::sessaoAtual(), l.id_venda, usuario, just, true, true, true))
            return;
        // Done only after the local cancellation succeeded, so a sale that remains valid keeps its
        // signed file where the sending of contingency notes expects it.
        if (descartada) {
            // No longer pending for the main form's warning.
            core::conexao().exec(QStringLiteral("update venda set status_nfce = 'CA' where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                                 core::Params{{QStringLiteral("VENDA"), l.id_venda}, {QStringLiteral("EMPRESA"), l.id_empresa}});
            const QString pasta = core::appPath(QStringLiteral("NFCe/NFCeContingencia/") + mesEAno(l.emissao));
            const QString arquivo = pasta + QLatin1Char('/') + l.chave_acesso + QStringLiteral("-nfe.xml");
            const QString destino = pasta + QStringLiteral("/Descartadas");
            QString guardado;
            if (QFile::exists(arquivo)) {
                core::criarDiretorio(destino);
                const QString novo = destino + QLatin1Char('/') + l.chave_acesso + QStringLiteral("-nfe.xml");
                // QFile::rename does not replace an existing file, so a copy left by an earlier
                // attempt is removed first.
                QFile::remove(novo);
                // When the move fails the file is still in its old place, and the message names
                // that path. guardado stays empty when there was no file, and the message then
                // leaves the sentence out.
                guardado = QFile::rename(arquivo, novo) ? novo : arquivo;
            }
            core::aviso(QStringLiteral("A NFC-e número %1, série %2, foi emitida em contingência e nunca foi enviada à "
                                       "SEFAZ. Esse número e essa série precisam ser inutilizados em \"Inutilização de "
                                       "NFCe\".")
                            .arg(l.nro_cupom)
                            .arg(l.serie) +
                        (guardado.isEmpty() ? QString()
                                            : QStringLiteral("\r\nO arquivo assinado foi guardado em ") + guardado));
        }
    }();
    // Also runs after a refused attempt, so the list shows the state held by the database.
    if (atualiza)
        btPesquisarClick();
}

void TfrmConsVendaSAT::btInutilizacaoClick()
{
    TfrmInutilizacaoNFCe f(this, QStringLiteral("NFCE"));
    core::dialogs().exec(&f);
}

void TfrmConsVendaSAT::btOpcoesClick()
{
    pmOpcoes->popup(btOpcoes->mapToGlobal(QPoint(0, btOpcoes->height())));
}

void TfrmConsVendaSAT::btEnviarEmailClick()
{
    // Needed before arquivoNFCe, which reads the folder from the component's configuration.
    ConfiguraNFe();
    const Linha *l = atual();
    if (!l)
        return;
    if (l->sat_cancelado) {
        core::aviso(QStringLiteral("Não é possível enviar pois este cupom foi cancelado!"));
        return;
    }
    const QString pasta = core::appPath(QStringLiteral("tmp"));
    core::criarDiretorio(pasta);
    // One fixed name for every sale, hence the care below to delete an older file before
    // generating and the sent one afterwards.
    const QString anexo = pasta + QStringLiteral("/cupom.pdf");
    if (l->tipofiscal == QLatin1String("NFCE")) {
        try {
            nfe::TDAZuNFe &c = *m_nfe;
            // The list is emptied before loading so that index 0, printed below, is this sale's
            // document.
            c.NotasFiscais().Clear();
            c.NotasFiscais().LoadFromFile(arquivoNFCe(*l));
            m_danfe->SetTipoDANFE(dfe::TdznTipoImpressao::tiNFCe);
            m_danfe->SetPathPDF(pasta);
            // Turned off after ConfiguraNFe has turned it on: the PDF goes straight to the file.
            m_danfe->MostraPreview = false;
            m_danfe->SetNomeDocumento(QStringLiteral("cupom.pdf"));
            // Without this an older cupom.pdf would pass the existence test below and another
            // customer's receipt could be mailed.
            QFile::remove(anexo);
            c.NotasFiscais()[0].ImprimirPDF();
            c.NotasFiscais().Clear();
            // m_danfe is shared with the other handlers, so the fixed document name is removed
            // again, on the failure path too.
            m_danfe->SetNomeDocumento(QString());
            // The text is never shown: the exception only leads to the same message as any other
            // failure while generating.
            if (!QFile::exists(anexo))
                throw std::runtime_error("pdf");
        } catch (const std::exception &) {
            m_nfe->NotasFiscais().Clear();
            m_danfe->SetNomeDocumento(QString());
            core::aviso(QStringLiteral("Não foi possível Gerar o arquivo do Nfce em PDF!"));
            return;
        }
    } else if (l->tipofiscal == QLatin1String("SAT") || l->tipofiscal == QLatin1String("MFE")) {
        QFile::remove(anexo);
        const QString arquivo = arquivoCFe(*l);
        if (!QFile::exists(arquivo)) {
            core::aviso(QStringLiteral("Não foi possível encontrar o arquivo do CFe!"));
            return;
        }
        ExtratoCFeEmPDF(arquivo, anexo);
        if (!QFile::exists(anexo))
            return;
    } else {
        core::aviso(QStringLiteral("Opção disponível apenas para SAT, NFCE ou MFE."));
        return;
    }
    const QString corpo = core::RecProj().sEmp + QStringLiteral("\n\n") +
                          QStringLiteral("Segue anexo o arquivo de cupom fiscal referente à venda ") +
                          QString::number(l->nro_cupom) + QStringLiteral("\n\n") +
                          QStringLiteral("Mensagem automática, não responda a este email");
    {
        // The inner block ends the life of the mail dialog before its attachment is deleted.
        core::TfrmEnvioEmail email(this, QString(), QStringLiteral("Envio de cupom fiscal"), corpo, anexo, false);
        core::dialogs().exec(&email);
    }
    QFile::remove(anexo);
}

// Gives the stored key, or else asks the user for one. The result may be empty, when the user
// declines or cancels, and a typed key is only trimmed, not validated; checking it is up to the
// caller.
QString TfrmConsVendaSAT::chaveDaLinha(const Linha &l)
{
    if (!l.chave_acesso.isEmpty())
        return l.chave_acesso;
    if (!core::pergunta(QStringLiteral("Nota fiscal sem chave de autorização!\r\n\r\nDeseja informa a chave agora?"),
                        QStringLiteral("Atenção")))
        return {};
    core::PromptRequest p;
    p.title = QStringLiteral("Vantora");
    p.label = QStringLiteral("Digite a Chave:");
    return core::dialogs().prompt(p, this).value_or(QString()).trimmed();
}

void TfrmConsVendaSAT::ConsultarNFCe1Click()
{
    ConfiguraNFe();
    const Linha *atualLinha = atual();
    if (!atualLinha)
        return;
    // The copy receives the typed key because arquivoNFCe derives the file name from the line's
    // own key.
    Linha l = *atualLinha;
    l.chave_acesso = chaveDaLinha(l);
    const QString caminho = arquivoNFCe(l);
    nfe::TDAZuNFe &c = *m_nfe;
    try {
        // Raised only to share the message below with a file that exists but cannot be read.
        if (!QFile::exists(caminho))
            throw std::runtime_error("arquivo");
        c.NotasFiscais().Clear();
        c.NotasFiscais().LoadFromFile(caminho);
        executaForaDaJanela([&] { c.Consultar(); });
    } catch (const std::exception &) {
        // Leaves no document behind for the next handler that uses the component.
        c.NotasFiscais().Clear();
        core::informacao(QStringLiteral("Não foi possível carregar o xml no caminho ") + caminho);
        return;
    }
    m_danfe->SetTipoDANFE(dfe::TdznTipoImpressao::tiNFCe);
    m_danfe->MostraPreview = true;
    c.NotasFiscais().Imprimir();
}

void TfrmConsVendaSAT::ConsultarNFCeCHAVE1Click()
{
    ConfiguraNFe();
    const Linha *atualLinha = atual();
    if (!atualLinha)
        return;
    const Linha l = *atualLinha;
    const QString chave = chaveDaLinha(l);
    nfe::TDAZuNFe &c = *m_nfe;
    c.NotasFiscais().Clear();
    nfe::TNFeConsulta &con = c.WebServices().Consulta();
    // Starts with the line that names the note, so a failed query can still show which one it was
    // about.
    QStringList linhas{QStringLiteral("Consulta situação da Nota nr. ") + QString::number(l.nro_cupom)};
    try {
        con.SetNFeChave(chave);
        executaForaDaJanela([&] { con.Executar(); });
    } catch (const std::exception &) {
        core::informacao(linhas.join(QStringLiteral("\r\n")));
        // The message above carries no cause; the exception goes on so that the error itself is
        // not lost.
        throw;
    }
    linhas << QStringLiteral("UF: ") + QString::number(con.cUF())
           << QStringLiteral("Ambiente: ") + (con.TpAmb() == dfe::TdznTipoAmbiente::taProducao ? QStringLiteral("PRODUÇÃO")
                                                                                               : QStringLiteral("HOMOLOGAÇÃO"))
           << QStringLiteral("Status: ") + QString::number(con.cStat()) << QString(36, QLatin1Char('-'))
           << QStringLiteral("Chave de Acesso: ") + con.NFeChave() << QStringLiteral("Mensagem: ") + con.XMotivo()
           << QString(37, QLatin1Char('-'))
           << QStringLiteral("Aplicativo: ") + con.verAplic() + QStringLiteral("  Versão: ") + con.versao()
           << QStringLiteral("Protocolo: ") + con.Protocolo() + QStringLiteral("   Recebimento: ") +
                  con.DhRecbto().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    core::informacao(linhas.join(QStringLiteral("\r\n")));
    // The query by key leaves no document loaded: there is nothing for the DANFE to show.
    if (c.NotasFiscais().Count() > 0) {
        m_danfe->MostraPreview = true;
        c.NotasFiscais().Imprimir();
    }
}

// Broader than its name: true for any answer except 217, the status RecuperarXML1Click reports as
// not in SEFAZ's database. Other rejections therefore count as held, which keeps the caller from
// issuing twice. motivo receives status and text, as in "217 - reason". A query that fails throws,
// so no answer is never read as a no.
bool TfrmConsVendaSAT::chaveAutorizada(const QString &chave, QString &motivo)
{
    nfe::TNFeConsulta &con = m_nfe->WebServices().Consulta();
    m_nfe->NotasFiscais().Clear();
    con.SetNFeChave(chave);
    executaForaDaJanela([&] { con.Executar(); });
    motivo = QStringLiteral("%1 - %2").arg(con.cStat()).arg(con.XMotivo());
    return con.cStat() != 217;
}

void TfrmConsVendaSAT::RecuperarXML1Click()
{
    ConfiguraNFe();
    const Linha *atualLinha = atual();
    if (!atualLinha)
        return;
    const Linha l = *atualLinha;
    QString chave = chaveDaLinha(l);
    QString codigo;
    if (dfe::ValidarChave(chave)) {
        nfe::TNFeConsulta &con = m_nfe->WebServices().Consulta();
        // Emptied so that the query goes by the key set below and no document from an earlier
        // action stays loaded.
        m_nfe->NotasFiscais().Clear();
        try {
            con.SetNFeChave(chave);
            executaForaDaJanela([&] { con.Executar(); });
        } catch (const std::exception &) {
            // the status the component holds still counts
        }
        // Settles which key to go on with. 613 brings the key in the brackets of its reason, 100
        // confirms the one asked for, 217 ends the recovery, and any other status drops the key so
        // that the sale's own number and series are used.
        if (con.cStat() == 613)
            chave = chaveEntreColchetes(con.XMotivo());
        else if (con.cStat() == 100)
            chave = con.NFeChave();
        else if (con.cStat() == 217) {
            core::informacao(QStringLiteral("Nfce Não consta na base de dados da SEFAZ"));
            return;
        } else {
            chave.clear();
        }
        // The 8 digits from index 35 of the 44-digit key are its numeric code; index 43, after
        // them, is the check digit. For other statuses codigo stays empty.
        if (con.cStat() == 613 || con.cStat() == 100)
            codigo = chave.mid(35, 8);
    } else {
        core::informacao(QStringLiteral("chave inválida"));
        chave.clear();
        // An invalid key does not stop the recovery: a code is generated from the coupon number,
        // and number and series come from the sale.
        codigo = QString::number(dfe::GerarCodigoDFe(l.nro_cupom, 8));
    }
    // The number and series of the key when it is known, else the sale's own.
    core::Result v = core::conexao().exec(
        QStringLiteral("select v.nfce_numero, v.nfce_serie, e.serie_nfce from venda v join empresas e on e.emp_001 = v.emp_001 "
                       "where v.ven_001 = :VENDA and v.emp_001 = :EMPRESA"),
        core::Params{{QStringLiteral("VENDA"), l.id_venda}, {QStringLiteral("EMPRESA"), l.id_empresa}});
    // Weakest source first: the coupon number with the company's series. The pair drawn for the
    // sale replaces it, but only when both values are present, so a number is never combined with
    // the series of another source.
    int numero = l.nro_cupom;
    QString serie = v.isEmpty() ? QString() : v.field(0, 2).asString();
    if (!v.isEmpty() && !v.field(0, 0).isNull() && !v.field(0, 1).isNull()) {
        numero = v.field(0, 0).asInt();
        serie = v.field(0, 1).asString();
    }
    // The key wins over both when it is valid. Series is at index 22, 3 digits, and number at 25,
    // 9 digits: 001 and 000001234 give series 1 and number 1234. Passing through an int removes
    // the leading zeros.
    if (dfe::ValidarChave(chave)) {
        numero = chave.mid(25, 9).toInt();
        serie = QString::number(chave.mid(22, 3).toInt());
    }
    LblInfo->setText(QStringLiteral("Enviando NFCe aguarde..."));
    try {
        GerarNFCe g(core::conexao());
        const bool ok = g.RecuperarXml(l.id_venda, l.id_empresa, numero, serie, codigo);
        // Cleared before any message opens, and again in the catch, so the waiting text does not
        // remain after the work has ended.
        LblInfo->clear();
        if (ok)
            core::informacao(QStringLiteral("XML recuperado com sucesso!!!"));
        else
            core::erroDetalhado(QStringLiteral("Não foi possível Recuperar o XML!"), g.mensagem, QStringLiteral("Falha"));
    } catch (const std::exception &e) {
        LblInfo->clear();
        core::erro(QStringLiteral("Problema ao gerar NFCe. Detalhes do erro:\r\n") + QString::fromUtf8(e.what()));
    }
    // Runs after success and failure alike; from here on the old lines are gone, which is why l is
    // a copy.
    btPesquisarClick();
}

// Issues the NFC-e of a sale again under the number and series it already has. No new number is
// drawn, so it must first be certain that the authority does not hold the earlier note.
void TfrmConsVendaSAT::AdvGlowButton2Click()
{
    ConfiguraNFe();
    const Linha *atualLinha = atual();
    if (!atualLinha)
        return;
    const Linha l = *atualLinha;
    if (l.sat_cancelado) {
        core::aviso(QStringLiteral("Este cupom já foi cancelado!"));
        return;
    }
    // The number and series drawn for the sale.
    core::Result v = core::conexao().exec(QStringLiteral("select nfce_numero, nfce_serie from venda "
                                                         "where ven_001 = :VENDA and emp_001 = :EMPRESA"),
                                          core::Params{{QStringLiteral("VENDA"), l.id_venda}, {QStringLiteral("EMPRESA"), l.id_empresa}});
    // Both are needed: a sale that never drew an NFC-e number, such as a SAT one, ends here.
    if (v.isEmpty() || v.field(0, 0).isNull() || v.field(0, 1).isNull()) {
        core::aviso(QStringLiteral("A venda %1 não tem número e série de NFC-e: não há o que emitir novamente.").arg(l.id_venda));
        return;
    }
    const int numero = v.field(0, 0).asInt();
    const QString serie = v.field(0, 1).asString();
    // A number the authority holds under the sale's key is never issued again.
    if (dfe::ValidarChave(l.chave_acesso)) {
        QString motivo;
        try {
            if (chaveAutorizada(l.chave_acesso, motivo)) {
                core::aviso(QStringLiteral("A SEFAZ já tem a NFC-e %1 desta venda (%2): não é possível emitir outra com o "
                                           "mesmo número.")
                                .arg(l.chave_acesso, motivo));
                return;
            }
        } catch (const std::exception &e) {
            // Without an answer the earlier note might be authorised, so a failed query stops the
            // issue just as a positive one does.
            core::aviso(QStringLiteral("Não foi possível consultar a NFC-e desta venda na SEFAZ; nada foi emitido.\r\n") +
                        QString::fromUtf8(e.what()));
            return;
        }
    }
    LblInfo->setText(QStringLiteral("Enviando NFCe aguarde..."));
    try {
        GerarNFCe g(core::conexao());
        // On success the object also holds the new key, and possibly a message that is shown along
        // with it.
        const bool ok = g.regerarNFce(numero, serie, l.id_venda, l.id_empresa, false, false);
        LblInfo->clear();
        if (ok)
            core::informacao(QStringLiteral("NFC-e emitida com sucesso!\r\nChave: ") + g.chave +
                             (g.mensagem.isEmpty() ? QString() : QStringLiteral("\r\n") + g.mensagem));
        else
            core::aviso(QStringLiteral("Código erro NFCe: ") + QString::number(g.codigoRet) + QStringLiteral("\r\n") + g.mensagem);
    } catch (const std::exception &e) {
        LblInfo->clear();
        core::erro(QStringLiteral("Problema ao gerar NFCe. Detalhes do erro:\r\n") + QString::fromUtf8(e.what()));
    }
    // The new key and status come from the database, so the list is read again even when the issue
    // failed.
    btPesquisarClick();
}

} // namespace fiscal
