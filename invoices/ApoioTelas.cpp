/*
 * Builds the widgets the invoice screens share and moves values between their controls, the record
 * and the database. Screens create grids and the carrier tab here, and the record functions read a
 * RegistroTabela and write results back by column name through setValue. A user's "no" or a
 * cancelled lookup comes back as false or an empty optional. A refused input shows its message
 * first and then throws Abort, so the steps after the call are skipped unless the caller catches
 * it. Functions that change stored rows go through CalculoNota for the company in RecProj().iEmp.
 */
#include "invoices/ApoioTelas.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/Registro.h"
#include "invoices/CalculoNota.h"
#include "core/uBuscaRegistro.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace invoices {

using namespace core;

// Qt keeps override cursors on a stack, so nested objects work as long as each set is matched by
// one restore. The destructor also runs when Abort leaves the scope, and a copy would restore
// twice, hence the deleted copy operations.
Ampulheta::Ampulheta() { QApplication::setOverrideCursor(Qt::WaitCursor); }
Ampulheta::~Ampulheta() { QApplication::restoreOverrideCursor(); }

Currency moeda(const QVariant &v)
{
    // A variant that already holds a Currency is taken unchanged; other types, such as the text of
    // an edit, are parsed from their string form.
    return v.userType() == qMetaTypeId<Currency>() ? v.value<Currency>() : Currency::fromString(v.toString());
}

Quantity quantidade(const QVariant &v)
{
    // Both fixed-point types are tested before toString(), because a custom type inside a QVariant
    // has no text form unless a converter was registered for it.
    if (v.userType() == qMetaTypeId<Quantity>())
        return v.value<Quantity>();
    if (v.userType() == qMetaTypeId<Currency>())
        return toQuantity(v.value<Currency>());
    return Quantity::fromString(v.toString());
}

// Hands the model back through `modelo` and the view as the return value. The model is built on
// the grid, so callers keep the pointer for reading and reloading and leave its deletion to the
// grid.
QTableView *grade(QWidget *pai, const char *nome, ResultModel *&modelo)
{
    auto *g = new QTableView(pai);
    g->setObjectName(QLatin1String(nome));
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    modelo = new ResultModel(g);
    g->setModel(modelo);
    return g;
}

QWidget *campoComBotao(QWidget *pai, QWidget *campo, QPushButton *botao)
{
    auto *caixa = new QWidget(pai);
    auto *h = new QHBoxLayout(caixa);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    // From here the box is the parent of both widgets and deletes them with itself; the caller's
    // pointers stay valid as long as the box lives.
    campo->setParent(caixa);
    botao->setParent(caixa);
    // Inside a QDialog a push button is auto-default and would take Enter from the field beside
    // it, opening the lookup by accident.
    botao->setAutoDefault(false);
    botao->setFocusPolicy(Qt::NoFocus); // Enter and Tab go from field to field
    // A "..." button shrinks to its text plus 16 pixels, so 12 pixels of dots give a width of 28.
    // Other captions keep their natural size.
    if (botao->text() == QLatin1String("..."))
        botao->setFixedWidth(botao->fontMetrics().horizontalAdvance(botao->text()) + 16);
    // The stretch of 1 gives spare width to the field, while the button stays as it is.
    h->addWidget(campo, 1);
    h->addWidget(botao);
    return caixa;
}

std::optional<QVariant> busca(QWidget *owner, const QString &sql, const QVector<int> &visiveis, const QStringList &desc,
                              int preset, const QString &filtro, int largura, int altura, bool aoDigitar)
{
    TfrmBuscaRegistro b(owner, sql, visiveis, desc, preset, 0, filtro, largura, altura, false, QString(), aoDigitar);
    dialogs().exec(&b);
    // The dialog reports a choice through Tag == 1; another value counts as cancelled. The dialog
    // lives on the stack, so its result is copied into the returned optional before it is
    // destroyed.
    if (b.Tag != 1)
        return std::nullopt;
    return b.valor_retorno;
}

} // namespace invoices

namespace invoices {

// Zero can mean "no row" because ReordenaItensNf numbers items from 1. With rows present but no
// current index, row 0 is taken, so a caller can act on an item the user did not click.
int itemSelecionado(QTableView *grade, ResultModel *m)
{
    if (m->rowCount() == 0)
        return 0;
    const QModelIndex i = grade->currentIndex();
    return m->field(i.isValid() ? i.row() : 0, QStringLiteral("item")).asInt();
}

bool removeLinhaNota(TipoNota tipo, QTableView *grade, ResultModel *m, const QString &tabela, int id_nota)
{
    const int item = itemSelecionado(grade, m);
    // An empty grid is refused with Abort rather than false, which keeps false for the user's own
    // "no".
    if (item == 0) {
        informacao(QStringLiteral("Nenhum item selecionado!"));
        throw Abort();
    }
    if (!pergunta(QStringLiteral("Confirma a exclusão do item %1?").arg(item), QStringLiteral("Atenção")))
        return false;
    // The deletion and the renumbering happen in the database; the model `m` still shows the old
    // rows and numbers, so the caller must reload it before using an item number again.
    RemoveItemNf(conexao(), tipo, tabela, id_nota, RecProj().iEmp, item);
    informacao(QStringLiteral("Item excluído!"));
    return true;
}

// Asks the question and stores nothing itself: on true the caller has to save the note, so that
// the child row has a note id to refer to.
bool confirmaSalvarNota(QWidget *owner)
{
    return dialogs().message({QStringLiteral("A nota atual deve ser salva para poder inserir os itens, gostaria de "
                                             "salvar agora?"),
                              QStringLiteral("Atenção"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::Yes},
                             owner)
           == MsgResult::Yes;
}

void zeraValores(RegistroTabela &reg, std::initializer_list<const char *> colunas)
{
    // The zero is stored as a Currency inside the QVariant, so moeda() reads it back without
    // passing through text.
    for (const char *c : colunas)
        reg.setValue(QString::fromLatin1(c), QVariant::fromValue(Currency()));
}

// The array behind a namespace-scope initializer_list lives as long as the program, so the list
// can be passed around freely. atualizaTotaisCabecalho writes these same columns except freight
// and insurance, which are its inputs.
const std::initializer_list<const char *> valoresCabecalho = {
    "valor_produtos", "valor_desconto", "valor_despesas", "valor_frete", "valor_seguro", "valor_total", "valor_base_icms",
    "valor_icms", "valor_base_icms_sub", "valor_icms_sub", "valor_ipi", "valor_pis", "valor_cofins", "valor_icms_retido"};

// Freight and insurance come from the record, so values not yet saved already count. The call also
// changes stored items, since AtualizaTotalNota writes their shares before it sums. The record
// receives the results by setValue; saving it is left to the caller.
void atualizaTotaisCabecalho(RegistroTabela &reg, TipoNota tipo, int id_nota)
{
    auto m = [&reg](const char *c) { return moeda(reg.value(QString::fromLatin1(c))); };
    const TotaisNota t =
        AtualizaTotalNota(conexao(), tipo, id_nota, RecProj().iEmp, m("valor_frete"), m("valor_seguro"));
    auto set = [&reg](const char *c, Currency v) { reg.setValue(QString::fromLatin1(c), QVariant::fromValue(v)); };
    set("valor_icms", t.valor_icms);
    set("valor_base_icms", t.valor_base_icms);
    set("valor_icms_sub", t.valor_icms_sub);
    set("valor_base_icms_sub", t.valor_base_icms_sub);
    set("valor_ipi", t.valor_ipi);
    set("valor_despesas", t.valor_despesas);
    set("valor_desconto", t.valor_desconto);
    set("valor_pis", t.valor_pis);
    set("valor_cofins", t.valor_cofins);
    set("valor_icms_retido", Currency());
    set("valor_produtos", t.valor_produtos);
    set("valor_total", t.valor_total);
}

void verificaObrigatoriosNota(RegistroTabela &reg, Vinculos &vinc)
{
    // One field is reported per call, the first one found empty. Focus moves before the warning
    // opens, and a column without a bound control still gets its message.
    if (const CampoRegistro *f = reg.primeiroObrigatorioVazio()) {
        if (QWidget *w = vinc.controleDe(f->nome))
            w->setFocus();
        aviso(QStringLiteral("O campo obrigatório ") + f->rotulo + QStringLiteral(" não foi preenchido!"));
        throw Abort();
    }
}

} // namespace invoices

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace invoices {

// Creates the controls, binds them to the record's columns through `vinc` and lays them out in one
// form. The returned struct holds plain pointers to widgets owned by the tab, so they must not be
// used after `abas` is destroyed.
AbaTransportador montaAbaTransportador(QTabWidget *abas, Vinculos &vinc, const QString &rotuloModalidade)
{
    AbaTransportador t{};
    auto *w = new QWidget(abas);
    auto *l = new QFormLayout(w);
    // Creates, names and binds one edit. The three fields looked up from the supplier pass true
    // and become read-only, because dadosTransportador fills them.
    auto edit = [&](const char *nome, const char *coluna, bool somenteLeitura = false) {
        auto *e = new QLineEdit(w);
        e->setObjectName(QString::fromLatin1(nome));
        vinc.vincula(e, QString::fromLatin1(coluna));
        e->setReadOnly(somenteLeitura);
        return e;
    };
    t.edCodTransportador = edit("edCodTransportador", "id_transportador");
    t.btBuscaTransportador = new QPushButton(QStringLiteral("..."), w);
    t.btBuscaTransportador->setObjectName(QStringLiteral("btBuscaTransportador"));
    t.edNomeTransportador = edit("edNomeTransportador", "nome_transportador", true);
    t.edCnpjTransportador = edit("edCnpjTransportador", "cnpj_transportador", true);
    t.edIeTransportador = edit("edIeTransportador", "ie_transportador", true);
    t.cbModalidade = new QComboBox(w);
    t.cbModalidade->setObjectName(QStringLiteral("cbModalidade"));
    // The number beside a text is the item's data, not its position: "Sem frete" sits at index 3
    // but carries 9.
    t.cbModalidade->addItem(QStringLiteral("Por conta do emitente"), 0);
    t.cbModalidade->addItem(QStringLiteral("Por conta do destinatário/remetente"), 1);
    t.cbModalidade->addItem(QStringLiteral("Por conta de terceiros"), 2);
    t.cbModalidade->addItem(QStringLiteral("Sem frete"), 9);
    vinc.vincula(t.cbModalidade, QStringLiteral("transp_modalidade"), rotuloModalidade, true);
    t.edNumeroVolumes = edit("edNumeroVolumes", "transp_numero_volumes");
    t.edQuantidadeVolumes = edit("edQuantidadeVolumes", "transp_quantidade_volumes");
    t.edEspecie = edit("edEspecie", "transp_especie");
    t.edMarca = edit("edMarca", "transp_marca");
    t.edPesoLiquido = edit("edPesoLiquido", "transp_peso_liquido");
    t.edPesoBruto = edit("edPesoBruto", "transp_peso_bruto");
    t.edPlaca = edit("edPlaca", "transp_placa_numero");
    t.edPlaca->setMaxLength(8);
    t.edPlacaUf = edit("edPlacaUf", "transp_placa_uf");
    t.edPlacaUf->setMaxLength(2);
    // textEdited fires for typing and not for setText, so the handler does not trigger itself.
    // setText moves the cursor to the end, so its position is saved and put back; otherwise typing
    // in the middle of a plate would jump.
    for (QLineEdit *e : {t.edPlaca, t.edPlacaUf})
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &tx) {
            if (tx != tx.toUpper()) {
                const int p = e->cursorPosition();
                e->setText(tx.toUpper());
                e->setCursorPosition(p);
            }
        });
    t.edRntc = edit("edRntc", "transp_rntc");
    t.btBuscaTransportador->setToolTip(QStringLiteral("Buscar transportador"));
    l->addRow(QStringLiteral("Transportador"), campoComBotao(w, t.edCodTransportador, t.btBuscaTransportador));
    l->addRow(QStringLiteral("Nome"), t.edNomeTransportador);
    l->addRow(QStringLiteral("CNPJ"), t.edCnpjTransportador);
    l->addRow(QStringLiteral("IE"), t.edIeTransportador);
    l->addRow(QStringLiteral("Modalidade"), t.cbModalidade);
    l->addRow(QStringLiteral("Volumes"), t.edNumeroVolumes);
    l->addRow(QStringLiteral("Quantidade"), t.edQuantidadeVolumes);
    l->addRow(QStringLiteral("Espécie"), t.edEspecie);
    l->addRow(QStringLiteral("Marca"), t.edMarca);
    l->addRow(QStringLiteral("Peso Líquido"), t.edPesoLiquido);
    l->addRow(QStringLiteral("Peso Bruto"), t.edPesoBruto);
    l->addRow(QStringLiteral("Placa"), t.edPlaca);
    l->addRow(QStringLiteral("UF"), t.edPlacaUf);
    l->addRow(QStringLiteral("RNTC"), t.edRntc);
    abas->addTab(w, QStringLiteral("Transportador / Volumes"));
    return t;
}

// These typed nulls give the record's select three columns under the names dadosTransportador
// later fills, without joining the supplier table.
const char *const colunasTransportador =
    "null::text as nome_transportador, null::text as cnpj_transportador, null::text as ie_transportador";

void dadosTransportador(RegistroTabela &reg, Vinculos &vinc)
{
    const QVariant id = reg.value(QStringLiteral("id_transportador"));
    auto limpa = [&reg] {
        for (const char *c : {"nome_transportador", "cnpj_transportador", "ie_transportador"})
            reg.setValue(QString::fromLatin1(c), QVariant());
    };
    // An empty carrier code is valid: the shown fields are blanked without a message.
    if (!id.isValid() || id.toString().isEmpty()) {
        limpa();
        return;
    }
    // toInt() gives 0 for text that is no whole number, so such a code is looked up as 0. The
    // company condition keeps another company's supplier from matching.
    const Result r = conexao().exec(QStringLiteral("select nome_fantasia, left(cnpj, 14), inscricao_estadual from fornecedor "
                                                   "where id_fornecedor = :id and id_empresa = :emp"),
                                    Params{{QStringLiteral("id"), id.toInt()}, {QStringLiteral("emp"), RecProj().iEmp}});
    if (r.isEmpty()) {
        limpa();
        // The code is cleared just while the record is being edited. vinc.carrega() then brings
        // the controls in line with the record before the message opens and Abort ends the action.
        if (reg.editando())
            reg.setValue(QStringLiteral("id_transportador"), QVariant());
        vinc.carrega();
        informacao(QStringLiteral("Transportador (fornecedor) não encontrado!"));
        throw Abort();
    }
    reg.setValue(QStringLiteral("nome_transportador"), r.field(0, 0).value());
    reg.setValue(QStringLiteral("cnpj_transportador"), r.field(0, 1).value());
    reg.setValue(QStringLiteral("ie_transportador"), r.field(0, 2).value());
}

// The filter is SQL text; the company id is an int, so joining it into the string needs no
// quoting. The id stands first in the select because busca returns the first column.
std::optional<QVariant> buscaTransportador(QWidget *owner)
{
    return busca(owner,
                 QStringLiteral("select f.id_fornecedor, f.nome_fantasia, f.razao_social, "
                                "case when f.tipo_pessoa = 'J' then 'Jurídica' else 'Física' end, "
                                "fn_situacoes(f.id_situacao) from fornecedor f"),
                 {0, 1, 2, 3, 4},
                 {QStringLiteral("Código"), QStringLiteral("Fornecedor"), QStringLiteral("Razão Social"),
                  QStringLiteral("Tipo"), QStringLiteral("Status")},
                 1, QStringLiteral(" f.id_situacao = 4 and f.id_empresa = ") + QString::number(RecProj().iEmp), 800, 500);
}

// Uses the same table and filter as buscaTransportador, but lists the CNPJ instead of the person
// type.
std::optional<QVariant> buscaFornecedor(QWidget *owner)
{
    return busca(owner,
                 QStringLiteral("select f.id_fornecedor, f.nome_fantasia, f.razao_social, f.cnpj, "
                                "fn_situacoes(f.id_situacao) from fornecedor f"),
                 {0, 1, 2, 3, 4},
                 {QStringLiteral("Código"), QStringLiteral("Nome Fantasia"), QStringLiteral("Razão social"),
                  QStringLiteral("CNPJ"), QStringLiteral("Status")},
                 1, QStringLiteral(" f.id_situacao = 4 and f.id_empresa = ") + QString::number(RecProj().iEmp), 800, 500);
}

// The CFOP table is read without a company condition; `filtro` is SQL text, so it must be built by
// the program and not from typed input.
std::optional<QVariant> buscaCfop(QWidget *owner, const QString &filtro)
{
    return busca(owner, QStringLiteral("select cfop_codigo, cfop_descricao from cfop"), {0, 1},
                 {QStringLiteral("CFOP"), QStringLiteral("Descrição")}, 0, filtro);
}

// Meant to run before a typed code is used as a number. Blank text passes, and surrounding spaces
// are ignored for the test but stay in the edit. "12a" is refused, and so is 3000000000, which
// does not fit an int.
void verificaCodigoNumerico(QLineEdit *edit, const QVariant &anterior)
{
    if (!edit)
        return;
    const QString t = edit->text().trimmed();
    bool ok = true;
    if (!t.isEmpty())
        t.toInt(&ok);
    if (ok)
        return;
    // The old value goes back before the message, so the field is already right when the user
    // returns to it.
    edit->setText(anterior.toString());
    informacao(QStringLiteral("Código inválido!"));
    throw Abort();
}

std::optional<QVariant> descricaoCodigo(const char *tabela, const char *colCodigo, const char *colDescricao,
                                        const QString &valor)
{
    // Names cannot be bound as parameters, so they are put into the text while `valor` is bound.
    // The code is compared as text: "5" does not match a stored "05".
    const Result r = conexao().exec(QStringLiteral("select %1 from %2 where %3::text = :v limit 1")
                                        .arg(QLatin1String(colDescricao), QLatin1String(tabela), QLatin1String(colCodigo)),
                                    Params{{QStringLiteral("v"), valor}});
    if (r.isEmpty())
        return std::nullopt;
    // A row whose description is null still gives an engaged optional, which differs from a
    // missing code.
    return r.field(0, 0).value();
}

bool ehChaveNumerica(const QString &coluna)
{
    // The match is exact and case-sensitive, so a column name with an alias such as "i.cst" is not
    // recognised.
    static const QStringList chaves{QStringLiteral("id_material"), QStringLiteral("id_composicao"), QStringLiteral("cst"),
                                    QStringLiteral("csosn"), QStringLiteral("cst_pis"), QStringLiteral("cst_cofins")};
    return chaves.contains(coluna);
}

} // namespace invoices
