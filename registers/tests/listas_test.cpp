// The register lists opened from their ribbon entries: every class is registered, the search columns are
// the registers' own, each searchable column finds its row literally (quote and percent sign included)
// and only rows of the session's company are listed.
#include "registers/tests/cadastros_apoio.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "core/Currency.h"
#include "core/uModeloConsulta.h"

using namespace core;

namespace {

// Calls prepara() directly from SetUp, and the second test calls it again for each list, so that
// every case starts from the same data.
class listas : public ::testing::Test {
protected:
    void SetUp() override { cadastros::prepara(); }
    testsupport::ScriptedDialogs dialogos;
};

// What one list is expected to show, together with the way to fill its table. The captions are
// compared as whole lists, so a column added, removed or moved in a register has to be changed
// here as well. Columns such as "Status" are shown without being searchable, hence the two
// separate lists.
struct CasoLista {
    const char *classe;
    QStringList colunas;      // captions of the shown columns, in order
    QStringList pesquisaveis; // captions offered by the search choice, in order
    QString padrao;           // the entry chosen at first
    const char *chave;        // key column
    int id;                   // key of the searched row
    // May hold several statements separated by semicolons, for a register whose row depends on
    // another table.
    const char *insere;       // insert with :id, :emp, :t (text) and :n (number)
};

// Searched as "q'5%", these two tell a literal search from a pattern: with the percent sign taken
// as a wildcard both would match, taken literally only the first does. The apostrophe would break
// a statement built by pasting the text into it.
const QString especial = QStringLiteral("Q'5%A"), parecido = QStringLiteral("Q'5B");

// Reads the literals as UTF-8, which the accented captions need to compare equal.
QStringList L(std::initializer_list<const char *> l)
{
    QStringList r;
    for (const char *s : l)
        r << QString::fromUtf8(s);
    return r;
}

// One entry per list, built at the first call and kept for the rest of the run. The sector uses
// key 2 because sector 1 already exists in the prepared data. The acquirer inserts its POS first,
// with the same key, since its own row refers to it.
const QList<CasoLista> &casos()
{
    static const QList<CasoLista> c{
        {"TfrmConsCategoria", L({"Código", "Descrição"}),
         L({"Código", "Descrição"}), QStringLiteral("Descrição"), "cat_001", 1,
         "insert into categoria (cat_001, emp_001, cat_002) values (:id, :emp, :t)"},
        {"TfrmConsComposicao", L({"Código", "Descrição", "Valor Custo", "Estoque Min.", "Status"}),
         L({"Código", "Descrição"}), QStringLiteral("Descrição"), "id_composicao", 1,
         "insert into composicao (id_composicao, id_empresa, descricao, valor_custo, estoque_minimo) "
         "values (:id, :emp, :t, :n, :n)"},
        {"TfrmConsOpcionais", L({"Código", "Descrição", "Valor", "Status"}),
         L({"Código", "Descrição", "Valor"}), QStringLiteral("Descrição"), "id_opcional", 1,
         "insert into opcional (id_opcional, id_empresa, descricao, valor) values (:id, :emp, :t, :n)"},
        {"TfrmConsSetor", L({"Código", "Setor", "Status"}),
         L({"Código", "Setor"}), QStringLiteral("Setor"), "id_setor", 2,
         "insert into setor_estoque (id_setor, id_empresa, descricao) values (:id, :emp, :t)"},
        {"TfrmConsConta", L({"Código", "Conta", "C. Pagar", "C. Receber", "Status"}),
         L({"Código", "Conta"}), QStringLiteral("Conta"), "id_conta", 1,
         "insert into conta (id_conta, id_empresa, descricao) values (:id, :emp, :t)"},
        {"TfrmConsContaCorrente", L({"Código", "Agência", "Conta", "Banco", "Saldo", "Status"}),
         L({"Código", "Agência", "Conta", "Banco"}), QStringLiteral("Agência"),
         "id_contacorrente", 1,
         "insert into contacorrente (id_contacorrente, id_empresa, agencia, conta, banco) values (:id, :emp, :t, :t, :t)"},
        {"TfrmConsPOS", L({"Código", "Descrição", "Serial"}),
         L({"Código", "Descrição", "Serial"}), QStringLiteral("Descrição"), "pos_001", 1,
         "insert into pos (pos_001, emp_001, descricao, serial) values (:id, :emp, :t, :t)"},
        {"TfrmConsAdquirentes", L({"Código", "Descrição", "CNPJ", "Estabelecimento", "Chave Requisição"}),
         L({"Código", "Descrição", "CNPJ", "Estabelecimento"}), QStringLiteral("Descrição"),
         "adq_001", 1,
         "insert into pos (pos_001, emp_001, descricao, serial) values (:id, :emp, 'P', 'S'); "
         "insert into adquirentes (adq_001, emp_001, descricao, id_pos, cnpj, merchantid, chave_requisicao) "
         "values (:id, :emp, :t, :id, :t, :t, 'K')"},
        {"TfrmConsDespesas", L({"Código", "Descrição", "Status"}),
         L({"Código", "Descrição"}), QStringLiteral("Descrição"), "id_despesa", 1,
         "insert into despesas (id_despesa, id_empresa, descricao) values (:id, :emp, :t)"},
        {"TfrmConsFormaPgto", L({"Código", "Descrição", "Status"}),
         L({"Código", "Descrição"}), QStringLiteral("Descrição"), "for_001", 1,
         "insert into formapgto (for_001, emp_001, for_002) values (:id, :emp, :t)"},
        {"TfrmConsCondicaoPagamento", L({"Código", "Descrição", "Nro. Parcelas", "Status"}),
         L({"Código", "Descrição", "Nro. Parcelas"}), QStringLiteral("Descrição"),
         "id_condicaopagamento", 1,
         "insert into condicaopagamento (id_condicaopagamento, id_empresa, descricao, numero_parcelas) "
         "values (:id, :emp, :t, :n)"},
        {"TfrmConsFornecedor", L({"Código", "Fornecedor", "Razão Social", "Tipo", "CNPJ", "CPF", "Contato", "Telefone 1", "Telefone 2", "Celular", "Status"}),
         L({"Código", "Fornecedor", "Razão Social", "CNPJ", "CPF", "Contato", "Telefone 1"}),
         QStringLiteral("Fornecedor"), "id_fornecedor", 1,
         "insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, razao_social, cnpj, cpf, nome_contato1, "
         "telefone1) values (:id, :emp, :t, :t, :t, :t, :t, :t)"},
    };
    return c;
}

// Adds one row of the case's register for company `emp`. The text is cut at every semicolon before
// it runs, so an insert must not contain one inside a literal. All four parameters are passed to
// every statement, although many of them use just some.
void insere(const CasoLista &c, int id, int emp, const QString &t, int n)
{
    for (const QString &sql : QString::fromUtf8(c.insere).split(QLatin1Char(';')))
        cadastros::db().exec(sql, Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}, {QStringLiteral("t"), t},
                              {QStringLiteral("n"), n}});
}



} // namespace

// Also covers TfrmConsUnidade and TfrmConsUsuarios, which have no entry in casos(). For each class
// the menu item has to lead to a screen of the same name, and the registry has to know it before
// it is asked to create it.
TEST_F(listas, EveryRibbonClassOfTheRegistersOpensThroughTheScreenRegistry)
{
    for (const char *classe :
         {"TfrmConsUnidade", "TfrmConsCategoria", "TfrmConsComposicao", "TfrmConsOpcionais", "TfrmConsSetor",
          "TfrmConsFornecedor", "TfrmConsConta", "TfrmConsContaCorrente", "TfrmConsPOS", "TfrmConsAdquirentes",
          "TfrmConsDespesas", "TfrmConsFormaPgto", "TfrmConsCondicaoPagamento", "TfrmConsUsuarios"}) {
        const QString c = QString::fromLatin1(classe);
        EXPECT_EQ(cadastros::itemDoMenu(c).tela, c);
        ASSERT_TRUE(telaDisponivel(c)) << classe;
        // The caller owns the dialog created, so it is destroyed at the end of each turn.
        std::unique_ptr<QDialog> d(criaTela(c, cadastros::argumentos(c)));
        ASSERT_TRUE(d) << classe;
        // The meta-object name includes the namespace, while the registry uses the bare class
        // name.
        EXPECT_EQ(QString::fromLatin1(d->metaObject()->className()), QStringLiteral("registers::") + c);
    }
}

// For each list, checks the columns and the search choices first, then searches every offered
// column for the value of one known row and expects that row alone.
TEST_F(listas, EachSearchableColumnFindsItsRowLiterallyInTheSessionsCompanyOnly)
{
    for (const CasoLista &c : casos()) {
        SCOPED_TRACE(c.classe);
        // Starts over for each list: the POS and the acquirer cases both insert POS rows with keys
        // 1 and 2, which would collide without it.
        cadastros::prepara();
        // Three rows: the one to be found, a near match with another key and number, and a copy of
        // the first in company 2. A list that ignored the company would show the copy as an extra
        // row, both in the count and in each search.
        insere(c, c.id, 1, especial, 7);
        insere(c, c.id + 1, 1, parecido, 1);
        insere(c, c.id, 2, especial, 7);
        const QString classe = QString::fromLatin1(c.classe);
        const ArgumentosTela a = cadastros::argumentos(classe);
        std::unique_ptr<QDialog> d(criaTela(classe, a));
        auto *lista = qobject_cast<TfrmModeloConsultaTabelaUnica *>(d.get());
        ASSERT_TRUE(lista);
        lista->show();
        const int linhasDaEmpresa = c.id == 2 ? 3 : 2; // sector 1 is listed too
        EXPECT_EQ(lista->qrConsulta->rowCount(), linhasDaEmpresa);
        QStringList mostradas;
        // Inside this loop `c` is the column number and hides the case; after the loop it is the
        // case again.
        for (int c = 0; c < lista->qrConsulta->columnCount(); ++c)
            if (!lista->cxGrid1->isColumnHidden(c))
                mostradas << lista->qrConsulta->headerData(c, Qt::Horizontal).toString();
        EXPECT_EQ(mostradas, c.colunas);
        QStringList oferecidas;
        for (int i = 0; i < lista->cbCampoFiltro->count(); ++i)
            oferecidas << lista->cbCampoFiltro->itemText(i);
        EXPECT_EQ(oferecidas, c.pesquisaveis);
        EXPECT_EQ(lista->cbCampoFiltro->currentText(), c.padrao);
        for (int i = 0; i < lista->cbCampoFiltro->count(); ++i) {
            SCOPED_TRACE(oferecidas[i].toStdString());
            // The previous turn left the list filtered to one row. An empty search brings the
            // company's rows back, so the term for this column can be read from them.
            lista->edBusca->clear();
            lista->btPesquisar->click();
            const Result &todas = lista->qrConsulta->result();
            // The caption's position in `descricoes` is also its position in `camposVisiveis`,
            // which gives the field's index in the result. The two lists must stay in step.
            const int campo = a.lista.camposVisiveis[a.lista.descricoes.indexOf(oferecidas[i])];
            QString termo;
            // The row is looked up by its key, so nothing depends on the order of the list. The
            // term is copied out before the next search replaces the result.
            for (int r = 0; r < todas.rowCount(); ++r)
                if (todas.field(r, QString::fromLatin1(c.chave)).asInt() == c.id) {
                    const Field f = todas.field(r, campo);
                    // A text column is searched with part of its value in lower case, which also
                    // checks that case is ignored. A code or number column is searched with its
                    // own value, for example 7 against the near match's 1.
                    termo = f.asString() == especial ? QStringLiteral("q'5%") : f.asString();
                }
            // An empty term would list everything and say nothing about the column.
            ASSERT_FALSE(termo.isEmpty());
            lista->cbCampoFiltro->setCurrentIndex(i);
            lista->edBusca->setText(termo);
            lista->btPesquisar->click();
            ASSERT_EQ(lista->qrConsulta->rowCount(), 1) << termo.toStdString();
            EXPECT_EQ(lista->valorAtual(QString::fromLatin1(c.chave)).toInt(), c.id);
        }
    }
}
