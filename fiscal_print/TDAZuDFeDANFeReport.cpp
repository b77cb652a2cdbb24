/*
 * Turns the fields of an NF-e into the strings and amounts a DANFE renderer places on the page,
 * and supplies print operations that throw until a subclass overrides them. The builders read the
 * public option flags at the moment of the call, so these must be set before printing starts. They
 * take the document as const and leave it unchanged. Line breaks inside notes follow the linked
 * component's setting, while number formats come from the base report. The component and the
 * document set held here also decide the sub-folder used when the base class resolves its PDF
 * path.
 */
#include "fiscal_print/TDAZuDFeDANFeReport.h"

#include "dfe_base/dznConversao.h"
#include "nfe_model/dznNFe.h"
#include "nfe_services/DAZuNFe.h"
#include "nfe_services/DAZuNFeConfiguracoes.h"
#include "nfe_services/DAZuNFeNotasFiscais.h"
#include "platform/DAZuUtil.h"

namespace fiscal_print {

using core::Currency;
using nfe::TNFe;

namespace {
// The raw amount carries four decimals, so raw 6543200 prints as 654,32.
QString money(Currency v)
{
    return platform::FormatDecimalBr(v.raw(), 4, QStringLiteral(",0.00"));
}
// The sign is a flag kept apart from the digits, so both have to be tested.
bool positivo(const dfe::Decimal &d)
{
    return !d.negativo && !d.zero();
}
} // namespace

TDAZuDFeDANFeReport::TDAZuDFeDANFeReport() = default;
TDAZuDFeDANFeReport::~TDAZuDFeDANFeReport() = default;

nfe::TNotasFiscais *TDAZuDFeDANFeReport::NotasFiscais() const
{
    if (m_notas)
        return m_notas;
    // Without a set and without a component the result is null, so callers must test it.
    return DAZuNFe() ? &DAZuNFe()->NotasFiscais() : nullptr;
}

void TDAZuDFeDANFeReport::SetDAZuNFe(nfe::TDAZuNFe *componente)
{
    // Linking the same component again, or unlinking when there is none, does nothing.
    if (componente == DAZuNFe())
        return;
    // No pointer is stored here: the component's SetDANFE is what makes or breaks the link.
    if (componente)
        componente->SetDANFE(this);
    else if (DAZuNFe())
        DAZuNFe()->SetDANFE(nullptr);
}

void TDAZuDFeDANFeReport::ErroAbstract(const QString &operacao) const
{
    // NomeClasse is virtual, so the message names the concrete renderer that lacks the operation.
    throw nfe::EDAZuNFeException(operacao + QStringLiteral(" não implementado em: ") + NomeClasse());
}

void TDAZuDFeDANFeReport::ImprimirDANFE(TNFe *) { ErroAbstract(QStringLiteral("ImprimirDANFE")); }

void TDAZuDFeDANFeReport::ImprimirDANFECancelado(TNFe *NFe)
{
    // The flag is a member because the overridden ImprimirDANFE receives only the document and
    // must read the cancelled state from the report.
    NFeCancelada = true;
    try {
        ImprimirDANFE(NFe);
    } catch (...) {
        // The rethrow hands the renderer's own exception to the caller; without this reset the
        // next ordinary print would still count as cancelled.
        NFeCancelada = false;
        throw;
    }
    NFeCancelada = false;
}

void TDAZuDFeDANFeReport::ImprimirDANFEResumido(TNFe *) { ErroAbstract(QStringLiteral("ImprimirDANFEResumido")); }
void TDAZuDFeDANFeReport::ImprimirDANFEPDF(TNFe *) { ErroAbstract(QStringLiteral("ImprimirDANFEPDF")); }
void TDAZuDFeDANFeReport::ImprimirDANFEPDF(QByteArray &, TNFe *) { ErroAbstract(QStringLiteral("ImprimirDANFEPDF")); }
void TDAZuDFeDANFeReport::ImprimirDANFEResumidoPDF(TNFe *) { ErroAbstract(QStringLiteral("ImprimirDANFEResumidoPDF")); }
void TDAZuDFeDANFeReport::ImprimirDANFEResumidoPDF(QByteArray &, TNFe *)
{
    ErroAbstract(QStringLiteral("ImprimirDANFEResumidoPDF"));
}
void TDAZuDFeDANFeReport::ImprimirEVENTO(TNFe *) { ErroAbstract(QStringLiteral("ImprimirEVENTO")); }
void TDAZuDFeDANFeReport::ImprimirEVENTOPDF(TNFe *) { ErroAbstract(QStringLiteral("ImprimirEVENTOPDF")); }
void TDAZuDFeDANFeReport::ImprimirEVENTOPDF(QByteArray &, TNFe *) { ErroAbstract(QStringLiteral("ImprimirEVENTOPDF")); }
void TDAZuDFeDANFeReport::ImprimirINUTILIZACAO(TNFe *) { ErroAbstract(QStringLiteral("ImprimirINUTILIZACAO")); }
void TDAZuDFeDANFeReport::ImprimirINUTILIZACAOPDF(TNFe *) { ErroAbstract(QStringLiteral("ImprimirINUTILIZACAOPDF")); }
void TDAZuDFeDANFeReport::ImprimirINUTILIZACAOPDF(QByteArray &, TNFe *)
{
    ErroAbstract(QStringLiteral("ImprimirINUTILIZACAOPDF"));
}

// Called by PathPDF when UsaSeparadorPathPDF is on. It looks only at the set given through
// SetNotasFiscais, not at the component's own, and hands the folder back unchanged when it cannot
// pick a document.
QString TDAZuDFeDANFeReport::GetSeparadorPathPDF(const QString &aInitialPath) const
{
    nfe::TDAZuNFe *componente = DAZuNFe();
    if (!componente || !m_notas || m_notas->Count() == 0)
        return aInitialPath;
    // The component knows its DANFE only by interface, so a cast across to the report base is
    // needed to read the class name. A DANFE of another kind gives an empty name and counts from
    // zero.
    const auto *impressor = dynamic_cast<const TDAZuDFeReport *>(componente->DANFE());
    const QString classe = impressor ? impressor->NomeClasse() : QString();
    // These two renderers count the printed document from 1, so their index 1 is item 0. Their
    // index 0 becomes -1 and falls out at the range test below.
    const bool baseUm = classe == QLatin1String("TDAZuNFeDANFCEFR") || classe == QLatin1String("TDAZuNFeDANFEFR");
    const int indice = baseUm ? IndexImpressaoIndividual - 1 : IndexImpressaoIndividual;
    if (indice < 0 || indice >= m_notas->Count())
        return aInitialPath;
    const TNFe &nfe = m_notas->Items(indice).NFe();
    auto &arquivos = componente->Configuracoes().Arquivos();
    // The dated part of the path uses the issue date or today's, so with the flag off a reprint on
    // another day may land in another folder.
    const QDateTime data = arquivos.EmissaoPathNFe ? nfe.Ide.dEmi : QDateTime::currentDateTime();
    QString modelo;
    if (nfe.Ide.modelo == 55)
        modelo = QStringLiteral("NFe");
    else if (nfe.Ide.modelo == 65)
        modelo = QStringLiteral("NFCe");
    else if (nfe.Ide.modelo == 0)
        modelo = componente->GetNomeModeloDFe();
    // The literal is blank unless configured, but the model name is still passed as the last
    // argument. It stays empty for models other than 55, 65 and 0.
    const QString literal = arquivos.AdicionarLiteral ? modelo : QString();
    return arquivos.GetPath(aInitialPath, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, modelo);
}

QString TDAZuDFeDANFeReport::CaractereQuebraDeLinha() const
{
    if (nfe::TDAZuNFe *c = DAZuNFe())
        return c->Configuracoes().WebServices().QuebradeLinha;
    // The fallback keeps the builders usable on a report with no component linked.
    return QStringLiteral("|");
}

QString TDAZuDFeDANFeReport::SeparadorDetalhamentos() const
{
    return QuebraLinhaEmDetalhamentos ? QStringLiteral("\n") : QStringLiteral(" - ");
}

QString TDAZuDFeDANFeReport::ManterCodigo(const QString &scEAN, const QString &scProd) const
{
    const QString ean = scEAN.trimmed();
    // "SEM GTIN" is what the NF-e layout holds for a product without a barcode, so it must not be
    // printed as a code. The match is exact and case-sensitive, after trimming.
    if (ImprimeCodigoEan && !ean.isEmpty() && ean != QLatin1String("SEM GTIN"))
        return ean;
    return scProd.trimmed();
}

QString TDAZuDFeDANFeReport::ManterNomeImpresso(const QString &sXNome, const QString &sXFant) const
{
    // A blank trade name falls back to the legal name, so the issuer is not left unnamed.
    return (ImprimeNomeFantasia && !sXFant.isEmpty()) ? sXFant : sXNome;
}

QString TDAZuDFeDANFeReport::ManterUnidades(const QString &sUCom, const QString &sUTrib) const
{
    QString r = sUCom.trimmed();
    // The taxable unit is added even when it equals the commercial one, giving for example "UN" on
    // both lines.
    if (!sUTrib.trimmed().isEmpty())
        r += QLatin1Char('\n') + sUTrib.trimmed();
    return r;
}

QString TDAZuDFeDANFeReport::ManterQuantidades(const dfe::Decimal &dQCom, const dfe::Decimal &dQTrib) const
{
    // Decimals are forced so that both lines show the same number of places: with two places set,
    // 5 prints as 5,00.
    QString r = FormatarQuantidade(dQCom, true);
    if (positivo(dQTrib))
        r += QLatin1Char('\n') + FormatarQuantidade(dQTrib, true);
    return r;
}

QString TDAZuDFeDANFeReport::ManterValoresUnitarios(const dfe::Decimal &dVCom, const dfe::Decimal &dVTrib) const
{
    QString r = FormatarValorUnitario(dVCom);
    if (positivo(dVTrib))
        r += QLatin1Char('\n') + FormatarValorUnitario(dVTrib);
    return r;
}

QString TDAZuDFeDANFeReport::ManterInfAdFisco(const TNFe &ANFe) const
{
    const QString texto = platform::RemoverQuebraLinhaFinal(ANFe.InfAdic.infAdFisco);
    if (texto.isEmpty())
        return QString();
    // The closing break is wanted only when some other note follows; otherwise it would leave an
    // empty line at the end.
    const bool mais = !ANFe.InfAdic.infCpl.isEmpty() || ANFe.InfAdic.obsFisco.Count() > 0 ||
                      ANFe.InfAdic.procRef.Count() > 0 || ANFe.InfAdic.obsCont.Count() > 0;
    const QString quebra = CaractereQuebraDeLinha();
    // The test on the ending prevents a doubled break.
    if (mais && !texto.endsWith(quebra))
        return texto + quebra;
    return texto;
}

QString TDAZuDFeDANFeReport::TrataDocumento(const QString &sCNPJCPF) const
{
    if (sCNPJCPF.isEmpty())
        return QString();
    // Only the length tells the two apart, so pass bare digits: 14 characters are labelled CNPJ
    // and every other length CPF.
    return (sCNPJCPF.size() == 14 ? QStringLiteral(" CNPJ: ") : QStringLiteral(" CPF: ")) +
           platform::FormatarCNPJouCPF(sCNPJCPF);
}

QString TDAZuDFeDANFeReport::ManterinfAdProd(const TNFe &aNFE, int inItem) const
{
    // With infSeparadamente the result is empty as well, because this text is meant to be appended
    // to the description.
    if (ExibeInforAdicProduto != TinfAdcProd::infDescricao || inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    QString texto = aNFE.Det.Items(inItem).infAdProd.trimmed();
    texto.replace(CaractereQuebraDeLinha(), SeparadorDetalhamentos(), Qt::CaseInsensitive);
    // The leading separator detaches the text from the product name placed before it. With " - "
    // as separator and "|" as break, "a|b" becomes " - a - b".
    if (!texto.isEmpty())
        texto = SeparadorDetalhamentos() + texto;
    return texto;
}

QString TDAZuDFeDANFeReport::ManterXPedNItemPed(const TNFe &aNFE, int inItem) const
{
    if (!ImprimeXPedNItemPed || inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    const auto &prod = aNFE.Det.Items(inItem).Prod;
    // One filled field is enough, and then both labels are printed.
    if (prod.xPed.isEmpty() && prod.nItemPed.isEmpty())
        return QString();
    // The leading ";" is a placeholder that the next step turns into the separator. With " - ",
    // order 123 and item 4 give " - N.Pedido = 123  N.Item = 4".
    QString r = QStringLiteral(";N.Pedido = ") + prod.xPed + QStringLiteral("  ") + QStringLiteral("N.Item = ") + prod.nItemPed;
    return r.replace(QLatin1Char(';'), SeparadorDetalhamentos());
}

QString TDAZuDFeDANFeReport::ManterInfCompl(const TNFe &ANFe) const
{
    // Breaks in the text are left as they came; the caller has to convert them.
    return ANFe.InfAdic.infCpl;
}

QString TDAZuDFeDANFeReport::ManterInfContr(const TNFe &ANFe) const
{
    if (!ImprimeInfContr || ANFe.InfAdic.obsCont.Count() == 0)
        return QString();
    const QString quebra = CaractereQuebraDeLinha();
    QStringList partes;
    for (int i = 0; i < ANFe.InfAdic.obsCont.Count(); ++i) {
        const auto &o = ANFe.InfAdic.obsCont.Items(i);
        partes << o.xCampo + QStringLiteral(": ") + o.xTexto;
    }
    // The result ends in a break and a space so another block can follow directly: two entries
    // give "A: 1|B: 2| ".
    return partes.join(quebra) + quebra + QLatin1Char(' ');
}

QString TDAZuDFeDANFeReport::ManterObsFisco(const TNFe &ANFe) const
{
    // Unlike the taxpayer's notes, these have no option to switch them off.
    if (ANFe.InfAdic.obsFisco.Count() == 0)
        return QString();
    const QString quebra = CaractereQuebraDeLinha();
    QStringList partes;
    for (int i = 0; i < ANFe.InfAdic.obsFisco.Count(); ++i) {
        const auto &o = ANFe.InfAdic.obsFisco.Items(i);
        partes << o.xCampo + QStringLiteral(": ") + o.xTexto;
    }
    return partes.join(quebra) + quebra + QLatin1Char(' ');
}

QString TDAZuDFeDANFeReport::ManterProcreferenciado(const TNFe &ANFe) const
{
    if (ANFe.InfAdic.procRef.Count() == 0)
        return QString();
    const QString quebra = CaractereQuebraDeLinha();
    QStringList partes;
    for (int i = 0; i < ANFe.InfAdic.procRef.Count(); ++i) {
        const auto &p = ANFe.InfAdic.procRef.Items(i);
        // The origin is stored as a code and printed as its description.
        partes << QStringLiteral("PROCESSO OU ATO CONCESSÓRIO Nº: ") + p.nProc + QStringLiteral(" - ORIGEM: ") +
                      nfe::indProcToDescrStr(p.indProc);
    }
    return partes.join(quebra) + quebra + QLatin1Char(' ');
}

QString TDAZuDFeDANFeReport::ManterVprod(Currency dVProd, Currency dvDesc) const
{
    // With the option on, 100.00 less a discount of 10.00 prints as 90,00.
    return ImprimeTotalLiquido ? money(dVProd - dvDesc) : money(dVProd);
}

QString TDAZuDFeDANFeReport::ManterCst(nfe::TdznCRT dCRT, dfe::TdznCSOSNIcms dCSOSN, dfe::TdznCSTIcms dCST) const
{
    using dfe::TdznCSTIcms;
    const bool simples = dCRT == nfe::TdznCRT::crtSimplesNacional || dCRT == nfe::TdznCRT::crtMEI;
    // These single-phase fuel codes are printed as CST even for a Simples Nacional or MEI issuer,
    // who otherwise shows the CSOSN.
    const bool cstMonofasico = dCST == TdznCSTIcms::cst02 || dCST == TdznCSTIcms::cst15 || dCST == TdznCSTIcms::cst53 ||
                               dCST == TdznCSTIcms::cst61;
    if (simples && !cstMonofasico)
        return dfe::CSOSNIcmsToStr(dCSOSN);
    return dfe::CSTICMSToStr(dCST);
}

QString TDAZuDFeDANFeReport::ManterdvTotTrib(Currency dvTotTrib) const
{
    // When hidden, the column shows 0,00 rather than a blank.
    return ExibeTotalTributosItem ? money(dvTotTrib) : money(Currency());
}

QString TDAZuDFeDANFeReport::ManterXProd(const TNFe &aNFE, int inItem) const
{
    if (inItem < 0 || inItem >= aNFE.Det.Count())
        return QString();
    // Each added part brings its own leading separator or is empty, so none is inserted here.
    return aNFE.Det.Items(inItem).Prod.xProd + ManterinfAdProd(aNFE, inItem) + ManterXPedNItemPed(aNFE, inItem);
}

Currency TDAZuDFeDANFeReport::CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem, TValorLiquidoFlag ATipoCalculo) const
{
    if (ANItem < 0 || ANItem >= ANFE.Det.Count())
        return Currency();
    const auto &item = ANFE.Det.Items(ANItem);
    const auto &p = item.Prod;
    Currency desconto;
    if (ATipoCalculo & TVLDesconto) {
        desconto = p.vDesc;
        if (ExibeICMSDesoneradoComoDesconto)
            desconto += item.Imposto.ICMS.vICMSDeson;
    }
    const Currency outros = (ATipoCalculo & TVLOutros) ? p.vOutro : Currency();
    // Freight and insurance travel together: either flag adds both.
    const Currency frete = (ATipoCalculo & (TVLFrete | TVLSeguros)) ? p.vFrete + p.vSeg : Currency();
    return p.vProd - desconto + outros + frete;
}

Currency TDAZuDFeDANFeReport::CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem) const
{
    return CalcularValorLiquidoItem(ANFE, ANItem, TVLTodos);
}

Currency TDAZuDFeDANFeReport::CalcularValorDescontoItem(const TNFe &ANFE, int ANItem) const
{
    if (ANItem < 0 || ANItem >= ANFE.Det.Count())
        return Currency();
    const auto &item = ANFE.Det.Items(ANItem);
    Currency r = item.Prod.vDesc;
    // Must follow the same option as the net amount, or the printed discount and net value would
    // disagree.
    if (ExibeICMSDesoneradoComoDesconto)
        r += item.Imposto.ICMS.vICMSDeson;
    return r;
}

Currency TDAZuDFeDANFeReport::CalcularValorDescontoTotal(const TNFe &ANFE) const
{
    // Taken from the document's totals block, not summed from the items.
    Currency r = ANFE.Total.ICMSTot.vDesc;
    if (ExibeICMSDesoneradoComoDesconto)
        r += ANFE.Total.ICMSTot.vICMSDeson;
    return r;
}

} // namespace fiscal_print
