/*
 * Drives a SAT fiscal device through the m_sat component: it applies settings, sends commands,
 * fills a sample sale for the end-to-end test and prints the extract. Settings come in through
 * configura or ajusta, which both pass them on to aplicaDados; ajusta also sets the issuer and the
 * file folders and initializes the device. Commands leave their outcome inside m_sat, and resposta
 * turns it into the code and message handed back to the caller. The test takes its tax regime from
 * the configuration, so ajusta has to come before it.
 */
#include "fiscal_print/DispositivoSATDAZu.h"

#include <QDate>
#include <QDir>
#include <QSaveFile>

namespace fiscal_print {

using core::Currency;
using settings_print::DadosConfigSAT;
using settings_print::RespostaSAT;

// Fills a one-item sale whose tax fields depend on the regime. The item and the payment are added
// with New, so a second call on a document that still holds the first sale would double both.
void PreencheVendaTesteSAT(sat::dznCFe::TCFe &c, dfe::TdznRegTrib regime)
{
    using namespace sat::dznCFe;
    c.ide.numeroCaixa = 1;
    c.Dest.CNPJCPF = QStringLiteral("11222333000181");
    c.Dest.xNome = QStringLiteral("EMPRESA TESTE");
    c.Entrega.xLgr = QStringLiteral("logradouro");
    c.Entrega.nro = QStringLiteral("112233");
    c.Entrega.xCpl = QStringLiteral("complemento");
    c.Entrega.xBairro = QStringLiteral("bairro");
    c.Entrega.xMun = QStringLiteral("municipio");
    c.Entrega.UF = QStringLiteral("RJ");

    TDetCollectionItem &det = c.Det.New();
    det.nItem = 1;
    // Pads the item number to three digits: item 1 gives 001, hence the product code DAZU001.
    const QString numero = QStringLiteral("%1").arg(det.nItem, 3, 10, QLatin1Char('0'));
    TProd &p = det.Prod;
    p.cProd = QStringLiteral("DAZU") + numero;
    p.cEAN = QStringLiteral("6291041500213");
    p.xProd = QStringLiteral("DESCRICAO DO PRODUTO GIGANTE ") + numero;
    p.NCM = QStringLiteral("99");
    p.CFOP = QStringLiteral("5001");
    p.uCom = QStringLiteral("UN");
    p.indRegra = dfe::TpcnindRegra::irArredondamento;
    const Currency unitario = Currency::fromCents(65432);
    p.qCom = dfe::Decimal(Currency::fromInt(1));
    p.vUnCom = dfe::Decimal(unitario);
    p.vProd = unitario;
    p.vDesc = Currency();
    p.vOutro = Currency();
    // With discount and surcharge both zero, the item value equals the product value, 654.32, and
    // is the base of the taxes below.
    p.vItem = p.vProd;

    TImposto &imp = det.Imposto;
    imp.ICMS.orig = dfe::TdznOrigemMercadoria::oeNacional;
    if (regime == dfe::TdznRegTrib::RTRegimeNormal) {
        imp.ICMS.CST = dfe::TdznCSTIcms::cst00;
        imp.ICMS.pICMS = Currency::fromInt(12);
        // The ICMS rate is a percentage: 12 percent of 654.32 is 78.5184, rounded to 78.52.
        imp.ICMS.vICMS = p.vItem.percent(imp.ICMS.pICMS).round2();
        imp.PIS.CST = dfe::TdznCstPis::pis01;
        imp.PIS.vBC = p.vItem;
        imp.PIS.pPIS = Currency::fromCents(6);
        // The PIS and COFINS rates are fractions, unlike the ICMS one, so they multiply the base
        // directly: 654.32 by 0.06 is 39.2592, giving 39.26, and by 0.04 is 26.1728, giving 26.17.
        imp.PIS.vPIS = imp.PIS.vBC.mul(imp.PIS.pPIS).round2();
        imp.COFINS.CST = dfe::TdznCstCofins::cof01;
        imp.COFINS.vBC = p.vItem;
        imp.COFINS.pCOFINS = Currency::fromCents(4);
        imp.COFINS.vCOFINS = imp.COFINS.vBC.mul(imp.COFINS.pCOFINS).round2();
    } else {
        // Simplified regime: no ICMS credit, PIS and COFINS of the regime, without value.
        imp.ICMS.CSOSN = dfe::TdznCSOSNIcms::csosn102;
        imp.PIS.CST = dfe::TdznCstPis::pis49;
        imp.COFINS.CST = dfe::TdznCstCofins::cof49;
    }
    // The approximate tax keeps four decimals, 78.5184 here, and the total is summed from these
    // values without rounding to cents.
    imp.vItem12741 = p.vItem.percent(Currency::fromInt(12)).roundTo(4);
    det.infAdProd = QStringLiteral("Informacoes adicionais");

    c.Total.DescAcrEntr.vDescSubtot = Currency();
    Currency aproximado;
    for (int i = 0; i < c.Det.Count(); ++i)
        aproximado += c.Det.Items(i).Imposto.vItem12741;
    c.Total.vCFeLei12741 = aproximado;

    TMPCollectionItem &mp = c.Pagto.New();
    mp.cMP = dfe::TdznCodigoMP::mpDinheiro;
    // The cash paid exceeds the 654.32 of the item, so the sample is a sale with change.
    mp.vMP = Currency::fromInt(2000);
    c.InfAdic.infCpl = QStringLiteral("Teste Fim a Fim com SAT");
}

// Both callbacks capture this, so they may only run while this object exists.
DispositivoSATDAZu::DispositivoSATDAZu()
{
    // Asked on every call, so a later configuration is the one used.
    m_sat.OnGetcodigoDeAtivacao = [this](QString &chave) { chave = m_dados.CODIGO_ATIVACAO_SAT; };
    m_sat.OnGetsignAC = [this](QString &chave) { chave = m_dados.ASSINATURA_AC_SAT; };
}

// Copies the settings into m_sat without initializing it. Both callers first shut the device down
// and choose the model.
void DispositivoSATDAZu::aplicaDados(const DadosConfigSAT &d)
{
    // The copy is what the activation code and signature callbacks read later, so it must be kept
    // for as long as commands are sent.
    m_dados = d;
    m_sat.SetNomeDLL(d.NOME_DLL);
    if (!d.PATH_LOG_DAZU.isEmpty()) {
        QDir().mkpath(d.PATH_LOG_DAZU);
        m_sat.ArqLOG = d.PATH_LOG_DAZU + QStringLiteral("/LogDazu_") + QDate::currentDate().toString(QStringLiteral("ddMMyyyy"))
                       + QStringLiteral(".log");
    }
    m_sat.Config().SetEhUTF8(true);
    bool ok = false;
    // Accepts a comma or a point, so 0,07 and 0.07 both give 0.07; empty or unreadable text ends
    // as 0. The replacement works on a copy because it changes the string in place.
    const double versao = QString(d.VERSAO_LAYOUT).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    m_sat.Config().infCFe_versaoDadosEnt = ok ? versao : 0;
    m_sat.Config().ide_CNPJ = d.CNPJ_SOFTHOUSE;
    sat::TRede &r = m_sat.Rede();
    r.tipoInter = d.TIPOINTERFACE == 1 ? sat::TTipoInterface::infWIFI : sat::TTipoInterface::infETHE;
    r.SSID = d.SSID;
    // Clamping before the cast keeps a stored number inside the enumeration: -1 becomes 0 and
    // anything past the end becomes the last member. The LAN type below is treated the same way.
    r.seg = static_cast<sat::TSegSemFio>(qBound(0, d.SEGURANCA, int(sat::TSegSemFio::segWPA_ENTERPRISE)));
    r.codigo = d.CODIGO;
    r.tipoLan = static_cast<sat::TTipoLan>(qBound(0, d.TIPOLAN, int(sat::TTipoLan::lanIPFIX)));
    r.lanIP = d.LANIP;
    r.lanMask = d.LANMASK;
    r.lanGW = d.LANGW;
    r.lanDNS1 = d.LANDNS1;
    r.lanDNS2 = d.LANDNS2;
    r.usuario = d.USUARIO;
    r.senha = d.SENHA;
    r.proxy = d.PROXY;
    r.proxy_ip = d.PROXY_IP;
    r.proxy_porta = d.PROXY_PORTA;
    r.proxy_user = d.PROXY_USER;
    r.proxy_senha = d.PROXY_SENHA;
}

// Leaves the device uninitialized; consulta does the initialization itself.
void DispositivoSATDAZu::configura(const DadosConfigSAT &d)
{
    m_sat.DesInicializar();
    m_sat.SetModelo(sat::TDAZuSATModelo::satDinamico_stdcall);
    aplicaDados(d);
}

// Reads the outcome of the latest command, so it must be called before another one is sent.
RespostaSAT DispositivoSATDAZu::resposta()
{
    return RespostaSAT{m_sat.Resposta().codigoDeRetorno(), m_sat.Resposta().mensagemRetorno()};
}

// Restarts the device before querying, so it can directly follow configura, whereas consultar
// queries without restarting.
RespostaSAT DispositivoSATDAZu::consulta()
{
    m_sat.DesInicializar();
    m_sat.Inicializar();
    m_sat.CFe().IdentarXML = true;
    m_sat.CFe().TamanhoIdentacao = 3;
    m_sat.InicializaCFe();
    m_sat.ConsultarSAT();
    return resposta();
}

void DispositivoSATDAZu::ajusta(const DadosConfigSAT &d, bool mfe, const settings_print::EmitenteSAT &emitente)
{
    m_sat.DesInicializar();
    // The clearing has to come before aplicaDados, which writes into this same configuration.
    m_sat.Config().Clear();
    m_sat.ConfigArquivos().Clear();
    m_sat.CFe().Clear();
    m_sat.SetModelo(mfe ? sat::TDAZuSATModelo::mfe_Integrador_XML : sat::TDAZuSATModelo::satDinamico_stdcall);
    aplicaDados(d);

    sat::TDAZuSATConfig &c = m_sat.Config();
    c.ide_numeroCaixa = 1;
    c.emit_CNPJ = emitente.CNPJ;
    c.emit_IE = emitente.IE;
    c.emit_IM = emitente.IM;
    bool ok = false;
    const QString crt = emitente.crt.trimmed();
    // The conversion reports through ok whether the code is known; surrounding spaces are trimmed
    // so that the comparison with 4 below also holds.
    c.emit_cRegTrib = dfe::StrToRegTrib(ok, crt);
    // A code the CF-e has no member for: the individual micro-entrepreneur is in the simplified regime.
    if (!ok && crt == QLatin1String("4"))
        c.emit_cRegTrib = dfe::TdznRegTrib::RTSimplesNacional;

    sat::TDAZuSATConfigArquivos &a = m_sat.ConfigArquivos();
    a.SalvarCFe = true;
    a.SalvarCFeCanc = true;
    a.SepararPorCNPJ = false;
    a.SetPastaCFeCancelamento(d.PATH_CFE_CANC);
    a.SetPastaCFeVenda(d.PATH_CFE_VENDA);
    a.SetSepararPorMes(true);

    m_sat.Inicializar();
    m_sat.InicializaCFe();
    m_sat.CFe().IdentarXML = true;
    m_sat.CFe().TamanhoIdentacao = 3;
}

RespostaSAT DispositivoSATDAZu::ativar(int subComando, const QString &cnpj, int cUF)
{
    m_sat.AtivarSAT(subComando, cnpj, cUF);
    return resposta();
}

RespostaSAT DispositivoSATDAZu::consultar()
{
    m_sat.ConsultarSAT();
    return resposta();
}

RespostaSAT DispositivoSATDAZu::atualizarSoftware()
{
    m_sat.AtualizarSoftwareSAT();
    return resposta();
}

settings_print::StatusOperacionalSAT DispositivoSATDAZu::statusOperacional()
{
    m_sat.ConsultarStatusOperacional();
    settings_print::StatusOperacionalSAT s;
    s.resposta = resposta();
    // With any other code only the response is filled and the remaining fields keep their
    // defaults.
    if (s.resposta.codigo != 10000)
        return s;
    const sat::TDAZuSATStatus &st = m_sat.Status();
    s.NSERIE = st.NSERIE;
    s.LAN_MAC = st.LAN_MAC;
    s.STATUS_LAN = sat::TDAZuSATStatus::StatusLanToStr(st.STATUS_LAN);
    s.NIVEL_BATERIA = sat::TDAZuSATStatus::NivelBateriaToStr(st.NIVEL_BATERIA);
    s.MT_TOTAL = st.MT_TOTAL;
    s.MT_USADA = st.MT_USADA;
    s.DH_ATUAL = st.DH_ATUAL;
    s.VER_SB = st.VER_SB;
    s.VER_LAYOUT = st.VER_LAYOUT;
    s.ULTIMO_CFe = st.ULTIMO_CFe;
    s.LISTA_INICIAL = st.LISTA_INICIAL;
    s.LISTA_FINAL = st.LISTA_FINAL;
    s.DH_CFe = st.DH_CFe;
    s.DH_ULTIMA = st.DH_ULTIMA;
    s.CERT_EMISSAO = st.CERT_EMISSAO.date();
    s.CERT_VENCIMENTO = st.CERT_VENCIMENTO.date();
    const QString estado = sat::TDAZuSATStatus::EstadoOperacaoToStr(st.ESTADO_OPERACAO);
    // A state without a text is returned as its number, so the caller still sees which one it was.
    s.ESTADO_OPERACAO = estado.isEmpty() ? QString::number(st.ESTADO_OPERACAO) : estado;
    return s;
}

RespostaSAT DispositivoSATDAZu::extrairLogs(const QString &arquivo)
{
    QStringList linhas;
    m_sat.ExtrairLogs(linhas);
    const RespostaSAT r = resposta();
    // A refusal leaves the previous file as it was.
    if (r.codigo != 15000)
        return r;
    QByteArray dados;
    for (const QString &l : linhas)
        dados += l.toUtf8() + '\n';
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, write or commit throws and leaves the earlier file intact.
    QSaveFile f(arquivo);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit())
        throw sat::EDAZuSATErro(QStringLiteral("Não foi possível gravar o arquivo ") + arquivo + QStringLiteral(": ") + f.errorString());
    return r;
}

RespostaSAT DispositivoSATDAZu::testeFimAFim()
{
    sat::dznCFe::TCFe &c = m_sat.CFe();
    m_sat.InicializaCFe();
    c.IdentarXML = true;
    c.TamanhoIdentacao = 3;
    PreencheVendaTesteSAT(c, m_sat.Config().emit_cRegTrib);
    m_sat.TesteFimAFim(c.GerarXML(true));
    return resposta();
}

// Prints the document currently held by m_sat; the settings only choose and prepare the extract
// that draws it.
void DispositivoSATDAZu::imprimirExtrato(const settings_print::ImpressoraExtratoSAT &imp)
{
    if (imp.escpos) {
        // An external printer takes precedence over the object's own. The extract receives its
        // address, so it must still exist when printing starts.
        platform::TDAZuPosPrinter &p = posPrinter ? *posPrinter : m_posPrinter;
        // The port and the other settings are changed while the printer is inactive, and it is
        // activated once they are all in place.
        p.Desativar();
        p.setPorta(imp.porta);
        p.ConfigBarras.LarguraLinha = imp.larguraCodigoBarra;
        // A zero is a key without a row: the driver keeps its own columns.
        if (imp.colunas > 0)
            p.setColunasFonteNormal(imp.colunas);
        p.setModelo(platform::ModeloDeOrdinal(imp.modelo));
        p.setLinhasEntreCupons(imp.linhasEntreExtratos);
        p.setEspacoEntreLinhas(imp.espacoEntreLinhas);
        p.Ativar();
        m_extratoESCPOS.SetPosPrinter(&p);
        m_sat.SetExtrato(&m_extratoESCPOS);
    } else {
        m_extratoFortes.MostraPreview = imp.preview;
        // A width of zero or less keeps the one already set, possibly by an earlier print, while
        // the margins are overwritten even with zero.
        if (imp.largura > 0)
            m_extratoFortes.LarguraBobina = imp.largura;
        m_extratoFortes.MargemSuperior = imp.margemTopo;
        m_extratoFortes.MargemInferior = imp.margemRodape;
        m_extratoFortes.MargemEsquerda = imp.margemEsquerda;
        m_extratoFortes.MargemDireita = imp.margemDireita;
        m_sat.SetExtrato(&m_extratoFortes);
    }
    m_sat.ImprimirExtrato();
}

} // namespace fiscal_print
