/*
 * Holds the settings and text builders of the NF-e DANFE. A caller adjusts the public fields
 * first, then the Manter methods read them along with the document passed in; as those are const,
 * they can be called repeatedly and in whatever order the layout needs. The tax base and its
 * custom percentage are private because they depend on each other and must change through their
 * setters.
 */
#pragma once
// NF-e DANFE settings: receipt stub, which item details to print, tax percentage base, payment field.
#include "fiscal_print/TDAZuDFeDANFeReport.h"

#include <set>

namespace fiscal_print {

enum class TImprimirUnidQtdeValor { iuComercial, iuTributavel, iuComercialETributavel };
// ManterColunaDesconto turns this into a yes or no for the column; idaiComValor asks for an amount
// above zero.
enum class TdznImprimeDescAcrescItem { idaiSempre, idaiNunca, idaiComValor };
enum class TPosRecibo { prCabecalho, prRodape, prEsquerda };
enum class TPosReciboLayout { prlPadrao, prlBarra };
// ManterVTribPerc returns the stored percentage for ptPersonalizado, while ManterValAprox has no
// custom case and measures against the product value.
enum class TdznPercentualTributos { ptValorProdutos, ptValorNF, ptPersonalizado };
// ManterPagamentos writes the payments into the additional data for eipAdicionais alone.
enum class TdznInformacoesDePagamento { eipNunca, eipAdicionais, eipQuadro };
enum class TDetVeiculo {
    dv_tpOp, dv_chassi, dv_cCor, dv_xCor, dv_pot, dv_cilin, dv_pesoL, dv_pesoB, dv_nSerie, dv_tpComb, dv_nMotor, dv_CMT,
    dv_dist, dv_anoMod, dv_anoFab, dv_tpPint, dv_tpVeic, dv_espVeic, dv_VIN, dv_condVeic, dv_cMod, dv_cCorDENATRAN,
    dv_lota, dv_tpRest
};
enum class TDetMedicamento { dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
enum class TDetArmamento { da_tpArma, da_nSerie, da_nCano, da_descr };
enum class TDetCombustivel { dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE };
enum class TDetRastro { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };

class TDAZuNFeDANFEClass : public TDAZuDFeDANFeReport {
public:
    // FormularioContinuo is inherited, so it has to be set in the body; a member initializer list
    // cannot name it.
    TDAZuNFeDANFEClass() { FormularioContinuo = false; }
    QString NomeClasse() const override { return QStringLiteral("TDAZuNFeDANFEClass"); }

    // Changes the meaning of what ManterVDesc returns, from an amount to a percentage, so its
    // caller must label the figure accordingly.
    bool ImprimeDescPorPercentual = false;
    TImprimirUnidQtdeValor ImprimeValor = TImprimirUnidQtdeValor::iuComercial;
    // Off removes the vehicle, medicine, tracking, weapon and fuel blocks; the tax estimate of the
    // item stays.
    bool ImprimeDetalhamentoEspecifico = true;
    TdznImprimeDescAcrescItem ImprimeDescAcrescItem = TdznImprimeDescAcrescItem::idaiSempre;
    TPosRecibo PosCanhoto = TPosRecibo::prCabecalho;
    TPosReciboLayout PosCanhotoLayout = TPosReciboLayout::prlPadrao;
    bool ExibeResumoCanhoto = true;
    QString TextoResumoCanhoto;
    bool ExibeCampoFatura = true;
    bool ExibeDadosISSQN = false;
    bool ExibeDadosDocReferenciados = true;
    bool ExibeDadosInscricaoSuframa = true;
    // These sets work as filters. Adding a member makes its field print, while the position on
    // paper is fixed in the matching Manter method. Seven of the 24 vehicle fields are on by
    // default.
    std::set<TDetVeiculo> DetVeiculos{TDetVeiculo::dv_chassi, TDetVeiculo::dv_xCor,   TDetVeiculo::dv_nSerie,
                                      TDetVeiculo::dv_tpComb, TDetVeiculo::dv_nMotor, TDetVeiculo::dv_anoMod,
                                      TDetVeiculo::dv_anoFab};
    // For documents of layout 4.0 or later dm_vPMC is the one member that still has an effect.
    std::set<TDetMedicamento> DetMedicamentos{TDetMedicamento::dm_nLote, TDetMedicamento::dm_qLote,
                                              TDetMedicamento::dm_dFab, TDetMedicamento::dm_dVal, TDetMedicamento::dm_vPMC};
    std::set<TDetArmamento> DetArmamentos{TDetArmamento::da_tpArma, TDetArmamento::da_nSerie, TDetArmamento::da_nCano,
                                          TDetArmamento::da_descr};
    std::set<TDetCombustivel> DetCombustiveis{TDetCombustivel::dc_cProdANP, TDetCombustivel::dc_CODIF,
                                              TDetCombustivel::dc_qTemp,    TDetCombustivel::dc_UFCons,
                                              TDetCombustivel::dc_CIDE,     TDetCombustivel::dc_qBCProd,
                                              TDetCombustivel::dc_vAliqProd, TDetCombustivel::dc_vCIDE};
    // Clearing this set drops the tracking block with its separator.
    std::set<TDetRastro> DetRastros{TDetRastro::dr_nLote, TDetRastro::dr_qLote, TDetRastro::dr_dFab, TDetRastro::dr_dVal,
                                    TDetRastro::dr_cAgreg};
    TdznPercentualTributos TributosPercentual() const { return m_tributosPercentual; }
    // Any base but ptPersonalizado resets the custom percentage to 0.
    void SetTributosPercentual(TdznPercentualTributos valor);
    core::Currency TributosPercentualPersonalizado() const { return m_percentualPersonalizado; }
    // Kept only with ptPersonalizado; 0 otherwise.
    void SetTributosPercentualPersonalizado(core::Currency valor);
    bool ExpandirDadosAdicionaisAuto = false;
    TdznInformacoesDePagamento ExibeCampoDePagamento = TdznInformacoesDePagamento::eipNunca;
    bool Etiqueta = false;
    bool FormatarNumeroDocumento = true;
    bool ExibeCampoDuplicata = true;

    // ---- item detail and additional-data texts
    QString ManterinfAdProd(const nfe::TNFe &aNFE, int inItem) const override;
    // In these item methods inItem is the zero-based position in Det, and an index out of range
    // gives an empty text.
    virtual QString ManterValAprox(const nfe::TNFe &aNFE, int inItem) const;
    virtual QString ManterVeiculos(const nfe::TNFe &aNFE, int inItem) const;
    virtual QString ManterMedicamentos(const nfe::TNFe &aNFE, int inItem) const;
    virtual QString ManterArma(const nfe::TNFe &aNFE, int inItem) const;
    virtual QString ManterCombustivel(const nfe::TNFe &aNFE, int inItem) const;
    virtual QString ManterRastro(const nfe::TNFe &aNFE, int inItem) const;
    // Discount value, or its percentage of vUnCom x qCom with ImprimeDescPorPercentual (0 without a base).
    // Four decimals, rounded half away from zero.
    virtual core::Currency ManterVDesc(core::Currency dvDesc, const dfe::Decimal &dVUnCom, core::Currency dQCom) const;
    // Percentage of the taxes over the base chosen (four decimals; 0 without a base).
    virtual core::Currency ManterVTribPerc(core::Currency dVTotTrib, core::Currency dVProd, core::Currency dVNF) const;
    virtual bool ManterColunaDesconto(core::Currency Value) const;
    virtual QString ManterDocreferenciados(const nfe::TNFe &aNFE) const;
    virtual QString ManterContingencia(const nfe::TNFe &aNFE) const;
    virtual QString ManterProtocolo(const nfe::TNFe &aNFE) const;
    virtual QString ManterSuframa(const nfe::TNFe &aNFE) const;
    virtual QString ManterPagamentos(const nfe::TNFe &aNFE) const;
    // The whole additional-data text, every break character turned into a line break.
    virtual QString ManterInformacoesDadosAdicionais(const nfe::TNFe &aNFE) const;

private:
    // Both fields are written through the setters, which keep the percentage at 0 unless the base
    // is ptPersonalizado.
    TdznPercentualTributos m_tributosPercentual = TdznPercentualTributos::ptValorProdutos;
    core::Currency m_percentualPersonalizado;
};

} // namespace fiscal_print
