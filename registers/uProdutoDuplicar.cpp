/*
 * Copies an existing product into a new one after letting the user adjust code, description, stock
 * and prices. The constructor loads the source row and proposes a code; while the user types, cost
 * and margin drive the sale price, and the sale price drives the margin back. The flag
 * calculando_valores keeps one recalculation from starting another. Confirming gathers the fields
 * into a Duplicacao, has it checked, and only then writes the copy and closes the dialog.
 */
#include "registers/uProdutoDuplicar.h"

#include "core/CampoNumero.h"
#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/Permissoes.h"
#include "registers/ProdutoFerramentas.h"

#include <QDoubleValidator>
#include <QFormLayout>
#include <QLineEdit>

using namespace core;

namespace registers {

namespace {

// The value while typing: a text that does not read yet counts as zero (it is refused at Confirma).
Currency valorDe(const CampoNumero *e)
{
    return e->valorLido().value_or(Currency());
}

CampoNumero *campoValor(QWidget *pai, const QString &campo, bool negativo, TipoNumero tipo = TipoNumero::Moeda)
{
    auto *e = new CampoNumero(pai, campo, tipo);
    e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    e->setSinal(negativo);
    e->setAceitaVazio(true); // empty is 0, as the checks of the duplication expect
    return e;
}

} // namespace

TfrmProdutoDuplicar::TfrmProdutoDuplicar(QWidget *owner, int id_material) : TfrmModelo(owner), m_origem(id_material)
{
    // The permission comes first, so a refused user causes no product read. Callers must expect
    // the constructor to throw Abort, both here and when the source product is not found.
    VerificaPermissaoAcesso(TemPermissao(conexao(), Permissao("b_acesso_produtos"), RecProj().iUsuario));
    setWindowTitle(QStringLiteral("Duplicar Produto"));
    auto *f = new QFormLayout(pnPrincipal);
    edCodigo = new QLineEdit(pnPrincipal);
    edDescricao = new QLineEdit(pnPrincipal);
    edEstoque = campoValor(pnPrincipal, QStringLiteral("Qtde. Estoque"), false, TipoNumero::Quantidade);
    edCusto = campoValor(pnPrincipal, QStringLiteral("Valor de Custo"), true);
    edVenda = campoValor(pnPrincipal, QStringLiteral("Valor de Venda"), true);
    edLucro = campoValor(pnPrincipal, QStringLiteral("Lucro (%)"), false, TipoNumero::Percentual);
    f->addRow(QStringLiteral("Código"), edCodigo);
    f->addRow(QStringLiteral("Descrição"), edDescricao);
    f->addRow(QStringLiteral("Qtde. Estoque"), edEstoque);
    f->addRow(QStringLiteral("Valor de Custo"), edCusto);
    f->addRow(QStringLiteral("Valor de Venda"), edVenda);
    f->addRow(QStringLiteral("Lucro (%)"), edLucro);
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancelar = novoBotao("btCancelar", QStringLiteral("Cancelar"));
    conecta(btConfirma, this, &TfrmProdutoDuplicar::btConfirmaClick);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    teclas()->enterComoTab = true;
    // Qt emits textEdited for the user's typing but not for setText, so loading the source values
    // below does not recalculate them: the stored margin is shown as it is, even if it disagrees
    // with the prices.
    connect(edCusto, &QLineEdit::textEdited, this, [this] { guarded([this] { edCustoChange(); }); });
    connect(edLucro, &QLineEdit::textEdited, this, [this] { guarded([this] { edLucroChange(); }); });
    connect(edVenda, &QLineEdit::textEdited, this, [this] { guarded([this] { edVendaChange(); }); });

    // Null prices and margin are read as 0, and the company condition keeps another company's
    // product from being used as the source.
    const Result r = conexao().exec(QStringLiteral("select mat_003, coalesce(mat_012, 0), coalesce(mat_008, 0), "
                                                   "coalesce(mat_018, 0) from materiais where mat_001 = :mat and emp_001 = :emp"),
                                    Params{{QStringLiteral("mat"), id_material}, {QStringLiteral("emp"), RecProj().iEmp}});
    if (r.isEmpty()) {
        aviso(QStringLiteral("Produto") + QStringLiteral(" não encontrada(o)!"));
        throw Abort();
    }
    edCodigo->setText(codigoProposto(conexao(), RecProj().iEmp));
    edDescricao->setText(r.field(0, 0).asString());
    edEstoque->setText(QStringLiteral("0"));
    edCusto->setValor(r.field(0, 1).asCurrency());
    edVenda->setValor(r.field(0, 2).asCurrency());
    edLucro->setValor(r.field(0, 3).asCurrency());
}

void TfrmProdutoDuplicar::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    edDescricao->setFocus();
}

// Sale price from cost and margin: a cost of 10.00 with a margin of 50 gives 10.00 + 5.00 = 15.00.
// A zero cost sets a positive margin to zero, as there is nothing to apply it to, and the sale
// price stays. With a margin of zero the sale price stays too.
void TfrmProdutoDuplicar::edCustoChange()
{
    if (calculando_valores)
        return;
    calculando_valores = true;
    const Currency custo = valorDe(edCusto);
    Currency margem = valorDe(edLucro);
    if (custo.isZero() && margem > Currency()) {
        margem = Currency();
        edLucro->setValor(margem);
    }
    if (custo > Currency() && margem > Currency())
        edVenda->setValor((custo + custo.percent(margem)).round2());
    calculando_valores = false;
}

void TfrmProdutoDuplicar::edLucroChange()
{
    edCustoChange();
}

// Works the margin back from the prices: cost 10.00 and sale 15.00 give 5.00 * 100 / 10.00 =
// 50.00, while a sale at 8.00 gives -20.00. A cost of zero is skipped, which also avoids dividing
// by it.
void TfrmProdutoDuplicar::edVendaChange()
{
    if (calculando_valores)
        return;
    calculando_valores = true;
    const Currency custo = valorDe(edCusto), venda = valorDe(edVenda);
    if (custo > Currency() && venda >= Currency())
        edLucro->setValor((venda - custo).mul(Currency::fromInt(100)).div(custo).round2());
    calculando_valores = false;
}

void TfrmProdutoDuplicar::btConfirmaClick()
{
    Duplicacao d;
    d.codigo = edCodigo->text().trimmed();
    d.descricao = edDescricao->text().trimmed();
    d.estoque = edEstoque->quantidade();
    d.custo = edCusto->valor();
    d.venda = edVenda->valor();
    d.margem = edLucro->valor();
    // The refusal carries only a text, so the field to focus is worked out again here: empty code,
    // then empty description, then a sale price below 0.01. Any other refusal goes to the code.
    if (const auto recusa = verificaDuplicacao(conexao(), RecProj().iEmp, d)) {
        QLineEdit *campo = d.codigo.isEmpty() ? edCodigo : d.descricao.isEmpty() ? edDescricao
                         : d.venda < Currency::fromCents(1)                        ? edVenda
                                                                                   : edCodigo;
        informacao(*recusa);
        campo->setFocus();
        return;
    }
    // Set before accept(), so the opener can read the new id as soon as the dialog closes. It
    // stays 0 when the user cancels.
    idNovo = duplicaProduto(conexao(), sessaoAtual(), m_origem, d);
    accept();
}

} // namespace registers
