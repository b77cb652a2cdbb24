/*
 * Turns the reply of a taxpayer register query into plain fields. LerXML parses XmlRetorno, reads
 * the status from infCons and hands that node to Ler_InfCad, which adds one record per infCad and
 * lets Ler_Endereco fill in the address. The nodes belong to a document local to LerXML, so
 * everything kept is copied into the object.
 */
#include "nfe_services/DAZuDFeComumRetConsCad.h"

#include "nfe_services/dznServicosComum.h"

namespace nfe {

using namespace leitura;
using dfe::TDAZuXmlNode;

namespace {

// Restores leading zeros: a CNPJ of 13 digits with tamanho 14 gets 14 - 13 = 1 zero. An empty text
// stays empty, so an absent number does not become a row of zeros.
QString completar(const QString &s, int tamanho)
{
    if (s.isEmpty() || s.size() >= tamanho)
        return s;
    return QString(tamanho - s.size(), QLatin1Char('0')) + s;
}

QDate data(TDAZuXmlNode *node, const QString &nome)
{
    return dfe::ObterConteudoTag(Filho(node, nome), dfe::TDAZuTipoCampo::tcDat).toDateTime().date();
}

} // namespace

void TRetConsCad::Ler_Endereco(TDAZuXmlNode *infCad, TInfCadCollectionItem &item)
{
    TDAZuXmlNode *ender = Filho(infCad, QStringLiteral("ender"));
    // The address is optional; without it the record keeps its default address fields.
    if (!ender)
        return;
    item.xLgr = Texto(ender, QStringLiteral("xLgr"));
    item.nro = Texto(ender, QStringLiteral("nro"));
    item.xCpl = Texto(ender, QStringLiteral("xCpl"));
    item.xBairro = Texto(ender, QStringLiteral("xBairro"));
    item.cMun = Inteiro(ender, QStringLiteral("cMun"));
    item.xMun = Texto(ender, QStringLiteral("xMun"));
    item.CEP = Inteiro(ender, QStringLiteral("CEP"));
}

void TRetConsCad::Ler_InfCad(TDAZuXmlNode *infCons)
{
    // Cleared first so that reading a second reply does not add to the records of the first.
    InfCad.Clear();
    for (TDAZuXmlNode *c : infCons->Childrens().FindAllAnyNs(QStringLiteral("infCad"))) {
        TInfCadCollectionItem &item = InfCad.New();
        item.CNPJ = completar(Texto(c, QStringLiteral("CNPJ")), 14);
        item.CPF = completar(Texto(c, QStringLiteral("CPF")), 11);
        item.IE = Texto(c, QStringLiteral("IE"));
        item.UF = Texto(c, QStringLiteral("UF"));
        item.cSit = Inteiro(c, QStringLiteral("cSit"));
        item.indCredNFe = Inteiro(c, QStringLiteral("indCredNFe"));
        item.indCredCTe = Inteiro(c, QStringLiteral("indCredCTe"));
        item.xNome = Texto(c, QStringLiteral("xNome"));
        item.xFant = Texto(c, QStringLiteral("xFant"));
        item.xRegApur = Texto(c, QStringLiteral("xRegApur"));
        item.CNAE = Inteiro(c, QStringLiteral("CNAE"));
        item.dIniAtiv = data(c, QStringLiteral("dIniAtiv"));
        item.dUltSit = data(c, QStringLiteral("dUltSit"));
        item.dBaixa = data(c, QStringLiteral("dBaixa"));
        item.IEUnica = Texto(c, QStringLiteral("IEUnica"));
        item.IEAtual = Texto(c, QStringLiteral("IEAtual"));
        Ler_Endereco(c, item);
    }
}

bool TRetConsCad::LerXML()
{
    try {
        dfe::TDAZuXmlDocument doc;
        TDAZuXmlNode *r = Raiz(doc, XmlRetorno, {});
        // A reply without a usable root gives false before any field is touched.
        if (!r)
            return false;
        versao = Atributo(r, QStringLiteral("versao"));
        if (TDAZuXmlNode *inf = Filho(r, QStringLiteral("infCons"))) {
            CNPJ = completar(Texto(inf, QStringLiteral("CNPJ")), 14);
            CPF = completar(Texto(inf, QStringLiteral("CPF")), 11);
            verAplic = Texto(inf, QStringLiteral("verAplic"));
            cStat = Inteiro(inf, QStringLiteral("cStat"));
            xMotivo = Texto(inf, QStringLiteral("xMotivo"));
            UF = Texto(inf, QStringLiteral("UF"));
            IE = Texto(inf, QStringLiteral("IE"));
            dhCons = DataHora(inf, QStringLiteral("dhCons"));
            cUF = Inteiro(inf, QStringLiteral("cUF"));
            Ler_InfCad(inf);
        }
        // A reply without infCons also ends here: versao is updated and the other fields keep the
        // values they had.
        return true;
    } catch (const std::exception &e) {
        return Falhou(e);
    }
}

} // namespace nfe
