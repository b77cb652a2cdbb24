/*
 * Builds the texts an NF-e DANFE prints beyond its plain fields: item details, discount and tax
 * percentages, and the additional-data block. ManterinfAdProd joins the inherited item text with
 * the tax estimate and the product-specific blocks, while ManterInformacoesDadosAdicionais joins
 * the document-level pieces and converts their break characters. The text builders here return an
 * empty string when they do not apply, so the joiners can concatenate without testing. The Manter
 * methods read the document and the settings and change neither.
 */
#include "fiscal_print/TDAZuNFeDANFEClass.h"

#include "dfe_base/DAZuDFeUtil.h"
#include "dfe_base/dznConversao.h"
#include "nfe_model/dznNFe.h"
#include "platform/DAZuUtil.h"

namespace fiscal_print {

using core::Currency;
using nfe::TNFe;

namespace {

// Currency holds its value as an integer with four decimals, so raw 125000 stands for 12.5; the
// mask then shows two of them.
QString money(Currency v) { return platform::FormatDecimalBr(v.raw(), 4, QStringLiteral(",0.00")); }
QString mask(int casas, Currency v) { return platform::FormatDecimalBr(v.raw(), 4, platform::FloatMask(casas)); }

// Item indexes are zero-based. The item builders test this before touching Det, so an index out of
// range yields an empty text instead of a read outside the collection.
bool itemValido(const TNFe &n, int i) { return i >= 0 && i < n.Det.Count(); }

// Title "(text)" merged into the referenced-documents text.
void juntar(QString &resultado, const QString &titulo, const QString &texto)
{
    // The title is written once and later entries of the same kind add just their parentheses. Two
    // NFe keys k1 and k2 followed by a CTe key k3 give "NFe Ref.:(k1), (k2), CTe Ref.:(k3)".
    if (resultado.isEmpty())
        resultado = titulo;
    else if (resultado.contains(titulo))
        resultado += QStringLiteral(", ");
    else
        resultado += QStringLiteral(", ") + titulo;
    resultado += QLatin1Char('(') + texto + QLatin1Char(')');
}

} // namespace

void TDAZuNFeDANFEClass::SetTributosPercentual(TdznPercentualTributos valor)
{
    m_tributosPercentual = valor;
    // Choosing ptPersonalizado again leaves the stored percentage alone; moving to another base
    // clears it, so an old custom value cannot come back later.
    if (valor != TdznPercentualTributos::ptPersonalizado)
        m_percentualPersonalizado = Currency();
}

void TDAZuNFeDANFEClass::SetTributosPercentualPersonalizado(Currency valor)
{
    // The base has to be ptPersonalizado before this call. A percentage given earlier is replaced
    // by 0 and is not remembered when the base changes afterwards.
    m_percentualPersonalizado = m_tributosPercentual == TdznPercentualTributos::ptPersonalizado ? valor : Currency();
}

QString TDAZuNFeDANFEClass::ManterinfAdProd(const TNFe &aNFE, int inItem) const
{
    // The tax estimate depends on ExibeTotalTributosItem alone; ImprimeDetalhamentoEspecifico
    // governs just the five product blocks below. An ordinary product leaves those blocks empty,
    // so nothing has to be tested here.
    QString r = TDAZuDFeDANFeReport::ManterinfAdProd(aNFE, inItem) + ManterValAprox(aNFE, inItem);
    if (ImprimeDetalhamentoEspecifico)
        r += ManterVeiculos(aNFE, inItem) + ManterMedicamentos(aNFE, inItem) + ManterRastro(aNFE, inItem) +
             ManterArma(aNFE, inItem) + ManterCombustivel(aNFE, inItem);
    return r;
}

QString TDAZuNFeDANFEClass::ManterValAprox(const TNFe &aNFE, int inItem) const
{
    if (!itemValido(aNFE, inItem) || !ExibeTotalTributosItem)
        return QString();
    const auto &item = aNFE.Det.Items(inItem);
    const Currency vTotTrib = item.Imposto.vTotTrib;
    // A zero total counts as "not informed" and suppresses the whole text, separator included.
    if (vTotTrib.isZero())
        return QString();
    QString r = SeparadorDetalhamentos() + QStringLiteral("Val Aprox Tributos: ") + money(vTotTrib);
    // With ptValorNF the base is the item's share of the invoice value, with freight, insurance,
    // other costs, IPI and ICMS-ST added. The other two settings, the custom percentage included,
    // measure against vProd.
    Currency base;
    if (TributosPercentual() == TdznPercentualTributos::ptValorNF)
        base = item.Prod.vProd + item.Prod.vFrete + item.Prod.vOutro + item.Prod.vSeg + item.Imposto.IPI.vIPI +
               item.Imposto.ICMS.vICMSST;
    else
        base = item.Prod.vProd;
    // The zero test protects the division; without a base the amount prints alone. Multiplying by
    // 100 first keeps the decimals of the percentage: 15.00 of tax on 120.00 is 1500 / 120 =
    // 12.50%.
    if (!base.isZero())
        r += QStringLiteral(" (") + money((vTotTrib * 100).div(base)) + QStringLiteral("%)");
    return r;
}

QString TDAZuNFeDANFEClass::ManterVeiculos(const TNFe &aNFE, int inItem) const
{
    if (!itemValido(aNFE, inItem))
        return QString();
    const auto &v = aNFE.Det.Items(inItem).Prod.veicProd;
    // The chassis number decides whether the item is a vehicle; without it the other vehicle
    // fields are ignored.
    if (v.chassi.isEmpty())
        return QString();
    const QString sep = SeparadorDetalhamentos();
    // The block opens with a separator and each entry closes with one, so it can be appended
    // straight after the previous text. With DetVeiculos empty, the separator alone is returned.
    QString r = sep;
    // Labels carry accents and arrive as UTF-8 bytes, hence fromUtf8. The value is worked out by
    // the caller before the membership test, so the conversions below run even for fields that are
    // not selected.
    auto add = [&](TDetVeiculo membro, const char *rotulo, const QString &valor) {
        if (DetVeiculos.count(membro))
            r += QString::fromUtf8(rotulo) + valor + sep;
    };
    using D = TDetVeiculo;
    // The printed order is the order of these calls; DetVeiculos just filters them.
    add(D::dv_tpOp, "TIPO DA OPERAÇÃO: ", nfe::VeiculosTipoOperStr(v.tpOP));
    add(D::dv_chassi, "CHASSI: ", v.chassi);
    add(D::dv_cCor, "CÓDIGO DA COR: ", v.cCor);
    add(D::dv_xCor, "NOME DA COR: ", v.xCor);
    add(D::dv_pot, "POTÊNCIA DO MOTOR: ", v.pot);
    add(D::dv_cilin, "CILINDRADAS: ", v.Cilin);
    add(D::dv_pesoL, "PESO LÍQUIDO: ", v.pesoL);
    add(D::dv_pesoB, "PESO BRUTO: ", v.pesoB);
    add(D::dv_nSerie, "NÚMERO DE SÉRIE: ", v.nSerie);
    add(D::dv_tpComb, "COMBUSTÍVEL: ", nfe::VeiculosCombustivelStr(v.tpComb));
    add(D::dv_nMotor, "NÚMERO DO MOTOR: ", v.nMotor);
    add(D::dv_CMT, "CAP. MÁX. TRAÇÃO: ", v.CMT);
    add(D::dv_dist, "DISTÂNCIA ENTRE EIXOS: ", v.dist);
    add(D::dv_anoMod, "ANO DO MODELO: ", QString::number(v.anoMod));
    add(D::dv_anoFab, "ANO DE FABRICAÇÃO: ", QString::number(v.anoFab));
    add(D::dv_tpPint, "TIPO DE PINTURA: ", v.tpPint);
    add(D::dv_tpVeic, "TIPO DE VEÍCULO: ", nfe::VeiculosTipoStr(v.tpVeic));
    add(D::dv_espVeic, "ESPÉCIE DO VEÍCULO: ", nfe::VeiculosEspecieStr(v.espVeic));
    add(D::dv_VIN, "VIN (CHASSI): ", nfe::VeiculosVinStr(v.VIN));
    add(D::dv_condVeic, "CONDIÇÃO DO VEÍCULO: ", nfe::VeiculosCondicaoStr(v.condVeic));
    add(D::dv_cMod, "CÓDIGO MARCA MODELO: ", v.cMod);
    add(D::dv_cCorDENATRAN, "CÓDIGO COR DENATRAN: ", nfe::VeiculosCorDENATRANStr(v.cCorDENATRAN));
    add(D::dv_lota, "CAPACIDADE MÁXIMA DE LOTAÇÃO: ", QString::number(v.lota));
    add(D::dv_tpRest, "RESTRIÇÃO: ", nfe::VeiculosRestricaoStr(v.tpRest));
    return r;
}

QString TDAZuNFeDANFEClass::ManterMedicamentos(const TNFe &aNFE, int inItem) const
{
    if (!itemValido(aNFE, inItem))
        return QString();
    const auto &meds = aNFE.Det.Items(inItem).Prod.med;
    if (meds.Count() == 0)
        return QString();
    const QString sep = SeparadorDetalhamentos();
    QString r = sep;
    auto tem = [&](TDetMedicamento m) { return DetMedicamentos.count(m) > 0; };
    for (int i = 0; i < meds.Count(); ++i) {
        const auto &m = meds.Items(i);
        // From layout 4.0 on, the medicine entry gives its ANVISA registration, printed whatever
        // DetMedicamentos holds, and lot data comes from the tracking group in ManterRastro. Older
        // layouts take lot, quantity and dates from the medicine itself.
        if (aNFE.infNFe.Versao >= 4.0) {
            r += QStringLiteral("Registro ANVISA ") + m.cProdANVISA + sep;
        } else {
            if (tem(TDetMedicamento::dm_nLote))
                r += QStringLiteral("LOTE: ") + m.nLote + sep;
            if (tem(TDetMedicamento::dm_qLote))
                r += QStringLiteral("QTD: ") + mask(3, m.qLote) + sep;
            if (tem(TDetMedicamento::dm_dFab))
                r += QStringLiteral("FAB: ") + platform::FormatDateBr(m.dFab.date()) + sep;
            if (tem(TDetMedicamento::dm_dVal))
                r += QStringLiteral("VAL: ") + platform::FormatDateBr(m.dVal.date()) + sep;
        }
        // The maximum consumer price applies to both layouts, and a zero price is left out even
        // when dm_vPMC is selected.
        if (tem(TDetMedicamento::dm_vPMC) && m.vPMC > Currency())
            r += QStringLiteral("PMC: R$") + money(m.vPMC) + sep;
    }
    return r;
}

QString TDAZuNFeDANFEClass::ManterRastro(const TNFe &aNFE, int inItem) const
{
    // An empty DetRastros switches the block off here, before the leading separator is written.
    if (!itemValido(aNFE, inItem) || DetRastros.empty())
        return QString();
    const auto &rastros = aNFE.Det.Items(inItem).Prod.rastro;
    if (rastros.Count() == 0)
        return QString();
    const QString sep = SeparadorDetalhamentos();
    QString r = sep;
    auto tem = [&](TDetRastro m) { return DetRastros.count(m) > 0; };
    for (int i = 0; i < rastros.Count(); ++i) {
        const auto &x = rastros.Items(i);
        if (tem(TDetRastro::dr_nLote))
            r += QStringLiteral("LOTE: ") + x.nLote + sep;
        if (tem(TDetRastro::dr_qLote))
            r += QStringLiteral("QTD: ") + money(x.qLote) + sep;
        if (tem(TDetRastro::dr_dFab))
            r += QStringLiteral("FAB: ") + platform::FormatDateBr(x.dFab.date()) + sep;
        if (tem(TDetRastro::dr_dVal))
            r += QStringLiteral("VAL: ") + platform::FormatDateBr(x.dVal.date()) + sep;
        // The aggregation code is the one tracking field also tested for content, so its label
        // does not print without a value.
        if (tem(TDetRastro::dr_cAgreg) && !x.cAgreg.isEmpty())
            r += QStringLiteral("C.AGREGAÇÃO: ") + x.cAgreg + sep;
    }
    return r;
}

QString TDAZuNFeDANFEClass::ManterArma(const TNFe &aNFE, int inItem) const
{
    if (!itemValido(aNFE, inItem))
        return QString();
    const auto &armas = aNFE.Det.Items(inItem).Prod.arma;
    // The item counts as a weapon when the list has entries. The entries run on in one text, with
    // the separator as the sole mark between one weapon and the next.
    if (armas.Count() == 0)
        return QString();
    const QString sep = SeparadorDetalhamentos();
    QString r = sep;
    auto tem = [&](TDetArmamento m) { return DetArmamentos.count(m) > 0; };
    for (int i = 0; i < armas.Count(); ++i) {
        const auto &a = armas.Items(i);
        if (tem(TDetArmamento::da_tpArma))
            r += QStringLiteral("TIPO DE ARMA: ") + nfe::ArmaTipoStr(a.tpArma) + sep;
        if (tem(TDetArmamento::da_nSerie))
            r += QStringLiteral("No. SÉRIE ARMA: ") + a.nSerie + sep;
        if (tem(TDetArmamento::da_nCano))
            r += QStringLiteral("No. SÉRIE CANO: ") + a.nCano + sep;
        if (tem(TDetArmamento::da_descr))
            r += QStringLiteral("DESCRIÇÃO ARMA: ") + a.descr + sep;
    }
    return r;
}

QString TDAZuNFeDANFEClass::ManterCombustivel(const TNFe &aNFE, int inItem) const
{
    if (!itemValido(aNFE, inItem))
        return QString();
    const auto &c = aNFE.Det.Items(inItem).Prod.comb;
    // A positive ANP product code marks the item as fuel; with zero or less the whole block is
    // skipped, pump readings included.
    if (c.cProdANP <= 0)
        return QString();
    const QString sep = SeparadorDetalhamentos();
    QString r = sep;
    auto tem = [&](TDetCombustivel m) { return DetCombustiveis.count(m) > 0; };
    using D = TDetCombustivel;
    if (tem(D::dc_cProdANP))
        r += QStringLiteral("CÓD. PRODUTO ANP: ") + QString::number(c.cProdANP) + sep;
    if (tem(D::dc_CODIF) && !c.CODIF.isEmpty())
        r += QStringLiteral("AUTORIZAÇÃO/CODIF: ") + c.CODIF + sep;
    if (tem(D::dc_qTemp) && c.qTemp > Currency())
        r += QStringLiteral("QTD. FATURADA TEMP. AMBIENTE: ") + mask(4, c.qTemp) + sep;
    if (tem(D::dc_UFCons))
        r += QStringLiteral("UF DE CONSUMO: ") + c.UFcons + sep;
    // The CIDE base decides for its group: without a positive base, the rate and the amount stay
    // out even when they are selected.
    if (c.CIDE.qBCProd > Currency()) {
        if (tem(D::dc_qBCProd))
            r += QStringLiteral("BASE DE CÁLCULO CIDE: ") + mask(4, c.CIDE.qBCProd) + sep;
        if (tem(D::dc_vAliqProd))
            r += QStringLiteral("ALÍQUOTA CIDE: ") + mask(4, c.CIDE.vAliqProd) + sep;
        if (tem(D::dc_vCIDE))
            r += QStringLiteral("VALOR CIDE: ") + money(c.CIDE.vCIDE) + sep;
    }
    const auto &e = c.encerrante;
    // Pump readings do not depend on DetCombustiveis. A nozzle number above zero means the group
    // is present; the pump number is optional within it, while the tank and both readings print
    // even when zero.
    if (e.nBico > 0) {
        r += QStringLiteral("ENCERRANTE") + sep;
        r += QStringLiteral("BICO: ") + QString::number(e.nBico) + sep;
        if (e.nBomba > 0)
            r += QStringLiteral("BOMBA: ") + QString::number(e.nBomba) + sep;
        r += QStringLiteral("TANQUE: ") + QString::number(e.nTanque) + sep;
        r += QStringLiteral("NO INÍCIO: ") + mask(3, e.vEncIni) + sep;
        r += QStringLiteral("NO FINAL: ") + mask(3, e.vEncFin) + sep;
    }
    return r;
}

Currency TDAZuNFeDANFEClass::ManterVDesc(Currency dvDesc, const dfe::Decimal &dVUnCom, Currency dQCom) const
{
    // In amount mode the discount passes through untouched, whether zero or negative; the checks
    // below belong to percentage mode.
    if (!ImprimeDescPorPercentual)
        return dvDesc;
    // vUnCom at ten decimals times qCom at four: the base at 14 decimals, exact in 128 bits.
    const auto unitario = dVUnCom.escaladoLargo(10);
    // The missing-value test must come before *unitario is read. Together these checks leave a
    // positive base, so the division below cannot be by zero.
    if (!(dvDesc > Currency()) || !unitario || *unitario <= 0 || dQCom.raw() <= 0)
        return Currency();
    // Ten decimals of the unit price plus four of the quantity give fourteen. For 4 units at 10.00
    // that is 10^11 * 40000 = 4 * 10^15.
    const __int128 base = *unitario * dQCom.raw();
    // vDesc * 100 / base, at four decimals: raw(vDesc) * 10^16 / base.
    constexpr __int128 kEscala = __int128(10000000000000000LL);
    // The cast to 128 bits has to come before the product. A discount of 5.00 is raw 50000, times
    // 10^16 gives 5 * 10^20, beyond 64 bits; divided by the base of 4 * 10^15 it gives raw 125000,
    // that is 12.5%.
    return Currency::fromRaw(core::divRound(__int128(dvDesc.raw()) * kEscala, base, core::RoundMode::HalfAwayFromZero));
}

Currency TDAZuNFeDANFEClass::ManterVTribPerc(Currency dVTotTrib, Currency dVProd, Currency dVNF) const
{
    // Taxes of 30.00 on an invoice of 200.00 give 3000 / 200 = 15%. A base of zero or below gives
    // 0 rather than a division, and a custom percentage is returned without looking at the three
    // arguments.
    switch (TributosPercentual()) {
    case TdznPercentualTributos::ptValorProdutos:
        return dVProd > Currency() ? (dVTotTrib * 100).div(dVProd) : Currency();
    case TdznPercentualTributos::ptValorNF:
        return dVNF > Currency() ? (dVTotTrib * 100).div(dVNF) : Currency();
    case TdznPercentualTributos::ptPersonalizado:
        return TributosPercentualPersonalizado();
    }
    // Reached just for a value outside the enumeration; the three named cases return above.
    return Currency();
}

bool TDAZuNFeDANFEClass::ManterColunaDesconto(Currency Value) const
{
    // Value matters in idaiComValor alone, where zero or a negative amount hides the column.
    switch (ImprimeDescAcrescItem) {
    case TdznImprimeDescAcrescItem::idaiSempre:
        return true;
    case TdznImprimeDescAcrescItem::idaiNunca:
        return false;
    case TdznImprimeDescAcrescItem::idaiComValor:
        return Value > Currency();
    }
    return false;
}

QString TDAZuNFeDANFEClass::ManterDocreferenciados(const TNFe &aNFE) const
{
    if (!ExibeDadosDocReferenciados || aNFE.Ide.NFref.Count() == 0)
        return QString();
    QString r;
    // The kinds of reference are tested independently, so one entry can contribute several texts.
    // An entry with none of them adds nothing.
    for (int i = 0; i < aNFE.Ide.NFref.Count(); ++i) {
        const auto &ref = aNFE.Ide.NFref.Items(i);
        if (!ref.refNFe.isEmpty()) {
            // In an access key the state (2 digits), year and month (4) and CNPJ (14) come before
            // the model, so the model sits at offset 20. The key must therefore be unformatted;
            // "65" there selects the NFCe title.
            const QString modelo = ref.refNFe.mid(20, 2);
            const QString titulo = modelo == QLatin1String("59")   ? QStringLiteral("CFe-SAT Ref.:")
                                   : modelo == QLatin1String("65") ? QStringLiteral("NFCe Ref.:")
                                                                   : QStringLiteral("NFe Ref.:");
            juntar(r, titulo, dfe::FormatarChaveAcesso(ref.refNFe));
        }
        if (!ref.refCTe.isEmpty())
            juntar(r, QStringLiteral("CTe Ref.:"), dfe::FormatarChaveAcesso(ref.refCTe));
        if (ref.RefECF.modelo != nfe::TdznECFModRef::ECFModRefVazio)
            juntar(r, QStringLiteral("ECF Ref.:"),
                   QStringLiteral("modelo: ") + nfe::ECFModRefToStr(ref.RefECF.modelo) + QStringLiteral(" ECF: ") +
                       ref.RefECF.nECF + QStringLiteral(" COO: ") + ref.RefECF.nCOO);
        if (!ref.RefNF.CNPJ.isEmpty())
            juntar(r, QStringLiteral("NF Ref.:"),
                   QStringLiteral("série: ") + QString::number(ref.RefNF.serie) + QStringLiteral(" número: ") +
                       QString::number(ref.RefNF.nNF) + QStringLiteral(" emit: ") +
                       platform::FormatarCNPJouCPF(ref.RefNF.CNPJ) + QStringLiteral(" modelo: ") +
                       QString::number(ref.RefNF.modelo));
        // Rural producer notes are recognised by their number, unlike the NF case above, which
        // looks at the CNPJ.
        if (ref.RefNFP.nNF > 0)
            juntar(r, QStringLiteral("NFP Ref.:"),
                   QStringLiteral("série: ") + QString::number(ref.RefNFP.serie) + QStringLiteral(" número: ") +
                       QString::number(ref.RefNFP.nNF) + QStringLiteral(" modelo: ") + ref.RefNFP.modelo +
                       QStringLiteral(" emit: ") + platform::FormatarCNPJouCPF(ref.RefNFP.CNPJCPF) +
                       QStringLiteral(" IE: ") + ref.RefNFP.IE + QStringLiteral(" UF: ") + dfe::CUFtoUF(ref.RefNFP.cUF));
    }
    // The text can still be empty when no entry held a usable reference; the separator is then
    // left out too.
    if (!r.isEmpty())
        r += SeparadorDetalhamentos();
    return r;
}

QString TDAZuNFeDANFEClass::ManterContingencia(const TNFe &aNFE) const
{
    using dfe::TdznTipoEmissao;
    const QString brk = CaractereQuebraDeLinha();
    switch (aNFE.Ide.tpEmis) {
    case TdznTipoEmissao::teNormal:
        return QString();
    case TdznTipoEmissao::teDPEC: {
        // A missing start date or reason prints as a blank after its label, so the three lines of
        // this notice keep their shape.
        const QString inicio = aNFE.Ide.dhCont.isValid() ? platform::FormatDateTimeBr(aNFE.Ide.dhCont) : QStringLiteral(" ");
        const QString motivo = aNFE.Ide.xJust.isEmpty() ? QStringLiteral(" ") : aNFE.Ide.xJust;
        return QStringLiteral("DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL") +
               brk + QStringLiteral("DATA/HORA INÍCIO: ") + inicio + brk + QStringLiteral("MOTIVO CONTINGÊNCIA: ") + motivo +
               brk;
    }
    default:
        // Emission types other than normal and DPEC share this general notice.
        return QStringLiteral("DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS") + brk;
    }
}

QString TDAZuNFeDANFEClass::ManterProtocolo(const TNFe &aNFE) const
{
    using dfe::TdznTipoEmissao;
    // The protocol line is limited to these two contingency types, and below also to documents
    // whose status is 100. For other documents the result is empty.
    const bool contingencia =
        aNFE.Ide.tpEmis == TdznTipoEmissao::teContingencia || aNFE.Ide.tpEmis == TdznTipoEmissao::teFSDA;
    if (!contingencia || aNFE.procNFe.cStat != 100)
        return QString();
    return QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO: ") + aNFE.procNFe.nProt + QLatin1Char(' ') +
           platform::FormatDateTimeBr(aNFE.procNFe.dhRecbto) + CaractereQuebraDeLinha();
}

QString TDAZuNFeDANFEClass::ManterSuframa(const TNFe &aNFE) const
{
    if (aNFE.Dest.ISUF.isEmpty() || !ExibeDadosInscricaoSuframa)
        return QString();
    return QStringLiteral("INSCRIÇÃO SUFRAMA: ") + aNFE.Dest.ISUF + CaractereQuebraDeLinha();
}

QString TDAZuNFeDANFEClass::ManterPagamentos(const TNFe &aNFE) const
{
    if (ExibeCampoDePagamento != TdznInformacoesDePagamento::eipAdicionais || aNFE.pag.Count() == 0)
        return QString();
    const QString abertura = QStringLiteral("Pagamento(s): (");
    QString r;
    for (int i = 0; i < aNFE.pag.Count(); ++i) {
        const auto &p = aNFE.pag.Items(i);
        // The opening goes in front of the first payment and a comma before the later ones, for
        // example "Pagamento(s): (Dinheiro R$10,00, Cheque R$5,00)".
        if (r.isEmpty())
            r = abertura;
        else if (r.contains(abertura))
            r += QStringLiteral(", ");
        r += nfe::FormaPagamentoToDescricao(p.tPag, p.xPag) + QStringLiteral(" R$") + money(p.vPag);
    }
    // The closing parenthesis has its opening because the count was checked above, so the loop ran
    // at least once.
    return r + QLatin1Char(')') + SeparadorDetalhamentos();
}

QString TDAZuNFeDANFEClass::ManterInformacoesDadosAdicionais(const TNFe &aNFE) const
{
    // This order is the order on paper: protocol first, contingency notice last. Pieces bring
    // their own trailing break or separator, so a new piece must do the same to stay apart from
    // its neighbour.
    QString r = ManterProtocolo(aNFE) + ManterSuframa(aNFE) + ManterPagamentos(aNFE) + ManterDocreferenciados(aNFE) +
                ManterInfAdFisco(aNFE) + ManterObsFisco(aNFE) + ManterProcreferenciado(aNFE) + ManterInfContr(aNFE) +
                ManterInfCompl(aNFE) + ManterContingencia(aNFE);
    const QString brk = CaractereQuebraDeLinha();
    // Replacement waits until the pieces are joined, so breaks typed in the document and those
    // added by the builders are treated alike. The test is needed because QString::replace with an
    // empty search text would insert a line break between the characters.
    if (!brk.isEmpty())
        r.replace(brk, QStringLiteral("\n"));
    return r;
}

} // namespace fiscal_print
