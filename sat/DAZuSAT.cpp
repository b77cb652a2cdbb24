/*
 * Drives a SAT fiscal device through a replaceable library binding and keeps the documents, status
 * and network settings its answers carry. Commands pass through Executar, which draws a session
 * number, marks the object busy, makes the call and hands the bytes to FinalizaComando for
 * checking. The parsed answer stays in m_Resposta, from which the command methods then decode
 * sale, cancellation, status or log data according to the return code. Inicializar must come
 * before the first command, and one command must end before the next begins. The rest names and
 * saves XML files, reads lots, validates, mails and prints, working mainly on m_CFe and m_CFeCanc.
 */
#include "sat/DAZuSAT.h"

#include "core/AppContext.h"
#include "dfe_base/DAZuDFeSSL.h"
#include "dfe_base/DAZuXmlDocument.h"
#include "platform/TextoUtil.h"
#include "sat/CFeTexto.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QRegularExpression>
#include <QStringDecoder>

namespace sat {

namespace {

const QString kErroSessao = QStringLiteral("ERRO: Sessao retornada pelo SAT [%1], diferente da enviada [%2].");

// Consumer and delivery data of a request are left out of the log.
QString semDadosPessoais(const QString &xml)
{
    // The back-reference pairs each opening tag with its own closing tag, the lazy match stops at
    // the first one, and the dot option lets an element span several lines. The tags stay in the
    // log, so it still shows that the data was present.
    static const QRegularExpression re(QStringLiteral("<(dest|entrega)>.*?</\\1>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    QString r = xml;
    r.replace(re, QStringLiteral("<\\1>***</\\1>"));
    return r;
}

// Secrets of the network document masked in the log.
QString semSegredosRede(const QString &xml)
{
    static const QRegularExpression re(QStringLiteral("<(codigo|senha|proxy_senha)>.*?</\\1>"),
                                       QRegularExpression::DotMatchesEverythingOption);
    QString r = xml;
    r.replace(re, QStringLiteral("<\\1>******</\\1>"));
    return r;
}

QString textoDeBytes(const QByteArray &b)
{
    // With the stateless flag, a sequence cut off at the end counts as an error at once instead of
    // being held for a next call, so such bytes also take the Windows-1252 path.
    auto dec = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString s = dec(b);
    return dec.hasError() ? platform::deWindows1252(b) : s;
}

bool temDeclaracao(const QByteArray &x)
{
    const int a = x.indexOf("<?");
    return a >= 0 && x.indexOf("?>", a + 2) >= 0;
}

// CalcCFeNomeArq and CalcCFeCancNomeArq build file names from the key, so it must be exactly 44
// ASCII digits; an empty key, or one that still has its "CFe" prefix, is refused.
bool chaveValida(const QString &chave)
{
    if (chave.size() != 44)
        return false;
    for (QChar c : chave)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString semPrefixoCFe(const QString &id)
{
    return id.startsWith(QLatin1String("CFe"), Qt::CaseInsensitive) ? id.mid(3) : id;
}

QString digitos(const QString &s) { return SoDigitos(s); }

// Sale and cancellation answers carry the consumer's CPF or CNPJ in field 10: left out of the log.
QString respostaParaLog(const QString &resposta)
{
    QStringList c = resposta.split(QLatin1Char('|'));
    // Field numbers start at 0, so more than 10 fields are needed before c[10] can be read. An
    // answer such as "1234|6000|..." with a filled field 10 is joined again with "***" there; the
    // rest go to the log unchanged.
    if (c.size() > 10 && (c[1].trimmed().toInt() == 6000 || c[1].trimmed().toInt() == 7000) && !c[10].isEmpty()) {
        c[10] = QStringLiteral("***");
        return c.join(QLatin1Char('|'));
    }
    return resposta;
}

} // namespace

// ---- ISatExtrato link ---------------------------------------------------------------------------

ISatExtrato::~ISatExtrato()
{
    // The link is held on both sides, so a printer that is destroyed must remove itself from the
    // SAT object, which would otherwise keep a dangling pointer.
    if (m_sat)
        m_sat->desligarExtrato(this);
}

// Does not write m_sat itself: SetExtrato updates both ends, and changing one here would leave the
// pair disagreeing. Passing null detaches from the current SAT object.
void ISatExtrato::SetDAZuSAT(TDAZuSAT *sat)
{
    if (sat == m_sat)
        return;
    if (sat)
        sat->SetExtrato(this);
    else if (m_sat)
        m_sat->SetExtrato(nullptr);
}

void TDAZuSAT::desligarExtrato(ISatExtrato *e)
{
    if (m_Extrato == e)
        m_Extrato = nullptr;
}

// Keeps the link one to one. The former printer forgets this object, then a SAT object that held
// the new printer loses it, and only then are the two ends joined. Ownership does not change:
// nothing is deleted here.
void TDAZuSAT::SetExtrato(ISatExtrato *value)
{
    if (value == m_Extrato)
        return;
    if (m_Extrato)
        m_Extrato->m_sat = nullptr;
    if (value && value->m_sat && value->m_sat != this)
        value->m_sat->m_Extrato = nullptr;
    m_Extrato = value;
    if (value)
        value->m_sat = this;
}

// ---- Lifecycle ----------------------------------------------------------------------------------

TDAZuSAT::TDAZuSAT()
    : m_SSL(std::make_unique<dfe::TDFeSSL>()),
      m_Config(std::make_unique<TDAZuSATConfig>(*this)),
      m_ConfigArquivos(std::make_unique<TDAZuSATConfigArquivos>(*this)),
      m_SAT(std::make_unique<TDAZuSATClass>(*this))
{
}

TDAZuSAT::~TDAZuSAT()
{
    // Without this the printer's own destructor would later call desligarExtrato on an object that
    // no longer exists.
    if (m_Extrato)
        m_Extrato->m_sat = nullptr;
}

// Replaces the library binding. The refusals come before m_SAT is touched, so a rejected model
// leaves the former binding and m_Modelo in place. It is allowed only while not initialised,
// because the binding in use would be destroyed here.
void TDAZuSAT::SetModelo(TDAZuSATModelo value)
{
    if (value == m_Modelo)
        return;
    if (m_Inicializado)
        throw EDAZuSATErro(QStringLiteral("Não é possível mudar o Modelo com o SAT Inicializado"));
    if (value == TDAZuSATModelo::mfe_Integrador_XML)
        throw EDAZuSATErro(QStringLiteral("Componente DAZuIntegrador não atribuido a DAZuSAT"));
    // The old binding is destroyed before the new one is built, so the two never exist together.
    m_SAT.reset();
    // On x86-64 Linux the two calling conventions are one: both models use the dynamic binding.
    if (value == TDAZuSATModelo::satDinamico_stdcall || value == TDAZuSATModelo::satDinamico_cdecl)
        m_SAT = std::make_unique<TDAZuSATDinamico_stdcall>(*this);
    else
        m_SAT = std::make_unique<TDAZuSATClass>(*this);
    m_Modelo = value;
}

// An empty value or one ending in "/" is taken as a folder and gets the default library name:
// "/opt/sat/" becomes "/opt/sat/libsat.so", and an empty value becomes "libsat.so", without a
// folder. Another value is used as the full name after trimming.
void TDAZuSAT::SetNomeDLL(const QString &value)
{
    if (value == m_NomeDLL)
        return;
    QString v = value.trimmed();
    if (v.isEmpty() || v.endsWith(QLatin1Char('/')))
        v += QStringLiteral("libsat.so");
    m_NomeDLL = v;
}

// Loads the binding first and marks the object initialised only when that did not throw. A second
// call returns at once, so the random generator is not seeded again and the version is not asked
// again.
void TDAZuSAT::Inicializar()
{
    if (m_Inicializado)
        return;
    if (m_Modelo == TDAZuSATModelo::satNenhum)
        throw EDAZuSATErro(QStringLiteral("Modelo de SAT não definido"));
    m_SAT->Inicializar();
    m_aleatorio.seed(std::random_device{}());
    DoLog(QStringLiteral("DAZuSAT.Inicializado"));
    // Must be set before VerificarVersaoSAT below, because that runs a real command and
    // IniciaComando refuses to start on an object that is not initialised.
    m_Inicializado = true;
    m_AguardandoResposta = false;
    m_PrefixoCFe = QStringLiteral("CFe");
    // A version set in the configuration wins; the device is asked only when it is zero or
    // negative. The result is stored, so a later Inicializar uses it without asking.
    if (m_Config->infCFe_versaoDadosEnt <= 0)
        m_Config->infCFe_versaoDadosEnt = VerificarVersaoSAT();
}

// Forgets what came from the device (status, answer and network settings) but leaves the sale and
// cancellation documents as they are. If the binding throws, the object still counts as
// initialised.
void TDAZuSAT::DesInicializar()
{
    if (!m_Inicializado)
        return;
    m_SAT->DesInicializar();
    DoLog(QStringLiteral("DAZuSAT.DesInicializado"));
    m_Inicializado = false;
    m_Status.Clear();
    m_Resposta.Clear();
    m_Rede.Clear();
}

void TDAZuSAT::VerificaInicializado() const
{
    if (!m_Inicializado)
        throw EDAZuSATErro(QStringLiteral("DAZuSAT não foi inicializado corretamente"));
}

// The code is asked for through the event at each call instead of being kept here; with no handler
// it is empty. It is handed over in Windows-1252.
QByteArray TDAZuSAT::codigoDeAtivacao() const
{
    QString c;
    if (OnGetcodigoDeAtivacao)
        OnGetcodigoDeAtivacao(c);
    return platform::paraWindows1252(c);
}

QString TDAZuSAT::signAC() const
{
    QString c;
    if (OnGetsignAC)
        OnGetsignAC(c);
    return c;
}

// ---- Command frame ------------------------------------------------------------------------------

void TDAZuSAT::SetAguardandoResposta(bool value)
{
    // The event reports changes only; setting the same value again fires nothing.
    if (value == m_AguardandoResposta)
        return;
    m_AguardandoResposta = value;
    if (OnAguardandoRespostaChange)
        OnAguardandoRespostaChange();
}

int TDAZuSAT::sortearSessao()
{
    // 0 is never drawn: an answer whose session field reads as 0 matches no command.
    std::uniform_int_distribution<int> d(1, 999998);
    int n = d(m_aleatorio);
    // The handler receives the drawn number and may replace it; what it leaves there is used as
    // the session, without a further check.
    if (OnGetNumeroSessao)
        OnGetNumeroSessao(n);
    return n;
}

// Opens a command. Both refusals come before any field changes, so a call made while busy does not
// disturb the session in progress. From here on, FinalizaComando is what frees the object again.
void TDAZuSAT::IniciaComando()
{
    VerificaInicializado();
    if (m_AguardandoResposta)
        throw EDAZuSATErro(QStringLiteral("SAT ocupado!\r\nAguardando resposta da sessão %1").arg(m_numeroSessao));
    // Zero means an ordinary command. The two session queries change it inside their call, which
    // runs after this point; a value set before Executar would be lost here.
    m_SessaoAVerificar = 0;
    m_numeroSessao = sortearSessao();
    m_RespostaComando.clear();
    m_ErroGravacao.clear();
    QString log = QStringLiteral("NumeroSessao: ") + QString::number(m_numeroSessao);
    if (!m_ComandoLog.isEmpty())
        log += QStringLiteral(" - Comando: ") + m_ComandoLog;
    DoLog(log);
    SetAguardandoResposta(true);
}

// Code page 65001 is UTF-8, and 0 counts as Windows-1252. Another number is looked up by name, 850
// as "CP850", and falls back to Windows-1252 when Qt has no decoder for it.
QString TDAZuSAT::decodificarResposta(const QByteArray &bytes) const
{
    const quint16 cp = m_Config->PaginaDeCodigo;
    if (cp == 65001)
        return QString::fromUtf8(bytes);
    if (cp == 0 || cp == 1252)
        return platform::deWindows1252(bytes);
    auto dec = QStringDecoder(QStringLiteral("CP%1").arg(cp).toLatin1().constData());
    return dec.isValid() ? QString(dec(bytes)) : platform::deWindows1252(bytes);
}

namespace {
// Fields an answer of this code needs to carry what is read from it: the document of a sale, a
// cancellation or an end-to-end test, the status fields, the log. Failure answers need none beyond
// session, code and message, in either form (with or without the 4-digit error field).
int camposDoCodigo(int codigo)
{
    // Each count is the highest field index read plus one: a sale's document is in field 6, hence
    // 7, and an end-to-end test's is in field 5, hence 6. Codes that fall to the default pass with
    // whatever number of fields they have.
    switch (codigo) {
    case 6000: case 7000: return 7;
    case 9000: return 6;
    case 10000: return 27; // LISTA_FINAL is left out by some devices
    case 15000: return 6;
    default: return 0;
    }
}

// The session field as a positive number; 0 when it is anything else.
int sessaoDaResposta(const QStringList &campos)
{
    // " 004321 " gives 4321; "abc", "-5" and an empty field give 0, which FinalizaComando treats
    // as no session at all.
    bool ok = false;
    const int n = campos.isEmpty() ? 0 : campos[0].trimmed().toInt(&ok, 10);
    return ok && n > 0 ? n : 0;
}
} // namespace

// Closes a command: keeps the answer, frees the object, then checks field count, session and the
// fields the code requires, in that order. A failed check throws, yet m_Resposta and
// m_RespostaComando already hold the answer by then. With verificarSessao false the checks are
// skipped, which is how Executar ends a call that threw.
QString TDAZuSAT::FinalizaComando(const QByteArray &AResult, bool verificarSessao, int minimoCampos)
{
    const QString resultado = decodificarResposta(AResult);
    m_RespostaComando = resultado;
    // Released before the checks, for two reasons: an exception below must not leave the object
    // busy, and the recovery further down starts a new command, which IniciaComando would refuse.
    SetAguardandoResposta(false);
    m_ComandoLog.clear();

    QString log = QStringLiteral("NumeroSessao: ") + QString::number(m_numeroSessao);
    if (!resultado.isEmpty())
        log += QStringLiteral(" - Resposta:") + respostaParaLog(resultado);
    DoLog(log);

    m_Resposta.SetRetornoStr(resultado);

    const int enviada = m_numeroSessao;
    const int recebida = sessaoDaResposta(m_Resposta.RetornoLst());
    const int campos = int(m_Resposta.RetornoLst().size());
    if (verificarSessao) {
        // A text without "|" gives fewer than two fields and so has no return code to judge. The
        // message quotes at most 200 characters of it.
        if (campos < 2)
            throw EDAZuSATErro(QStringLiteral("Resposta do SAT inválida (sessão %1): sem separador de campos \"|\": %2")
                                   .arg(enviada)
                                   .arg(resultado.isEmpty() ? QStringLiteral("resposta vazia") : resultado.left(200)));
        if (campos < minimoCampos)
            throw EDAZuSATErro(QStringLiteral("Resposta do SAT incompleta (sessão %1): %2 campos, esperados ao menos %3")
                                   .arg(enviada)
                                   .arg(campos)
                                   .arg(minimoCampos));
    }
    if (!verificarSessao) {
        // the call itself failed: nothing came from the device to check
    } else if (recebida != enviada || recebida == 0) {
        // m_SessaoAVerificar decides which foreign session is acceptable. At 0, none is: 1234 sent
        // and 1200 received is an error. During ConsultarNumeroSessao(1234), sent under say 5678,
        // an answer carrying 1234 is the wanted one. At -1, set by ConsultarUltimaSessaoFiscal,
        // whatever positive session comes back is accepted.
        if ((m_SessaoAVerificar >= 0 && recebida != m_SessaoAVerificar) || recebida == 0) {
            const QString erro = kErroSessao.arg(m_Resposta.RetornoLst().value(0).trimmed()).arg(enviada);
            DoLog(QStringLiteral("   ") + erro);
            if (ValidarNumeroSessaoResposta) {
                // The count runs across the nested queries started below, so it bounds the
                // recursion: with a limit of 2, the third mismatch in a row throws instead of
                // asking again.
                ++m_ErrosSessaoCount;
                if (m_ErrosSessaoCount > NumeroTentativasValidarSessao)
                    throw EDAZuSATErro(erro);
                // When the mismatch happened in a session query, the same target is asked for
                // again; otherwise the target is the command just sent. Asking for the query's own
                // number would lose track of the original sale.
                const int consultar = m_SessaoAVerificar > 0 ? m_SessaoAVerificar : enviada;
                DoLog(QStringLiteral("   Consultando Sessao [%1], tentativa: %2").arg(consultar).arg(m_ErrosSessaoCount));
                // Runs a whole command of its own, which replaces m_Resposta and m_numeroSessao.
                // The caller's decoding step reads m_Resposta, so it works on the recovered
                // answer.
                ConsultarNumeroSessao(consultar);
                return resultado;
            }
            // An answer that carries another session is never this command's result.
            throw EDAZuSATErro(erro);
        } else if (m_SessaoAVerificar > 0) {
            DoLog(QStringLiteral("   Sessao [%1] recuperada com sucesso").arg(m_SessaoAVerificar));
        }
    } else if (m_SessaoAVerificar > 0 && m_ErrosSessaoCount > 0 && m_Resposta.codigoDeRetorno() == 11003) {
        throw EDAZuSATErro(QStringLiteral("ERRO: SAT nao respondeu a sessao [%1]").arg(m_SessaoAVerificar));
    }
    // Reached only by an answer that was accepted or a call that failed, so the next command
    // starts with its full number of attempts.
    m_ErrosSessaoCount = 0;

    // Comes after the session check, so an answer that belongs to another command is recovered
    // rather than reported as short. A 6000 answer with 6 fields stops here, before the document
    // in field 6 is looked for.
    if (verificarSessao && campos < camposDoCodigo(m_Resposta.codigoDeRetorno()))
        throw EDAZuSATErro(QStringLiteral("Resposta do SAT incompleta (sessão %1): código %2 com %3 campos, esperados %4")
                               .arg(enviada)
                               .arg(m_Resposta.codigoDeRetorno())
                               .arg(campos)
                               .arg(camposDoCodigo(m_Resposta.codigoDeRetorno())));

    if (OnMensagemSEFAZ && (m_Resposta.codigoSEFAZ() > 0 || !m_Resposta.mensagemSEFAZ().isEmpty()))
        OnMensagemSEFAZ(m_Resposta.codigoSEFAZ(), m_Resposta.mensagemSEFAZ());
    return resultado;
}

// Wraps one device call. The callback runs after IniciaComando, so inside it m_numeroSessao is
// already the number of this command. comandoLog is written to the log as given, so callers must
// mask personal data and codes before passing it.
QString TDAZuSAT::Executar(const QString &comandoLog, const std::function<QByteArray()> &chamar, int minimoCampos)
{
    m_ComandoLog = comandoLog;
    IniciaComando();
    QByteArray resposta;
    try {
        resposta = chamar();
        if (m_SAT->UltimaRespostaNula())
            DoLog(QStringLiteral("   ERRO: Biblioteca do SAT devolveu resposta nula"));
    } catch (...) {
        try {
            // The empty answer is there only to close the command: it clears the busy flag and the
            // command text. An exception raised while closing is swallowed so that the rethrow
            // below reports the original one.
            FinalizaComando(QByteArray(), false);
        } catch (...) {
            // the failure of the call is the one reported
        }
        throw;
    }
    return FinalizaComando(resposta, true, minimoCampos);
}

// Bytes that already declare UTF-8 pass unchanged. Others are decoded as UTF-8 or, failing that,
// Windows-1252, and come back as UTF-8 with the declaration in front.
QByteArray TDAZuSAT::paraUTF8(const QByteArray &xml) const
{
    if (DeclaraUTF8(xml))
        return xml;
    return ComDeclaracaoUTF8(textoDeBytes(xml));
}

// Turns a parser error into EDAZuSATErro with the session number, so callers of a command see a
// malformed document as the same exception type as other bad answers.
template <typename Documento>
void TDAZuSAT::lerDocumento(Documento &documento, const QByteArray &xml) const
{
    try {
        documento.SetXMLString(xml);
    } catch (const dfe::EDAZuXmlException &e) {
        throw EDAZuSATErro(QStringLiteral("Documento inválido na resposta do SAT (sessão %1): ").arg(m_numeroSessao) +
                           e.message());
    }
}

QByteArray TDAZuSAT::documentoDoCampo(int campo) const
{
    // Fields are counted from 0, so reading field 6 needs 7 of them.
    exigirCampos(campo + 1);
    const QByteArray doc = QByteArray::fromBase64(m_Resposta.RetornoLst()[campo].trimmed().toLatin1());
    // Checked after decoding, so a field that was filled but decodes to nothing or to blanks is
    // also refused, and m_CFe or m_CFeCanc is not overwritten by an empty document.
    if (doc.trimmed().isEmpty())
        throw EDAZuSATErro(QStringLiteral("Resposta do SAT incompleta: documento vazio no campo %1").arg(campo));
    return doc;
}

void TDAZuSAT::exigirCampos(int minimo) const
{
    const int n = int(m_Resposta.RetornoLst().size());
    if (n < minimo)
        throw EDAZuSATErro(QStringLiteral("Resposta do SAT incompleta: %1 campos, esperados ao menos %2").arg(n).arg(minimo));
}

// ---- Commands -----------------------------------------------------------------------------------

QString TDAZuSAT::AssociarAssinatura(const QString &CNPJvalue, const QString &assinaturaCNPJs)
{
    const QString cnpj = digitos(CNPJvalue);
    return Executar(QStringLiteral("AssociarAssinatura( ") + cnpj + QStringLiteral(", ") + assinaturaCNPJs + QStringLiteral(" )"),
                    [&] { return m_SAT->AssociarAssinatura(cnpj.toLatin1(), platform::paraWindows1252(assinaturaCNPJs)); });
}

QString TDAZuSAT::AtivarSAT(int subComando, const QString &CNPJ, int cUF)
{
    const QString cnpj = digitos(CNPJ);
    return Executar(QStringLiteral("AtivarSAT( %1, %2, %3 )").arg(subComando).arg(cnpj).arg(cUF),
                    [&] { return m_SAT->AtivarSAT(subComando, cnpj.toLatin1(), cUF); });
}

QString TDAZuSAT::AtualizarSoftwareSAT()
{
    return Executar(QStringLiteral("AtualizarSoftwareSAT"), [&] { return m_SAT->AtualizarSoftwareSAT(); });
}

QString TDAZuSAT::BloquearSAT()
{
    return Executar(QStringLiteral("BloquearSAT"), [&] { return m_SAT->BloquearSAT(); });
}

QString TDAZuSAT::DesbloquearSAT()
{
    return Executar(QStringLiteral("DesbloquearSAT"), [&] { return m_SAT->DesbloquearSAT(); });
}

// Sends a cancellation already written as XML. With SalvarEnvio on, the file is named from
// m_CFeCanc and not from the arguments, so m_CFeCanc must hold a valid key beforehand; otherwise
// naming throws and nothing is sent. A 7000 answer then replaces m_CFeCanc with the device's
// document.
QString TDAZuSAT::CancelarUltimaVenda(const QByteArray &chave, const QByteArray &dadosCancelamento)
{
    const QByteArray ch = chave.trimmed();
    if (ch.isEmpty())
        throw EDAZuSATErro(QStringLiteral("Parâmetro: \"chave\" não informado"));
    QByteArray dados = dadosCancelamento.trimmed();
    if (dados.isEmpty())
        throw EDAZuSATErro(QStringLiteral("Parâmetro: \"dadosCancelamento\" não informado"));
    dados = paraUTF8(dados);
    if (m_ConfigArquivos->SalvarEnvio) {
        // Saved before the command starts, since this name depends on the key alone; the sale's
        // file needs the session number and is therefore saved inside the call.
        const QString nome = CalcCFeCancNomeArq(m_ConfigArquivos->PastaEnvio(), QString(), QStringLiteral("-env"));
        gravarEnviado(nome, dados, true, "  Gravando XML Cancelamento enviado: ");
    }
    const QString resultado = Executar(
        QStringLiteral("CancelarUltimaVenda( ") + QString::fromLatin1(ch) + QStringLiteral(", ") +
            semDadosPessoais(QString::fromUtf8(dados)) + QStringLiteral(" )"),
        [&] {
            // The event may answer in place of the library: the binding is called only when the
            // handler left the answer empty. The other commands that have an event work the same
            // way.
            QByteArray r;
            if (OnCancelarUltimaVenda)
                OnCancelarUltimaVenda(dados, r);
            if (r.isEmpty())
                r = m_SAT->CancelarUltimaVenda(ch, dados);
            return r;
        });
    DecodificaRetorno7000();
    return resultado;
}

// Cancels the sale held in m_CFe: the request is derived from that document, so it must still be
// the sale to cancel, with its key, issuer and signature loaded.
QString TDAZuSAT::CancelarUltimaVenda()
{
    CFe2CFeCanc();
    const QByteArray xml = m_CFeCanc.GerarXML(true);
    return CancelarUltimaVenda(m_CFeCanc.infCFe.chCanc.toLatin1(), xml);
}

QString TDAZuSAT::ComunicarCertificadoICPBRASIL(const QByteArray &certificado)
{
    return Executar(QStringLiteral("ComunicarCertificadoICPBRASIL( ") + QString::fromLatin1(certificado) + QStringLiteral(" )"),
                    [&] { return m_SAT->ComunicarCertificadoICPBRASIL(certificado); });
}

// Given data is first read into m_Rede, so m_Rede matches what is sent; empty data means the
// settings already in m_Rede are sent instead.
QString TDAZuSAT::ConfigurarInterfaceDeRede(const QByteArray &dadosConfiguracao)
{
    QByteArray dados = dadosConfiguracao;
    if (!dados.isEmpty())
        m_Rede.SetXMLString(dados);
    else
        dados = m_Rede.GetXMLString();
    return Executar(QStringLiteral("ConfigurarInterfaceDeRede( ") + semSegredosRede(QString::fromUtf8(dados)) + QStringLiteral(" )"),
                    [&] { return m_SAT->ConfigurarInterfaceDeRede(dados); });
}

QString TDAZuSAT::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    const QString resultado = Executar(QStringLiteral("ConsultarNumeroSessao( %1 )").arg(cNumeroDeSessao), [&] {
        // Set here and not before Executar, because IniciaComando resets it to zero. It lets
        // FinalizaComando accept an answer that carries the queried session instead of the one
        // just sent.
        m_SessaoAVerificar = cNumeroDeSessao;
        QByteArray r;
        if (OnConsultarNumeroSessao)
            OnConsultarNumeroSessao(QByteArray::number(cNumeroDeSessao), r);
        if (r.isEmpty())
            r = m_SAT->ConsultarNumeroSessao(cNumeroDeSessao);
        return r;
    });
    // The queried session may have been a sale or a cancellation. Each decoder checks its own
    // return code and does nothing otherwise, so at most one of them acts.
    DecodificaRetorno6000();
    DecodificaRetorno7000();
    return resultado;
}

QString TDAZuSAT::ConsultarUltimaSessaoFiscal()
{
    const QString resultado = Executar(QStringLiteral("ConsultarUltimaSessaoFiscal"), [&] {
        // A negative value tells FinalizaComando that the session of the answer cannot be known in
        // advance; only an unreadable or zero session is still an error.
        m_SessaoAVerificar = -1;
        QByteArray r;
        if (OnConsultarUltimaSessaoFiscal)
            OnConsultarUltimaSessaoFiscal(r);
        if (r.isEmpty())
            r = m_SAT->ConsultarUltimaSessaoFiscal();
        return r;
    });
    DecodificaRetorno6000();
    DecodificaRetorno7000();
    return resultado;
}

QString TDAZuSAT::ConsultarSAT()
{
    return Executar(QStringLiteral("ConsultarSAT"), [&] {
        QByteArray r;
        if (OnConsultarSAT)
            OnConsultarSAT(r);
        if (r.isEmpty())
            r = m_SAT->ConsultarSAT();
        return r;
    });
}

// Fills m_Status and the LAN part of m_Rede from a 10000 answer. The fields are positional, and
// the MAC address in field 8 sits among the network fields although it belongs to the status.
void TDAZuSAT::lerStatus()
{
    // Everything is checked before anything is filled.
    exigirCampos(27);
    const QStringList &c = m_Resposta.RetornoLst();
    bool ok = false;
    m_Rede.tipoLan = StrToTipoLan(ok, c[6]);
    m_Rede.lanIP = c[7];
    m_Rede.lanMask = c[9];
    m_Rede.lanGW = c[10];
    m_Rede.lanDNS1 = c[11];
    m_Rede.lanDNS2 = c[12];
    m_Status.Clear();
    m_Status.NSERIE = c[5];
    m_Status.LAN_MAC = c[8];
    m_Status.STATUS_LAN = TDAZuSATStatus::StrToStatusLan(ok, c[13]);
    m_Status.NIVEL_BATERIA = TDAZuSATStatus::StrToNivelBateria(ok, c[14]);
    m_Status.MT_TOTAL = c[15];
    m_Status.MT_USADA = c[16];
    m_Status.DH_ATUAL = LerTimestampSAT(c[17]);
    m_Status.VER_SB = c[18];
    m_Status.VER_LAYOUT = c[19];
    m_Status.ULTIMO_CFe = c[20];
    m_Status.LISTA_INICIAL = c[21];
    int i = 22;
    // With 28 fields, LISTA_FINAL is field 22 and the next five values are 23 to 27. With 27 it is
    // absent and they are 22 to 26, so the last index read stays within the list in both layouts.
    if (c.size() >= 28)
        m_Status.LISTA_FINAL = c[i++];
    m_Status.DH_CFe = LerTimestampSAT(c[i]);
    m_Status.DH_ULTIMA = LerTimestampSAT(c[i + 1]);
    m_Status.CERT_EMISSAO = LerTimestampSAT(c[i + 2]);
    m_Status.CERT_VENCIMENTO = LerTimestampSAT(c[i + 3]);
    const QString estado = c[i + 4].trimmed();
    // The state may come as a number or as text: a number is stored as it is, and only other text
    // goes through the conversion.
    bool numero = false;
    const int v = estado.toInt(&numero);
    m_Status.ESTADO_OPERACAO = numero ? v : TDAZuSATStatus::StrToEstadoOperacao(ok, estado);
}

QString TDAZuSAT::ConsultarStatusOperacional()
{
    const QString resultado = Executar(QStringLiteral("ConsultarStatusOperacional"), [&] {
        QByteArray r;
        if (OnConsultaStatusOperacional)
            OnConsultaStatusOperacional(r);
        if (r.isEmpty())
            r = m_SAT->ConsultarStatusOperacional();
        return r;
    });
    if (m_Resposta.codigoDeRetorno() == 10000)
        lerStatus();
    return resultado;
}

// Sends a sale given as XML, without needing m_CFe beforehand unless a file is saved. After a 6000
// answer, m_CFe is replaced by the document the device returned, so later printing, mailing and
// cancelling use that one.
QString TDAZuSAT::EnviarDadosVenda(const QByteArray &dadosVenda)
{
    QByteArray dados = dadosVenda.trimmed();
    if (dados.isEmpty())
        throw EDAZuSATErro(QStringLiteral("Parâmetro: \"dadosVenda\" não informado"));
    dados = paraUTF8(dados);
    const QString resultado = Executar(
        QStringLiteral("EnviarDadosVenda( ") + semDadosPessoais(QString::fromUtf8(dados)) + QStringLiteral(" )"), [&] {
            // Done inside the call because the name contains the session number, padded to six
            // digits: 1234 becomes "001234". A file that cannot be written throws here, so the
            // sale is not sent and Executar closes the command.
            if (m_ConfigArquivos->SalvarEnvio) {
                const QString nome = m_ConfigArquivos->PrefixoArqCFe + core::agora().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('-') +
                                     QStringLiteral("%1").arg(m_numeroSessao, 6, 10, QLatin1Char('0'));
                gravarEnviado(CalcCFeNomeArq(m_ConfigArquivos->PastaEnvio(), nome, QStringLiteral("-env")), dados, false,
                              "  Gravando XML Venda enviado: ");
            }
            DoLog(QStringLiteral("  Inicio do Envio"));
            // The measured time covers the event handler as well as the library, but not the
            // saving of the file above.
            QElapsedTimer t;
            t.start();
            QByteArray r;
            if (OnEnviarDadosVenda)
                OnEnviarDadosVenda(dados, r);
            if (r.isEmpty())
                r = m_SAT->EnviarDadosVenda(dados);
            DoLog(QStringLiteral("  Tempo de Processamento: ") + QString::number(double(t.elapsed()) / 1000.0, 'f', 3) +
                  QStringLiteral(" segundos"));
            return r;
        });
    DecodificaRetorno6000();
    return resultado;
}

QString TDAZuSAT::EnviarDadosVenda() { return EnviarDadosVenda(m_CFe.GerarXML(true)); }

// Gives the decoded log bytes of a 15000 answer and empty bytes for another code. Emptiness alone
// therefore does not tell a refusal from an empty log; the return code does.
QByteArray TDAZuSAT::extrairLogsBytes()
{
    Executar(QStringLiteral("ExtrairLogs"), [&] {
        QByteArray r;
        if (OnExtrairLogs)
            OnExtrairLogs(r);
        if (r.isEmpty())
            r = m_SAT->ExtrairLogs();
        return r;
    });
    if (m_Resposta.RetornoLst().size() > 5 && m_Resposta.codigoDeRetorno() == 15000)
        return QByteArray::fromBase64(m_Resposta.RetornoLst()[5].toLatin1());
    return {};
}

void TDAZuSAT::ExtrairLogs(QIODevice &AStream)
{
    const QByteArray b = extrairLogsBytes();
    // The same test again, so that the stream is emptied only when the device really sent logs;
    // after another answer its old content stays.
    if (m_Resposta.RetornoLst().size() > 5 && m_Resposta.codigoDeRetorno() == 15000) {
        // Buffers and files are cut to zero and rewound, so a shorter log leaves no tail of the
        // old one. Other devices are written from their current position.
        if (auto *buf = qobject_cast<QBuffer *>(&AStream)) {
            buf->buffer().clear();
            buf->seek(0);
        } else if (auto *f = qobject_cast<QFileDevice *>(&AStream)) {
            f->resize(0);
            f->seek(0);
        }
        AStream.write(b);
    }
}

void TDAZuSAT::ExtrairLogs(QStringList &AStringList)
{
    const QByteArray b = extrairLogsBytes();
    AStringList.clear();
    QString t = textoDeBytes(b);
    // After this, "a\r\nb\r\n" is "a\nb\n", which splits into "a", "b" and an empty piece. That
    // last piece is only the final line break and is dropped below, which also turns an empty log
    // into an empty list.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    AStringList = t.split(QLatin1Char('\n'));
    if (!AStringList.isEmpty() && AStringList.last().isEmpty())
        AStringList.removeLast();
}

void TDAZuSAT::ExtrairLogs(const QString &NomeArquivo)
{
    // Checked before the device is asked, since extracting the logs is a full command.
    if (NomeArquivo.trimmed().isEmpty())
        throw EDAZuSATErro(QStringLiteral("Nome para Arquivo de Log não especificado"));
    QStringList linhas;
    ExtrairLogs(linhas);
    QByteArray dados;
    for (const QString &l : linhas)
        dados += l.toUtf8() + '\n';
    GravarArquivo(NomeArquivo, dados);
}

// The data goes to the library exactly as given: unlike EnviarDadosVenda, nothing is trimmed or
// converted to UTF-8. A 9000 answer carries its document in field 5, not 6, and that document
// replaces m_CFe.
QString TDAZuSAT::TesteFimAFim(const QByteArray &dadosVenda)
{
    const QString resultado = Executar(QStringLiteral("TesteFimAFim(") + semDadosPessoais(textoDeBytes(dadosVenda)) + QStringLiteral(" )"),
                                       [&] {
                                           if (m_ConfigArquivos->SalvarEnvio) {
                                               const QString nome = m_ConfigArquivos->PrefixoArqCFe + core::agora().toString(QStringLiteral("yyyyMMddHHmmss")) +
                                                                    QLatin1Char('-') +
                                                                    QStringLiteral("%1").arg(m_numeroSessao, 6, 10, QLatin1Char('0'));
                                               gravarEnviado(CalcCFeNomeArq(m_ConfigArquivos->PastaEnvio(), nome,
                                                                            QStringLiteral("-teste-env")),
                                                             dadosVenda, false, "  Gravando XML TesteFimAFim enviado: ");
                                           }
                                           return m_SAT->TesteFimAFim(dadosVenda);
                                       });
    if (m_Resposta.codigoDeRetorno() == 9000) {
        lerDocumento(m_CFe, documentoDoCampo(5));
        if (m_ConfigArquivos->SalvarCFe)
            gravarRecebido(m_ConfigArquivos->PastaCFeVenda(), QStringLiteral("-teste"), false,
                           "  Gravando XML TesteFimAFim recebido: ");
    }
    return resultado;
}

QString TDAZuSAT::TrocarCodigoDeAtivacao(const QByteArray &codigoDeAtivacaoOuEmergencia, int opcao, const QByteArray &novoCodigo)
{
    // Only the option is logged; both activation codes are replaced by asterisks because Executar
    // writes this text to the log.
    return Executar(QStringLiteral("TrocarCodigoDeAtivacao(********, %1, ******** )").arg(opcao),
                    [&] { return m_SAT->TrocarCodigoDeAtivacao(codigoDeAtivacaoOuEmergencia, opcao, novoCodigo); });
}

// Returns the layout version the device reports, and refreshes m_Status on the way. A VersaoLayout
// of zero or less asks for no minimum; with 0.08 asked and "0.07" reported it throws.
double TDAZuSAT::VerificarVersaoSAT(double VersaoLayout)
{
    ConsultarStatusOperacional();
    if (m_Resposta.codigoDeRetorno() != 10000)
        throw EDAZuSATErro(QStringLiteral("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional"));
    bool ok = false;
    double versao = m_Status.VER_LAYOUT.trimmed().toDouble(&ok);
    // Unreadable text is mapped to -1, so it fails the same test as a zero or negative version.
    if (!ok)
        versao = -1;
    if (versao <= 0)
        throw EDAZuSATErro(QStringLiteral("VerificarVersaoSAT: Falha ao ler versão do SAT"));
    if (VersaoLayout > 0 && versao < VersaoLayout)
        throw EDAZuSATErro(QStringLiteral("VerificarVersaoSAT: SAT não suporta a versão [%1]").arg(VersaoLayout, 0, 'f', 2));
    return versao;
}

// ---- Logging ------------------------------------------------------------------------------------

void TDAZuSAT::DoLog(const QString &AString)
{
    bool tratado = false;
    if (OnGravarLog)
        OnGravarLog(AString, tratado);
    // A handler that sets tratado to true takes the line over; otherwise it also goes to the file,
    // even when a handler has seen it.
    if (!tratado)
        GravaLog(AString);
}

void TDAZuSAT::GravaLog(const QString &AString)
{
    if (ArqLOG.isEmpty())
        return;
    QFile f(ArqLOG);
    // Logging gives up silently, so an unset name or a file that cannot be opened does not
    // interrupt a command.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString linha = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss:zzz")) +
                          QStringLiteral(" - ") + AString + QStringLiteral("\r\n");
    f.write(linha.toUtf8());
}

// ---- Documents ----------------------------------------------------------------------------------

void TDAZuSAT::InicializaCFe(dznCFe::TCFe *ACFe)
{
    dznCFe::TCFe &c = ACFe ? *ACFe : m_CFe;
    c.Clear();
    c.ide.CNPJ = m_Config->ide_CNPJ;
    c.ide.tpAmb = m_Config->ide_tpAmb;
    c.ide.numeroCaixa = m_Config->ide_numeroCaixa;
    c.ide.signAC = signAC();
    c.ide.modelo = 59;
    c.Emit.CNPJ = m_Config->emit_CNPJ;
    c.Emit.IE = m_Config->emit_IE;
    c.Emit.IM = m_Config->emit_IM;
    c.Emit.cRegTrib = m_Config->emit_cRegTrib;
    c.Emit.cRegTribISSQN = m_Config->emit_cRegTribISSQN;
    c.Emit.indRatISSQN = m_Config->emit_indRatISSQN;
    c.infCFe.versaoDadosEnt = core::Currency::fromDouble(m_Config->infCFe_versaoDadosEnt);
}

void TDAZuSAT::CFe2CFeCanc()
{
    m_CFeCanc.Clear();
    m_CFeCanc.infCFe.versao = m_CFe.infCFe.versao.toDouble();
    // The prefix is added without looking, so the sale's ID is expected to be the bare key: 44
    // digits become "CFe" plus 44 digits.
    m_CFeCanc.infCFe.chCanc = m_PrefixoCFe + m_CFe.infCFe.ID;
    m_CFeCanc.infCFe.setdEmi(m_CFe.ide.dEmi());
    m_CFeCanc.infCFe.sethEmi(m_CFe.ide.hEmi());
    m_CFeCanc.ide.CNPJ = m_CFe.ide.CNPJ;
    m_CFeCanc.ide.signAC = m_CFe.ide.signAC;
    m_CFeCanc.ide.numeroCaixa = m_CFe.ide.numeroCaixa;
    m_CFeCanc.Dest.CNPJCPF = m_CFe.Dest.CNPJCPF;
}

// Errors are left to the caller, unlike in gravarRecebido: nothing has reached the device yet, so
// stopping the command is still possible.
void TDAZuSAT::gravarEnviado(const QString &nome, const QByteArray &dados, bool, const char *textoLog)
{
    GravarArquivo(nome, dados);
    DoLog(QString::fromUtf8(textoLog) + nome);
}

// A document the device has answered is already valid: a failure to save it is kept apart and
// does not undo the answer.
void TDAZuSAT::gravarRecebido(const QString &pasta, const QString &sufixo, bool cancelamento, const char *textoLog)
{
    try {
        // Naming is inside the try as well, because it can throw for an invalid key or a folder
        // that cannot be created, and neither may undo an answered sale.
        const QString nome = cancelamento ? CalcCFeCancNomeArq(pasta, QString(), sufixo) : CalcCFeNomeArq(pasta, QString(), sufixo);
        if (cancelamento)
            m_CFeCanc.SaveToFile(nome);
        else
            m_CFe.SaveToFile(nome);
        DoLog(QString::fromUtf8(textoLog) + nome);
    } catch (const std::exception &e) {
        const auto *d = dynamic_cast<const platform::EDAZuException *>(&e);
        // Kept until the next command starts, when IniciaComando clears it, so it has to be read
        // right after the command whose document was to be saved.
        m_ErroGravacao = d ? d->message() : QString::fromLocal8Bit(e.what());
        DoLog(QStringLiteral("   ERRO ao gravar XML: ") + m_ErroGravacao);
    }
}

void TDAZuSAT::DecodificaRetorno6000()
{
    if (m_Resposta.codigoDeRetorno() != 6000)
        return;
    // A 6000 answer without a usable document throws here, before m_CFe is touched. The
    // declaration is added only when there is none, since XML allows just one, at the very start.
    QByteArray xml = documentoDoCampo(6);
    if (!temDeclaracao(xml))
        xml.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    lerDocumento(m_CFe, xml);
    if (m_ConfigArquivos->SalvarCFe)
        gravarRecebido(m_ConfigArquivos->PastaCFeVenda(), QString(), false, "  Gravando XML Venda recebido: ");
}

void TDAZuSAT::DecodificaRetorno7000()
{
    if (m_Resposta.codigoDeRetorno() != 7000)
        return;
    lerDocumento(m_CFeCanc, documentoDoCampo(6));
    if (m_ConfigArquivos->SalvarCFeCanc)
        gravarRecebido(m_ConfigArquivos->PastaCFeCancelamento(), QString(), true, "  Gravando XML Cancelamento recebido: ");
}

// Creates the folder, since GravarArquivo does not. The parts are joined as they are, so pasta
// must already end with its separator and extensao must bring its own dot.
static QString nomeCompleto(const QString &pasta, const QString &nome, const QString &sufixo, const QString &extensao)
{
    if (!QDir().mkpath(pasta))
        throw EDAZuSATErro(QStringLiteral("Não foi possível criar a pasta: ") + pasta);
    return pasta + nome + sufixo + extensao;
}

// A given name is used as it is; an empty one is built from the key in m_CFe, with or without its
// "CFe" prefix. In both cases the folder depends on the issuer and emission date in m_CFe, and it
// is created on disk as a side effect.
QString TDAZuSAT::CalcCFeNomeArq(const QString &Pasta, const QString &NomeArquivo, const QString &Sufixo, const QString &Extensao)
{
    QString nome = NomeArquivo;
    if (nome.isEmpty()) {
        const QString chave = semPrefixoCFe(m_CFe.infCFe.ID);
        if (!chaveValida(chave))
            throw EDAZuSATErro(QStringLiteral("Chave do CF-e inválida para o nome do arquivo: \"%1\"").arg(m_CFe.infCFe.ID));
        nome = m_ConfigArquivos->PrefixoArqCFe + chave;
    }
    const QString pasta = m_ConfigArquivos->CalcPath(Pasta, m_CFe.Emit.CNPJ, m_CFe.ide.dhEmi());
    return nomeCompleto(pasta, nome, Sufixo, Extensao);
}

QString TDAZuSAT::CalcCFeCancNomeArq(const QString &Pasta, const QString &NomeArquivo, const QString &Sufixo,
                                     const QString &Extensao)
{
    QString nome = NomeArquivo;
    if (nome.isEmpty()) {
        // An answered cancellation has an ID of its own. A request has none yet, so the key of the
        // sale being cancelled names the file; taking only its digits also removes the "CFe"
        // prefix.
        QString chave = semPrefixoCFe(m_CFeCanc.infCFe.ID);
        if (chave.isEmpty())
            chave = digitos(m_CFeCanc.infCFe.chCanc);
        if (!chaveValida(chave))
            throw EDAZuSATErro(QStringLiteral("Chave do CF-e inválida para o nome do arquivo: \"%1\"")
                                   .arg(m_CFeCanc.infCFe.ID.isEmpty() ? m_CFeCanc.infCFe.chCanc : m_CFeCanc.infCFe.ID));
        nome = m_ConfigArquivos->PrefixoArqCFeCanc + chave;
    }
    const QString pasta = m_ConfigArquivos->CalcPath(Pasta, m_CFeCanc.Emit.CNPJ, QDateTime(m_CFeCanc.ide.dEmi(), QTime(0, 0)));
    return nomeCompleto(pasta, nome, Sufixo, Extensao);
}

// Splits a lot file by searching for tags in the raw bytes and loads each document into m_LoteCFe
// or m_LoteCFeCanc, both emptied first. False means that no opening lot tag was found; a lot
// without documents still gives true. With AGravarXml, each document is also saved to its own
// file.
bool TDAZuSAT::LerLoteCFe(const QString &AFileName, bool AGravarXml)
{
    m_LoteCFe.Clear();
    m_LoteCFeCanc.Clear();
    const QByteArray texto = LerArquivo(AFileName);
    bool canc = false;
    int ini = texto.indexOf("<LoteCFe>");
    int fim = texto.indexOf("</LoteCFe>");
    QByteArray abre = "<LoteCFe>";
    // Cancellation tags are tried only when neither sale tag occurs, so a file is read as one kind
    // of lot and not as a mixture.
    if (ini < 0 && fim < 0) {
        ini = texto.indexOf("<LoteCFeCanc>");
        fim = texto.indexOf("</LoteCFeCanc>");
        abre = "<LoteCFeCanc>";
        canc = ini >= 0;
    }
    if (ini < 0)
        return false;
    QByteArray resto = fim > ini ? texto.mid(ini + abre.size(), fim - ini - abre.size()) : QByteArray();
    const QByteArray fecha = canc ? "</CFeCanc>" : "</CFe>";
    QList<QByteArray> docs;
    resto = resto.trimmed();
    // Each pass cuts just after the next closing tag, so two documents in a row give two pieces.
    // What remains after the last closing tag is not a whole document and is left out.
    for (int p = resto.indexOf(fecha); p >= 0; p = resto.indexOf(fecha)) {
        docs << resto.left(p + fecha.size());
        resto = resto.mid(p + fecha.size()).trimmed();
    }
    for (const QByteArray &d : docs) {
        if (canc) {
            dznCFeCanc::TCFeCanc &c = m_LoteCFeCanc.New();
            c.SetXMLString(d);
            if (AGravarXml) {
                // m_CFeCanc is used as a work area because the naming method reads issuer, date
                // and key from it; what it held before is lost. The file receives the bytes of the
                // lot, not regenerated XML.
                m_CFeCanc.Clear();
                m_CFeCanc.Emit.CNPJ = c.Emit.CNPJ;
                m_CFeCanc.ide.setdEmi(c.ide.dEmi());
                m_CFeCanc.infCFe.ID = c.infCFe.ID;
                m_CFeCanc.infCFe.chCanc = c.infCFe.chCanc;
                GravarArquivo(CalcCFeCancNomeArq(m_ConfigArquivos->PastaCFeCancelamento()), d);
            }
        } else {
            dznCFe::TCFe &c = m_LoteCFe.New();
            c.SetXMLString(d);
            if (AGravarXml) {
                // Same use of m_CFe as a work area: after a sale lot has been saved it holds only
                // the last document's CNPJ, date and ID, so it cannot be printed or cancelled as a
                // sale.
                m_CFe.Clear();
                m_CFe.Emit.CNPJ = c.Emit.CNPJ;
                m_CFe.ide.setdEmi(c.ide.dEmi());
                m_CFe.infCFe.ID = c.infCFe.ID;
                GravarArquivo(CalcCFeNomeArq(m_ConfigArquivos->PastaCFeVenda()), d);
            }
        }
    }
    return true;
}

// Invalid XML is reported by the return value and msgErro, while a missing schema setting or empty
// data throws, as those are errors of the caller.
bool TDAZuSAT::ValidarDadosVenda(const QByteArray &dadosVenda, QString &msgErro)
{
    msgErro.clear();
    if (m_Config->ArqSchema.isEmpty())
        throw EDAZuSATErro(QStringLiteral("Config.ArqSchema não informado"));
    const QByteArray dados = dadosVenda.trimmed();
    if (dados.isEmpty())
        throw EDAZuSATErro(QStringLiteral("Parâmetro: \"dadosVenda\" não informado"));
    // Applied before each validation, so a signature library changed in the configuration takes
    // effect without creating the object again.
    m_SSL->SetSSLXmlSignLib(m_Config->XmlSignLib());
    return m_SSL->Validar(dados, m_Config->ArqSchema, msgErro);
}

bool TDAZuSAT::GravarStream(QIODevice &AStream)
{
    // The original text is preferred and generated only when there is none, so a document received
    // from the device goes out as it came.
    if (m_CFe.XMLOriginal().isEmpty())
        m_CFe.GerarXML(false);
    if (auto *buf = qobject_cast<QBuffer *>(&AStream)) {
        buf->buffer().clear();
        buf->seek(0);
    } else if (auto *f = qobject_cast<QFileDevice *>(&AStream)) {
        f->resize(0);
        f->seek(0);
    }
    AStream.write(m_CFe.XMLOriginal());
    return true;
}

// Mails the sale in m_CFe as an attachment named "AD", its ID and ".xml". The document is copied
// into memory first; the pointer passed on is valid only during the call, which is long enough
// because the other overload attaches it before returning.
void TDAZuSAT::EnviarEmail(const QString &sPara, const QString &sAssunto, const QStringList *sMensagem,
                           const QStringList *sCC, const QStringList *Anexos)
{
    if (!m_MAIL)
        throw EDAZuSATErro(QStringLiteral("Componente DAZuMail não associado"));
    QStringList anexos;
    if (Anexos)
        anexos = *Anexos;
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    GravarStream(stream);
    const QByteArray dados = stream.data();
    EnviarEmail(sPara, sAssunto, QStringLiteral("AD") + m_CFe.infCFe.ID + QStringLiteral(".xml"), sMensagem, sCC, &anexos, &dados);
}

void TDAZuSAT::EnviarEmail(const QString &sPara, const QString &sAssunto, const QString &NomeArq, const QStringList *sMensagem,
                           const QStringList *sCC, const QStringList *Anexos, const QByteArray *StreamCFe)
{
    if (!m_MAIL)
        throw EDAZuSATErro(QStringLiteral("Componente DAZuMail não associado"));
    // The mail component is reused between messages, so recipients and attachments of the previous
    // one must be cleared before new ones are added.
    m_MAIL->Clear();
    m_MAIL->AddAddress(sPara);
    m_MAIL->SetSubject(sAssunto);
    if (sMensagem) {
        const QString corpo = sMensagem->join(QStringLiteral("\r\n"));
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        m_MAIL->SetBody(corpo);
        // The plain-text alternative is the same body with its tags removed: "<b>Total</b>"
        // becomes "Total". Entities such as "&amp;" are not converted.
        m_MAIL->SetAltBody(QString(corpo).remove(tags));
    }
    if (StreamCFe)
        m_MAIL->AddAttachment(*StreamCFe, NomeArq);
    if (Anexos)
        for (const QString &a : *Anexos)
            m_MAIL->AddAttachmentFile(a);
    if (sCC)
        for (const QString &c : *sCC)
            m_MAIL->AddCC(c);
    m_MAIL->Send();
}

// Needs a linked printer and a loaded sale; an empty ID is what counts as nothing loaded, so a
// sale not yet answered by the device may be refused here.
void TDAZuSAT::ImprimirExtrato()
{
    if (!m_Extrato)
        throw EDAZuSATErro(QStringLiteral("Nenhum componente \"DAZuSATExtrato\" associado"));
    if (m_CFe.infCFe.ID.isEmpty())
        throw EDAZuSATErro(QStringLiteral("Nenhum CFe carregado na memória"));
    m_Extrato->ImprimirExtrato(nullptr);
}

void TDAZuSAT::ImprimirExtratoResumido()
{
    if (!m_Extrato)
        throw EDAZuSATErro(QStringLiteral("Nenhum componente \"DAZuSATExtrato\" associado"));
    if (m_CFe.infCFe.ID.isEmpty())
        throw EDAZuSATErro(QStringLiteral("Nenhum CFe carregado na memória"));
    m_Extrato->ImprimirExtratoResumido(nullptr);
}

void TDAZuSAT::ImprimirExtratoCancelamento()
{
    if (!m_Extrato)
        throw EDAZuSATErro(QStringLiteral("Nenhum componente \"DAZuSATExtrato\" associado"));
    // Either document is enough: it throws only when both the cancellation and the sale lack an
    // ID.
    if (m_CFeCanc.infCFe.ID.isEmpty() && m_CFe.infCFe.ID.isEmpty())
        throw EDAZuSATErro(QStringLiteral("Nenhum CFeCanc ou CFe carregado na memória"));
    m_Extrato->ImprimirExtratoCancelamento(nullptr, nullptr);
}

} // namespace sat
