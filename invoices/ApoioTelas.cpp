#include "invoices/ApoioTelas.h"

#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "core/Registro.h"
#include "invoices/CalculoNota.h"
#include "core/uBuscaRegistro.h"

#include <QHeaderView>
#include <QTableView>

namespace invoices {

using namespace core;

Currency moeda(const QVariant &v)
{
    return v.userType() == qMetaTypeId<Currency>() ? v.value<Currency>() : Currency::fromString(v.toString());
}

Quantity quantidade(const QVariant &v)
{
    if (v.userType() == qMetaTypeId<Quantity>())
        return v.value<Quantity>();
    if (v.userType() == qMetaTypeId<Currency>())
        return Quantity::fromRaw(divRound(v.value<Currency>().raw(), Currency::Scale / Quantity::Scale,
                                          RoundMode::HalfAwayFromZero));
    return Quantity::fromString(v.toString());
}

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

std::optional<QVariant> busca(QWidget *owner, const QString &sql, const QVector<int> &visiveis, const QStringList &desc,
                              int preset, const QString &filtro, int largura, int altura)
{
    TfrmBuscaRegistro b(owner, sql, visiveis, desc, preset, 0, filtro, largura, altura);
    dialogs().exec(&b);
    if (b.Tag != 1)
        return std::nullopt;
    return b.valor_retorno;
}

} // namespace invoices

namespace invoices {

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
    if (item == 0) {
        informacao(QStringLiteral("Nenhum item selecionado!"));
        throw Abort();
    }
    if (!pergunta(QStringLiteral("Confirma a exclusão do item %1?").arg(item), QStringLiteral("Atenção")))
        return false;
    RemoveItemNf(conexao(), tipo, tabela, id_nota, RecProj().iEmp, item);
    informacao(QStringLiteral("Item excluído!"));
    return true;
}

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
    for (const char *c : colunas)
        reg.setValue(QString::fromLatin1(c), QVariant::fromValue(Currency()));
}

const std::initializer_list<const char *> valoresCabecalho = {
    "valor_produtos", "valor_desconto", "valor_despesas", "valor_frete", "valor_seguro", "valor_total", "valor_base_icms",
    "valor_icms", "valor_base_icms_sub", "valor_icms_sub", "valor_ipi", "valor_pis", "valor_cofins", "valor_icms_retido"};

void atualizaTotaisCabecalho(RegistroTabela &reg, TipoNota tipo, int id_nota)
{
    auto m = [&reg](const char *c) { return moeda(reg.value(QString::fromLatin1(c))); };
    const TotaisNota t = AtualizaTotalNota(conexao(), tipo, id_nota, RecProj().iEmp, m("valor_frete"),
                                           m("valor_seguro"), m("valor_produtos"));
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
    if (const CampoRegistro *f = reg.primeiroObrigatorioVazio()) {
        if (QWidget *w = vinc.controleDe(f->nome))
            w->setFocus();
        aviso(QStringLiteral("O campo obrigatório ") + f->rotulo + QStringLiteral(" não foi preenchido!"));
        throw Abort();
    }
}

} // namespace invoices
