/*
 * Drives the SAT fiscal device: it authorises a sale, cancels one or asks about an earlier
 * session, taking requests and giving answers as JSON. Each entry point first claims the
 * process-wide use flag, then builds a TNotaFiscal, whose constructor loads the device library and
 * reads the device's status. The chosen step fills the document from the request, sends it, stores
 * the XML and has GerarJsonRetorno build the answer from the engine's last response. Errors raised
 * inside a step become an error answer, while errors of the constructor reach the caller. The
 * settings, and the serial number once it is read, live in the shared constSAT().
 */
#include "fiscal/TNotaFiscal.h"

#include "core/AppContext.h"
#include "core/Currency.h"
#include "core/uFuncoes.h"
#include "fiscal/untConstSAT.h"
#include "sat/DAZuSAT.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <atomic>
#include <cmath>

namespace fiscal {

using core::Currency;
using sat::EDAZuSATErro;

namespace {

// One engine at a time in the process: the device takes one command at a time, and a closing waiting on
// it lets timers (the SAT queue) run meanwhile. The session is the last command of the engine in use.
std::atomic<bool> g_emUso{false};
std::atomic<int> g_sessao{0};

// Claims the engine without waiting. The exchange returns the previous value, so of two
// simultaneous callers exactly one sees false and obtains it; the other has to check obtido() and
// give up.
class UsoDoSat {
public:
    UsoDoSat() : m_obtido(!g_emUso.exchange(true)) {}
    ~UsoDoSat()
    {
        // Only the holder releases, otherwise a refused caller would free the engine while it is
        // working. The session is cleared before the flag, because after the flag falls a new
        // holder may already have written its own session.
        if (m_obtido) {
            g_sessao = 0;
            g_emUso = false;
        }
    }
    // A copy would release the engine a second time, possibly under another holder.
    UsoDoSat(const UsoDoSat &) = delete;
    UsoDoSat &operator=(const UsoDoSat &) = delete;
    bool obtido() const { return m_obtido; }

private:
    bool m_obtido;
};

void log(const QString &texto)
{
    try {
        core::GravarLog(constSAT().PATH_LOG, QStringLiteral("Comunicador"), texto);
    } catch (const std::exception &) {
        // a log that cannot be written never stops a fiscal command
    }
}

QString json(const QJsonObject &o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// Reads a field as text whatever its JSON type. A whole number below 1e15 is written without
// decimals or exponent, so 5102 gives "5102". A missing field, null, an array or an object gives
// an empty text. Codes with leading zeros have to arrive as text, since the number 0 gives "0" and
// not "00".
QString ObterValorCampo(const QJsonObject &o, const QString &campo)
{
    const QJsonValue v = o.value(campo);
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default: return {};
    }
}

// Returns the trimmed text and refuses a blank one, counting the word "null" in any case as blank.
// A zero passes, because its text is "0". The name given in nome only replaces the field name in
// the message.
QString CampoObrigatorio(const QJsonObject &o, const QString &campo, const QString &nome = QString())
{
    const QString t = ObterValorCampo(o, campo).trimmed();
    if (t.isEmpty() || t.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        throw EDAZuSATErro(QStringLiteral("Campo Obrigatório com valor em branco [%1].").arg(nome.isEmpty() ? campo : nome));
    return t;
}

// A JSON number as an amount, to the nearest 1/10000; anything else is 0.
Currency valor(const QJsonObject &o, const QString &campo)
{
    const QJsonValue v = o.value(campo);
    if (!v.isDouble())
        return Currency();
    // The product of doubles can fall just under the whole number, where a plain cast would lose
    // one unit. With the scale of 10000, 12.34 becomes the raw value 123400.
    return Currency::fromRaw(std::llround(v.toDouble() * double(Currency::Scale)));
}

// Refuses a missing amount but not a zero one: CampoObrigatorio checks the field's text, and the
// amount itself then comes from the JSON number through valor.
Currency valorObrigatorio(const QJsonObject &o, const QString &campo, const QString &nome = QString())
{
    CampoObrigatorio(o, campo, nome);
    return valor(o, campo);
}

// A blank or unreadable text gives 0 instead of an error, which lets an optional field such as
// admCartao be left out.
int inteiro(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString digitos(const QString &t) { return core::ApenasNumeros(t); }

// The CST codes have two digits and the CSOSN codes three, so no code is in both lists and
// lerProduto can tell from the text alone which of the two fields to fill.
const QStringList kCST = {QStringLiteral("00"), QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"),
                          QStringLiteral("40"), QStringLiteral("41"), QStringLiteral("45"), QStringLiteral("50"),
                          QStringLiteral("51"), QStringLiteral("60"), QStringLiteral("70"), QStringLiteral("80"),
                          QStringLiteral("81"), QStringLiteral("90")};
const QStringList kCSOSN = {QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("201"),
                            QStringLiteral("202"), QStringLiteral("203"), QStringLiteral("300"), QStringLiteral("400"),
                            QStringLiteral("500"), QStringLiteral("900")};

// Keeps the main keys of a normal answer, with null where the device gave nothing, so a caller can
// read both kinds in the same way. The null return code marks an answer that carries no result
// from the device. The serial number is the one remembered so far and may still be empty.
QJsonObject respostaErro(const QString &mensagem)
{
    QJsonObject r;
    r.insert(QStringLiteral("tipo_fiscal"), constSAT().MODELO_SAT == 3 ? QStringLiteral("MFE") : QStringLiteral("SAT"));
    r.insert(QStringLiteral("numeroSessao"), QJsonValue::Null);
    r.insert(QStringLiteral("codigoDeRetorno"), QJsonValue::Null);
    r.insert(QStringLiteral("Chave"), QJsonValue::Null);
    r.insert(QStringLiteral("mensagem"), mensagem);
    r.insert(QStringLiteral("serieSAT"), constSAT().NUM_SERIE_EQUIP);
    return r;
}

} // namespace

bool SATEmUso() { return g_emUso.load(); }

AmbienteSAT &ambienteSAT()
{
    static AmbienteSAT a;
    return a;
}

// When the third field is a 4-digit error code the message is the fourth field; with a text such
// as "SAT em operação" in third place, that text is the message itself.
QString CopiaMensagem(const QStringList &campos)
{
    // Session, code, the 4-digit error, message; devices also answer without the error field (a failure
    // in five fields, most commands always), the message then being the third field.
    if (campos.size() >= 4)
        return sat::CampoCodigoDeErro(campos[2]) ? campos[3] : campos[2];
    // An answer of fewer than four fields has no known place for the message, so it is shown
    // whole, one field per line. An empty list gives an empty text.
    return campos.join(QStringLiteral("\r\n"));
}

// The callbacks, library name and network data have to be in place before Inicializar, and the
// status query needs the library initialised. That query supplies the device's date, which
// Transmitir compares with the computer's and which names the month folders.
TNotaFiscal::TNotaFiscal() : FDAZuSat(std::make_unique<sat::TDAZuSAT>())
{
    const ConstSAT &s = constSAT();
    if (s.MODELO_SAT == 3)
        throw EDAZuSATErro(QStringLiteral("O MF-e (modelo 3) exige o programa Integrador, que não existe para este sistema "
                                          "operacional. Configure o equipamento como SAT."));
    ConfigurarDAZuSAT();
    ConfigurarRedeSat();
    FDAZuSat->Inicializar();
    FDAZuSat->ConsultarStatusOperacional();
    dataSAT = FDAZuSat->Status().DH_ATUAL.date();
    // Without a usable date both month paths stay empty. Transmitir then stops at its date check
    // before using them, and consultaSessao builds its path from the document's own date.
    if (dataSAT.isValid() && dataSAT.year() > 1899) {
        // The month text ends in a slash, and the configured path is joined to it directly, so
        // that path has to end in a separator too. For 15/03/2024 the text is "2024/03/".
        const QString mes = dataSAT.toString(QStringLiteral("yyyy/MM/"));
        caminhoAut = s.PATH_CFE_VENDA + mes;
        caminhoCanc = s.PATH_CFE_CANC + mes;
        core::criarDiretorio(caminhoAut);
        core::criarDiretorio(caminhoCanc);
    }
}

TNotaFiscal::~TNotaFiscal() = default;

void TNotaFiscal::ConfigurarDAZuSAT()
{
    const ConstSAT &s = constSAT();
    sat::TDAZuSAT &c = *FDAZuSat;
    // The activation code and the signature are read from constSAT() whenever the library asks,
    // not copied here, so a changed setting counts at the next request.
    c.OnGetcodigoDeAtivacao = [](QString &chave) { chave = constSAT().CODIGO_ATIVACAO_SAT; };
    c.OnGetsignAC = [](QString &chave) { chave = constSAT().ASSINATURA_AC_SAT; };
    // Called when the waiting state changes, so the test lets only the start of a wait through. It
    // publishes the session for the busy message and then lets the application run its aoAguardar
    // hook. A fiscal command started from that hook is refused by UsoDoSat.
    c.OnAguardandoRespostaChange = [this] {
        if (FDAZuSat->AguardandoResposta()) {
            g_sessao = FDAZuSat->numeroSessao();
            if (ambienteSAT().aoAguardar)
                ambienteSAT().aoAguardar();
        }
    };
    // Marks the moment at which the command leaves for the device; enviar uses the mark to tell a
    // failure while preparing from one with an unknown outcome. The hook in ambienteSAT(), when
    // set, can supply the answer itself.
    c.OnEnviarDadosVenda = [this](const QByteArray &dados, QByteArray &retorno) {
        enviado = true;
        if (ambienteSAT().enviarDadosVenda)
            retorno = ambienteSAT().enviarDadosVenda(*FDAZuSat, dados);
    };
    c.OnCancelarUltimaVenda = [this](const QByteArray &, QByteArray &) { enviado = true; };
    c.ArqLOG = s.PATH_LOG_DAZU + QStringLiteral("LogDazu_") + core::agora().toString(QStringLiteral("ddMMyyyy")) +
               QStringLiteral(".log");
    c.SetModelo(sat::TDAZuSATModelo::satDinamico_stdcall);
    c.SetNomeDLL(s.NOME_DLL);
    c.Config().SetEhUTF8(true);
    bool ok = false;
    // The application's own number notation is tried first, then one with the comma turned into a
    // point, in which "0,08" and "0.08" both read as 0.08. If neither works the constructor fails,
    // so no command goes out with a wrong layout version.
    versaoLayout = QLocale().toDouble(s.VERSAO_LAYOUT.trimmed(), &ok);
    if (!ok)
        versaoLayout = QLocale::c().toDouble(QString(s.VERSAO_LAYOUT.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
    if (!ok)
        throw EDAZuSATErro(QStringLiteral("\"%1\" não é uma versão de layout do SAT válida.").arg(s.VERSAO_LAYOUT));
    c.Config().infCFe_versaoDadosEnt = versaoLayout;
    c.Config().ide_CNPJ = s.CNPJ_SOFTHOUSE;
}

void TNotaFiscal::ConfigurarRedeSat()
{
    const ConstSAT &s = constSAT();
    sat::TRede &r = FDAZuSat->Rede();
    // The settings are plain integers, so they are clamped before the cast to an enum: for the
    // Wi-Fi security a 9 becomes 5 and a -1 becomes 0. The texts are copied as they are.
    r.tipoInter = static_cast<sat::TTipoInterface>(qBound(0, s.TIPOINTERFACE, 1));
    r.SSID = s.SSID;
    r.seg = static_cast<sat::TSegSemFio>(qBound(0, s.SEG, 5));
    r.codigo = s.CODIGO;
    r.tipoLan = static_cast<sat::TTipoLan>(qBound(0, s.TIPOLAN, 2));
    r.lanIP = s.LANIP;
    r.lanMask = s.LANMASK;
    r.lanGW = s.LANGW;
    r.lanDNS1 = s.LANDNS1;
    r.lanDNS2 = s.LANDNS2;
    r.usuario = s.USUARIO;
    r.senha = s.SENHA;
    r.proxy = s.PROXY;
    r.proxy_ip = s.PROXY_IP;
    r.proxy_porta = s.PROXY_PORTA;
    r.proxy_user = s.PROXY_USER;
    r.proxy_senha = s.PROXY_SENHA;
}

QJsonObject TNotaFiscal::Transmitir(Enum_Operacao operacao, const QJsonObject &pedido, int sessao)
{
    log(QStringLiteral("Transmitir"));
    // Declared before nf, so it is destroyed after it: the engine is not offered to another caller
    // until this one's library object is gone. It is also released when the constructor of nf
    // throws.
    const UsoDoSat uso;
    if (!uso.obtido())
        return respostaErro(QStringLiteral("SAT ocupado!\r\nAguardando resposta da sessão %1").arg(g_sessao.load()));
    TNotaFiscal nf;
    nf.sessaoPedida = sessao;
    const QDate hoje = core::agora().date();
    // An invalid device date also differs from today, so a failed status query ends here as well,
    // before anything fiscal is sent. A device still on 31/12 while the computer shows 01/01 is
    // refused until the two agree.
    if (hoje != nf.dataSAT) {
        const int codigo = nf.FDAZuSat->Resposta().codigoDeRetorno();
        // A status the device refused carries no date: its own message says why.
        if (codigo != 10000)
            nf.mensagemErro = CopiaMensagem(nf.FDAZuSat->Resposta().RetornoLst());
        else
            nf.mensagemErro = QStringLiteral("A data do computador (%1) é diferente da data do SAT (%2)")
                                  .arg(hoje.toString(QStringLiteral("dd/MM/yyyy")), nf.dataSAT.toString(QStringLiteral("dd/MM/yyyy")));
        return nf.GerarJsonRetorno(Enum_TipoRetorno::trErro);
    }
    switch (operacao) {
    case Enum_Operacao::opAutorizar: return nf.autorizarSAT(pedido);
    case Enum_Operacao::opCancelar: return nf.cancelarSAT(pedido);
    }
    // Reached only by a value that is neither of the two operations, for instance a number cast to
    // the enum.
    nf.mensagemErro = QStringLiteral("Não existe a operação solicitada.");
    return nf.GerarJsonRetorno(Enum_TipoRetorno::trErro);
}

QJsonObject TNotaFiscal::UltimaSessaoFiscal()
{
    return consultaSessao(QStringLiteral("UltimaSessaoFiscal"), [](sat::TDAZuSAT &s) { s.ConsultarUltimaSessaoFiscal(); });
}

QJsonObject TNotaFiscal::ConsultarSessao(int sessao)
{
    return consultaSessao(QStringLiteral("ConsultarSessao %1").arg(sessao), [sessao](sat::TDAZuSAT &s) { s.ConsultarNumeroSessao(sessao); });
}

// Common path of both queries. There is no comparison of dates here, so an earlier session can
// still be asked about when the clocks differ. A failure of the query becomes an error answer, but
// one in the constructor of nf goes to the caller.
QJsonObject TNotaFiscal::consultaSessao(const QString &nome, const std::function<void(sat::TDAZuSAT &)> &consulta)
{
    log(nome);
    const UsoDoSat uso;
    if (!uso.obtido())
        return respostaErro(QStringLiteral("SAT ocupado!\r\nAguardando resposta da sessão %1").arg(g_sessao.load()));
    TNotaFiscal nf;
    QJsonObject resposta;
    try {
        // The constructor has just read the status, so the serial number is taken from there
        // without another command, and is kept for the rest of the process.
        if (constSAT().NUM_SERIE_EQUIP.isEmpty())
            constSAT().NUM_SERIE_EQUIP = nf.FDAZuSat->Status().NSERIE;
        consulta(*nf.FDAZuSat);
        // 6000 is the code of an authorised sale. Its document is filed under the month of its own
        // issue, not of today, because the session asked about may be older; a sale of March
        // queried in April still lands in the March folder.
        if (nf.FDAZuSat->Resposta().codigoDeRetorno() == 6000) {
            sat::dznCFe::TCFe &cfe = nf.FDAZuSat->CFe();
            nf.gravar(nome,
                      constSAT().PATH_CFE_VENDA + cfe.ide.dEmi().toString(QStringLiteral("yyyy/MM/")) + QStringLiteral("CFe") +
                          cfe.infCFe.ID + QStringLiteral(".xml"),
                      [&](const QString &arquivo) { return cfe.SaveToFile(arquivo); });
        }
        resposta = nf.GerarJsonRetorno(Enum_TipoRetorno::trRetornoTransmissao);
    } catch (const std::exception &e) {
        nf.mensagemErro = QString::fromUtf8(e.what());
        resposta = nf.GerarJsonRetorno(Enum_TipoRetorno::trErro);
    }
    log(nome + QStringLiteral("    JSON RETORNO = ") + json(resposta));
    return resposta;
}

// The item joins the document before its fields are checked, so an error leaves it half filled.
// That exception ends autorizarSAT before the sending, and the incomplete document never reaches
// the device.
void TNotaFiscal::lerProduto(const QJsonObject &p, int nItem)
{
    sat::dznCFe::TDetCollectionItem &d = FDAZuSat->CFe().Det.New();
    d.nItem = nItem;
    sat::dznCFe::TProd &prod = d.Prod;
    prod.cProd = CampoObrigatorio(p, QStringLiteral("Prod_Codigo"));
    prod.cEAN = ObterValorCampo(p, QStringLiteral("Prod_EAN"));
    prod.xProd = CampoObrigatorio(p, QStringLiteral("Prod_Descricao"));
    prod.NCM = CampoObrigatorio(p, QStringLiteral("Prod_NCM"));
    prod.CEST = ObterValorCampo(p, QStringLiteral("Prod_CEST"));
    prod.CFOP = CampoObrigatorio(p, QStringLiteral("Prod_CFOP"));
    prod.uCom = CampoObrigatorio(p, QStringLiteral("Prod_Unidade"));
    // Quantity and unit price pass through Currency, so they keep four decimals: a quantity of
    // 1.23456 becomes 1.2346.
    prod.qCom = dfe::Decimal(valorObrigatorio(p, QStringLiteral("Prod_Quantidade")));
    prod.vUnCom = dfe::Decimal(valorObrigatorio(p, QStringLiteral("Prod_Unitario")));
    prod.vDesc = valor(p, QStringLiteral("Prod_Descto"));
    prod.vOutro = valor(p, QStringLiteral("Prod_Outros"));
    d.infAdProd = ObterValorCampo(p, QStringLiteral("Prod_InfAdic"));
    d.Imposto.vItem12741 = valor(p, QStringLiteral("Prod_Trib12741"));
    const QString regra = CampoObrigatorio(p, QStringLiteral("Prod_ArredTrunc"));
    if (regra == QLatin1String("A"))
        prod.indRegra = dfe::TpcnindRegra::irArredondamento;
    else if (regra == QLatin1String("T"))
        prod.indRegra = dfe::TpcnindRegra::irTruncamento;
    else
        throw EDAZuSATErro(QStringLiteral("Índice de Arredondamento/Truncamento não cadastrado [%1].").arg(regra));
    // The device works these three out itself from the quantity, the unit price and the rounding
    // rule chosen above, so they go as zero.
    prod.vProd = Currency();
    prod.vRatDesc = Currency();
    prod.vRatAcr = Currency();
    // Layouts before 0.08 have no field for the CEST, so it travels as a note to the tax
    // authority. The small margin absorbs the inexact double: 0.07 is below the limit and gets the
    // note, while 0.08 is not.
    if (versaoLayout < 0.08 - 1e-9 && !prod.CEST.trimmed().isEmpty()) {
        auto &obs = prod.obsFiscoDet.New();
        obs.xCampoDet = QStringLiteral("Cod. CEST");
        obs.xTextoDet = prod.CEST;
    }

    const QString origem = CampoObrigatorio(p, QStringLiteral("ICMS_Origem"));
    // Accepts a single character from 0 to 8, which keeps the cast below within the origin codes;
    // "9" and "10" are both refused.
    if (origem.size() != 1 || origem[0] < QLatin1Char('0') || origem[0] > QLatin1Char('8'))
        throw EDAZuSATErro(QStringLiteral("Origem do Produto não cadastrado [%1].").arg(origem));
    d.Imposto.ICMS.orig = static_cast<dfe::TdznOrigemMercadoria>(origem.toInt());
    const QString codigo = CampoObrigatorio(p, QStringLiteral("ICMS_CSTCSOSN"));
    // Starts as false so that a code found in neither list ends in the error below, just like one
    // the conversion refuses.
    bool ok = false;
    if (kCST.contains(codigo))
        d.Imposto.ICMS.CST = dfe::StrToCSTICMS(ok, codigo);
    else if (kCSOSN.contains(codigo))
        d.Imposto.ICMS.CSOSN = dfe::StrToCSOSNIcms(ok, codigo);
    if (!ok)
        throw EDAZuSATErro(QStringLiteral("CST/CSOSN do Produto não cadastrado [%1].").arg(codigo));
    d.Imposto.ICMS.pICMS = valor(p, QStringLiteral("ICMS_Perc"));
    d.Imposto.ICMS.vICMS = valor(p, QStringLiteral("ICMS_Valor"));

    const QString pis = CampoObrigatorio(p, QStringLiteral("PIS_CST"));
    d.Imposto.PIS.CST = dfe::StrToCSTPIS(ok, pis);
    // The length is checked besides the conversion, so a code without its leading zero is refused
    // even if the conversion would take it. COFINS follows the same rule.
    if (!ok || pis.size() != 2)
        throw EDAZuSATErro(QStringLiteral("PIS CST do Produto não cadastrado [%1].").arg(pis));
    // From here on a missing tax amount counts as zero instead of stopping the sale. The
    // percentage fields and the per-quantity fields are both copied, whatever the CST.
    d.Imposto.PIS.vBC = valor(p, QStringLiteral("PIS_vBC"));
    d.Imposto.PIS.pPIS = valor(p, QStringLiteral("PIS_Perc"));
    d.Imposto.PIS.qBCProd = valor(p, QStringLiteral("PIS_qBC"));
    d.Imposto.PIS.vPIS = valor(p, QStringLiteral("PIS_Valor"));
    d.Imposto.PIS.vAliqProd = valor(p, QStringLiteral("PIS_vAliqProd"));
    d.Imposto.PISST.vBc = valor(p, QStringLiteral("PISST_vBC"));
    d.Imposto.PISST.pPis = valor(p, QStringLiteral("PISST_Perc"));
    d.Imposto.PISST.qBCProd = valor(p, QStringLiteral("PISST_qBC"));
    d.Imposto.PISST.vPIS = valor(p, QStringLiteral("PISST_Valor"));
    d.Imposto.PISST.vAliqProd = valor(p, QStringLiteral("PISST_vAliqProd"));

    const QString cofins = CampoObrigatorio(p, QStringLiteral("COFINS_CST"));
    d.Imposto.COFINS.CST = dfe::StrToCSTCOFINS(ok, cofins);
    if (!ok || cofins.size() != 2)
        throw EDAZuSATErro(QStringLiteral("COFINS CST do Produto não cadastrado [%1].").arg(cofins));
    d.Imposto.COFINS.vBC = valor(p, QStringLiteral("COFINS_vBC"));
    d.Imposto.COFINS.pCOFINS = valor(p, QStringLiteral("COFINS_Perc"));
    d.Imposto.COFINS.vCOFINS = valor(p, QStringLiteral("COFINS_Valor"));
    d.Imposto.COFINS.qBCProd = valor(p, QStringLiteral("COFINS_qBC"));
    d.Imposto.COFINS.vAliqProd = valor(p, QStringLiteral("COFINS_vAliqProd"));
    d.Imposto.COFINSST.vBC = valor(p, QStringLiteral("COFINSST_vBC"));
    d.Imposto.COFINSST.pCOFINS = valor(p, QStringLiteral("COFINSST_Perc"));
    d.Imposto.COFINSST.vCOFINS = valor(p, QStringLiteral("COFINSST_Valor"));
    d.Imposto.COFINSST.qBCProd = valor(p, QStringLiteral("COFINSST_qBC"));
    d.Imposto.COFINSST.vAliqProd = valor(p, QStringLiteral("COFINSST_vAliqProd"));
}

void TNotaFiscal::lerPagamento(const QJsonObject &p)
{
    using MP = dfe::TdznCodigoMP;
    // The position in the table is the request's code minus one: 1 is cash, 3 takes codigos[2], a
    // credit card, and 10 is other. Reordering the table would change the payment reported.
    static const MP codigos[] = {MP::mpDinheiro, MP::mpCheque, MP::mpCartaodeCredito, MP::mpCartaodeDebito, MP::mpCreditoLoja,
                                 MP::mpValeAlimentacao, MP::mpValeRefeicao, MP::mpValePresente, MP::mpValeCombustivel,
                                 MP::mpOutros};
    const QString texto = CampoObrigatorio(p, QStringLiteral("formaPagto"));
    bool ok = false;
    const int forma = texto.toInt(&ok);
    // 17: instant payment (PIX), by its own code.
    if (!ok || ((forma < 1 || forma > 10) && forma != 17))
        throw EDAZuSATErro(QStringLiteral("Forma de Pagamento não cadastrado [%1].").arg(texto));
    sat::dznCFe::TMPCollectionItem &mp = FDAZuSat->CFe().Pagto.New();
    mp.cMP = forma == 17 ? MP::mpPagamentoInstantaneo : codigos[forma - 1];
    mp.vMP = valorObrigatorio(p, QStringLiteral("valor"), QStringLiteral("valor - FormaPagto"));
    mp.cAdmC = inteiro(ObterValorCampo(p, QStringLiteral("admCartao")));
}

// The till, environment and issuer go into the configuration first, then InicializaCFe starts a
// new document, and the rest of the request is written into it. Writing to the document before
// that call would lose the values. An exception anywhere in the step ends in guardado.
QJsonObject TNotaFiscal::autorizarSAT(const QJsonObject &pedido)
{
    return guardado(QStringLiteral("autorizarSAT"), pedido, [&] {
        sat::TDAZuSATConfig &cfg = FDAZuSat->Config();
        cfg.ide_numeroCaixa = inteiro(CampoObrigatorio(pedido, QStringLiteral("NumeroCaixa")));
        // Only the exact text "P" means production. A missing field or any other text selects the
        // test environment, and cancelarSAT reads it in the same way.
        cfg.ide_tpAmb = ObterValorCampo(pedido, QStringLiteral("Ambiente")) == QLatin1String("P") ? dfe::TdznTipoAmbiente::taProducao
                                                                                                   : dfe::TdznTipoAmbiente::taHomologacao;
        cfg.emit_CNPJ = digitos(CampoObrigatorio(pedido, QStringLiteral("Emit_CNPJ")));
        cfg.emit_IE = digitos(CampoObrigatorio(pedido, QStringLiteral("Emit_InscEst")));
        cfg.emit_IM = digitos(ObterValorCampo(pedido, QStringLiteral("Emit_InscMun")));
        cfg.emit_cRegTribISSQN = dfe::TdznRegTribISSQN::RTISSMicroempresaMunicipal;
        cfg.emit_indRatISSQN = dfe::TpcnindRatISSQN::irSim;
        const QString regime = CampoObrigatorio(pedido, QStringLiteral("Emit_RegTrib"));
        // Codes 1 and 2 both go out as Simples Nacional, since the document knows only two
        // regimes; 3 is the normal one.
        if (regime == QLatin1String("1") || regime == QLatin1String("2"))
            cfg.emit_cRegTrib = dfe::TdznRegTrib::RTSimplesNacional;
        else if (regime == QLatin1String("3"))
            cfg.emit_cRegTrib = dfe::TdznRegTrib::RTRegimeNormal;
        else
            throw EDAZuSATErro(QStringLiteral("Regime Tributário não cadastrado [%1].").arg(regime));

        FDAZuSat->InicializaCFe();
        sat::dznCFe::TCFe &cfe = FDAZuSat->CFe();
        cfe.Emit.xNome = ObterValorCampo(pedido, QStringLiteral("Emit_Nome"));

        // Has to come before the sale is sent, because the status query replaces the engine's last
        // response, from which the answer is built. It also runs outside enviar, so it does not
        // use up the session number the caller asked for.
        if (constSAT().NUM_SERIE_EQUIP.isEmpty()) {
            log(QStringLiteral("autorizarSAT   Obtendo Número Equipamento"));
            FDAZuSat->ConsultarStatusOperacional();
            constSAT().NUM_SERIE_EQUIP = FDAZuSat->Status().NSERIE;
            log(QStringLiteral("autorizarSAT   Número Equipamento: ") + constSAT().NUM_SERIE_EQUIP);
        }

        cfe.InfAdic.infCpl = ObterValorCampo(pedido, QStringLiteral("InfAdicCFe"));
        cfe.Dest.CNPJCPF = digitos(ObterValorCampo(pedido, QStringLiteral("Dest_CNPJCPF")));
        cfe.Dest.xNome = ObterValorCampo(pedido, QStringLiteral("Dest_Nome"));
        cfe.Entrega.xLgr = ObterValorCampo(pedido, QStringLiteral("Logradouro"));
        cfe.Entrega.nro = ObterValorCampo(pedido, QStringLiteral("Numero"));
        cfe.Entrega.xCpl = ObterValorCampo(pedido, QStringLiteral("Complemento"));
        cfe.Entrega.xBairro = ObterValorCampo(pedido, QStringLiteral("Bairro"));
        cfe.Entrega.xMun = ObterValorCampo(pedido, QStringLiteral("Municipio"));
        cfe.Entrega.UF = ObterValorCampo(pedido, QStringLiteral("Estado"));

        if (!pedido.contains(QStringLiteral("SecProdutos")))
            throw EDAZuSATErro(QStringLiteral("Não foi encontrado os produtos."));
        const QJsonArray produtos = pedido.value(QStringLiteral("SecProdutos")).toArray();
        for (int i = 0; i < produtos.size(); ++i)
            lerProduto(produtos[i].toObject(), i + 1);

        // The totals are taken from the request and not added up from the items, so the caller has
        // to keep them consistent. Only totCFe is required; the others count as zero when absent.
        cfe.Total.vCFeLei12741 = valor(pedido, QStringLiteral("vLei12741"));
        cfe.Total.vCFe = valorObrigatorio(pedido, QStringLiteral("totCFe"));
        cfe.Total.DescAcrEntr.vDescSubtot = valor(pedido, QStringLiteral("DescSubtotal"));
        cfe.Total.DescAcrEntr.vAcresSubtot = valor(pedido, QStringLiteral("AcrescSubtotal"));
        cfe.Total.ICMSTot.vICMS = valor(pedido, QStringLiteral("totICMS"));
        cfe.Total.ICMSTot.vDesc = valor(pedido, QStringLiteral("totDesc"));
        cfe.Total.ICMSTot.vPIS = valor(pedido, QStringLiteral("totPIS"));
        cfe.Total.ICMSTot.vCOFINS = valor(pedido, QStringLiteral("totCOFINS"));
        cfe.Total.ICMSTot.vPISST = valor(pedido, QStringLiteral("totPISST"));
        cfe.Total.ICMSTot.vCOFINSST = valor(pedido, QStringLiteral("totCOFINSST"));
        cfe.Total.ICMSTot.vOutro = valor(pedido, QStringLiteral("totOutros"));

        if (!pedido.contains(QStringLiteral("SecFormasPagtos")))
            throw EDAZuSATErro(QStringLiteral("Não foi encontrado as formas de pagamento."));
        const QJsonArray pagamentos = pedido.value(QStringLiteral("SecFormasPagtos")).toArray();
        for (const QJsonValue &p : pagamentos)
            lerPagamento(p.toObject());

        log(QStringLiteral("autorizarSAT    ENVIANDO..."));
        enviar([&] { FDAZuSat->EnviarDadosVenda(); });
        const QString chave = FDAZuSat->CFe().infCFe.ID;
        // An authorised sale goes to the month folder, under the name that a later cancellation
        // looks for. Any other result goes to the log folder with its own suffix, so a refused
        // document is not mistaken for a valid one.
        gravar(QStringLiteral("autorizarSAT"), FDAZuSat->Resposta().codigoDeRetorno() == 6000
                                                   ? QString(caminhoAut + QStringLiteral("CFe") + chave + QStringLiteral(".xml"))
                                                   : QString(constSAT().PATH_LOG_DAZU + QStringLiteral("CFe") + chave +
                                                             QStringLiteral("_autorizacao.xml")),
               [&](const QString &arquivo) { return FDAZuSat->CFe().SaveToFile(arquivo); });
    });
}

QJsonObject TNotaFiscal::cancelarSAT(const QJsonObject &pedido)
{
    return guardado(QStringLiteral("cancelarSAT"), pedido, [&] {
        sat::dznCFeCanc::TCFeCanc &canc = FDAZuSat->CFeCanc();
        canc.Clear();
        FDAZuSat->Config().ide_tpAmb = ObterValorCampo(pedido, QStringLiteral("Ambiente")) == QLatin1String("P")
                                           ? dfe::TdznTipoAmbiente::taProducao
                                           : dfe::TdznTipoAmbiente::taHomologacao;
        // Reducing the key to digits and adding the prefix again accepts it with or without "CFe"
        // in front.
        const QString chCanc = QStringLiteral("CFe") + digitos(CampoObrigatorio(pedido, QStringLiteral("ChaveAut")));
        const QString momento = CampoObrigatorio(pedido, QStringLiteral("DataHoraEmissao"));
        // The text has to match the pattern completely, as in "05/03/2024 14:07:00"; without the
        // seconds, or in ISO form, it is refused before anything is sent.
        const QDateTime emissao = QDateTime::fromString(momento, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        if (!emissao.isValid())
            throw EDAZuSATErro(QStringLiteral("Data e hora de emissão inválida [%1].").arg(momento));
        const int numeroCaixa = inteiro(CampoObrigatorio(pedido, QStringLiteral("NumeroCaixa")));

        FDAZuSat->InicializaCFe();
        canc.infCFe.chCanc = chCanc;
        canc.infCFe.setdEmi(emissao.date());
        canc.infCFe.sethEmi(emissao.time());
        canc.ide.CNPJ = constSAT().CNPJ_SOFTHOUSE;
        canc.ide.signAC = constSAT().ASSINATURA_AC_SAT;
        canc.ide.numeroCaixa = numeroCaixa;
        // The sale's file is in the folder of its own issue month.
        pastaVendaCancelada = constSAT().PATH_CFE_VENDA + emissao.date().toString(QStringLiteral("yyyy/MM/"));
        log(QStringLiteral("cancelarSAT   CANCELANDO..."));
        enviar([&] { FDAZuSat->CancelarUltimaVenda(chCanc.toLatin1(), canc.GerarXML(true)); });
        // 7000 is the code of a completed cancellation. The file goes by the device's current
        // month, unlike the sale's: a sale of 31/03 cancelled on 01/04 has its own XML under 03
        // and the cancellation under 04.
        gravar(QStringLiteral("cancelarSAT"), FDAZuSat->Resposta().codigoDeRetorno() == 7000
                                                  ? QString(caminhoCanc + QStringLiteral("CANC_") + chCanc + QStringLiteral(".xml"))
                                                  : QString(constSAT().PATH_LOG_DAZU + chCanc + QStringLiteral("_cancelamento.xml")),
               [&](const QString &arquivo) { return canc.SaveToFile(arquivo); });
    });
}

// Runs a step and always answers with JSON for a standard exception, logging the request before
// and the answer after. The flag semResposta is cleared first, so it is true at the end only if
// enviar set it during this step.
QJsonObject TNotaFiscal::guardado(const QString &nome, const QJsonObject &pedido, const std::function<void()> &passo)
{
    QJsonObject resposta;
    semResposta = false;
    try {
        log(nome + QStringLiteral("   ") + json(pedido));
        passo();
        resposta = GerarJsonRetorno(Enum_TipoRetorno::trRetornoTransmissao);
    } catch (const std::exception &e) {
        mensagemErro = QString::fromUtf8(e.what());
        resposta = GerarJsonRetorno(Enum_TipoRetorno::trErro);
        // The device may have completed the command although no answer came. The session number
        // replaces the null one, so the caller can ask ConsultarSessao about it before deciding to
        // send the sale again.
        if (semResposta) {
            resposta.insert(QStringLiteral("SemResposta"), true);
            resposta.insert(QStringLiteral("numeroSessao"), FDAZuSat->numeroSessao());
        }
    }
    log(nome + QStringLiteral("    JSON RETORNO = ") + json(resposta));
    return resposta;
}

// Runs the one command that changes fiscal state and classifies its failure. An error while the
// XML is being prepared comes before the callbacks set enviado, so it is reported as a plain
// error; a later one is reported as having an unknown outcome.
void TNotaFiscal::enviar(const std::function<void()> &comando)
{
    // The caller's session for this one command (not for a query it may nest).
    if (sessaoPedida > 0) {
        // The flag lives inside the lambda, which is why it is mutable. With sessaoPedida at
        // 123456 the first request for a number gets 123456, and any later one keeps the number
        // the library proposed.
        FDAZuSat->OnGetNumeroSessao = [s = sessaoPedida, usada = false](int &n) mutable {
            if (!usada)
                n = s;
            usada = true;
        };
    }
    // Removes the session callback on a normal return and on an exception alike, so later commands
    // of this engine go back to the library's own numbering.
    struct Restaura {
        sat::TDAZuSAT &c;
        ~Restaura() { c.OnGetNumeroSessao = nullptr; }
    } restaura{*FDAZuSat};
    try {
        comando();
    } catch (...) {
        // Once the library was called, a failure leaves the outcome unknown.
        semResposta = enviado;
        throw;
    }
}

// Runs after the device has answered, so a full disk or a missing folder must not turn an
// authorised sale into an error. The problem is kept in erroGravacao, logged, and added to the
// answer by GerarJsonRetorno.
void TNotaFiscal::gravar(const QString &nome, const QString &arquivo, const std::function<bool(const QString &)> &salvar)
{
    try {
        core::criarDiretorio(QFileInfo(arquivo).absolutePath());
        if (!salvar(arquivo))
            erroGravacao = QStringLiteral("Não foi possível gravar o arquivo %1").arg(arquivo);
    } catch (const std::exception &e) {
        erroGravacao = QString::fromUtf8(e.what());
    }
    if (!erroGravacao.isEmpty())
        log(nome + QStringLiteral("   ") + erroGravacao);
}

// An error answer uses only mensagemErro. The other kind reads the engine's last response and
// documents, so it has to be built before another command runs on the same engine.
QJsonObject TNotaFiscal::GerarJsonRetorno(Enum_TipoRetorno tipo)
{
    if (tipo == Enum_TipoRetorno::trErro)
        return respostaErro(mensagemErro);
    const sat::TDAZuSATResposta &r = FDAZuSat->Resposta();
    QJsonObject o;
    o.insert(QStringLiteral("tipo_fiscal"), constSAT().MODELO_SAT == 3 ? QStringLiteral("MFE") : QStringLiteral("SAT"));
    o.insert(QStringLiteral("numeroSessao"), r.numeroSessao());
    o.insert(QStringLiteral("codigoDeRetorno"), r.codigoDeRetorno());
    o.insert(QStringLiteral("mensagem"), CopiaMensagem(r.RetornoLst()));
    o.insert(QStringLiteral("serieSAT"), constSAT().NUM_SERIE_EQUIP);
    if (r.codigoDeRetorno() == 7000) {
        o.insert(QStringLiteral("XML"), QString::fromUtf8(FDAZuSat->CFeCanc().GetAsXMLString()));
        // Rebuilds the name under which autorizarSAT stored the sale: the folder of the issue
        // month, "CFe", the digits of the key and ".xml". If the file cannot be read, the
        // cancellation is still reported, with the reason in ErroXML_Aut.
        const QString arquivo = pastaVendaCancelada + QStringLiteral("CFe") + digitos(FDAZuSat->CFeCanc().infCFe.chCanc) +
                                QStringLiteral(".xml");
        QFile f(arquivo);
        if (f.open(QIODevice::ReadOnly))
            o.insert(QStringLiteral("XML_Aut"), QString::fromUtf8(f.readAll()));
        else
            o.insert(QStringLiteral("ErroXML_Aut"), QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(arquivo, f.errorString()));
        o.insert(QStringLiteral("Chave"), FDAZuSat->CFeCanc().infCFe.ID);
    } else {
        // Every code other than 7000 comes here, refusals included, so the presence of XML and
        // Chave does not prove an authorisation; callers have to go by codigoDeRetorno.
        o.insert(QStringLiteral("XML"), QString::fromUtf8(FDAZuSat->CFe().GetAsXMLString()));
        o.insert(QStringLiteral("Chave"), FDAZuSat->CFe().infCFe.ID);
    }
    if (!erroGravacao.isEmpty())
        o.insert(QStringLiteral("ErroGravacao"), erroGravacao);
    // The answer carries only the extracted message, so for any other code the complete list of
    // returned fields is kept in the log.
    if (r.codigoDeRetorno() != 6000 && r.codigoDeRetorno() != 7000)
        log(QStringLiteral("Retorno Extendido = ") + r.RetornoLst().join(QStringLiteral("\r\n")));
    return o;
}

} // namespace fiscal
