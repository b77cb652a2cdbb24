/*
 * Supports screens that build a list of stock items and write it at the end. A screen first
 * obtains an authorising user, lets the operator pick a sector and look up items in it, shows each
 * pick as a grid row with its own delete button, and finally hands the whole list over to be
 * written in one transaction. The list itself stays with the caller; the functions here share only
 * the current company, session and database connection.
 */
#include "backoffice/ListaEstoque.h"

#include "core/AppContext.h"
#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/SessaoOperacao.h"
#include "core/uBuscaRegistro.h"

namespace backoffice {

using namespace core;

const QString kMsgTipoDiferente =
    QStringLiteral("O TIPO DE PRODUTO QUE VOCÊ ESTA TENTANDO INSERIR, É DIFERENTE DOS PRODUTOS JÁ SELECIONADAS PARA "
                   "TRANSFERÊNCIA\r\nSÓ É POSSÍVEL INSERIR UM TIPO DE MATERIAL POR TRANSFERÊNCIA!");
const QString kMsgJaTransferido = QStringLiteral("ESSE PRODUTO JÁ FOI TRANSFERIDO, POR FAVOR INSIRA OUTRO PRODUTO!");
const QString kMsgExcluiProduto = QStringLiteral("DESEJA REALMENTE EXCLUIR ESSE PRODUTO?");

int AutorizaListaEstoque(const ArgumentosTela &args)
{
    const QString coluna = QStringLiteral("b_permite_transferencia_estoque");
    // An earlier confirmation counts only when it was for this same permission and carries a
    // positive user id; one given for another permission leads to a new password request.
    if (args.permissaoVerificada == coluna && args.usuarioPermissao > 0)
        return args.usuarioPermissao;
    int id = 0;
    // Throwing instead of returning 0 means a caller cannot go on with an id that belongs to
    // nobody.
    if (!ConfirmacaoSenha(coluna, id))
        throw Abort();
    return id;
}

QString NomeUsuario(int id_usuario)
{
    QString nome;
    BuscaCampo(nome, QStringLiteral("select usu_002 from usuarios where usu_001 = :u"), {}, false,
               Params{{QStringLiteral("u"), id_usuario}});
    return nome;
}

// Returns no value when the search ends without a choice. A tipo other than "C" searches the
// products. colunaPreco becomes part of the SQL text, so it must be the name of a column of
// materiais; legendaDescricao serves the ingredients only.
std::optional<QString> BuscaItemSetor(QWidget *owner, const QString &tipo, int id_setor, const QString &colunaPreco,
                                      const QString &legendaDescricao)
{
    const QString emp = QString::number(RecProj().iEmp), setor = QString::number(id_setor);
    std::unique_ptr<TfrmBuscaRegistro> busca;
    // In both queries the inner join to the sector table limits the list to items with a row
    // there, but the quantity is not tested, so an item with a zero balance is listed too. The
    // left joins keep items that have no unit or category.
    if (tipo == QLatin1String("C"))
        busca = std::make_unique<TfrmBuscaRegistro>(
            owner,
            // A derived table, so the search and the order name its columns without ambiguity.
            QStringLiteral("select * from (select c.codigo_ref, c.descricao, c.valor_custo, s.quantidade, se.descricao as setor, "
                           "u.uni_003, c.id_situacao, c.id_empresa, s.id_setor from composicao c "
                           "join setor_estoque_composicao s on s.id_composicao = c.id_composicao and s.id_empresa = c.id_empresa "
                           "join setor_estoque se on se.id_setor = s.id_setor and se.id_empresa = s.id_empresa "
                           "left join unidades u on u.uni_001 = c.id_unidade and u.emp_001 = c.id_empresa) itens"),
            QVector<int>{0, 1, 2, 3, 4},
            QStringList{QStringLiteral("Código"), legendaDescricao, QStringLiteral("Valor Custo"),
                        QStringLiteral("Quantidade"), QStringLiteral("Setor")},
            1, 0, QStringLiteral("id_situacao=4 and id_empresa=%1 and id_setor=%2").arg(emp, setor), 800, 500);
    else
        busca = std::make_unique<TfrmBuscaRegistro>(
            owner,
            QStringLiteral("select * from (select m.mat_001, m.mat_004, m.mat_003, c.cat_002, u.uni_002, m.%1, m.sit_001, "
                           "m.emp_001, s.id_setor from materiais m "
                           "join setor_estoque_material s on s.id_material = m.mat_001 and s.id_empresa = m.emp_001 "
                           "left join categoria c on c.cat_001 = m.cat_001 and c.emp_001 = m.emp_001 "
                           "left join unidades u on u.uni_001 = m.uni_001 and u.emp_001 = m.emp_001) itens")
                .arg(colunaPreco),
            QVector<int>{1, 2, 3, 4, 5},
            QStringList{QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"),
                        QStringLiteral("Unidade"), QStringLiteral("Preço")},
            1, 1, QStringLiteral("sit_001=4 and emp_001=%1 and id_setor=%2").arg(emp, setor), 800, 500, false, QString(), true);
    dialogs().exec(busca.get());
    // Tag is 1 only after a choice; any other value counts as giving up the search.
    if (busca->Tag != 1)
        return std::nullopt;
    return busca->valor_retorno.toString();
}

void GravaMovimentos(const std::vector<MovimentoProduto> &movimentos)
{
    Connection &c = conexao();
    // Read once before the loop, so that all movements of the list are written under the same
    // session.
    const Sessao s = sessaoAtual();
    c.transaction([&] {
        for (const MovimentoProduto &m : movimentos)
            InserirMovimentoProduto(c, s, m);
    });
}

// Keeps the chosen day and takes only the time from the clock: the 10th picked at 14:35 gives the
// 10th at 14:35, even if today is the 12th.
QDateTime DataComHoraAtual(const QDate &dia)
{
    return QDateTime(dia, agora().time());
}

} // namespace backoffice

#include <QComboBox>

namespace backoffice {

void CarregaSetores(QComboBox *cb)
{
    // Must be read before clear(), which discards the current selection and its data.
    const QVariant atual = cb->currentData();
    cb->clear();
    const Result r = conexao().exec(QStringLiteral("select id_setor, descricao from setor_estoque where id_empresa = :e "
                                                   "and id_situacao = 4 order by id_setor"),
                                    Params{{QStringLiteral("e"), RecProj().iEmp}});
    for (int i = 0; i < r.rowCount(); ++i)
        cb->addItem(r.field(i, 1).asString(), r.field(i, 0).asInt());
    // The sector is found again by its id and not by position, since the list may have changed.
    // With 5 selected and sectors 2, 5 and 7 loaded, index 1 is restored; if 5 is gone, the first
    // sector is taken, and an empty list ends at -1.
    const int pos = atual.isValid() ? cb->findData(atual) : -1;
    cb->setCurrentIndex(pos >= 0 ? pos : (cb->count() ? 0 : -1));
}

} // namespace backoffice

#include <QBoxLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace backoffice {

QButtonGroup *GrupoOpcoes(QWidget *pai, QBoxLayout *layout, const QString &titulo, const QStringList &opcoes)
{
    auto *gb = new QGroupBox(titulo, pai);
    auto *l = new QHBoxLayout(gb);
    auto *g = new QButtonGroup(gb);
    // The id of a button is its position in opcoes, so reordering the texts changes what a caller
    // reads from the group. No button starts checked: checkedId() is -1 until the caller or the
    // user checks one.
    for (int id = 0; id < opcoes.size(); ++id) {
        auto *rb = new QRadioButton(opcoes[id], gb);
        g->addButton(rb, id);
        l->addWidget(rb);
    }
    layout->addWidget(gb);
    return g;
}

// The row must already exist in the grid, as none is inserted here. celulas should be shorter than
// the column count, because the last column belongs to the button.
void MostraLinhaLista(QTableWidget *grade, int linha, const QStringList &celulas, const std::function<void()> &exclui)
{
    for (int c = 0; c < celulas.size(); ++c)
        grade->setItem(linha, c, new QTableWidgetItem(celulas[c]));
    auto *bt = new QPushButton(QStringLiteral("X"), grade);
    // The callback is copied when the row is written. One that captures a row number goes stale
    // once rows shift, so the rows must then be written again. With the grid as context, the
    // connection ends when the grid is destroyed.
    QObject::connect(bt, &QPushButton::clicked, grade, [exclui] { guarded(exclui); });
    grade->setCellWidget(linha, grade->columnCount() - 1, bt);
}

bool ConfirmaExclusaoLinha(QWidget *parent)
{
    // Any answer other than OK counts as a refusal.
    return dialogs().message({kMsgExcluiProduto, QStringLiteral("ALERTA"), MsgIcon::Question, MsgButtons::OkCancel}, parent)
           == MsgResult::Ok;
}

} // namespace backoffice
