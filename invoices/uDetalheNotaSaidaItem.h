#pragma once
// TfrmDetalheNotaSaidaItem: one item of an outgoing invoice, with its tax calculation.
#include "core/uModeloCadastroSimples.h"
#include "invoices/CalculoNota.h"

#include <optional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace invoices {

// The outgoing invoice being edited, as its item editor sees it (the invoice editor implements it and
// publishes itself in frmDetalheNotaSaida while it is open).
class NotaSaidaEmEdicao {
public:
    virtual ~NotaSaidaEmEdicao() = default;
    virtual bool ultima_flag_efetuar() const = 0;
    virtual QString info_complementar() const = 0;
    virtual void setInfoComplementar(const QString &texto) = 0;
};
extern NotaSaidaEmEdicao *frmDetalheNotaSaida;

// The product's CFOPs by the note's purpose and the customer's state.
struct CfopsProduto {
    QString consumidor, venda_outra_uf, devolucao, devolucao_outra_uf, garantia, garantia_outra_uf;
};
// The CFOP an item takes from its product: nothing for the incoming purposes (7, 8), so the item keeps its own.
std::optional<QString> cfopPorFinalidade(const CfopsProduto &p, int finalidade, bool mesma_uf_cliente);

// The text written into an empty note when an item with CST 20 and a base reduction closes, with that reduction.
QString textoReducaoBase(core::Currency reducao);

class TfrmDetalheNotaSaidaItem : public core::TfrmModeloCadastroSimples {
    Q_OBJECT
public:
    TfrmDetalheNotaSaidaItem(QWidget *owner, int id_nota, int id_tabela);

    QLineEdit *edIdMaterial, *edCodigoMaterial, *edDescricao, *edEstoque, *edUnidade, *edNcm, *edCfop, *edCfopDescricao,
        *edCst, *edCstDescricao, *edCsosn, *edCsosnDescricao, *edCstPis, *edCstPisDescricao, *edCstCofins,
        *edCstCofinsDescricao, *edCest, *edCestDescricao, *edSubtotal, *edDesconto,
        *edDescontoPerc, *edDespesas, *edTotal, *edIcmsAliq, *edIcmsReducao, *edBaseIcms,
        *edValorIcms, *edIcmsIsento, *edMvaSt, *edIcmsAliqSub, *edBaseIcmsSub, *edValorIcmsSub, *edIpiAliq, *edBaseIpi,
        *edValorIpi, *edPisAliq, *edCofinsAliq, *edBasePisCofins, *edValorPis, *edValorCofins, *edCodigoAnp,
        *edComplemento;
    QDoubleSpinBox *edQuantidade, *edValorUnitario, *edPesoBruto, *edPesoLiquido;
    QCheckBox *ckEfetuar, *optValorManual;
    QLabel *lbSemRegime = nullptr; // shown while the company has no tax regime (CRT)

    int regime_empresa = 0;
    QString cfop_nota;
    int finalidade_nota = 0;
    bool mesma_uf_cliente = false;
    bool flag_calculando = false;

    // The calculation step; runs after every change of the row while it is edited.
    void qrCadastroCalcFields();
    void LimpaTributos();
    // A field typed by the user (the editor's exit): its change handling, then the calculation.
    void campoAlterado(const QString &coluna);

    void btSalvarClick() override;
    void btCancelarClick() override;
    void acBuscaMaterial();
    void acBuscaCFOP();
    // The lookup of a tax code column (cst, csosn, cst_pis, cst_cofins, cest).
    void acBuscaCodigo(const QString &coluna);
    void ckEfetuarClick();
    void optValorManualClick();
    void edTotalExit();
    void edIcmsAliqExit();

protected:
    void qrCadastroNewRecord() override;
    void qrCadastroBeforePost() override;
    void closeEvent(QCloseEvent *ev) override;
    void done(int r) override;

private:
    void materialAlterado();
    void cfopAlterado();
    // A code column whose description comes from a table: warns and clears both when missing.
    void codigoAlterado(const QString &coluna);
    ItemNota leItem() const;
    void gravaItem(const ItemNota &it);
    void textoAoFechar();
    int m_idNota;
    bool m_fechado = false;
};

} // namespace invoices
