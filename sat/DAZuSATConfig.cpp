/*
 * Holds the component's settings, works out the folder a document is filed in, and turns the
 * device's answers and status words into typed values. Both settings classes keep a reference to
 * the owning component, which must outlive them: CalcPath goes back to it for the issuer's CNPJ,
 * the model name and the OnCalcPath hook. Answer text enters through SetRetornoStr, which splits
 * it into fields and fills the rest of the object from them. Status names are matched against
 * tables whose positions are the enum numbers.
 */
#include "sat/DAZuSATConfig.h"

#include "core/AppContext.h"
#include "sat/CFeTexto.h"
#include "sat/DAZuSAT.h"

namespace sat {

// ---- TDAZuSATConfig ---------------------------------------------------------------------------

TDAZuSATConfig::TDAZuSATConfig(TDAZuSAT &owner) : m_owner(owner) { Clear(); }

// Turning UTF-8 off touches only page 65001, which goes back to 0; a page such as 1252 set by hand
// stays as it is.
void TDAZuSATConfig::SetEhUTF8(bool value)
{
    if (value)
        PaginaDeCodigo = 65001;
    else if (PaginaDeCodigo == 65001)
        PaginaDeCodigo = 0;
}

void TDAZuSATConfig::SetXmlSignLib(dfe::TSSLXmlSignLib value)
{
    m_XmlSignLib = value;
    m_owner.SSL().SetSSLXmlSignLib(value);
}

void TDAZuSATConfig::Clear()
{
    emit_CNPJ.clear();
    emit_IE.clear();
    emit_IM.clear();
    ide_CNPJ.clear();
    ArqSchema.clear();
    emit_cRegTrib = dfe::TdznRegTrib::RTSimplesNacional;
    emit_cRegTribISSQN = dfe::TdznRegTribISSQN::RTISSMicroempresaMunicipal;
    emit_indRatISSQN = dfe::TpcnindRatISSQN::irSim;
    ide_numeroCaixa = 0;
    ide_tpAmb = dfe::TdznTipoAmbiente::taHomologacao;
    infCFe_versaoDadosEnt = 0.07;
    m_XmlSignLib = dfe::TSSLXmlSignLib::xsNone;
}

// ---- TDAZuSATConfigArquivos -------------------------------------------------------------------

TDAZuSATConfigArquivos::TDAZuSATConfigArquivos(TDAZuSAT &owner) : m_owner(owner) { Clear(); }

void TDAZuSATConfigArquivos::Clear()
{
    m_PastaCFeVenda.clear();
    m_PastaCFeCancelamento.clear();
    SalvarCFe = SalvarCFeCanc = SalvarEnvio = SepararPorCNPJ = SepararPorModelo = false;
    m_SepararPorMes = m_SepararPorDia = false;
    PrefixoArqCFe = QStringLiteral("AD");
    PrefixoArqCFeCanc = QStringLiteral("ADC");
}

// A value made only of separators comes back empty, which pastaPadrao then takes as unset.
QString TDAZuSATConfigArquivos::limparPasta(const QString &value)
{
    QString r = value.trimmed();
    while (r.endsWith(QLatin1Char('/')) || r.endsWith(QLatin1Char('\\')))
        r.chop(1);
    return r;
}

// Writes the default into the field itself, so the folder is fixed at the first read. Setting an
// empty folder later brings the default back at the next read.
QString TDAZuSATConfigArquivos::pastaPadrao(QString &campo, const char *nome)
{
    if (campo.isEmpty())
        campo = core::appPath(QString::fromLatin1(nome));
    return campo;
}

QString TDAZuSATConfigArquivos::PastaCFeVenda() { return pastaPadrao(m_PastaCFeVenda, "Vendas"); }
void TDAZuSATConfigArquivos::SetPastaCFeVenda(const QString &value) { m_PastaCFeVenda = limparPasta(value); }
QString TDAZuSATConfigArquivos::PastaCFeCancelamento() { return pastaPadrao(m_PastaCFeCancelamento, "Cancelamentos"); }
void TDAZuSATConfigArquivos::SetPastaCFeCancelamento(const QString &value) { m_PastaCFeCancelamento = limparPasta(value); }
QString TDAZuSATConfigArquivos::PastaEnvio() { return pastaPadrao(m_PastaEnvio, "Enviado"); }
void TDAZuSATConfigArquivos::SetPastaEnvio(const QString &value) { m_PastaEnvio = limparPasta(value); }

// Day folders exist only inside month folders, so dropping the month must drop the day too;
// CalcPath adds the day only within its month branch.
void TDAZuSATConfigArquivos::SetSepararPorMes(bool value)
{
    m_SepararPorMes = value;
    if (!value)
        m_SepararPorDia = false;
}

// The other half of the month and day rule. Switching the day off leaves the month as it was.
void TDAZuSATConfigArquivos::SetSepararPorDia(bool value)
{
    m_SepararPorDia = value;
    if (value)
        m_SepararPorMes = true;
}

// An empty folder stays empty, so that joining a part to it gives a relative path and not one
// starting at the root.
static QString comBarra(const QString &dir)
{
    return dir.isEmpty() || dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}

// Appends the levels in a fixed order: CNPJ, model, then date. For "/v" and 5 March 2024 with only
// the date levels on, year, month and day give "/v/2024/03/05/".
QString TDAZuSATConfigArquivos::CalcPath(const QString &APath, const QString &CNPJ, QDateTime Data)
{
    QString dir = APath.isEmpty() ? PastaCFeVenda() : APath;
    QString cnpj = CNPJ;
    if (SepararPorCNPJ) {
        cnpj = SoDigitos(CNPJ);
        // Falls back to the issuer's CNPJ from the settings; when that is empty as well, the CNPJ
        // level is left out.
        if (cnpj.isEmpty())
            cnpj = SoDigitos(m_owner.Config().emit_CNPJ);
        if (!cnpj.isEmpty())
            dir = comBarra(dir) + cnpj;
    }
    if (SepararPorModelo)
        dir = comBarra(dir) + m_owner.GetNomeModeloCFe();
    if (m_SepararPorAno || m_SepararPorMes || m_SepararPorDia) {
        // An unset date, 1899-12-30 included, becomes the current time. The replaced value is also
        // the one OnCalcPath receives.
        if (!Data.isValid() || Data.date() == QDate(1899, 12, 30) || Data.date().isNull())
            Data = core::agora();
        const QDate d = Data.date();
        const QString ano = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
        const QString mes = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
        const QString dia = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
        if (m_SepararPorAno)
            dir = comBarra(dir) + ano;
        if (m_SepararPorMes) {
            // Without a year folder the month carries the year, so months of different years stay
            // apart: March 2024 gives "202403", with the day below it as "202403/05".
            dir = comBarra(dir) + (m_SepararPorAno ? mes : ano + mes);
            if (m_SepararPorDia)
                dir = comBarra(dir) + dia;
        }
    }
    // Runs after all levels are joined and before the closing slash is added. With CNPJ separation
    // off, the hook gets the CNPJ just as the caller passed it.
    if (m_owner.OnCalcPath)
        m_owner.OnCalcPath(dir, cnpj, Data);
    return comBarra(dir);
}

// ---- TDAZuSATStatus ---------------------------------------------------------------------------

void TDAZuSATStatus::Clear()
{
    CERT_EMISSAO = CERT_VENCIMENTO = DH_ATUAL = DH_CFe = DH_ULTIMA = QDateTime();
    ESTADO_OPERACAO = TDAZuSATEstadoOperacao::opDESBLOQUEADO;
    LAN_MAC.clear();
    LISTA_FINAL.clear();
    LISTA_INICIAL.clear();
    MT_TOTAL.clear();
    MT_USADA.clear();
    NIVEL_BATERIA = TDAZuSATNivelBateria::batALTO;
    NSERIE.clear();
    STATUS_LAN = TDAZuSATStatusLan::lanCONECTADO;
    ULTIMO_CFe.clear();
    VER_LAYOUT.clear();
    VER_SB.clear();
}

// The position in each of these tables is the enum number, so entries must keep the order of the
// enums in the header.
static const char *const kStatusLan[] = {"CONECTADO", "NAO_CONECTADO"};
static const char *const kBateria[] = {"ALTO", "MEDIO", "BAIXO"};
static const char *const kEstado[] = {"DESBLOQUEADO", "BLOQUEIO_SEFAZ", "BLOQUEIO_CONTRIBUINTE", "BLOQUEIO_AUTONOMO",
                                      "BLOQUEIO_DESATIVACAO"};

// Finds a name regardless of case and returns its position. A name not in the list gives 0 with ok
// false; 0 is also the first valid entry, so callers have to look at ok.
template <size_t N>
static int procurar(bool &ok, const QString &s, const char *const (&lista)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (QString::compare(s, QLatin1String(lista[i]), Qt::CaseInsensitive) == 0) {
            ok = true;
            return int(i);
        }
    ok = false;
    return 0;
}

QString TDAZuSATStatus::StatusLanToStr(TDAZuSATStatusLan t)
{
    // A negative number turns into a huge unsigned one, so the single upper bound rejects it too.
    const auto i = size_t(t);
    return i < 2 ? QLatin1String(kStatusLan[i]) : QString();
}

TDAZuSATStatusLan TDAZuSATStatus::StrToStatusLan(bool &ok, const QString &s)
{
    ok = true;
    return s.toUpper() == QLatin1String("CONECTADO") ? TDAZuSATStatusLan::lanCONECTADO : TDAZuSATStatusLan::lanNAO_CONECTADO;
}

QString TDAZuSATStatus::NivelBateriaToStr(TDAZuSATNivelBateria t)
{
    const auto i = size_t(t);
    return i < 3 ? QLatin1String(kBateria[i]) : QString();
}

TDAZuSATNivelBateria TDAZuSATStatus::StrToNivelBateria(bool &ok, const QString &s)
{
    return TDAZuSATNivelBateria(procurar(ok, s, kBateria));
}

// Takes a plain number and checks both ends, because states beyond the table are kept as they
// come.
QString TDAZuSATStatus::EstadoOperacaoToStr(int t)
{
    return t >= 0 && t < 5 ? QLatin1String(kEstado[t]) : QString();
}

int TDAZuSATStatus::StrToEstadoOperacao(bool &ok, const QString &s) { return procurar(ok, s, kEstado); }

// ---- TDAZuSATResposta -------------------------------------------------------------------------

void TDAZuSATResposta::Clear()
{
    m_codigoDeErro = m_numeroSessao = m_codigoDeRetorno = m_codigoSEFAZ = 0;
    m_mensagemRetorno.clear();
    m_mensagemSEFAZ.clear();
    m_RetornoLst.clear();
    m_RetornoStr.clear();
}

// Reads in base 10, so leading zeros do no harm: "06000" gives 6000. Text that is no number, or
// one too large for an int, gives 0.
static int inteiro(const QString &s)
{
    bool ok = false;
    const int v = s.trimmed().toInt(&ok, 10);
    return ok ? v : 0;
}

// Parses by position. "9|06000|0000|Ok|0|Msg" gives session 9, code 6000, error 0, message "Ok",
// SEFAZ code 0 and SEFAZ message "Msg". Without the "0000" field the last three are read one place
// earlier.
void TDAZuSATResposta::SetRetornoStr(const QString &AValue)
{
    Clear();
    m_RetornoStr = AValue;
    // Splitting an empty text would give a list with one empty field; the test keeps the list
    // empty instead.
    if (!AValue.isEmpty())
        m_RetornoLst = AValue.split(QLatin1Char('|'));
    const int n = int(m_RetornoLst.size());
    if (n > 1) {
        m_numeroSessao = inteiro(m_RetornoLst[0]);
        m_codigoDeRetorno = inteiro(m_RetornoLst[1]);
    }
    int i = 2;
    if (n >= 3) {
        if (CampoCodigoDeErro(m_RetornoLst[2])) {
            m_codigoDeErro = m_RetornoLst[2].trimmed().toInt();
            i = 3;
        }
    }
    // The message, SEFAZ code and SEFAZ message are taken only when all three are present: five
    // fields without an error code, six with one. A shorter answer is kept whole as the message.
    if (i + 2 < n) {
        m_mensagemRetorno = m_RetornoLst[i].trimmed();
        m_codigoSEFAZ = inteiro(m_RetornoLst[i + 1]);
        m_mensagemSEFAZ = m_RetornoLst[i + 2].trimmed();
    } else {
        m_mensagemRetorno = AValue;
    }
}

// Demands exactly four ASCII digits after trimming, so "0000" passes while "Ok" or "123" is taken
// as the message field.
bool CampoCodigoDeErro(const QString &campo)
{
    const QString c = campo.trimmed();
    bool digitos = c.size() == 4;
    for (QChar ch : c)
        digitos = digitos && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    return digitos;
}

// Only digits are accepted, at least the eight of the date. "20240305" gives midnight, and
// "202403051430" gives 14:30:00. An impossible date or hour gives an invalid result.
QDateTime LerTimestampSAT(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.size() < 8)
        return {};
    for (QChar c : t)
        if (!c.isDigit())
            return {};
    // A part that is missing or has only one digit counts as 0.
    auto parte = [&](int pos) { return pos + 2 <= t.size() ? t.mid(pos, 2).toInt() : 0; };
    const QDate d(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    const QTime h(parte(8), parte(10), parte(12));
    if (!d.isValid() || !h.isValid())
        return {};
    return QDateTime(d, h);
}

} // namespace sat
