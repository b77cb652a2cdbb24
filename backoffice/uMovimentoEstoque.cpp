/*
 * Builds the dialog that records one stock entry or exit, reads the item, supplier and sector from
 * the database and hands the movement to InserirMovimentoProduto. Leaving a code field, or picking
 * from its lookup, runs that field's Exit method, which turns the text into an id held by the
 * form. These ids, not the texts, are what gets saved, and 0 stands for nothing chosen. Cost,
 * margin and sale price recalculate one another, while the form remembers which price the user
 * set, so that confirming asks only about a price derived from the cost. Opened for one item it
 * closes after saving; otherwise it empties itself for the next movement.
 */
#include "backoffice/uMovimentoEstoque.h"

#include "backoffice/ListaEstoque.h"

#include "core/AppContext.h"
#include "core/CampoNumero.h"
#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/SessaoOperacao.h"
#include "core/uBuscaRegistro.h"
#include "core/uFuncoesEstoque.h"
#include "registers/uFornecedor.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <memory>

namespace backoffice {

using namespace core;

namespace {

// The company id as text, for the where clauses of the lookup dialogs, which are built by joining
// strings. The queries run directly in this form bind it as a parameter instead.
QString emp() { return QString::number(RecProj().iEmp); }

// A code field with its lookup button and its name label, on one row.
QWidget *linhaBusca(QWidget *pai, QLineEdit *&ed, QPushButton *&bt, QLabel *&lb, const char *nomeEd, const char *nomeLb)
{
    auto *w = new QWidget(pai);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    // ed, bt and lb are references to the form's own pointers, so the widgets made here become its
    // members. The row widget owns them.
    ed = new QLineEdit(w);
    ed->setObjectName(QLatin1String(nomeEd));
    ed->setMaximumWidth(120);
    bt = new QPushButton(QStringLiteral("..."), w);
    // Inside a dialog Qt makes push buttons auto-default, and Enter could then press the lookup.
    // Without focus, a click leaves the cursor in the code field and does not fire its
    // editingFinished first.
    bt->setAutoDefault(false);
    bt->setFocusPolicy(Qt::NoFocus);
    lb = new QLabel(w);
    lb->setObjectName(QLatin1String(nomeLb));
    l->addWidget(ed);
    l->addWidget(bt);
    l->addWidget(lb, 1);
    return w;
}

CampoNumero *campoValor(QWidget *pai, const char *nome, const QString &campo, TipoNumero tipo = TipoNumero::Moeda)
{
    auto *ed = new CampoNumero(pai, campo, tipo);
    ed->setObjectName(QLatin1String(nome));
    ed->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return ed;
}

// The margin is a percentage over the cost, not over the sale price: cost 10 with margin 50 gives
// 10 + 5 = 15.
Currency vendaPelaMargem(const Currency &custo, const Currency &margem) { return custo + custo.percent(margem); }
// The inverse of vendaPelaMargem: cost 10 and price 15 give (15 - 10) / 10 * 100 = 50. It divides
// by the cost, so the caller must rule out a zero cost, as recalcula does.
Currency margemPelaVenda(const Currency &venda, const Currency &custo) { return (venda - custo).div(custo) * 100; }

// Runs a lookup dialog and returns its chosen value (nothing when cancelled).
std::optional<QString> escolhe(TfrmBuscaRegistro &busca)
{
    dialogs().exec(&busca);
    // A Tag of 1 marks a choice; with another value the callers leave their fields as they were.
    if (busca.Tag != 1)
        return std::nullopt;
    return busca.valor_retorno.toString();
}

} // namespace

// Creates the widgets and connects them first, then checks the user's permission and loads the
// item, because loading writes into the fields. Throwing Abort from here means the caller never
// gets a form to show.
TfrmMovimentoEstoque::TfrmMovimentoEstoque(QWidget *owner, int id, const QString &tipo)
    : TfrmModelo(owner), m_origem(owner)
{
    setWindowTitle(QStringLiteral("Movimento de Estoque"));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *titulo = new QLabel(QStringLiteral("MOVIMENTO DE ESTOQUE"), pnPrincipal);
    titulo->setAlignment(Qt::AlignCenter);
    raiz->addWidget(titulo);
    auto *form = new QFormLayout;
    raiz->addLayout(form);
    form->addRow(QStringLiteral("Fornecedor"),
                 linhaBusca(pnPrincipal, edFornecedor, btFornecedor, lbFornecedor, "edFornecedor", "lbFornecedor"));
    form->addRow(QStringLiteral("Produto"),
                 linhaBusca(pnPrincipal, edCodProduto, btProduto, lbProduto, "edCodProduto", "lbProduto"));
    form->addRow(QStringLiteral("Setor"), linhaBusca(pnPrincipal, edSetor, btSetorBusca, lbSetor, "edSetor", "lbSetor"));
    btProduto->setToolTip(QStringLiteral("Inserir item [F2]"));
    dtpData = new QDateEdit(pnPrincipal);
    dtpData->setObjectName(QStringLiteral("dtpData"));
    dtpData->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtpData->setCalendarPopup(true);
    form->addRow(QStringLiteral("Data:"), dtpData);
    edQuantidade = campoValor(pnPrincipal, "edQuantidade", QStringLiteral("Quantidade"), TipoNumero::Quantidade);
    edQuantidade->setQuantidade(Quantity::fromInt(1));
    form->addRow(QStringLiteral("Quantidade"), edQuantidade);
    auto *grTipo = new QGroupBox(QStringLiteral("Tipo de Movimento"), pnPrincipal);
    auto *lt = new QHBoxLayout(grTipo);
    rbEntrada = new QRadioButton(QStringLiteral("ENTRADA"), grTipo);
    rbSaida = new QRadioButton(QStringLiteral("SAÍDA"), grTipo);
    rbEntrada->setChecked(true);
    lt->addWidget(rbEntrada);
    lt->addWidget(rbSaida);
    form->addRow(grTipo);
    edValorCusto = campoValor(pnPrincipal, "edValorCusto", QStringLiteral("Preço de custo"));
    edValorVenda = campoValor(pnPrincipal, "edValorVenda", QStringLiteral("Preço de venda"));
    edMargem = campoValor(pnPrincipal, "edMargem", QStringLiteral("Cálculo venda %"), TipoNumero::Percentual);
    edMargem->setSinal(true); // a price below cost gives a negative margin
    form->addRow(QStringLiteral("Preço de custo"), edValorCusto);
    form->addRow(QStringLiteral("Preço de venda"), edValorVenda);
    form->addRow(QStringLiteral("Cálculo venda %"), edMargem);
    edObservacao = new QLineEdit(pnPrincipal);
    edObservacao->setObjectName(QStringLiteral("edObservacao"));
    form->addRow(QStringLiteral("Observações"), edObservacao);
    // Shown only for type 'M', as set at the end of the constructor; btConfirmaClick tests the
    // type again before it uses the tick.
    ckAtualizaItensComposicao =
        new QCheckBox(QStringLiteral("Atualizar também estoque dos ingredientes (itens de composição)"), pnPrincipal);
    ckAtualizaItensComposicao->setObjectName(QStringLiteral("ckAtualizaItensComposicao"));
    form->addRow(ckAtualizaItensComposicao);

    btnentradanota = novoBotao("btnentradanota", QStringLiteral("NF-e Entrada vários itens"));
    btConfirma = novoBotao("btConfirma", QStringLiteral("Confirma"));
    btCancela = novoBotao("btCancela", QStringLiteral("Cancelar"));
    conecta(btConfirma, this, &TfrmMovimentoEstoque::btConfirmaClick);
    conecta(btCancela, this, &TfrmMovimentoEstoque::btCancelaClick);
    conecta(btnentradanota, this, &TfrmMovimentoEstoque::btnentradanotaClick);
    conecta(btProduto, this, &TfrmMovimentoEstoque::btProdutoClick);
    conecta(btFornecedor, this, &TfrmMovimentoEstoque::btFornecedorClick);
    conecta(btSetorBusca, this, &TfrmMovimentoEstoque::btSetorClick);
    // Connects a code field's Exit method. Unlike the price fields there is no test for changed
    // text, so leaving the field again repeats the query, and for the product it also refills the
    // prices and the sector.
    auto saida = [this](QLineEdit *ed, void (TfrmMovimentoEstoque::*h)()) {
        connect(ed, &QLineEdit::editingFinished, this, [this, h] { guarded([&] { (this->*h)(); }); });
    };
    saida(edCodProduto, &TfrmMovimentoEstoque::edCodProdutoExit);
    saida(edFornecedor, &TfrmMovimentoEstoque::edFornecedorExit);
    saida(edSetor, &TfrmMovimentoEstoque::edSetorExit);
    // Prices follow each other when a field is left, from its whole value (never keystroke by keystroke).
    aoSairAlterado(edMargem, &TfrmMovimentoEstoque::edMargemChange);
    aoSairAlterado(edValorCusto, &TfrmMovimentoEstoque::edValorCustoChange);
    aoSairAlterado(edValorVenda, &TfrmMovimentoEstoque::edValorVendaChange);
    teclas()->enterComoTab = true;
    // F2 works as the product button from whichever field has the focus. When the form is tied to
    // one item the button is disabled, and the key is left to its usual handling.
    teclas()->antes = [this](QWidget *, QKeyEvent *ev) {
        if (ev->key() == Qt::Key_F2 && btProduto->isEnabled()) {
            btProduto->click();
            return true;
        }
        return false;
    };

    // Opening.
    lbFornecedor->clear();
    lbProduto->clear();
    lbSetor->clear();
    bool permitido = false;
    BuscaCampo(permitido, QStringLiteral("select b_alteracao_estoque from usuarios where usu_001 = :u"), {}, false,
               Params{{QStringLiteral("u"), RecProj().iUsuario}});
    VerificaPermissaoAcesso(permitido);
    m_idItem = id;
    m_tipo = tipo.toUpper();
    // Single-item mode: it locks the product field below and makes btConfirmaClick close the
    // dialog instead of emptying it.
    m_unico = id >= 1;
    if (m_unico) {
        // Turns the id into the code a user would type, since edCodProdutoExit searches by code:
        // id_composicao itself for 'C', mat_004 for the other types. Both queries also require the
        // current company.
        const Result r = m_tipo == QLatin1String("C")
            ? conexao().exec(QStringLiteral("select id_composicao, descricao from composicao "
                                            "where id_composicao = :id and id_empresa = :e"),
                             Params{{QStringLiteral("id"), id}, {QStringLiteral("e"), RecProj().iEmp}})
            : conexao().exec(QStringLiteral("select mat_004, mat_003 from materiais where mat_001 = :id and emp_001 = :e"),
                             Params{{QStringLiteral("id"), id}, {QStringLiteral("e"), RecProj().iEmp}});
        if (r.isEmpty()) {
            informacao(QStringLiteral("Item não encontrado!"));
            throw Abort();
        }
        // setText does not emit editingFinished, so the Exit method is called by hand. The item
        // thus loads along the same path as a typed code.
        edCodProduto->setText(r.field(0, 0).asString());
        edCodProdutoExit();
        edCodProduto->setEnabled(false);
        btProduto->setEnabled(false);
    }
    ckAtualizaItensComposicao->setVisible(m_tipo == QLatin1String("M"));
    dtpData->setDate(agora().date());
}

// Writes a price from code and records the text as already handled. Without that, leaving the
// untouched field would run its handler on the two-decimal text: cost 0.99 with margin 10 gives
// 1.089, and a displayed 1.09 would turn the margin into about 10.10.
void TfrmMovimentoEstoque::escreve(CampoNumero *ed, const Currency &v)
{
    ed->setText(v.toBr(2, false));
    // Read back from the field, so the comparison in aoSairAlterado uses exactly the text it
    // holds.
    m_textoTratado[ed] = ed->text();
}

void TfrmMovimentoEstoque::aoSairAlterado(CampoNumero *ed, void (TfrmMovimentoEstoque::*handler)())
{
    connect(ed, &QLineEdit::editingFinished, this, [this, ed, handler] {
        guarded([&] {
            // A field with no entry yields an empty string, so an empty field that was never
            // handled counts as unchanged.
            if (m_textoTratado.value(ed) == ed->text())
                return;
            // Recorded before the handler runs, so a handler that throws is not run again for the
            // same text.
            m_textoTratado[ed] = ed->text();
            (this->*handler)();
        });
    });
}

// Puts the form in the state without an item: with m_idItem at 0 the price handlers do nothing and
// btConfirmaClick refuses to save. The typed code and the prices are left alone.
void TfrmMovimentoEstoque::limpaItem()
{
    lbProduto->clear();
    m_idItem = 0;
}

// Loads the item behind the typed code: its id, name, prices, combo flag and sector. Both queries
// use the same column aliases, so the code after them does not depend on the type.
void TfrmMovimentoEstoque::edCodProdutoExit()
{
    const QString codigo = edCodProduto->text().trimmed();
    if (codigo.isEmpty()) {
        limpaItem();
        return;
    }
    // Stays empty when a 'C' code is not a whole number, which then leads to the same "not found"
    // path as an unknown one.
    Result r;
    if (m_tipo == QLatin1String("C")) {
        bool ok = false;
        const int id = codigo.toInt(&ok);
        if (ok)
            r = conexao().exec(QStringLiteral("select id_composicao as id, descricao, valor_custo as custo, "
                                              "valor_custo as venda, 0 as margem, id_setor, false as combo "
                                              "from composicao where id_composicao = :c and id_empresa = :e"),
                               Params{{QStringLiteral("c"), id}, {QStringLiteral("e"), RecProj().iEmp}});
    } else {
        // Here the code is text, bound as typed. The coalesce makes a null utiliza_combo count as
        // false.
        r = conexao().exec(QStringLiteral("select mat_001 as id, mat_003 as descricao, mat_012 as custo, mat_008 as venda, "
                                          "mat_018 as margem, id_setor, coalesce(utiliza_combo, false) as combo "
                                          "from materiais where mat_004 = :c and emp_001 = :e"),
                           Params{{QStringLiteral("c"), codigo}, {QStringLiteral("e"), RecProj().iEmp}});
    }
    if (r.isEmpty()) {
        // The prices of the item loaded before must not remain beside a code that was not found.
        escreve(edValorCusto, {});
        escreve(edValorVenda, {});
        escreve(edMargem, {});
        m_combo = false;
        informacao(QStringLiteral("Produto não encontrado!"));
        edCodProduto->setFocus();
        limpaItem();
        return;
    }
    m_idItem = r.field(0, QStringLiteral("id")).asInt();
    // The starting point for confirmaPrecoVenda, and the price that is written back if the user
    // declines a new one.
    m_vendaOriginal = r.field(0, QStringLiteral("venda")).asCurrency();
    // A price set by the user for the previous item must not count as consent for this one.
    m_vendaDoUsuario.reset();
    lbProduto->setText(r.field(0, QStringLiteral("descricao")).asString());
    escreve(edValorCusto, r.field(0, QStringLiteral("custo")).asCurrency());
    escreve(edValorVenda, r.field(0, QStringLiteral("venda")).asCurrency());
    escreve(edMargem, r.field(0, QStringLiteral("margem")).asCurrency());
    m_combo = r.field(0, QStringLiteral("combo")).asBool();
    // The item's own sector replaces the one in the field. A null sector empties it, and
    // edSetorExit then sets m_idSetor to 0, so the user has to give one before confirming.
    const Field setor = r.field(0, QStringLiteral("id_setor"));
    edSetor->setText(setor.isNull() ? QString() : setor.asString());
    edSetorExit();
}

// The supplier is optional: an empty field means id 0, which btConfirmaClick accepts. Text that is
// not a whole number, or an id that matches no row, clears both the field and the id.
void TfrmMovimentoEstoque::edFornecedorExit()
{
    const QString texto = edFornecedor->text().trimmed();
    auto limpa = [this] {
        edFornecedor->clear();
        lbFornecedor->clear();
        m_idFornecedor = 0;
    };
    if (texto.isEmpty()) {
        limpa();
        return;
    }
    bool ok = false;
    const int id = texto.toInt(&ok);
    if (!ok) {
        limpa();
        informacao(QStringLiteral("Código de fornecedor inválido!"));
        return;
    }
    // Requires the same id_situacao and company as the supplier lookup, so a typed code is
    // accepted on the same terms as a picked one.
    const Result r = conexao().exec(QStringLiteral("select id_fornecedor, nome_fantasia from fornecedor where id_fornecedor = :f "
                                                   "and id_situacao = 4 and id_empresa = :e"),
                                    Params{{QStringLiteral("f"), id}, {QStringLiteral("e"), RecProj().iEmp}});
    if (r.isEmpty()) {
        informacao(QStringLiteral("Fornecedor não encontrado!"));
        edFornecedor->setFocus();
        limpa();
        return;
    }
    m_idFornecedor = r.field(0, 0).asInt();
    lbFornecedor->setText(r.field(0, 1).asString());
}

void TfrmMovimentoEstoque::edSetorExit()
{
    const QString texto = edSetor->text().trimmed();
    // Name and id are dropped before any check, so each early return leaves m_idSetor at 0 and the
    // movement cannot be confirmed with the previous sector. The typed text stays for correction.
    lbSetor->clear();
    m_idSetor = 0;
    if (texto.isEmpty())
        return;
    bool ok = false;
    const int id = texto.toInt(&ok);
    if (!ok) {
        informacao(QStringLiteral("Código inválido!"));
        return;
    }
    QString descricao;
    if (!BuscaCampo(descricao, QStringLiteral("select descricao from setor_estoque where id_setor = :s and id_empresa = :e"),
                    {}, false, Params{{QStringLiteral("s"), id}, {QStringLiteral("e"), RecProj().iEmp}})) {
        informacao(QStringLiteral("Setor não encontrado!"));
        return;
    }
    m_idSetor = id;
    lbSetor->setText(descricao);
}

void TfrmMovimentoEstoque::btProdutoClick()
{
    // The left joins keep items that lack a unit, category or stock row. For materials the sector
    // test sits in the join, so the quantity is that of the item's own sector and an item without
    // stock there is still listed.
    std::unique_ptr<TfrmBuscaRegistro> busca;
    if (m_tipo == QLatin1String("C"))
        busca = std::make_unique<TfrmBuscaRegistro>(
            this,
            QStringLiteral("select c.id_composicao, c.descricao, u.uni_003, c.valor_custo, c.estoque_minimo from composicao c "
                           "left join unidades u on u.uni_001 = c.id_unidade and u.emp_001 = c.id_empresa"),
            QVector<int>{0, 1, 2, 3, 4},
            QStringList{QStringLiteral("Código"), QStringLiteral("Item"), QStringLiteral("Unidade"),
                        QStringLiteral("Valor Custo"), QStringLiteral("Estoque Min.")},
            1, 0, QStringLiteral("c.id_situacao=4 and c.id_empresa=") + emp());
    else
        busca = std::make_unique<TfrmBuscaRegistro>(
            this,
            QStringLiteral("select m.mat_001, m.mat_004, m.mat_003, c.cat_002, s.quantidade, u.uni_002, m.mat_008 from materiais m "
                           "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
                           "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001 "
                           "left join setor_estoque_material s on s.id_material = m.mat_001 and s.id_empresa = m.emp_001 "
                           "and s.id_setor = m.id_setor"),
            QVector<int>{1, 2, 3, 4, 5, 6},
            QStringList{QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"),
                        QStringLiteral("Qtd. Estoque"), QStringLiteral("Unidade"), QStringLiteral("Preço")},
            1, 1, QStringLiteral("m.sit_001=4 and m.emp_001=") + emp(), 800, 500, false, QString(), true);
    // The returned value must be what edCodProdutoExit searches by: id_composicao for 'C',
    // otherwise mat_004 and not mat_001. setText alone would not load the item.
    if (const auto v = escolhe(*busca)) {
        edCodProduto->setText(*v);
        edCodProdutoExit();
        edQuantidade->setFocus();
    }
}

void TfrmMovimentoEstoque::btFornecedorClick()
{
    // The four column positions pair with the four headings: position 4, desc_status, appears
    // under "Status", and position 3, the raw id_situacao, is skipped.
    registers::TfrmBuscafornecedores busca(
        this,
        QStringLiteral("select id_fornecedor, nome_fantasia, razao_social, id_situacao, fn_situacoes(id_situacao) as desc_status "
                       "from fornecedor"),
        {0, 1, 2, 4},
        {QStringLiteral("Código"), QStringLiteral("Nome Fantasia"), QStringLiteral("Razão Social"), QStringLiteral("Status")},
        1, 0, QStringLiteral("id_situacao=4 and id_empresa=") + emp(), 700, 550);
    if (const auto v = escolhe(busca)) {
        edFornecedor->setText(*v);
        edFornecedorExit();
    }
}

void TfrmMovimentoEstoque::btSetorClick()
{
    TfrmBuscaRegistro busca(this,
                            QStringLiteral("select id_setor, descricao, fn_situacoes(id_situacao) as status from setor_estoque"),
                            {0, 1, 2}, {QStringLiteral("Código"), QStringLiteral("Setor"), QStringLiteral("Status")}, 1, 0,
                            QStringLiteral("id_situacao=4 and id_empresa=") + emp());
    if (const auto v = escolhe(busca)) {
        edSetor->setText(*v);
        edSetorExit();
    }
}

// Typing a margin counts as setting the price: cost 10 with margin 50 writes 15, and no question
// follows at confirmation.
void TfrmMovimentoEstoque::edMargemChange()
{
    if (m_idItem == 0)
        return;
    const auto custo = edValorCusto->valorLido();
    const auto margem = edMargem->valorLido();
    if (!custo || !margem)
        return; // read (and refused) at Confirma
    // Kept unrounded while the field shows two decimals, which is why confirmaPrecoVenda compares
    // both sides after round2.
    m_vendaDoUsuario = vendaPelaMargem(*custo, *margem);
    escreve(edValorVenda, *m_vendaDoUsuario);
}

void TfrmMovimentoEstoque::edValorCustoChange()
{
    recalcula(true);
}

void TfrmMovimentoEstoque::edValorVendaChange()
{
    recalcula(false);
}

void TfrmMovimentoEstoque::recalcula(bool peloCusto)
{
    if (m_idItem == 0)
        return;
    const auto custo = edValorCusto->valorLido();
    const auto margem = edMargem->valorLido();
    const auto venda = edValorVenda->valorLido();
    if (!custo || !margem || !venda)
        return; // read (and refused) at Confirma
    // Noted before the zero-cost return, because a typed price is the user's choice even when no
    // margin can be worked out from it.
    if (!peloCusto)
        m_vendaDoUsuario = *venda;
    // The margin is a division by the cost, and a margin over zero would give no useful price
    // either.
    if (custo->isZero())
        return;
    // With margin 50, a cost changed from 10 to 12 moves the price to 18. With margin 0 the price
    // stays and the margin is derived, as it is when the price changed: cost 10 and price 18 give
    // 80. m_vendaDoUsuario is not set for a price that came from the cost.
    if (peloCusto && !margem->isZero())
        escreve(edValorVenda, vendaPelaMargem(*custo, *margem)); // shown; written only when confirmed
    else
        escreve(edMargem, margemPelaVenda(*venda, *custo));
}

// Returns true without asking when the price is still the item's own or is the one the user set.
// If the item had 15.00 and a new cost brought it to 18.00, the question appears. Rounding keeps
// hidden decimals from counting as a change: 15.004 equals the 15.00 on screen.
bool TfrmMovimentoEstoque::confirmaPrecoVenda(Currency venda)
{
    if (venda.round2() == m_vendaOriginal.round2() || (m_vendaDoUsuario && m_vendaDoUsuario->round2() == venda.round2()))
        return true;
    // A price the cost gave: the item keeps its own unless the user agrees.
    return pergunta(QStringLiteral("O preço de venda de %1 passará de R$ %2 para R$ %3.\nDeseja atualizar o preço de venda?")
                        .arg(lbProduto->text(), m_vendaOriginal.toBr(2), venda.toBr(2)),
                    QStringLiteral("Atenção"), MsgResult::No);
}

void TfrmMovimentoEstoque::btConfirmaClick()
{
    // Tests the id and not the text, so a code that was typed but not found is refused too.
    if (m_idItem == 0) {
        informacao(QStringLiteral("Não foi informado o produto!"));
        edCodProduto->setFocus();
        return;
    }
    const Quantity quantidade = edQuantidade->quantidade();
    // The quantity must be above zero, since the direction travels separately in tipo_mov and not
    // as a sign.
    if (!(quantidade > Quantity())) {
        informacao(QStringLiteral("Quantidade inválida!"));
        edQuantidade->setFocus();
        return;
    }
    const QString tipoMov = rbSaida->isChecked() ? QStringLiteral("S") : QStringLiteral("E");
    if (m_idSetor <= 0) {
        informacao(QStringLiteral("Não foi informado o setor que receberá o movimento!"));
        if (edSetor->isEnabled())
            edSetor->setFocus();
        return;
    }
    MovimentoProduto m;
    m.id_produto = m_idItem;
    m.quantidade = quantidade;
    m.tipo_mov = tipoMov;
    m.observacao = edObservacao->text();
    m.id_usuario = RecProj().iUsuario;
    m.tipo_item_mov = m_tipo;
    // The box is hidden for other types, so the type is tested along with its tick.
    m.movimenta_composicao = m_tipo == QLatin1String("M") && ckAtualizaItensComposicao->isChecked();
    m.id_fornecedor = m_idFornecedor;
    // valor() refuses a text that does not read, where the handlers' valorLido() only gave up
    // quietly. These reads come before the question and the insert, so a bad price stops the
    // movement with nothing written.
    m.valor_custo = edValorCusto->valor();
    m.valor_venda = edValorVenda->valor();
    edMargem->valor(); // a margin that does not read is refused too
    if (!confirmaPrecoVenda(m.valor_venda))
        m.valor_venda = m_vendaOriginal;
    m.data_movimento = DataComHoraAtual(dtpData->date());
    // Set whatever the user answered: a refusal is expressed by sending m_vendaOriginal as the
    // price, not by turning this off.
    m.atualiza_preco_venda = true;
    m.combo = m_combo;
    m.id_setor_movimento = m_idSetor;
    // The form is emptied or closed only after this returns, so if it throws, the entered data is
    // still there.
    InserirMovimentoProduto(conexao(), sessaoAtual(), m);

    if (m_unico) {
        // The edit form that opened the dialog shows the day of its item's last movement.
        if (m_origem)
            if (auto *lbl = m_origem->findChild<QLabel *>(QStringLiteral("lblUltimaalteracao")))
                lbl->setText(QStringLiteral("Última alteração desse produto foi em: ")
                             + agora().date().toString(QStringLiteral("dd/MM/yyyy")));
        accept();
        return;
    }
    informacao(QStringLiteral("Movimento de estoque inserido com sucesso!"));
    // clear() does not emit editingFinished, so no handler runs here. The date, note, direction
    // and ingredients tick keep their values for the next movement.
    for (QLineEdit *ed : std::initializer_list<QLineEdit *>{edCodProduto, edFornecedor, edSetor, edValorCusto, edValorVenda, edMargem})
        ed->clear();
    // Goes together with the emptied price fields: no entry compares equal to an empty text, so
    // passing through them does not run a handler.
    m_textoTratado.clear();
    m_vendaDoUsuario.reset();
    m_vendaOriginal = {};
    for (QLabel *lb : {lbProduto, lbFornecedor, lbSetor})
        lb->clear();
    // Must be reset along with the texts, or the next movement could be saved with the previous
    // supplier or sector behind an empty field.
    m_idItem = m_idFornecedor = m_idSetor = 0;
    m_combo = false;
    edCodProduto->setFocus();
    edQuantidade->setQuantidade(Quantity::fromInt(1));
}

void TfrmMovimentoEstoque::btCancelaClick()
{
    reject();
}

void TfrmMovimentoEstoque::btnentradanotaClick()
{
    ArgumentosTela a;
    a.owner = this;
    // The screen is created by its registered name, so this unit needs no header for it. The
    // unique_ptr deletes it when the method ends, before its owner would.
    std::unique_ptr<QDialog> tela(criaTela(QStringLiteral("TfrmControleNotaFiscalEntradaImportacao"), a));
    if (!tela) {
        informacao(textoTelaIndisponivel());
        return;
    }
    dialogs().exec(tela.get());
}

// Shows the dialog for one item and deletes it on return instead of leaving it to the owner.
void AberturaMovimentoEstoque::abre(QWidget *owner, const QString &tipoItem, int id)
{
    std::unique_ptr<TfrmMovimentoEstoque> frm;
    try {
        frm = std::make_unique<TfrmMovimentoEstoque>(owner, id, tipoItem);
    } catch (const Abort &) {
        // The constructor has already told the user why, so nothing more is shown. Exceptions of
        // other types pass on to the caller.
        return;
    }
    dialogs().exec(frm.get());
}

} // namespace backoffice
