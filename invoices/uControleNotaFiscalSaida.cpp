/*
 * Lists a company's outgoing NF-e invoices and carries out the work on the selected one, from
 * editing to sending, printing, cancelling and correcting. A search fills the grid model, and the
 * actions read their invoice from a row of it, so a row number holds good until the next search.
 * The actions share one NF-e component whose loaded documents, event batch and service objects
 * keep the last action's state, hence the clearing before use. Network calls run off the window
 * thread. SEFAZ's answer is recorded in the database before printing or filing, so a failure there
 * leaves the record in place.
 */
#include "invoices/uControleNotaFiscalSaida.h"

#include "backoffice/FiltroSql.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/DmPrincipal.h"
#include "core/FmScriptsSql.h"
#include "core/uMemo.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/uEnvioEmail.h"
#include "core/uFuncoes.h"
#include "core/uLogin.h"
#include "counter/uConsultaorcamento.h"
#include "dfe_base/dznConversao.h"
#include "fiscal/AutorizarNFCe.h"
#include "fiscal_print/DAZuNFeDANFEFR.h"
#include "invoices/ApoioTelas.h"
#include "invoices/CalculoNota.h"
#include "invoices/ConfiguraNFeSaida.h"
#include "invoices/EmissaoNFeSaida.h"
#include "invoices/GeraNotaSaida.h"
#include "invoices/uDetalheNotaSaida.h"
#include "nfe_model/dznNFeW.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeConsulta.h"
#include "nfe_services/DAZuNFeDANFeInterface.h"
#include "nfe_services/DAZuNFeRecepcao.h"
#include "nfe_services/dznEventoNFe.h"
#include "nfe_services/DAZuNFeDistribuicaoDFe.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "nfe_services/DAZuNFeStatusServico.h"
#include "nfe_services/DAZuNFeWebServices.h"
#include "nfe_services/dznEnvEventoNFe.h"
#include "nfe_services/dznRetDistDFeInt.h"
#include "registers/uCliente.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace invoices {

using namespace core;

namespace {

// Fixed part of the list query; the search adds its where clause.
const QString kListaNotas = QStringLiteral(
    "select n.numero, n.serie, n.data_emissao, c.cli_002 as nome_cliente, n.cfop, n.valor_total, n.valor_desconto, "
    "n.valor_base_icms, n.valor_icms, case n.id_situacao when 0 then 'EM DIGITAÇÃO' when 11 then 'AUTORIZADA' "
    "when 2 then 'CANCELADA' when 12 then 'DENEGADA' else '' end as status, "
    "n.id_nota_saida, n.id_cliente, n.finalidade, n.id_situacao, n.data_saida, n.data_cancelamento, "
    "n.valor_produtos, n.valor_despesas, n.valor_frete, n.valor_seguro, n.valor_base_icms_sub, n.valor_icms_sub, "
    "n.valor_ipi, n.valor_pis, n.valor_cofins, n.valor_icms_retido, n.chave_autorizacao, n.chave_cancelamento, "
    "n.chave_nf_devolvida, n.info_complementar, n.numero_fatura, n.tipo_pagamento, "
    "coalesce(n.carta_correcao_sequencial, 0) as carta_correcao_sequencial, n.id_transportador, "
    "n.transp_numero_volumes, n.transp_quantidade_volumes, n.transp_especie, n.transp_marca, n.transp_peso_liquido, "
    "n.transp_peso_bruto, n.transp_modalidade, n.transp_placa_numero, n.transp_placa_uf, n.transp_rntc, n.id_orcamento, "
    "n.protocolo_denegacao, n.motivo_denegacao, "
    "c.cli_004 as cpfcnpj_cliente, c.cli_005 as ie, c.cep_004 as logradouro_cliente, c.cli_008 as numero_end_cliente, "
    "c.cli_009 as complemento_end_cliente, c.cep_003 as bairro_cliente, c.cidade_desc as municipio_cliente, "
    "replace(ci.cid_003, '.', '') as codmunicip_ibge_cliente, c.uf as estado_cliente, c.tipo_pessoa, c.situacao_ie, "
    "c.cep_002 as cep_cliente, c.email as email_cliente, c.cli_012 as telefone_cliente, cf.cfop_descricao, "
    "t.nome_fantasia as transp_nome, coalesce(nullif(t.cnpj, ''), t.cpf) as transp_cnpj, "
    "t.inscricao_estadual as transp_ie, "
    "trim(coalesce(t.endereco_logradouro, '') || ' ' || coalesce(t.endereco_numero, '')) as transp_endereco, "
    "t.endereco_uf as transp_uf, t.endereco_cidade as transp_cidade "
    "from nota_saida n join clientes c on c.cli_001 = n.id_cliente and c.emp_001 = n.id_empresa "
    "left join cidades ci on ci.cid_001 = c.cid_001 left join cfop cf on cf.cfop_codigo = n.cfop "
    "left join fornecedor t on t.id_fornecedor = n.id_transportador and t.id_empresa = n.id_empresa ");

// The grid's columns (the first ones of the query) and their captions.
const QStringList kColunasGrade{QStringLiteral("Número"),      QStringLiteral("Série"),     QStringLiteral("Data emissão"),
                                QStringLiteral("Cliente"),     QStringLiteral("CFOP"),      QStringLiteral("Valor Nota"),
                                QStringLiteral("Desconto"),    QStringLiteral("Base ICMS"), QStringLiteral("ICMS"),
                                QStringLiteral("Status")};

const QString kConfiguracaoIncorreta = QStringLiteral(
    "As configurações da NFE não estão corretas, confira a parametrização nas configurações do sistema antes de "
    "continuar!");

const QString kSemCertificado = QStringLiteral(
    "O certificado digital da empresa não está configurado neste computador, e sem ele a NF-e não pode ser assinada "
    "nem enviada.\r\nEscolha o arquivo do certificado e informe a sua senha em \"CONFIGURAÇÃO PRINCIPAL\" > "
    "\"NF-e/NFC-e\", aba \"Certificado\" (\"Arquivo do certificado\" e \"Senha\"), e envie a nota de novo.");

// Parallel to the entries of cbFiltroFinalidade: the combo index picks the value to filter by.
// Index 2, "Devolução (Saída)", gives 3, and index 0, "Todas", gives 99, which btPesquisarClick
// takes as no filter. A new entry must be added at the same position here and in montaTela, and
// the upper bound 5 in the search raised with it.
const int kFinalidades[] = {99, 0, 3, 7, 8, 9};

// Translates the component's status into the application's own, so the status window needs nothing
// from the NF-e library. A status without a counterpart becomes Outro, which statusMudou drops
// without touching the window.
StatusNFe statusTela(nfe::TStatusDAZuNFe s)
{
    using S = nfe::TStatusDAZuNFe;
    switch (s) {
    case S::stIdle: return StatusNFe::Ocioso;
    case S::stNFeStatusServico: return StatusNFe::StatusServico;
    case S::stNFeRecepcao: return StatusNFe::Envio;
    case S::stNFeRetRecepcao: return StatusNFe::Retorno;
    case S::stNFeConsulta: return StatusNFe::Consulta;
    case S::stNFeCancelamento: return StatusNFe::Cancelamento;
    case S::stNFeInutilizacao: return StatusNFe::Inutilizacao;
    case S::stNFeRecibo: return StatusNFe::Recibo;
    case S::stNFeCadastro: return StatusNFe::Cadastro;
    case S::stNFeEmail: return StatusNFe::Email;
    case S::stNFeCCe: return StatusNFe::CartaCorrecao;
    case S::stNFeEvento: return StatusNFe::Evento;
    default: return StatusNFe::Outro;
    }
}

// Gets the readable text of an error. The three exception types that carry their own QString
// message are tried first, and everything else falls back to what(), read as UTF-8. The errors
// thrown here are built with toStdString, which is UTF-8 too, so their accents survive the round
// trip.
QString textoErro(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const dfe::EDAZuDFeException *>(&e))
        return d->message();
    if (const auto *b = dynamic_cast<const DbError *>(&e))
        return b->message();
    if (const auto *r = dynamic_cast<const fiscal_print::EDAZuNFeDANFEFR *>(&e))
        return r->Message();
    return QString::fromUtf8(e.what());
}

void avisoAtencao(const QString &texto) { aviso(texto, QStringLiteral("Atenção")); }

// The start of every refusal of a denied invoice, with the authority's reason.
QString textoDenegada(const QString &motivo)
{
    return QStringLiteral("O uso desta nota foi denegado pela SEFAZ (%1).").arg(motivo);
}

const QString kDupliqueANota =
    QStringLiteral("Para emitir a operação, duplique a nota: a cópia recebe um novo número.");

} // namespace

// Gives the place of an invoice's XML: sales folder, a folder for the emission month, then the
// key. An emission in March 2024 gives <pastaVenda>/202403/<chave>-nfe.xml. Loading, downloading
// and e-mailing rely on this one layout, so a change here loses sight of the files already stored.
QString caminhoXmlNFe(const QString &pastaVenda, const QDate &emissao, const QString &chave)
{
    return pastaVenda + QLatin1Char('/') + emissao.toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + chave +
           QStringLiteral("-nfe.xml");
}

// Finds the stored XML when only the key is known. Characters 2 to 5 of the key, counted from
// zero, are year and month: "2403" gives the folder 202403, which is tried first. A key too short
// or not numeric there gives month 0, an invalid date, and that first try is skipped.
QString arquivoDaChave(const QString &pastaVenda, const QString &chave)
{
    // The key holds the year and month of its emission.
    const QDate mes(2000 + chave.mid(2, 2).toInt(), chave.mid(4, 2).toInt(), 1);
    const QString doMes = caminhoXmlNFe(pastaVenda, mes, chave);
    if (mes.isValid() && QFileInfo::exists(doMes))
        return doMes;
    // The slow way, a walk through the whole sales folder, for a file kept under another month
    // than the key's. The first match is taken, and an empty string tells the caller there is
    // none.
    QDirIterator it(pastaVenda, {chave + QStringLiteral("-nfe.xml")}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// The order of the steps matters: the filter widgets must exist before the search at the end reads
// them, and both the printer and the component before ConfiguraDAZUNFE sets them up. A failed
// configuration does not stop the screen from opening; the result is kept in b_config_nfe_ok and
// checked by the actions that need it.
TfrmControleNotaFiscalSaida::TfrmControleNotaFiscalSaida(QWidget *owner, const ArgumentosTela &args)
    : TfrmModelo(owner)
{
    // A caller that has already checked "b_acesso_nfe" passes the user along, and the question is
    // not asked twice. Both conditions are needed: another permission's name, or a user id of 0,
    // leads to the confirmation here.
    if (args.permissaoVerificada == QLatin1String("b_acesso_nfe") && args.usuarioPermissao > 0)
        id_usuario_nota = args.usuarioPermissao;
    else
        id_usuario_nota = VerificaPermissaoAcesso(Permissao("b_acesso_nfe"), ModoPermissao::Confirmacao);
    // Without a main data module the pointer is left unset, and statusMudou tests it before use.
    if (temDmPrincipal())
        statusNFe = &DmPrincipal();
    montaTela();
    DAZuNFeDANFEFR1 = std::make_unique<fiscal_print::TDAZuNFeDANFEFR>();
    DAZuNFe1 = std::make_unique<nfe::TDAZuNFe>();
    DAZuNFe1->OnStatusChange = [this](dfe::TDAZuDFe &) { statusMudou(); };
    b_config_nfe_ok = ConfiguraDAZUNFE();
    btPesquisarClick();
}

// The callback holds this window's pointer, so it is taken off first: a status change during
// teardown would otherwise run on a half-destroyed object. The component goes before the printer,
// because it was configured with that printer.
TfrmControleNotaFiscalSaida::~TfrmControleNotaFiscalSaida()
{
    if (DAZuNFe1)
        DAZuNFe1->OnStatusChange = nullptr;
    DAZuNFe1.reset();
    DAZuNFeDANFEFR1.reset();
}

void TfrmControleNotaFiscalSaida::montaTela()
{
    setWindowTitle(QStringLiteral("Notas Fiscais de Saída (NF-e)"));
    setObjectName(QStringLiteral("frmControleNotaFiscalSaida"));
    teclas()->enterComoTab = true;
    auto *l = new QVBoxLayout(pnPrincipal);
    auto *filtros = new QGroupBox(QStringLiteral("Filtros"), pnPrincipal);
    auto *g = new QGridLayout(filtros);
    cbFiltroData = new QComboBox(filtros);
    cbFiltroData->setObjectName(QStringLiteral("cbFiltroData"));
    cbFiltroData->addItems({QStringLiteral("Emissão"), QStringLiteral("Saída"), QStringLiteral("Cancelamento")});
    dtpDataInicial = new QDateEdit(filtros);
    dtpDataInicial->setObjectName(QStringLiteral("dtpDataInicial"));
    dtpDataFinal = new QDateEdit(filtros);
    dtpDataFinal->setObjectName(QStringLiteral("dtpDataFinal"));
    for (QDateEdit *d : {dtpDataInicial, dtpDataFinal}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    // The list opens on the current month, from its first day to today, and the constructor's
    // search already uses these dates.
    const QDate hoje = QDate::currentDate();
    dtpDataInicial->setDate(QDate(hoje.year(), hoje.month(), 1));
    dtpDataFinal->setDate(hoje);
    edCodCliente = new QLineEdit(filtros);
    edCodCliente->setObjectName(QStringLiteral("edCodCliente"));
    edCodCliente->setMaxLength(10);
    // Accepts up to ten digits or nothing. The empty text must stay valid, since clearing the
    // field is how the user removes the customer filter.
    edCodCliente->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), edCodCliente));
    btBuscaCliente = new QToolButton(filtros);
    btBuscaCliente->setObjectName(QStringLiteral("btBuscaCliente"));
    btBuscaCliente->setText(QStringLiteral("..."));
    lbCliente = new QLabel(filtros);
    lbCliente->setObjectName(QStringLiteral("lbCliente"));
    cbFiltroFinalidade = new QComboBox(filtros);
    cbFiltroFinalidade->setObjectName(QStringLiteral("cbFiltroFinalidade"));
    // The order of these entries is tied to kFinalidades, which is read by index.
    cbFiltroFinalidade->addItems({QStringLiteral("Todas"), QStringLiteral("Normal (Saída)"), QStringLiteral("Devolução (Saída)"),
                                  QStringLiteral("Devolução (Entrada)"), QStringLiteral("Normal (Entrada)"),
                                  QStringLiteral("Garantia (Saída)")});
    cbFiltroSituacao = new QComboBox(filtros);
    cbFiltroSituacao->setObjectName(QStringLiteral("cbFiltroSituacao"));
    // The order of these entries is tied to the situacoes array in btPesquisarClick, which is read
    // by index.
    cbFiltroSituacao->addItems(
        {QStringLiteral("Todas"), QStringLiteral("Em digitação"), QStringLiteral("Autorizada"), QStringLiteral("Cancelada"),
         QStringLiteral("Denegada")});
    edCFOP = new QLineEdit(filtros);
    edCFOP->setObjectName(QStringLiteral("edCFOP"));
    btBuscaCFOP = new QToolButton(filtros);
    btBuscaCFOP->setObjectName(QStringLiteral("btBuscaCFOP"));
    btBuscaCFOP->setText(QStringLiteral("..."));
    lbCFOP = new QLabel(filtros);
    lbCFOP->setObjectName(QStringLiteral("lbCFOP"));
    btPesquisar = new QPushButton(QStringLiteral("Filtrar"), filtros);
    btPesquisar->setObjectName(QStringLiteral("btPesquisar"));
    g->addWidget(new QLabel(QStringLiteral("Data"), filtros), 0, 0);
    g->addWidget(cbFiltroData, 0, 1);
    g->addWidget(dtpDataInicial, 0, 2);
    g->addWidget(dtpDataFinal, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Cliente"), filtros), 1, 0);
    g->addWidget(edCodCliente, 1, 1);
    g->addWidget(btBuscaCliente, 1, 2);
    g->addWidget(lbCliente, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Finalidade"), filtros), 2, 0);
    g->addWidget(cbFiltroFinalidade, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Situação"), filtros), 2, 2);
    g->addWidget(cbFiltroSituacao, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("CFOP"), filtros), 3, 0);
    g->addWidget(edCFOP, 3, 1);
    g->addWidget(btBuscaCFOP, 3, 2);
    g->addWidget(lbCFOP, 3, 3);
    g->addWidget(btPesquisar, 3, 4);
    l->addWidget(filtros);
    cxGrid1 = grade(pnPrincipal, "cxGrid1", qrNotaSaida);
    l->addWidget(cxGrid1, 1);

    btOpcoes = novoBotao("btOpcoes", QStringLiteral("Opções"));
    btRelatorio = novoBotao("btRelatorio", QStringLiteral("Relatório"));
    btImprimir = novoBotao("btImprimir", QStringLiteral("Imprimir"));
    btEnviarNFE = novoBotao("btEnviarNFE", QStringLiteral("Enviar"));
    btAlterar = novoBotao("btAlterar", QStringLiteral("Alterar"));
    btExcluir = novoBotao("btExcluir", QStringLiteral("Excluir"));
    btCancelarNF = novoBotao("btCancelarNF", QStringLiteral("Cancelar"));
    btIncluir = novoBotao("btIncluir", QStringLiteral("Incluir"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    pmOpcoes = new QMenu(this);
    // Creates a menu entry, stores it in the member passed by reference and connects its handler.
    // The object name is given separately from the caption, so the caption can change without
    // breaking a lookup by name.
    auto acao = [this](QAction *&a, const char *nome, const QString &texto, void (TfrmControleNotaFiscalSaida::*h)()) {
        a = pmOpcoes->addAction(texto);
        a->setObjectName(QLatin1String(nome));
        conecta(a, this, h);
    };
    acao(S1, "S1", QStringLiteral("Status do Serviço"), &TfrmControleNotaFiscalSaida::S1Click);
    acao(Inutilizao1, "Inutilizao1", QStringLiteral("Inutilização"), &TfrmControleNotaFiscalSaida::Inutilizao1Click);
    acao(Enviarporemail1, "Enviarporemail1", QStringLiteral("Enviar por email"),
         &TfrmControleNotaFiscalSaida::Enviarporemail1Click);
    acao(Cartadecorreo1, "Cartadecorreo1", QStringLiteral("Carta de correção"),
         &TfrmControleNotaFiscalSaida::Cartadecorreo1Click);
    acao(C1, "C1", QStringLiteral("Consulta Chave"), &TfrmControleNotaFiscalSaida::C1Click);
    acao(EditarCliente1, "EditarCliente1", QStringLiteral("Editar cliente"), &TfrmControleNotaFiscalSaida::EditarCliente1Click);
    acao(ImportarOramento1, "ImportarOramento1", QStringLiteral("Importar Orçamento"),
         &TfrmControleNotaFiscalSaida::ImportarOramento1Click);
    acao(DuplicarNotaSelecionada1, "DuplicarNotaSelecionada1", QStringLiteral("Duplicar Nota Selecionada"),
         &TfrmControleNotaFiscalSaida::DuplicarNotaSelecionada1Click);
    btOpcoes->setMenu(pmOpcoes);

    conecta(btPesquisar, this, &TfrmControleNotaFiscalSaida::btPesquisarClick);
    conecta(btRelatorio, this, &TfrmControleNotaFiscalSaida::btRelatorioClick);
    conecta(btImprimir, this, &TfrmControleNotaFiscalSaida::btImprimirClick);
    conecta(btEnviarNFE, this, &TfrmControleNotaFiscalSaida::btEnviarNFEClick);
    conecta(btAlterar, this, &TfrmControleNotaFiscalSaida::btAlterarClick);
    conecta(btExcluir, this, &TfrmControleNotaFiscalSaida::btExcluirClick);
    conecta(btCancelarNF, this, &TfrmControleNotaFiscalSaida::btCancelarNFClick);
    conecta(btIncluir, this, &TfrmControleNotaFiscalSaida::btIncluirClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    conecta(btBuscaCliente, this, &TfrmControleNotaFiscalSaida::btBuscaClienteClick);
    conecta(btBuscaCFOP, this, &TfrmControleNotaFiscalSaida::btBuscaCFOPClick);
    conecta(edCodCliente, &QLineEdit::editingFinished, this, [this] { edCodClienteExit(); });
    conecta(edCFOP, &QLineEdit::editingFinished, this, [this] { edCFOPExit(); });
    conecta(cxGrid1, &QTableView::doubleClicked, this, [this] { btAlterarClick(); });
}

// Qt sends a show event again when a hidden window comes back, so m_mostrada lets FormShow run at
// the first showing alone. The flag is set before the call, so a failure in FormShow is not
// repeated at the next showing.
void TfrmControleNotaFiscalSaida::showEvent(QShowEvent *e)
{
    TfrmModelo::showEvent(e);
    if (!m_mostrada) {
        m_mostrada = true;
        guarded([this] { FormShow(); });
    }
}

void TfrmControleNotaFiscalSaida::FormShow()
{
    // The brand texts of the installation's "NFE" entry, when it has one.
    const auto it = instalacao().marcas.constFind(QStringLiteral("NFE"));
    if (it != instalacao().marcas.constEnd()) {
        RecProj().sInfoDevSistema1 = it->sInfoDevSistema1;
        RecProj().sInfoDevSistema2 = it->sInfoDevSistema2;
        RecProj().sSiteDevSistema = it->sSiteDevSistema;
    }
    // These lines come after the brand entry was applied, because the printer is given the texts
    // as they stand at this moment; set earlier, it would print the previous ones.
    DAZuNFeDANFEFR1->SetFastFile(appPath(QStringLiteral("DANFeRetrato.fr3")));
    DAZuNFeDANFEFR1->Site = RecProj().sSiteDevSistema;
    DAZuNFeDANFEFR1->Sistema = RecProj().sInfoDevSistema1;
}

// Loads the NF-e settings into the component and the printer. False means that the settings could
// not be loaded, and the user has been told. A certificate that is missing, unreadable or close to
// its end does not change the result; a missing one is dealt with by enviaNota.
bool TfrmControleNotaFiscalSaida::ConfiguraDAZUNFE()
{
    try {
        const ConfiguracaoNFeSaida c = configuraComponenteNFe(*DAZuNFe1, *DAZuNFeDANFEFR1);
        DAZuNFeDANFEFR1->SetFastFile(appPath(QStringLiteral("DANFeRetrato.fr3")));
        // Reached only when the calls above went through. If one of them throws, the environment,
        // emission form and event folders keep their former values.
        iAmbiente = c.iAmbiente;
        iFormaEmissao = c.iFormaEmissao;
        path_cancelamento = c.path_cancelamento;
        path_correcao = c.path_correcao;
    } catch (const std::exception &e) {
        avisoAtencao(QStringLiteral("Erro ao carregar parâmetros da NFE! Verifique as configurações! Detalhes do erro:\r\n") +
                     textoErro(e));
        return false;
    }
    const auto &cert = DAZuNFe1->Configuracoes().Certificados();
    // Either source is enough: a certificate file together with its password, or the serial number
    // of an installed one. With neither, the expiry date is not asked for, since there is nothing
    // to open.
    const bool configurado = (!cert.ArquivoPFX().isEmpty() && !cert.Senha().trimmed().isEmpty()) ||
                             !cert.NumeroSerie().trimmed().isEmpty();
    if (configurado) {
        try {
            const QString texto =
                avisoValidadeCertificado(DAZuNFe1->SSL().CertDataVenc().date(), QDate::currentDate());
            if (!texto.isEmpty())
                avisoAtencao(texto);
        } catch (const std::exception &) {
            // an unreadable certificate shows no expiry warning
        }
    }
    return true;
}

// Called by the component at its status changes, on the window thread or on the thread of a
// running send. The status is read here and copied into the lambda, because the component may have
// moved on by the time a queued call runs.
void TfrmControleNotaFiscalSaida::statusMudou()
{
    const StatusNFe s = statusTela(DAZuNFe1->Status());
    if (s == StatusNFe::Outro)
        return;
    // A send runs off the window thread: the status window is reached through the event loop.
    QPointer<TfrmControleNotaFiscalSaida> tela(this);
    auto mostra = [tela, s] {
        if (tela && tela->statusNFe)
            tela->statusNFe->statusNFeMudou(s);
    };
    // Widgets may be touched from the window thread only. From another thread the update is queued
    // to the event loop, and the QPointer covers a window destroyed before the queue gets to it;
    // on the window thread it runs at once.
    if (QThread::currentThread() != thread())
        QMetaObject::invokeMethod(this, mostra, Qt::QueuedConnection);
    else
        mostra();
}

// Builds the where clause from the filters and replaces the grid's result. Company and period are
// part of it on every search, the other filters when filled. With "Saída" or "Cancelamento" chosen
// as the date, invoices with that date empty drop out, since a comparison with null is not true in
// SQL.
void TfrmControleNotaFiscalSaida::btPesquisarClick()
{
    backoffice::FiltroSql f;
    f.e(QStringLiteral("n.id_empresa = :emp"), {{QStringLiteral("emp"), RecProj().iEmp}});
    static const char *const colunasData[] = {"n.data_emissao", "n.data_saida", "n.data_cancelamento"};
    const QString col = QLatin1String(colunasData[qBound(0, cbFiltroData->currentIndex(), 2)]);
    // The period is half open: the last day plus one, compared with "less than". For a final date
    // of the 31st the limit is the 1st of the next month, so a value that carries a time on the
    // 31st still counts.
    f.e(col + QStringLiteral(" >= :data_ini and ") + col + QStringLiteral(" < :data_fim"),
        {{QStringLiteral("data_ini"), dtpDataInicial->date()}, {QStringLiteral("data_fim"), dtpDataFinal->date().addDays(1)}});
    // The filter follows cod_cliente, which edCodClienteExit sets after finding the customer, and
    // not the text in the field. 0 stands for no customer.
    if (cod_cliente != 0)
        f.e(QStringLiteral("n.id_cliente = :cliente"), {{QStringLiteral("cliente"), cod_cliente}});
    static const int situacoes[] = {-1, kNotaEmDigitacao, kNotaAutorizada, kNotaCancelada, kNotaDenegada};
    // -1 is the entry "Todas". The test below is "not negative" rather than "not zero" because 0
    // is a real status, the invoice still being typed. The bound turns an index of -1, a combo
    // with nothing chosen, into the first entry.
    const int situacao = situacoes[qBound(0, cbFiltroSituacao->currentIndex(), 4)];
    if (situacao >= 0)
        f.e(QStringLiteral("n.id_situacao = :situacao"), {{QStringLiteral("situacao"), situacao}});
    const QString cfop = edCFOP->text().trimmed();
    if (!cfop.isEmpty())
        f.e(QStringLiteral("n.cfop = :cfop"), {{QStringLiteral("cfop"), cfop}});
    const int finalidade = kFinalidades[qBound(0, cbFiltroFinalidade->currentIndex(), 5)];
    // 0 is a real purpose, "Normal (Saída)", so the absence of a filter needs a value of its own.
    if (finalidade != 99)
        f.e(QStringLiteral("n.finalidade = :finalidade"), {{QStringLiteral("finalidade"), finalidade}});
    qrNotaSaida->setResult(conexao().exec(kListaNotas + f.where() + QStringLiteral(" order by n.data_emissao, n.numero"),
                                          f.parametros()));
    // The first columns of the query, as many as kColunasGrade has captions, are shown; the rest
    // are hidden but stay readable by name for the actions. A column inserted among the first ones
    // moves the captions that follow, so new fields belong after them.
    for (int i = 0; i < qrNotaSaida->columnCount(); ++i) {
        if (i < kColunasGrade.size())
            qrNotaSaida->setCaption(qrNotaSaida->result().columnName(i), kColunasGrade[i]);
        cxGrid1->setColumnHidden(i, i >= kColunasGrade.size());
    }
    // Puts the selection on the first row, whichever invoice was selected before. selecionaNota is
    // there for callers that must get back to a given invoice.
    if (qrNotaSaida->rowCount() > 0)
        cxGrid1->setCurrentIndex(qrNotaSaida->index(0, 0));
}

// Gives -1 for an empty list. When the list has rows but the grid has no current cell, the first
// row counts as selected.
int TfrmControleNotaFiscalSaida::linhaSelecionada() const
{
    if (qrNotaSaida->rowCount() == 0)
        return -1;
    const QModelIndex i = cxGrid1->currentIndex();
    return i.isValid() ? i.row() : 0;
}

// For actions that cannot go on without an invoice. It returns a valid row or leaves by Abort
// after telling the user, so callers need no test of their own.
int TfrmControleNotaFiscalSaida::exigeSelecao() const
{
    const int linha = linhaSelecionada();
    if (linha < 0) {
        informacao(QStringLiteral("Nenhuma nota selecionada!"));
        throw Abort();
    }
    return linha;
}

// Stops an action with a message and Abort when the settings failed to load. Called first in the
// actions that print or talk to SEFAZ, before they read the selection.
void TfrmControleNotaFiscalSaida::exigeConfiguracao() const
{
    if (!b_config_nfe_ok) {
        informacao(kConfiguracaoIncorreta);
        throw Abort();
    }
}

// Checks the typed code against the current company's customers. An empty or unknown code clears
// field, label and cod_cliente together, so the filter cannot keep a customer who is no longer
// shown.
void TfrmControleNotaFiscalSaida::edCodClienteExit()
{
    const QString codigo = edCodCliente->text().trimmed();
    // An empty field gives an empty result without a query, and so takes the same path as a code
    // that was not found.
    const Result r = codigo.isEmpty() ? Result()
                                      : conexao().exec(QStringLiteral("select cli_002 from clientes where cli_001 = :c "
                                                                      "and emp_001 = :emp"),
                                                       Params{{QStringLiteral("c"), codigo.toLongLong()},
                                                              {QStringLiteral("emp"), RecProj().iEmp}});
    if (r.isEmpty()) {
        edCodCliente->clear();
        lbCliente->clear();
        cod_cliente = 0;
        return;
    }
    cod_cliente = codigo.toInt();
    lbCliente->setText(r.field(0, 0).asString());
}

// Unlike the customer, the CFOP is filtered by the field's own text, so an unknown code has to be
// wiped from the field itself; left there, it would take part in the next search.
void TfrmControleNotaFiscalSaida::edCFOPExit()
{
    const QString codigo = edCFOP->text().trimmed();
    const Result r = codigo.isEmpty() ? Result()
                                      : conexao().exec(QStringLiteral("select cfop_descricao from cfop where cfop_codigo = :c"),
                                                       Params{{QStringLiteral("c"), codigo}});
    if (r.isEmpty()) {
        edCFOP->clear();
        lbCFOP->clear();
        return;
    }
    lbCFOP->setText(r.field(0, 0).asString());
}

void TfrmControleNotaFiscalSaida::btBuscaClienteClick()
{
    const auto v = busca(this,
                         QStringLiteral("select c.cli_001, c.cli_002, c.cli_012, c.cli_013, fn_situacoes(c.sit_001) "
                                        "from clientes c"),
                         {0, 1, 2, 3, 4},
                         {QStringLiteral("Código"), QStringLiteral("Cliente"), QStringLiteral("Telefone 1"),
                          QStringLiteral("Telefone 2"), QStringLiteral("Status")},
                         1, QStringLiteral(" c.emp_001 = ") + QString::number(RecProj().iEmp), 800, 500);
    if (!v)
        return;
    edCodCliente->setText(v->toString());
    // setText does not emit editingFinished, so the check is called by hand. Without it
    // cod_cliente would keep the former customer while the field shows the new code.
    edCodClienteExit();
}

void TfrmControleNotaFiscalSaida::btBuscaCFOPClick()
{
    const auto v = busca(this, QStringLiteral("select cfop_codigo, cfop_descricao from cfop"), {0, 1},
                         {QStringLiteral("CFOP"), QStringLiteral("Descrição")}, 0);
    if (!v)
        return;
    edCFOP->setText(v->toString());
    edCFOPExit();
}

// An id of 0 opens the detail screen on a new invoice. The list is read again however the dialog
// was closed.
void TfrmControleNotaFiscalSaida::btIncluirClick()
{
    TfrmDetalheNotaSaida f(this, id_usuario_nota, 0);
    dialogs().exec(&f);
    btPesquisarClick();
}

void TfrmControleNotaFiscalSaida::btAlterarClick()
{
    const int linha = exigeSelecao();
    TfrmDetalheNotaSaida f(this, id_usuario_nota, qrNotaSaida->field(linha, QStringLiteral("id_nota_saida")).asInt());
    dialogs().exec(&f);
    btPesquisarClick();
}

// Deletes an invoice still being typed. The status is tested twice: on the row shown, to refuse
// early, and again in the database under a lock, since the row may be older than another
// terminal's send.
void TfrmControleNotaFiscalSaida::btExcluirClick()
{
    const int linha = exigeSelecao();
    if (qrNotaSaida->field(linha, QStringLiteral("id_situacao")).asInt() != 0) {
        informacao(QStringLiteral("Esta nota já foi enviada à SEFAZ, não será possível sua exclusão!"));
        return;
    }
    const int numero = qrNotaSaida->field(linha, QStringLiteral("numero")).asInt();
    if (!pergunta(QStringLiteral("Confirma a exclusão da nota %1?").arg(numero), QStringLiteral("Atenção")))
        return;
    const Params k{{QStringLiteral("id"), qrNotaSaida->field(linha, QStringLiteral("id_nota_saida")).asInt()},
                   {QStringLiteral("emp"), RecProj().iEmp}};
    // Set inside the transaction and read after it, so that no message box waits for the user
    // while the row is locked.
    bool enviada = false;
    conexao().transaction([&] {
        // Another terminal may have sent it meanwhile.
        const Result s = conexao().exec(QStringLiteral("select id_situacao from nota_saida where id_nota_saida = :id "
                                                       "and id_empresa = :emp for update"),
                                        k);
        // The "for update" lock keeps another terminal from changing the invoice between this test
        // and the deletes. An empty result, an invoice already gone, passes the test, and the
        // deletes then match nothing.
        if (!s.isEmpty() && s.field(0, 0).asInt() != 0) {
            enviada = true;
            return;
        }
        // The dependent tables come first and nota_saida last, so that no duplicate, item or
        // referenced document is left pointing at an invoice that was removed.
        for (const char *t : {"nota_saida_duplicata", "nota_saida_item", "nota_saida_doc_referenciado", "nota_saida"})
            conexao().exec(QStringLiteral("delete from %1 where id_nota_saida = :id and id_empresa = :emp").arg(QLatin1String(t)), k);
    });
    if (enviada)
        informacao(QStringLiteral("Esta nota já foi enviada à SEFAZ, não será possível sua exclusão!"));
    else
        informacao(QStringLiteral("Nota excluída com sucesso!"));
    btPesquisarClick();
}

namespace {

// The columns of a table in their order (names from the catalogue).
QStringList colunasTabela(Connection &c, const QString &tabela)
{
    // Reading the names at run time means that a column added to the table later is copied without
    // a change here. The current_schema() condition keeps out a table of the same name in another
    // schema.
    const Result r = c.exec(QStringLiteral("select column_name from information_schema.columns where table_schema = "
                                           "current_schema() and table_name = :t order by ordinal_position"),
                            Params{{QStringLiteral("t"), tabela}});
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i)
        out << r.field(i, 0).asString();
    return out;
}

// "insert into <t> (cols) select <exprs> from <t> where ...": every column but the skipped ones, copied
// unless an expression replaces it.
QString copiaLinhas(Connection &c, const QString &tabela, const QSet<QString> &fora, const QHash<QString, QString> &troca,
                    const QString &where)
{
    // cols and exprs grow in step, one entry per column. With numero replaced by ":numero", the
    // statement reads "insert into nota_saida (numero,serie,...) select :numero,serie,... from
    // nota_saida where ...".
    QStringList cols, exprs;
    for (const QString &col : colunasTabela(c, tabela)) {
        if (fora.contains(col))
            continue;
        cols << col;
        exprs << troca.value(col, col);
    }
    // Names of tables and columns cannot be bound as parameters, so they go into the text; the
    // callers pass fixed table names, and the columns come from the catalogue. The where text may
    // end in a "returning" clause, as the copy of the invoice header does.
    return QStringLiteral("insert into %1 (%2) select %3 from %1 where %4")
        .arg(tabela, cols.join(QLatin1Char(',')), exprs.join(QLatin1Char(',')), where);
}

} // namespace

// Makes a draft copy with a new number: the header first, then its items under the new id.
// Duplicates and referenced documents are not copied. A column that belongs to one emission alone,
// such as a new protocol field, must be added to the replacements below, or the copy inherits its
// value.
void TfrmControleNotaFiscalSaida::DuplicarNotaSelecionada1Click()
{
    const int linha = exigeSelecao();
    if (!pergunta(QStringLiteral("Deseja duplicar a nota selecionada?"), QStringLiteral("Confirmação")))
        return;
    Ampulheta ampulheta;
    Connection &c = conexao();
    const int emp = RecProj().iEmp;
    const int id = qrNotaSaida->field(linha, QStringLiteral("id_nota_saida")).asInt();
    // Number, header and items belong to one transaction, so a failure in the items leaves no
    // header without them.
    c.transaction([&] {
        const int numero = reservaNumeroNfe(c, emp, std::nullopt);
        // A draft carries no key, cancellation or correction letter of the invoice it copies.
        const QHash<QString, QString> troca{
            {QStringLiteral("id_situacao"), QStringLiteral("0")},
            {QStringLiteral("numero"), QStringLiteral(":numero")},
            {QStringLiteral("data_emissao"), QStringLiteral("current_date")},
            {QStringLiteral("data_saida"), QStringLiteral("case when data_saida is null then null else current_date end")},
            {QStringLiteral("chave_autorizacao"), QStringLiteral("null")},
            {QStringLiteral("chave_cancelamento"), QStringLiteral("null")},
            {QStringLiteral("data_cancelamento"), QStringLiteral("null")},
            {QStringLiteral("carta_correcao"), QStringLiteral("null")},
            {QStringLiteral("carta_correcao_sequencial"), QStringLiteral("null")},
            {QStringLiteral("protocolo_denegacao"), QStringLiteral("null")},
            {QStringLiteral("motivo_denegacao"), QStringLiteral("null")},
            {QStringLiteral("data_denegacao"), QStringLiteral("null")}};
        // id_nota_saida is left out of the insert, so the database assigns it, and "returning"
        // hands it back for the items. The replacements may be literals, parameters or
        // expressions, which is why data_saida can stay null when it was null and become today's
        // date otherwise.
        const int novo =
            c.exec(copiaLinhas(c, QStringLiteral("nota_saida"), {QStringLiteral("id_nota_saida")}, troca,
                               QStringLiteral("id_nota_saida = :id and id_empresa = :emp returning id_nota_saida")),
                   Params{{QStringLiteral("numero"), numero}, {QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}})
                .field(0, 0)
                .asInt();
        // No column is skipped here: the invoice id is the one thing replaced, and the items keep
        // the rest of their values.
        c.exec(copiaLinhas(c, QStringLiteral("nota_saida_item"), {}, {{QStringLiteral("id_nota_saida"), QStringLiteral(":novo")}},
                           QStringLiteral("id_nota_saida = :id and id_empresa = :emp")),
               Params{{QStringLiteral("novo"), novo}, {QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}});
    });
    btPesquisarClick();
}

void TfrmControleNotaFiscalSaida::EditarCliente1Click()
{
    const int linha = linhaSelecionada();
    if (linha < 0)
        return;
    registers::TfrmDetalheCliente f(this, qrNotaSaida->field(linha, QStringLiteral("id_cliente")).asInt());
    // Puts the customer screen into editing before it is shown, as if the user had pressed the
    // button there.
    f.btEditar->click();
    dialogs().exec(&f);
    btPesquisarClick();
}

namespace {

// Shows a screen of another subsystem modally through the registry; a screen this build lacks is told.
void abreTelaRegistrada(const QString &classe, const ArgumentosTela &a)
{
    // The pointer owns the dialog although it may also have a Qt parent. Deleting a child takes it
    // off its parent's list, so it is not deleted twice.
    std::unique_ptr<QDialog> f(criaTela(classe, a));
    if (!f) {
        informacao(textoTelaIndisponivel());
        return;
    }
    dialogs().exec(f.get());
}

} // namespace

void TfrmControleNotaFiscalSaida::btRelatorioClick()
{
    ArgumentosTela a;
    a.owner = this;
    a.numero = 15; // "Notas fiscais de saída (NFe)"
    abreTelaRegistrada(QStringLiteral("TfrmRelatorioVendas"), a);
}

// Uses the emission date of the row shown. That date changes when an invoice is sent, so after a
// send the list must be searched again before this path is right.
QString TfrmControleNotaFiscalSaida::caminhoXml(int linha, const QString &chave) const
{
    return caminhoXmlNFe(pastasNFe().venda, qrNotaSaida->field(linha, QStringLiteral("data_emissao")).asDate(), chave);
}

// Fetches an invoice's XML from SEFAZ by its key and writes it to destino. It returns normally
// once the file has been written; an answer without the document, or a file that cannot be
// written, throws. The company's tax number and state identify who is asking.
void TfrmControleNotaFiscalSaida::baixaXml(const QString &chave, const QString &destino)
{
    const Result e = conexao().exec(
        QStringLiteral("select e.emp_004, es.est_003 from empresas e left join cidades ci on ci.cid_001 = e.cid_001 "
                       "left join estados es on es.est_001 = ci.est_001 where e.emp_001 = :emp"),
        Params{{QStringLiteral("emp"), RecProj().iEmp}});
    QString cnpj = e.isEmpty() ? QString() : e.field(0, 0).asString();
    // Strips the punctuation but keeps letters as well as digits: "12.345.678/0001-90" becomes
    // "12345678000190", and a tax number with letters stays whole.
    cnpj.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
    const QString uf = e.isEmpty() ? QString() : e.field(0, 1).asString();
    // A company without a city or state on record falls back to the state of the web service
    // settings.
    const int cUF = uf.isEmpty() ? DAZuNFe1->Configuracoes().WebServices().UFCodigo() : dfe::UFtoCUF(uf);
    fiscal::executaForaDaJanela([&] { DAZuNFe1->DistribuicaoDFePorChaveNFe(cUF, cnpj, chave); });
    nfe::TRetDistDFeInt &ret = DAZuNFe1->WebServices().DistribuicaoDFe().retDistDFeInt();
    for (int i = 0; i < ret.docZip.Count(); ++i) {
        const nfe::TdocZipCollectionItem &d = ret.docZip.Items(i);
        // The answer may hold several documents of different kinds. The one wanted is the full
        // invoice with its protocol, under this key; a summary, or another document that came
        // along, is passed over.
        if (d.schema == dfe::TSchemaDFe::schprocNFe && d.XML.contains(chave)) {
            core::criarDiretorio(QFileInfo(destino).absolutePath());
            QFile f(destino);
            // Opening for writing empties a file that is already there, so an older copy under the
            // same key is replaced and not appended to.
            if (!f.open(QIODevice::WriteOnly) || f.write(d.XML.toUtf8()) < 0)
                throw std::runtime_error(QStringLiteral("Não foi possível gravar o xml no caminho %1").arg(destino).toStdString());
            return;
        }
    }
    throw std::runtime_error(QStringLiteral("O XML da nota não foi localizado nos servidores da SEFAZ (%1 - %2).")
                                 .arg(ret.cStat)
                                 .arg(ret.xMotivo)
                                 .toStdString());
}

// Prints the DANFE of an authorised invoice, or the cancellation event of a cancelled one. A
// denied invoice and one not yet sent are refused with a message. The XML is taken from the local
// folder, or downloaded into it first if the user agrees.
void TfrmControleNotaFiscalSaida::btImprimirClick()
{
    exigeConfiguracao();
    const int linha = exigeSelecao();
    const int situacao = qrNotaSaida->field(linha, QStringLiteral("id_situacao")).asInt();
    if (situacao == kNotaDenegada) {
        informacao(textoDenegada(qrNotaSaida->field(linha, QStringLiteral("motivo_denegacao")).asString()) +
                   QStringLiteral(" Uma nota denegada não tem DANFE."));
        btPesquisarClick();
        return;
    }
    if (situacao != 11 && situacao != 2) {
        informacao(QStringLiteral("Não é possível imprimir esta nota pois a mesma não foi enviada à SEFAZ!"));
        btPesquisarClick();
        return;
    }
    {
        Ampulheta ampulheta;
        try {
            const QString chave = qrNotaSaida->field(linha, QStringLiteral("chave_autorizacao")).asString().trimmed();
            const QString xml = caminhoXml(linha, chave);
            nfe::TNotasFiscais &notas = DAZuNFe1->NotasFiscais();
            bool carregar = QFileInfo::exists(xml);
            if (!carregar) {
                if (dialogs().message({QStringLiteral("O arquivo XML desta nota não foi encontrado salvo neste computador, "
                                                      "gostaria de tentar baixar o XML a partir dos servidores da SEFAZ?"),
                                       QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                                      this) != MsgResult::Yes)
                    return;
                baixaXml(chave, xml);
                carregar = true;
            }
            // The document list is shared with the other actions. Cleared here, it holds this
            // invoice alone, and an earlier one is not printed along with it.
            notas.Clear();
            if (carregar && !notas.LoadFromFile(xml))
                throw std::runtime_error(QStringLiteral("Não foi possível carregar o xml no caminho %1").arg(xml).toStdString());
            if (situacao == 11) {
                DAZuNFeDANFEFR1->MostraPreview = true;
                DAZuNFeDANFEFR1->ImprimirDANFE();
            } else {
                // The cancellation keeps its event under the month it was registered, older ones under the
                // emission month.
                const QString nome = qrNotaSaida->field(linha, QStringLiteral("chave_cancelamento")).asString().trimmed() +
                                     QStringLiteral("-procEventoNFe.xml");
                const QDate emissao = qrNotaSaida->field(linha, QStringLiteral("data_emissao")).asDate();
                const QDate cancelamento = qrNotaSaida->field(linha, QStringLiteral("data_cancelamento")).asDate();
                QString evento;
                // The month of the cancellation is tried first. For an invoice of March cancelled
                // in April, that is folder 202404, then 202403. A missing cancellation date is
                // invalid and is passed over by the test below.
                for (const QDate &mes : {cancelamento, emissao}) {
                    const QString c = path_cancelamento + QLatin1Char('/') + mes.toString(QStringLiteral("yyyyMM")) +
                                      QLatin1Char('/') + nome;
                    if (mes.isValid() && QFileInfo::exists(c)) {
                        evento = c;
                        break;
                    }
                }
                if (evento.isEmpty())
                    throw std::runtime_error(QStringLiteral("Não foi possível carregar o xml de cancelamento no caminho %1")
                                                 .arg(path_cancelamento + QLatin1Char('/') +
                                                      emissao.toString(QStringLiteral("yyyyMM")) + QLatin1Char('/') + nome)
                                                 .toStdString());
                // Events of an earlier send or print are dropped first, so that the one read from
                // the file is the one printed.
                DAZuNFe1->EventoNFe().Evento().Clear();
                DAZuNFe1->EventoNFe().LerXML(evento);
                DAZuNFeDANFEFR1->MostraPreview = true;
                DAZuNFe1->ImprimirEvento();
            }
        } catch (const Abort &) {
            // Abort is the agreed way to end an action early, so it is passed on and not shown as
            // a printing error.
            throw;
        } catch (const std::exception &e) {
            avisoAtencao(QStringLiteral("Erro ao imprimir! Detalhes do erro:\r\n") + textoErro(e));
        }
    }
    btPesquisarClick();
}

// Makes a PDF from the stored XML and opens the e-mail screen with both attached. Only authorised
// invoices go out. Unlike printing, it does not offer to download a missing XML: that ends in the
// error message.
void TfrmControleNotaFiscalSaida::Enviarporemail1Click()
{
    const int linha = linhaSelecionada();
    if (linha < 0) {
        informacao(QStringLiteral("Não existem notas para o envio!"));
        return;
    }
    if (qrNotaSaida->field(linha, QStringLiteral("id_situacao")).asInt() != 11) {
        informacao(QStringLiteral("Essa nota não foi autorizada, não será possível o envio!"));
        return;
    }
    // Declared outside the try block so that both handlers can delete the temporary file.
    QString pdf;
    try {
        const QString tmp = appPath(QStringLiteral("tmp"));
        criarDiretorio(tmp);
        Ampulheta ampulheta;
        const QString chave = qrNotaSaida->field(linha, QStringLiteral("chave_autorizacao")).asString().trimmed();
        const QString xml = caminhoXml(linha, chave);
        nfe::TNotasFiscais &notas = DAZuNFe1->NotasFiscais();
        notas.Clear();
        if (!QFileInfo::exists(xml) || !notas.LoadFromFile(xml))
            throw std::runtime_error(QStringLiteral("Não foi possível carregar o xml no caminho %1").arg(xml).toStdString());
        DAZuNFeDANFEFR1->SetPathPDF(tmp);
        // The printer is shared, and printing leaves the preview on, so it has to be switched off
        // here or the PDF would open a preview window.
        DAZuNFeDANFEFR1->MostraPreview = false;
        notas.ImprimirPDF();
        pdf = DAZuNFeDANFEFR1->ArquivoPDF();
        // When the printer reports no file name, the name is worked out from the document. The id
        // is "NFe" followed by the key, and mid(3) cuts that prefix off.
        if (pdf.isEmpty())
            pdf = QDir(DAZuNFeDANFEFR1->PathPDF()).filePath(notas.Items(0).NFe().infNFe.ID.mid(3) + QStringLiteral("-nfe.pdf"));
        const QString corpo = RecProj().sEmp + QStringLiteral("\n\nSegue anexo o arquivo Danfe da nota fiscal  ") +
                              QString::number(qrNotaSaida->field(linha, QStringLiteral("numero")).asInt()) +
                              QStringLiteral("\n\nMensagem automática, não responda a este email");
        TfrmEnvioEmail f(this, qrNotaSaida->field(linha, QStringLiteral("email_cliente")).asString(),
                         QStringLiteral("Envio de Nota fiscal Eletrônica"), corpo, QStringList{pdf, xml}, false);
        dialogs().exec(&f);
        // The dialog has closed by now, so the PDF is no longer needed. The XML attached beside it
        // is the stored original and stays where it is.
        QFile::remove(pdf);
    } catch (const Abort &) {
        if (!pdf.isEmpty())
            QFile::remove(pdf);
        throw;
    } catch (const std::exception &e) {
        if (!pdf.isEmpty())
            QFile::remove(pdf);
        avisoAtencao(QStringLiteral("Erro ao preparar o envio! Detalhes do erro:\n") + textoErro(e));
    }
}

// Queries the state of an invoice at SEFAZ and then prints its DANFE. The settings are loaded
// again first, which picks up changes made since the screen opened. A row without a key lets the
// user type one, but the file is still looked for under the row's emission month.
void TfrmControleNotaFiscalSaida::C1Click()
{
    const int linha = exigeSelecao();
    ConfiguraDAZUNFE();
    QString chave = qrNotaSaida->field(linha, QStringLiteral("chave_autorizacao")).asString().trimmed();
    if (chave.isEmpty()) {
        if (dialogs().message({QStringLiteral("Nota fiscal sem chave de autorização!\n\nDeseja informa a chave agora?"),
                               QStringLiteral("Confirmação"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                              this) != MsgResult::Yes)
            return;
        const auto digitada = dialogs().prompt({QStringLiteral("Vantora"), QStringLiteral("Digite a Chave:")}, this);
        if (!digitada)
            return;
        chave = digitada->trimmed();
    }
    const QString xml = caminhoXml(linha, chave);
    // The texts thrown in this block are not shown: the handler below has its own message, which
    // names the path.
    try {
        if (!QFileInfo::exists(xml))
            throw std::runtime_error("arquivo ausente");
        nfe::TNotasFiscais &notas = DAZuNFe1->NotasFiscais();
        notas.Clear();
        if (!notas.LoadFromFile(xml))
            throw std::runtime_error("sem documento");
        fiscal::executaForaDaJanela([this] { DAZuNFe1->Consultar(); });
        DAZuNFeDANFEFR1->MostraPreview = true;
        DAZuNFeDANFEFR1->ImprimirDANFE();
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &) {
        avisoAtencao(QStringLiteral("Não foi possível carregar o xml no caminho ") + xml);
    }
}

void TfrmControleNotaFiscalSaida::Inutilizao1Click()
{
    ArgumentosTela a;
    a.owner = this;
    a.texto = QStringLiteral("NFE");
    abreTelaRegistrada(QStringLiteral("TfrmInutilizacaoNFCe"), a);
}

// Asks SEFAZ whether its service is running. A failed call shows its error and ends here, because
// the status object would then hold no answer worth showing.
void TfrmControleNotaFiscalSaida::S1Click()
{
    exigeConfiguracao();
    nfe::TNFeStatusServico &s = DAZuNFe1->WebServices().StatusServico();
    try {
        fiscal::executaForaDaJanela([&s] { s.Executar(); });
    } catch (const std::exception &e) {
        dialogs().message({textoErro(e), QStringLiteral("Atenção"), MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok}, this);
        return;
    }
    // In operation is status 107, whatever the reason's wording.
    dialogs().message({QString::fromUtf8(s.RetWS()), QStringLiteral("Atenção"),
                       s.cStat() == 107 ? MsgIcon::Information : MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok},
                      this);
}

void TfrmControleNotaFiscalSaida::ImportarOramento1Click()
{
    counter::TfrmConsultaorcamento picker(this, 11, QStringLiteral("N"));
    dialogs().exec(&picker);
    // Tag is 1 when a quote was chosen, and id_orcamentoretorno then holds it. Closed in another
    // way, the picker leads straight to the search.
    if (picker.Tag == 1) {
        Ampulheta ampulheta;
        const ResultadoOrcamento r =
            geraNotaDeOrcamento(conexao(), picker.id_orcamentoretorno, RecProj().iEmp, id_usuario_nota);
        if (r.notaExistente != 0)
            informacao(QStringLiteral("Já foi gerada a nota %1 para o orçamento selecionado!").arg(r.notaExistente));
    }
    btPesquisarClick();
}

// Searches again and moves the selection to the given invoice. It is compared by id, since row
// numbers change with the new result. The filters still apply: an invoice they leave out is not
// found, and the selection stays where the search put it.
void TfrmControleNotaFiscalSaida::selecionaNota(int id_nota)
{
    btPesquisarClick();
    for (int i = 0; i < qrNotaSaida->rowCount(); ++i)
        if (qrNotaSaida->field(i, QStringLiteral("id_nota_saida")).asInt() == id_nota) {
            cxGrid1->setCurrentIndex(qrNotaSaida->index(i, 0));
            return;
        }
}

// Sends the selected invoice and goes on to print it. The customer's data and the invoice's status
// are checked before anything is built. An invoice that was already sent is not sent again, but
// the flow still reaches the print.
void TfrmControleNotaFiscalSaida::btEnviarNFEClick()
{
    exigeConfiguracao();
    const int linha = exigeSelecao();
    // Kept from the start because the search after the send makes the row number stale.
    const int id = qrNotaSaida->field(linha, QStringLiteral("id_nota_saida")).asInt();
    // There are two kinds of failure: no value means that the customer does not exist, and a list
    // with entries names the data to complete. An empty list is the good case.
    const std::optional<QStringList> faltando =
        VerificaDadosCliente(conexao(), qrNotaSaida->field(linha, QStringLiteral("id_cliente")).asInt(), RecProj().iEmp);
    if (!faltando) {
        informacao(QStringLiteral("Cliente não encontrado!"));
        return;
    }
    if (!faltando->isEmpty()) {
        aviso(QStringLiteral("VERIFIQUE OS DADOS ABAIXO NO CADASTRO DO CLIENTE\r") + faltando->join(QLatin1Char('\r')) +
              QLatin1Char('\r'));
        return;
    }
    const int situacao = qrNotaSaida->field(linha, QStringLiteral("id_situacao")).asInt();
    if (situacao == kNotaDenegada) {
        // Its number is spent at the authority: there is no send under it, and no DANFE to print.
        informacao(textoDenegada(qrNotaSaida->field(linha, QStringLiteral("motivo_denegacao")).asString()) +
                   QStringLiteral(" Não será possível refazer o envio com este número!\r\n") + kDupliqueANota);
        return;
    }
    if (situacao != 0) {
        informacao(QStringLiteral("Esta nota já foi enviada à SEFAZ, não será possível refazer o envio!"));
    } else {
        // Enviada means that the attempt was made, not that it was authorised: a rejected send
        // returns it too. The printing step looks at the status again and refuses an invoice still
        // being typed. Parou is returned before the database is touched, so no new search is
        // needed, and Denegada skips the print.
        const ResultadoEnvio r = enviaNota(linha);
        if (r == ResultadoEnvio::Parou)
            return;
        if (r == ResultadoEnvio::Denegada) {
            selecionaNota(id);
            return;
        }
    }
    // The send has set a new emission date and may have recorded a key. btImprimirClick reads
    // status, key and date from the row, so the list must be searched before it.
    selecionaNota(id);
    btImprimirClick();
}

// Builds, signs and sends one invoice, then sorts the outcome: authorised, denied, number already
// in use, or failed. An invoice without items or a machine without a certificate stops before
// anything is changed. Authorisation and denial are recorded by id, not by row.
TfrmControleNotaFiscalSaida::ResultadoEnvio TfrmControleNotaFiscalSaida::enviaNota(int linha)
{
    const int id = qrNotaSaida->field(linha, QStringLiteral("id_nota_saida")).asInt();
    const Params chave{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}};
    if (conexao().exec(QStringLiteral("select count(*) from nota_saida_item where id_nota_saida = :id and "
                                      "id_empresa = :emp"),
                       chave)
            .field(0, 0)
            .asInt() == 0) {
        informacao(QStringLiteral("Esta nota não possui itens!"));
        return ResultadoEnvio::Parou;
    }
    // Without a certificate nothing can be signed: say where to set it up, and stop before the build.
    const auto &certificado = DAZuNFe1->Configuracoes().Certificados();
    // Four sources are accepted: a file, a serial number, certificate data in memory or a URL. The
    // password is not tested here, so a wrong one shows up as an error of the send itself.
    if (certificado.ArquivoPFX().trimmed().isEmpty() && certificado.NumeroSerie().trimmed().isEmpty()
        && certificado.DadosPFX().isEmpty() && certificado.URLPFX().trimmed().isEmpty()) {
        aviso(kSemCertificado);
        return ResultadoEnvio::Parou;
    }
    Ampulheta ampulheta;
    nfe::TNotasFiscais &notas = DAZuNFe1->NotasFiscais();
    nfe::TNFeRecepcao &envio = DAZuNFe1->WebServices().Enviar();
    // The handler below reads cStat from this object. Without the clearing, an error raised while
    // the XML is built would be judged by the answer to the previous send.
    envio.Clear();
    QString chaveAutorizada, erroPosterior;
    bool denegada = false;
    try {
        const QDateTime agora = QDateTime::currentDateTime();
        // The invoice is issued with today's date, whenever it was typed. "is distinct from" also
        // matches an empty date, and spares the write when the date is already right. This must
        // come before leDadosNFeSaida reads the invoice, so that database and XML agree.
        conexao().exec(QStringLiteral("update nota_saida set data_emissao = :hoje where id_nota_saida = :id and "
                                      "id_empresa = :emp and data_emissao is distinct from :hoje"),
                       Params{{QStringLiteral("hoje"), agora.date()}, {QStringLiteral("id"), id},
                              {QStringLiteral("emp"), RecProj().iEmp}});
        OpcoesNFeSaida o;
        o.tpAmb = iAmbiente;
        o.tpEmis = iFormaEmissao;
        o.agora = agora;
        o.verProc = GetFileVersion(QCoreApplication::applicationFilePath());
        // A program file without version information falls back to the version kept by the
        // program's scripts.
        if (o.verProc.isEmpty())
            o.verProc = TFmScriptsSql::versaoPrograma();
        if (DAZuNFe1->DANFE())
            o.tpImp = int(DAZuNFe1->DANFE()->TipoDANFE());
        GerarNFe(notas, leDadosNFeSaida(conexao(), id, RecProj().iEmp), o);
        fiscal::executaForaDaJanela([this] { DAZuNFe1->Enviar(qint64(1), false, true, false); });
        // A rejection does not have to raise an error by itself. It is turned into one here, so
        // that both kinds of failure are sorted in the same handler.
        if (!nfe::TDAZuNFe::CstatConfirmada(envio.cStat()))
            throw std::runtime_error(envio.xMotivo().toStdString());
        chaveAutorizada = notas.Items(0).NumID();
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &e) {
        // The order of the tests matters. A protocol already attached to the document tells more
        // than the status of the send, so authorised and denied are looked for first. Both ask
        // that the protocol's key be the document's own. Then come 204 and 539, the number already
        // in use, and what is left is shown as an error.
        const int cStat = envio.cStat();
        // Authorised, and a later step of the component failed: the authorisation is recorded all the same.
        if (notas.Count() > 0 && nfe::TDAZuNFe::CstatConfirmada(notas.Items(0).NFe().procNFe.cStat) &&
            notas.Items(0).NFe().procNFe.chNFe == notas.Items(0).NumID()) {
            chaveAutorizada = notas.Items(0).NumID();
            erroPosterior = textoErro(e);
        } else if (notas.Count() > 0 && notas.Items(0).Denegada() &&
                   notas.Items(0).NFe().procNFe.chNFe == notas.Items(0).NumID() &&
                   !notas.Items(0).NFe().procNFe.nProt.isEmpty()) {
            const nfe::TProcNFe &p = notas.Items(0).NFe().procNFe;
            registraDenegacaoDaNota(id, p.chNFe, p.nProt, p.cStat, p.xMotivo);
            denegada = true;
        } else if (cStat == 204 || cStat == 539) {
            denegada = trataDuplicidade(id, cStat, envio.xMotivo());
        } else {
            aviso(QStringLiteral("Erro ao gerar NFe! Detalhes do erro:\r\n") + textoErro(e));
        }
    }
    // Recorded outside the try block, so that a database error here is not taken for a failed
    // send. An empty key means that this send gave no authorisation; one found by trataDuplicidade
    // has already been recorded there.
    if (!chaveAutorizada.isEmpty()) {
        // The file the component saved is the authorised one unless a step after the authorisation failed.
        registraAutorizacao(id, chaveAutorizada, erroPosterior.isEmpty());
        if (!erroPosterior.isEmpty())
            aviso(QStringLiteral("Nota autorizada, mas houve um erro depois da autorização:\r\n") + erroPosterior);
    }
    return denegada ? ResultadoEnvio::Denegada : ResultadoEnvio::Enviada;
}

// Records a denial and tells the user. Code and reason are stored as one text: 302 with reason X
// becomes "302 - X", the text that later refusals show.
void TfrmControleNotaFiscalSaida::registraDenegacaoDaNota(int id_nota, const QString &chave, const QString &protocolo,
                                                          int cStat, const QString &xMotivo)
{
    const QString motivo = QString::number(cStat) + QStringLiteral(" - ") + xMotivo;
    // False means that the invoice was no longer being typed, and nothing was changed. The message
    // then carries key and protocol, because they were not stored with the invoice.
    if (!registraDenegacao(conexao(), RecProj().iEmp, id_nota, chave, protocolo, motivo)) {
        aviso(QStringLiteral("Uso da NF-e denegado pela SEFAZ (") + motivo + QStringLiteral("), chave ") + chave +
              QStringLiteral(", protocolo ") + protocolo +
              QStringLiteral(", mas a nota já não estava em digitação e não foi alterada."));
        return;
    }
    const Result n = conexao().exec(QStringLiteral("select numero from nota_saida where id_nota_saida = :id and "
                                                   "id_empresa = :emp"),
                                    Params{{QStringLiteral("id"), id_nota}, {QStringLiteral("emp"), RecProj().iEmp}});
    aviso(QStringLiteral("Uso da NF-e denegado pela SEFAZ!\r\n") + motivo + QStringLiteral("\r\nProtocolo: ") + protocolo +
          QStringLiteral("\r\n\r\nA nota foi registrada como DENEGADA: o número ") +
          (n.isEmpty() ? QString() : n.field(0, 0).asString()) +
          QStringLiteral(" não pode mais ser usado, e a nota não poderá ser alterada nem enviada novamente.\r\n") +
          kDupliqueANota);
}

// Settles a rejection for a number already in use by asking SEFAZ about the key that holds it. If
// that key is authorised, the authorisation is recorded here, and the XML is downloaded unless the
// local one took the protocol. It returns true for a recorded denial alone; an authorised invoice
// and an unsolved rejection both give false.
bool TfrmControleNotaFiscalSaida::trataDuplicidade(int id_nota, int cStat, const QString &motivo)
{
    nfe::TNotasFiscais &notas = DAZuNFe1->NotasFiscais();
    // 204: the document sent is the one the authority holds, when its digest agrees; 539: another document
    // holds the number, under the key the reason names.
    const QString chave = cStat == 539 ? chaveDaRejeicao(motivo) : (notas.Count() > 0 ? notas.Items(0).NumID() : QString());
    const QString erro = QStringLiteral("Erro ao gerar NFe! Detalhes do erro:\r\n") + motivo;
    // Without a key there is nothing to ask about, so the rejection is shown as it came.
    if (chave.isEmpty()) {
        aviso(erro);
        return false;
    }
    // With 539 the document just signed is not the one SEFAZ holds. It is dropped before the
    // query, so that it cannot be given another document's protocol.
    if (cStat == 539)
        notas.Clear();
    nfe::TNFeConsulta &consulta = DAZuNFe1->WebServices().Consulta();
    consulta.Clear();
    consulta.SetNFeChave(chave);
    // An error in the query does not end the matter: the answer may have arrived before a later
    // step failed. The result is examined below in both cases, and this flag tells whether the
    // local document can be relied on.
    bool respondida = true;
    QString falha;
    try {
        fiscal::executaForaDaJanela([&consulta] { consulta.Executar(); });
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &e) {
        respondida = false;
        falha = textoErro(e);
    }
    const nfe::TProcNFe &prot = consulta.protNFe();
    // 100 is authorised and 150 authorised after the deadline. The status of the query and that of
    // the protocol must both say so, for this very key and with a protocol number, before the
    // invoice is marked as authorised.
    const bool autorizada = (consulta.cStat() == 100 || consulta.cStat() == 150) &&
                            (prot.cStat == 100 || prot.cStat == 150) && prot.chNFe == chave && !prot.nProt.isEmpty();
    // The authority holds the number under a denial: the invoice is denied under that key, and the document signed
    // here under it is kept with the denial's protocol.
    if (nfe::TDAZuNFe::CstatDenegada(consulta.cStat()) && prot.cStat == consulta.cStat() && prot.chNFe == chave &&
        !prot.nProt.isEmpty()) {
        // Copied because prot refers to data inside the query object, which is cleared before
        // these values are used.
        const QString nProt = prot.nProt, xMotivo = prot.xMotivo;
        const int denegacao = prot.cStat;
        // Must run before the query is cleared, since it takes the protocol from there.
        const bool guardada = guardaDenegada(chave, nProt);
        notas.Clear();
        consulta.Clear();
        registraDenegacaoDaNota(id_nota, chave, nProt, denegacao, xMotivo);
        if (!guardada)
            aviso(QStringLiteral("O documento assinado da nota denegada (chave ") + chave +
                  QStringLiteral(") não foi encontrado neste computador: o XML da nota denegada está faltando."));
        return true;
    }
    if (!autorizada) {
        // A status of 0 means that no answer came, and the error text of the call is shown in its
        // place.
        const QString resposta = consulta.cStat() != 0
                                     ? QString::number(consulta.cStat()) + QStringLiteral(" - ") + consulta.XMotivo()
                                     : falha;
        consulta.Clear();
        aviso(erro + QStringLiteral("\r\nConsulta da chave ") + chave + QStringLiteral(": ") + resposta);
        return false;
    }
    // The local document took the protocol only when the query ran through (its digest agreed).
    registraAutorizacao(id_nota, chave, cStat == 204 && respondida);
    notas.Clear();
    consulta.Clear();
    return false;
}

// Puts the denial's protocol on the signed document and saves it. The document in memory is used
// if it is the only one and has this key; otherwise the file is looked up by key. False tells the
// caller that the XML could not be kept, and the denial is recorded regardless.
bool TfrmControleNotaFiscalSaida::guardaDenegada(const QString &chave, const QString &protocolo)
{
    nfe::TNotasFiscais &notas = DAZuNFe1->NotasFiscais();
    if (notas.Count() != 1 || notas.Items(0).NumID() != chave) {
        notas.Clear();
        const QString arquivo = arquivoDaChave(pastasNFe().venda, chave);
        if (arquivo.isEmpty())
            return false;
        try {
            // The file was found by its name, so its content is checked too: it must hold exactly
            // one invoice, with the key asked for.
            if (!notas.LoadFromFile(arquivo) || notas.Count() != 1 || notas.Items(0).NumID() != chave)
                return false;
        } catch (const std::exception &) {
            return false;
        }
    }
    nfe::NotaFiscal &nota = notas.Items(0);
    // A file already kept with this denial stays as it is.
    if (nota.Denegada() && nota.NFe().procNFe.nProt == protocolo)
        return true;
    // The file is written only after the protocol was attached; if attaching fails, the stored one
    // is left as it was.
    return DAZuNFe1->WebServices().Consulta().AnexarProtocoloDenegacao(nota) && nota.GravarXML();
}

// Marks the invoice as authorised first and looks after the file second, so a failed download
// cannot undo the record. xmlLocal says that the authorised XML is already on this computer;
// otherwise it is fetched into the folder of the emission date that AutorizaNFE returns.
void TfrmControleNotaFiscalSaida::registraAutorizacao(int id_nota, const QString &chave, bool xmlLocal)
{
    const QDate emissao = AutorizaNFE(conexao(), sessaoAtual(), id_nota, chave, id_usuario_nota);
    if (xmlLocal)
        return;
    // A file already there under the key is the signed document of an earlier send, without its protocol.
    const QString destino = caminhoXmlNFe(pastasNFe().venda, emissao, chave);
    try {
        baixaXml(chave, destino);
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &e) {
        // A file without "<protNFe" lacks the authorisation. It is removed so that the next print
        // finds no file and offers the download, where it would otherwise load a document without
        // protocol. A file that has the protocol is kept.
        QFile local(destino);
        if (local.open(QIODevice::ReadOnly) && !local.readAll().contains("<protNFe")) {
            local.close();
            local.remove();
        }
        aviso(QStringLiteral("A nota foi autorizada com a chave ") + chave +
              QStringLiteral(", mas o XML autorizado não foi obtido e está faltando neste computador.\r\n") + textoErro(e));
    }
}

// Loads the selected invoice as the only document of the component. A missing or unreadable file
// throws, and enviaEventoDaNota shows that as the event's error before anything has been sent.
void TfrmControleNotaFiscalSaida::carregaXmlAutorizado(int linha)
{
    const QString xml =
        caminhoXml(linha, qrNotaSaida->field(linha, QStringLiteral("chave_autorizacao")).asString().trimmed());
    if (!QFileInfo::exists(xml))
        throw std::runtime_error(QStringLiteral("XML da nota não encontrado no caminho %1").arg(xml).toStdString());
    nfe::TNotasFiscais &notas = DAZuNFe1->NotasFiscais();
    notas.Clear();
    if (!notas.LoadFromFile(xml))
        throw std::runtime_error(QStringLiteral("Não foi possível carregar o xml no caminho %1").arg(xml).toStdString());
}

// Lets an authorised invoice through and tells the user why another one is refused. naoEnviada is
// the caller's own text for an invoice that is neither authorised, denied nor cancelled. After a
// refusal the list has been searched again, so the caller must return without using the row.
bool TfrmControleNotaFiscalSaida::exigeAutorizada(int linha, const QString &naoEnviada)
{
    const int situacao = qrNotaSaida->field(linha, QStringLiteral("id_situacao")).asInt();
    if (situacao == 11)
        return true;
    if (situacao == kNotaDenegada)
        informacao(textoDenegada(qrNotaSaida->field(linha, QStringLiteral("motivo_denegacao")).asString()));
    else
        informacao(situacao == 2 ? QStringLiteral("Esta nota já foi cancelada!") : naoEnviada);
    btPesquisarClick();
    return false;
}

// Moves an event's file into the folder of the month it was registered, where btImprimirClick
// looks first. A registration in April 2024 goes to <pasta>/202404.
void TfrmControleNotaFiscalSaida::arquivaEvento(const QString &arquivo, const QString &pasta, const QDateTime &registro)
{
    const QString dir = pasta + QLatin1Char('/') + registro.toString(QStringLiteral("yyyyMM"));
    criarDiretorio(dir);
    const QString destino = dir + QLatin1Char('/') + QFileInfo(arquivo).fileName();
    // QFile::copy does not overwrite, so an older file of the same name has to go first. The
    // source is deleted only after the copy succeeded, so a failure leaves the event's file in its
    // first place.
    if (QFileInfo::exists(destino))
        QFile::remove(destino);
    if (!QFile::copy(arquivo, destino))
        throw std::runtime_error(QStringLiteral("Não foi possível copiar o arquivo do evento para %1").arg(destino).toStdString());
    QFile::remove(arquivo);
}

namespace {

// A step after the event was recorded: its error is told on its own.
template <typename F>
void etapaPosterior(const QString &titulo, F &&f)
{
    // The error is shown and not passed on, so a failed print does not keep the next step, the
    // filing, from running. Abort still ends the whole action.
    try {
        f();
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &e) {
        aviso(titulo + QStringLiteral(" Detalhes do erro:\r\n") + textoErro(e));
    }
}

} // namespace

// The common path of cancellation and correction letter. EventoNota brings what differs: prepara
// fills the event before it is sent, grava records it once SEFAZ has accepted it, and the texts
// and the folder serve messages and filing. Until acceptance an error ends the action with nothing
// recorded.
void TfrmControleNotaFiscalSaida::enviaEventoDaNota(int linha, const EventoNota &e)
{
    {
        Ampulheta ampulheta;
        try {
            carregaXmlAutorizado(linha);
            nfe::TEventoNFe &lote = DAZuNFe1->EventoNFe();
            // Leftovers of an earlier event would be sent again with this one, and the answer is
            // read from position 0, so the batch must hold the new event alone.
            lote.Evento().Clear();
            lote.idLote = 1;
            nfe::TInfEvento &ev = lote.Evento().New().InfEvento;
            // The moment in the zone of the note's state, whatever the zone of this machine.
            const int cUF = DAZuNFe1->NotasFiscais().Count() > 0 ? DAZuNFe1->NotasFiscais().Items(0).NFe().Ide.cUF : 0;
            ev.dhEvento = nfe::MomentoNaUF(QDateTime::currentDateTime(), cUF);
            e.prepara(ev);
            fiscal::executaForaDaJanela([this] { DAZuNFe1->EnviarEvento(1); });
            const nfe::TRetInfEvento &ret = lote.Evento()[0].RetInfEvento;
            // 135 is the status of an event registered and linked to its invoice. Other answers
            // are treated as a failure, with code and reason shown to the user.
            if (ret.cStat != 135)
                throw std::runtime_error(QString(QStringLiteral("Código do erro: ") + QString::number(ret.cStat) +
                                                 QStringLiteral("\r\n") + ret.xMotivo)
                                             .toStdString());
        } catch (const Abort &) {
            throw;
        } catch (const std::exception &x) {
            aviso(e.erro + QStringLiteral(" Detalhes do erro:\r\n") + textoErro(x));
            btPesquisarClick();
            return;
        }
        // Registered by the authority: the invoice first, then the print and the file.
        const nfe::TRetInfEvento &ret = DAZuNFe1->EventoNFe().Evento()[0].RetInfEvento;
        // File name and time are copied out before the steps that follow. An answer without a
        // registration time takes the time of this machine, so that the file still gets a month
        // folder.
        const QString arquivo = ret.NomeArquivo;
        const QDateTime registro = ret.dhRegEvento.isValid() ? ret.dhRegEvento : QDateTime::currentDateTime();
        // Called outside the try block: SEFAZ has registered the event by now, so a database error
        // must not be reported as an event that failed. Such an error leaves the method, and the
        // print and the filing do not run.
        e.grava(QFileInfo(arquivo).fileName());
        etapaPosterior(e.registrado + QStringLiteral(" mas o evento não foi impresso!"), [this] {
            DAZuNFeDANFEFR1->MostraPreview = true;
            DAZuNFe1->ImprimirEvento();
        });
        etapaPosterior(e.registrado + QStringLiteral(" mas o arquivo do evento não foi arquivado!"),
                       [&] { arquivaEvento(arquivo, e.pasta, registro); });
    }
    btPesquisarClick();
}

void TfrmControleNotaFiscalSaida::btCancelarNFClick()
{
    exigeConfiguracao();
    const int linha = exigeSelecao();
    if (!exigeAutorizada(linha, QStringLiteral("Não é possível cancelar esta nota pois a mesma ainda não foi enviada à "
                                               "SEFAZ!")))
        return;
    const QString justificativa =
        Chama_Justificativa(QStringLiteral("Justificativa para cancelamento de Nota de Saída"),
                            QStringLiteral("Cancelamento de Nota de Saída"), QStringLiteral("Cancelamento de Nota de Saída"),
                            QStringLiteral("Cancelamento da Nota de Balcao"))
            .trimmed();
    // The text was trimmed, so blanks at the ends do not count. 15 characters pass and 14 are
    // refused, which is the minimum the NF-e layout sets for this field.
    if (justificativa.size() < 15) {
        informacao(QStringLiteral("É necessário uma justificativa com  mais 15 caracteres!"));
        return;
    }
    const int id = qrNotaSaida->field(linha, QStringLiteral("id_nota_saida")).asInt();
    EventoNota e;
    e.erro = QStringLiteral("Erro ao cancelar NFe!");
    e.registrado = QStringLiteral("Nota cancelada,");
    e.pasta = path_cancelamento;
    // Holding the text by reference is sound because enviaEventoDaNota calls this function before
    // it returns, while the text still exists.
    e.prepara = [&justificativa](nfe::TInfEvento &ev) {
        ev.tpEvento = nfe::TdznTpEvento::teCancelamento;
        ev.detEvento.xJust = justificativa;
    };
    // The event id: key, type and sequence, the first 52 characters of the file name.
    e.grava = [this, id](const QString &arquivo) {
        // The length is that of the event id without its prefix: 44 characters of key, 6 of event
        // type and 2 of sequence make 52. What follows them in the file name is cut off.
        registraCancelamento(conexao(), sessaoAtual(), id, arquivo.left(52), id_usuario_nota);
    };
    enviaEventoDaNota(linha, e);
}

void TfrmControleNotaFiscalSaida::Cartadecorreo1Click()
{
    exigeConfiguracao();
    const int linha = exigeSelecao();
    if (!exigeAutorizada(linha, QStringLiteral("Não é possível emitir carta de correção para esta nota pois a mesma "
                                               "ainda não foi enviada à SEFAZ!")))
        return;
    // Each letter for an invoice needs the next sequence number. The query turns an empty value
    // into 0, so the first letter gets 1 and a third one 3.
    const int sequencia = qrNotaSaida->field(linha, QStringLiteral("carta_correcao_sequencial")).asInt() + 1;
    const QString correcao = Chama_Justificativa(QStringLiteral("Correção a ser considerada"), QString(),
                                                 QStringLiteral("Correção a ser considerada"), QString())
                                 .trimmed();
    if (correcao.size() < 15) {
        informacao(QStringLiteral("É necessário uma correção com  mais 15 caracteres!"));
        return;
    }
    const int id = qrNotaSaida->field(linha, QStringLiteral("id_nota_saida")).asInt();
    const QString chave = qrNotaSaida->field(linha, QStringLiteral("chave_autorizacao")).asString().trimmed();
    EventoNota e;
    e.erro = QStringLiteral("Erro ao emitir carta de correção!");
    e.registrado = QStringLiteral("Carta de correção registrada,");
    e.pasta = path_correcao;
    // The references captured here and in grava stay good because enviaEventoDaNota runs both
    // before this method returns. The tax number is read from the company record and stripped of
    // its punctuation, as in baixaXml.
    e.prepara = [&](nfe::TInfEvento &ev) {
        const Result r = conexao().exec(QStringLiteral("select emp_004 from empresas where emp_001 = :emp"),
                                        Params{{QStringLiteral("emp"), RecProj().iEmp}});
        QString cnpj = r.isEmpty() ? QString() : r.field(0, 0).asString();
        cnpj.remove(QRegularExpression(QStringLiteral("[^0-9A-Za-z]")));
        ev.chNFe = chave;
        ev.CNPJ = cnpj;
        ev.tpEvento = nfe::TdznTpEvento::teCCe;
        ev.nSeqEvento = sequencia;
        ev.detEvento.xCorrecao = correcao;
    };
    // The file name is not needed here. The sequence is stored only after SEFAZ accepted the
    // letter, so a refused one does not use up its number.
    e.grava = [&](const QString &) { registraCartaCorrecao(conexao(), RecProj().iEmp, id, sequencia, correcao); };
    enviaEventoDaNota(linha, e);
}

// Makes one invoice from a set of sales. True means that the invoice was written; false, that the
// user has been told why not. The owner is used for the dialogs, and progresso may be null.
bool geraNotaDeVendas(QWidget *owner, const QList<int> &vendas, QProgressBar *progresso)
{
    if (vendas.isEmpty()) {
        informacao(QStringLiteral("Nenhuma venda selecionada!"));
        return false;
    }
    try {
        VendasParaNota v = leVendasParaNota(conexao(), vendas, RecProj().iEmp);
        if (v.origem.itens.isEmpty()) {
            informacao(QStringLiteral("As vendas selecionadas não têm itens ativos para a nota!"));
            return false;
        }
        // A sale in contingency is not referenced in the invoice. The user is told once for each
        // such sale, and the invoice is made all the same.
        for (int id : v.vendasEmContingencia)
            informacao(QStringLiteral("Documento da venda ") + QString::number(id) +
                       QStringLiteral(" não foi referenciado, a venda está em contingência."));
        // 0 means that the sales did not settle on a customer, so the user has to choose one. A
        // closed search or a code of 0 ends the operation through the handler below, which also
        // shows the error box.
        if (v.origem.id_cliente == 0) {
            const auto escolhido =
                busca(owner,
                      QStringLiteral("select c.cli_001, c.cli_002, c.cli_012, coalesce(nullif(c.cidade_desc, ''), "
                                     "ci.cid_002) from clientes c left join cidades ci on ci.cid_001 = c.cid_001"),
                      {1, 2, 3}, {QStringLiteral("Nome"), QStringLiteral("Telefone"), QStringLiteral("Cidade")}, 0,
                      QStringLiteral(" c.sit_001 = 4 and c.emp_001 = ") + QString::number(RecProj().iEmp));
            if (!escolhido || escolhido->toInt() == 0) {
                informacao(QStringLiteral("Procedimento cancelado, nenhum cliente informado."));
                throw std::runtime_error("Operação abortada");
            }
            v.origem.id_cliente = escolhido->toInt();
        }
        Ampulheta ampulheta;
        // The writing reports its progress through this function. A total of 0 hides the bar, and
        // a caller without a bar gets no updates.
        gravaNotaGerada(conexao(), v.origem, [progresso](int feito, int total) {
            if (!progresso)
                return;
            progresso->setVisible(total > 0);
            progresso->setMaximum(total);
            progresso->setValue(feito);
        });
    } catch (const Abort &) {
        throw;
    } catch (const std::exception &e) {
        // An error in the middle of the writing would leave the bar standing half filled, so it is
        // hidden before the message.
        if (progresso)
            progresso->setVisible(false);
        dialogs().message({QStringLiteral("Erro na execução\r\n") + textoErro(e), QStringLiteral("Erro"), MsgIcon::Error,
                           MsgButtons::Ok, MsgResult::Ok},
                          owner);
        return false;
    }
    return true;
}

} // namespace invoices
