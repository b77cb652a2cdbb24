/*
 * Builds the distribution request in Gerador, choosing one of three queries: a given NSU wins over
 * an access key, and with neither the request continues from the last NSU received. Sequence
 * numbers stay text throughout, so leading zeros and long values survive. An alert does not stop
 * the writing: the whole request is produced, and the result only tells whether the alert list
 * stayed empty.
 */
#include "nfe_services/dznDistDFeInt.h"

#include "core/AppContext.h"
#include "dfe_base/DAZuDFeUtil.h"

namespace nfe {

using TC = dfe::TdznTipoCampo;

TDistDFeInt::TDistDFeInt(const QString &AVersao, const QString &ANameSpace, const QString &AtagGrupoMsg,
                         const QString &AtagconsChDFe, const QString &AtagchDFe, bool AGerarcUFAutor)
    : Versao(AVersao), NameSpace(ANameSpace), tagGrupoMsg(AtagGrupoMsg), tagconsChDFe(AtagconsChDFe),
      tagchDFe(AtagchDFe), GerarcUFAutor(AGerarcUFAutor)
{
}

// Works on trimmed text: "123" gives "000000000000123" and blank text gives fifteen zeros, while
// "12a" or sixteen digits give an empty string.
QString TDistDFeInt::NSU15(const QString &valor)
{
    const QString v = valor.trimmed();
    if (v.isEmpty())
        return QString(15, QLatin1Char('0'));
    if (v.size() > 15)
        return {};
    // Compares against ASCII digits because QChar::isDigit would also accept digits of other
    // scripts; signs and inner blanks are refused too.
    for (QChar c : v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return {};
    return v.rightJustified(15, QLatin1Char('0'));
}

bool TDistDFeInt::GerarXML()
{
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ListaDeAlertas.clear();

    // The optional outer element is closed under the same condition at the end, so both tests must
    // change together.
    if (!tagGrupoMsg.isEmpty())
        Gerador.wGrupo(tagGrupoMsg);
    Gerador.wGrupo(QStringLiteral("distDFeInt ") + NameSpace + QStringLiteral(" versao=\"") + Versao +
                   QLatin1Char('"'));
    Gerador.wCampo(TC::tcStr, QStringLiteral("A03"), QStringLiteral("tpAmb"), 1, 1, 1, dfe::TpAmbToStr(tpAmb),
                   QStringLiteral("Identificação do Ambiente"));
    if (GerarcUFAutor)
        Gerador.wCampo(TC::tcInt, QStringLiteral("A04"), QStringLiteral("cUFAutor"), 2, 2, 0, cUFAutor,
                       QStringLiteral("Sigla da UF"));
    Gerador.wCampoCNPJCPF(QStringLiteral("A05"), QStringLiteral("A06"), CNPJCPF);

    // A number that does not fit fifteen digits is alerted and sent as written, never as zero:
    // a zero would restart the whole distribution.
    const auto numero = [this](const QString &id, const QString &tag, const QString &valor, const QString &descricao) {
        // Blank input comes back as zeros, so an empty result can only mean invalid text and
        // serves as the error mark.
        QString texto = NSU15(valor);
        if (texto.isEmpty()) {
            texto = valor.trimmed();
            Gerador.wAlerta(id, tag, descricao, QStringLiteral("Conteúdo inválido"));
        }
        Gerador.wCampo(TC::tcStr, id, tag, 1, 15, 1, texto, descricao);
    };

    // Trimming makes a field of blanks count as not given, and the next query is tried.
    if (!NSU.trimmed().isEmpty()) {
        Gerador.wGrupo(QStringLiteral("consNSU"));
        numero(QStringLiteral("A10"), QStringLiteral("NSU"), NSU, QStringLiteral("NSU específico"));
        Gerador.wGrupo(QStringLiteral("/consNSU"));
    } else if (!Chave.trimmed().isEmpty()) {
        Gerador.wGrupo(tagconsChDFe);
        Gerador.wCampo(TC::tcStr, QStringLiteral("A12"), tagchDFe, 44, 44, 1, Chave, QStringLiteral("Chave do DFe"));
        if (!dfe::ValidarChave(Chave))
            Gerador.wAlerta(QStringLiteral("A12"), tagchDFe, QStringLiteral("Chave do DFe"),
                            QStringLiteral("Chave do DFe inválida"));
        Gerador.wGrupo(QLatin1Char('/') + tagconsChDFe);
    } else {
        // A blank ultNSU is a valid first request: it goes out as fifteen zeros without the
        // invalid-content alert.
        Gerador.wGrupo(QStringLiteral("distNSU"));
        numero(QStringLiteral("A08"), QStringLiteral("ultNSU"), ultNSU, QStringLiteral("Último NSU recebido pela Empresa"));
        Gerador.wGrupo(QStringLiteral("/distNSU"));
    }
    Gerador.wGrupo(QStringLiteral("/distDFeInt"));
    if (!tagGrupoMsg.isEmpty())
        Gerador.wGrupo(QLatin1Char('/') + tagGrupoMsg);
    return Gerador.ListaDeAlertas.isEmpty();
}

QString TDistDFeInt::ObterNomeArquivo() const
{
    return core::agora().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("-con-dist-dfe.xml");
}

} // namespace nfe
