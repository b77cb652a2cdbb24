/*
 * Lists the incoming invoices of the current company and starts the work on them: adding,
 * changing, deleting, launching into stock and accounts payable, and importing from XML. The
 * filter widgets feed one search, whose result fills the grid; the row actions then read the ids
 * and the state of the selected row back from that same result. Actions that may change an invoice
 * run the search again when they end, so that the list follows the database. The user id settled
 * when the screen opens goes with the editor, the launch and the import. An invoice with state 0
 * is still being typed and may be deleted or launched; any other state blocks both.
 */
#include "invoices/uControleNotaFiscalEntrada.h"

#include "backoffice/FiltroSql.h"
#include "core/AppContext.h"
#include "core/Dialogs.h"
#include "core/Permissoes.h"
#include "core/Projeto.h"
#include "core/RegistroTelas.h"
#include "core/uPadrao.h"
#include "invoices/ApoioTelas.h"
#include "invoices/LancamentoNotaEntrada.h"
#include "invoices/uDetalheNotaEntrada.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

#include <memory>

namespace invoices {

using namespace core;

namespace {

// Text that is empty, not a number or too large for an int gives 0, which the callers take as "no
// code": " 12 " gives 12, "12a" gives 0.
int inteiro(const QString &t)
{
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

// Builds the widgets in code, connects them and ends with a first search, so the grid is already
// filled when the screen is shown.
TfrmControleNotaFiscalEntrada::TfrmControleNotaFiscalEntrada(QWidget *owner, int usuarioConfirmado) : TfrmModelo(owner)
{
    // A positive id means the caller has already confirmed the user, and no permission question is
    // asked. Zero or less makes the screen ask for confirmation itself.
    id_usuario_nota = usuarioConfirmado > 0
                          ? usuarioConfirmado
                          : VerificaPermissaoAcesso(Permissao("b_acesso_nfe"), ModoPermissao::Confirmacao);
    setWindowTitle(QStringLiteral("Nota Fiscal de Entrada"));
    auto *raiz = new QVBoxLayout(pnPrincipal);
    auto *f = new QGridLayout;
    raiz->addLayout(f);
    cbFiltroData = new QComboBox(pnPrincipal);
    cbFiltroData->setObjectName(QStringLiteral("cbFiltroData"));
    cbFiltroData->addItems({QStringLiteral("Entrada"), QStringLiteral("Emissão")});
    dtpDataInicial = novaDataEdit(pnPrincipal);
    dtpDataInicial->setObjectName(QStringLiteral("dtpDataInicial"));
    dtpDataFinal = novaDataEdit(pnPrincipal);
    dtpDataFinal->setObjectName(QStringLiteral("dtpDataFinal"));
    const QDate hoje = QDate::currentDate();
    // The period starts as the current month up to today: opened on 15 March, it covers 1 to 15
    // March.
    dtpDataInicial->setDate(QDate(hoje.year(), hoje.month(), 1));
    dtpDataFinal->setDate(hoje);
    edCodFornecedor = new QLineEdit(pnPrincipal);
    edCodFornecedor->setObjectName(QStringLiteral("edCodFornecedor"));
    edCodFornecedor->setMaxLength(10);
    btBuscaFornecedor = new QPushButton(QStringLiteral("..."), pnPrincipal);
    btBuscaFornecedor->setObjectName(QStringLiteral("btBuscaFornecedor"));
    lbFornecedor = new QLabel(pnPrincipal);
    lbFornecedor->setObjectName(QStringLiteral("lbFornecedor"));
    cbFiltroSituacao = new QComboBox(pnPrincipal);
    cbFiltroSituacao->setObjectName(QStringLiteral("cbFiltroSituacao"));
    cbFiltroSituacao->addItems({QStringLiteral("Todas"), QStringLiteral("Em digitação"), QStringLiteral("Lançada")});
    edCFOP = new QLineEdit(pnPrincipal);
    edCFOP->setObjectName(QStringLiteral("edCFOP"));
    edCFOP->setMaxLength(4);
    btBuscaCFOP = new QPushButton(QStringLiteral("..."), pnPrincipal);
    btBuscaCFOP->setObjectName(QStringLiteral("btBuscaCFOP"));
    lbCFOP = new QLabel(pnPrincipal);
    lbCFOP->setObjectName(QStringLiteral("lbCFOP"));
    btPesquisar = new QPushButton(QStringLiteral("Filtrar"), pnPrincipal);
    btPesquisar->setObjectName(QStringLiteral("btPesquisar"));
    f->addWidget(new QLabel(QStringLiteral("Data"), pnPrincipal), 0, 0);
    f->addWidget(cbFiltroData, 0, 1);
    f->addWidget(dtpDataInicial, 0, 2);
    f->addWidget(dtpDataFinal, 0, 3);
    f->addWidget(new QLabel(QStringLiteral("Situação"), pnPrincipal), 0, 4);
    f->addWidget(cbFiltroSituacao, 0, 5);
    f->addWidget(new QLabel(QStringLiteral("Fornecedor"), pnPrincipal), 1, 0);
    f->addWidget(edCodFornecedor, 1, 1);
    f->addWidget(btBuscaFornecedor, 1, 2);
    f->addWidget(lbFornecedor, 1, 3, 1, 3);
    f->addWidget(new QLabel(QStringLiteral("CFOP"), pnPrincipal), 2, 0);
    f->addWidget(edCFOP, 2, 1);
    f->addWidget(btBuscaCFOP, 2, 2);
    f->addWidget(lbCFOP, 2, 3, 1, 2);
    f->addWidget(btPesquisar, 2, 5);
    cxGrid1 = grade(pnPrincipal, "cxGrid1", qrNotas);
    raiz->addWidget(cxGrid1);
    // The first of each pair must match a column name or alias of the select in btPesquisarClick.
    // The two id columns have no caption because the search hides them. The captions carry accents
    // and so are read as UTF-8, while the names are plain ASCII.
    const std::pair<const char *, const char *> titulos[] = {
        {"numero", "Número"},         {"serie", "Série"},     {"data_entrada", "Data Entrada"},
        {"fornecedor", "Fornecedor"}, {"cfop", "CFOP"},       {"valor_total", "Valor Total"},
        {"valor_desconto", "Desconto"}, {"valor_base_icms", "Base ICMS"}, {"valor_icms", "ICMS"},
        {"situacao", "Situação"}};
    for (const auto &t : titulos)
        qrNotas->setCaption(QString::fromLatin1(t.first), QString::fromUtf8(t.second));

    btManifesto = novoBotao("btManifesto", QStringLiteral("Manifesto de NFE"));
    btImportarXML = novoBotao("btImportarXML", QStringLiteral("Importar XML"));
    btLancarNota = novoBotao("btLancarNota", QStringLiteral("Lançar Nota"));
    btAlterar = novoBotao("btAlterar", QStringLiteral("Alterar"));
    btExcluir = novoBotao("btExcluir", QStringLiteral("Excluir"));
    btIncluir = novoBotao("btIncluir", QStringLiteral("Incluir"));
    btSair = novoBotao("btSair", QStringLiteral("Sair"));
    conecta(btPesquisar, this, &TfrmControleNotaFiscalEntrada::btPesquisarClick);
    conecta(btBuscaFornecedor, this, &TfrmControleNotaFiscalEntrada::acBuscaFornecedor);
    conecta(btBuscaCFOP, this, &TfrmControleNotaFiscalEntrada::acBuscaCFOP);
    conecta(btManifesto, this, &TfrmControleNotaFiscalEntrada::btManifestoClick);
    conecta(btImportarXML, this, &TfrmControleNotaFiscalEntrada::btImportarXMLClick);
    conecta(btLancarNota, this, &TfrmControleNotaFiscalEntrada::btLancarNotaClick);
    conecta(btAlterar, this, &TfrmControleNotaFiscalEntrada::btAlterarClick);
    conecta(btExcluir, this, &TfrmControleNotaFiscalEntrada::btExcluirClick);
    conecta(btIncluir, this, &TfrmControleNotaFiscalEntrada::btIncluirClick);
    connect(btSair, &QPushButton::clicked, this, &QDialog::reject);
    // editingFinished comes on Enter and when the field loses focus, but not after setText; the
    // two search buttons therefore call the Exit methods themselves.
    connect(edCodFornecedor, &QLineEdit::editingFinished, this, [this] { guarded([&] { edCodFornecedorExit(); }); });
    connect(edCFOP, &QLineEdit::editingFinished, this, [this] { guarded([&] { edCFOPExit(); }); });
    connect(cxGrid1, &QTableView::doubleClicked, this, [this] { guarded([&] { btAlterarClick(); }); });
    teclas()->enterComoTab = true;
    // The button is off where that screen is not registered as available; btManifestoClick still
    // checks for a null screen.
    btManifesto->setEnabled(telaDisponivel(QStringLiteral("TFNotasEmitidas")));
    // Must stay last: the search reads the filter widgets and sets up the columns of the grid
    // created above.
    btPesquisarClick();
}

// Conditions are added one by one with their parameters, and a filter left blank adds none, so the
// search narrows only by what is filled in. The company condition is always present.
void TfrmControleNotaFiscalEntrada::btPesquisarClick()
{
    backoffice::FiltroSql filtro;
    filtro.e(QStringLiteral("n.id_empresa = :emp"), Params{{QStringLiteral("emp"), RecProj().iEmp}});
    // Only these two fixed names are joined into the SQL text; the dates go as parameters. The
    // upper limit is the day after the final date, exclusive: a final date of 31 January gives "<
    // 1 February", which still takes in 31 January at 18:00.
    const QString coluna = cbFiltroData->currentIndex() == 1 ? QStringLiteral("n.data_emissao")
                                                             : QStringLiteral("n.data_entrada");
    // The whole final day counts.
    filtro.e(coluna + QStringLiteral(" >= :dini and ") + coluna + QStringLiteral(" < :dfim"),
             Params{{QStringLiteral("dini"), dtpDataInicial->date()}, {QStringLiteral("dfim"), dtpDataFinal->date().addDays(1)}});
    // Uses the code that edCodFornecedorExit found in the table, not the text of the field.
    if (cod_fornecedor_filtro > 0)
        filtro.e(QStringLiteral("n.id_fornecedor = :forn"), Params{{QStringLiteral("forn"), cod_fornecedor_filtro}});
    // Index 0, "Todas", adds no condition, so the order of the items in the combo box matters
    // here.
    if (cbFiltroSituacao->currentIndex() == 1)
        filtro.e(QStringLiteral("n.id_situacao = 0"));
    else if (cbFiltroSituacao->currentIndex() == 2)
        filtro.e(QStringLiteral("n.id_situacao = 1"));
    if (!edCFOP->text().trimmed().isEmpty())
        filtro.e(QStringLiteral("n.cfop = :cfop"), Params{{QStringLiteral("cfop"), edCFOP->text().trimmed()}});
    // The left joins keep invoices whose supplier or CFOP is not registered. The supplier is
    // matched by company as well as by id, so that the name of another company's supplier is not
    // shown.
    qrNotas->setResult(conexao().exec(
        QStringLiteral("select n.id_nota_entrada, n.numero, n.serie, n.data_entrada, f.razao_social as fornecedor, n.cfop, "
                       "n.valor_total, n.valor_desconto, n.valor_base_icms, n.valor_icms, n.id_situacao, "
                       "case when n.id_situacao = 1 then 'LANÇADA' else 'EM DIGITAÇÃO' end as situacao "
                       "from nota_entrada n "
                       "left join fornecedor f on f.id_fornecedor = n.id_fornecedor and f.id_empresa = n.id_empresa "
                       "left join cfop c on c.cfop_codigo = n.cfop ")
            + filtro.where() + QStringLiteral(" order by n.data_entrada, n.numero"),
        filtro.parametros()));
    // Hidden by name after each result, so a change in the column order of the select does no
    // harm. The hidden columns stay in the result, where selecionada reads them.
    for (int c = 0; c < qrNotas->columnCount(); ++c) {
        const QString nome = qrNotas->result().columnName(c);
        cxGrid1->setColumnHidden(c, nome == QLatin1String("id_nota_entrada") || nome == QLatin1String("id_situacao"));
    }
}

// Turns the typed code into the supplier filter and shows the name. The new filter takes effect at
// the next search.
void TfrmControleNotaFiscalEntrada::edCodFornecedorExit()
{
    cod_fornecedor_filtro = inteiro(edCodFornecedor->text());
    const Result r = conexao().exec(QStringLiteral("select razao_social from fornecedor where id_fornecedor = :id "
                                                   "and id_empresa = :emp"),
                                    Params{{QStringLiteral("id"), cod_fornecedor_filtro}, {QStringLiteral("emp"), RecProj().iEmp}});
    // Zero, or a code this company does not have, clears filter, field and name together, so the
    // screen never shows a code that is not being applied. Typing "abc" gives 0 and empties the
    // field.
    if (cod_fornecedor_filtro == 0 || r.isEmpty()) {
        cod_fornecedor_filtro = 0;
        edCodFornecedor->clear();
        lbFornecedor->clear();
        return;
    }
    lbFornecedor->setText(r.field(0, 0).asString());
}

// Checks the typed CFOP against the table, where the code is compared as text: " 5102 " becomes
// 5102 and is sent as "5102". The search reads the field itself, so clearing the field below is
// what removes the condition.
void TfrmControleNotaFiscalEntrada::edCFOPExit()
{
    cfop_filtro = inteiro(edCFOP->text());
    const Result r = conexao().exec(QStringLiteral("select cfop_descricao from cfop where cfop_codigo = :c"),
                                    Params{{QStringLiteral("c"), QString::number(cfop_filtro)}});
    if (cfop_filtro == 0 || r.isEmpty()) {
        cfop_filtro = 0;
        edCFOP->clear();
        lbCFOP->clear();
        return;
    }
    lbCFOP->setText(r.field(0, 0).asString());
}

void TfrmControleNotaFiscalEntrada::acBuscaFornecedor()
{
    const auto v = buscaFornecedor(this);
    // Nothing chosen: the filter in use stays as it was.
    if (!v)
        return;
    edCodFornecedor->setText(v->toString());
    edCodFornecedorExit();
}

void TfrmControleNotaFiscalEntrada::acBuscaCFOP()
{
    const auto v = buscaCfop(this, QStringLiteral(" (cfop_codigo like '5%' or cfop_codigo like '6%')"));
    if (!v)
        return;
    edCFOP->setText(v->toString());
    edCFOPExit();
}

// Gives the invoice of the current row. The three outputs are written only when it returns true;
// otherwise the user has already been told and the caller just returns. The state is the one of
// the last search and may be out of date.
bool TfrmControleNotaFiscalEntrada::selecionada(int &id, int &numero, int &situacao)
{
    const QModelIndex i = cxGrid1->currentIndex();
    if (qrNotas->rowCount() == 0 || !i.isValid()) {
        informacao(QStringLiteral("Nenhuma nota selecionada!"));
        return false;
    }
    // The row of the grid is used directly as the row of the result. Sorting or filtering between
    // the two would make the actions hit another invoice.
    id = qrNotas->field(i.row(), QStringLiteral("id_nota_entrada")).asInt();
    numero = qrNotas->field(i.row(), QStringLiteral("numero")).asInt();
    situacao = qrNotas->field(i.row(), QStringLiteral("id_situacao")).asInt();
    return true;
}

// Opens the editor for the given invoice, or for a new one when the id is 0. The search runs again
// however the editor was closed, after its block has destroyed it.
void TfrmControleNotaFiscalEntrada::abreEditor(int id)
{
    {
        TfrmDetalheNotaFiscalEntrada f(this, id_usuario_nota, id);
        dialogs().exec(&f);
    }
    btPesquisarClick();
}

void TfrmControleNotaFiscalEntrada::btIncluirClick()
{
    abreEditor(0);
}

void TfrmControleNotaFiscalEntrada::btAlterarClick()
{
    int id = 0, numero = 0, situacao = 0;
    if (selecionada(id, numero, situacao))
        abreEditor(id);
}

// The state is checked twice: first from the list, to answer without asking for confirmation, then
// in the database inside the transaction, which decides.
void TfrmControleNotaFiscalEntrada::btExcluirClick()
{
    int id = 0, numero = 0, situacao = 0;
    if (!selecionada(id, numero, situacao))
        return;
    if (situacao != 0) {
        informacao(QStringLiteral("Esta nota já foi lançada, não será possível sua exclusão!"));
        return;
    }
    if (!pergunta(QStringLiteral("Confirma a exclusão da nota %1?").arg(numero), QStringLiteral("Atenção")))
        return;
    Connection &c = conexao();
    bool excluida = false;
    // "for update" locks the invoice row until the transaction ends, so its state cannot change
    // between the check and the deletes. The early return leaves excluida false with nothing
    // deleted.
    c.transaction([&] {
        const Params chave{{QStringLiteral("id"), id}, {QStringLiteral("emp"), RecProj().iEmp}};
        // Another terminal may have launched it meanwhile.
        const Result n = c.exec(QStringLiteral("select id_situacao from nota_entrada where id_nota_entrada = :id "
                                               "and id_empresa = :emp for update"),
                                chave);
        if (n.isEmpty() || n.field(0, 0).asInt() != 0)
            return;
        // The invoice row goes last, after the rows that refer to it by id. Table names cannot be
        // bound as parameters, so they come from this fixed list.
        for (const char *t : {"nota_entrada_duplicata", "nota_entrada_item", "nota_entrada_doc_referenciado", "nota_entrada"})
            c.exec(QStringLiteral("delete from %1 where id_nota_entrada = :id and id_empresa = :emp").arg(QLatin1String(t)),
                   chave);
        excluida = true;
    });
    if (excluida)
        informacao(QStringLiteral("Nota excluída com sucesso!"));
    else
        informacao(QStringLiteral("Esta nota já foi lançada, não será possível sua exclusão!"));
    btPesquisarClick();
}

void TfrmControleNotaFiscalEntrada::btLancarNotaClick()
{
    int id = 0, numero = 0, situacao = 0;
    if (!selecionada(id, numero, situacao))
        return;
    // The search runs again here too, as it does when the user declines or the launch ends.
    if (situacao != 0) {
        informacao(QStringLiteral("Esta nota já foi lançada!"));
        btPesquisarClick();
        return;
    }
    if (pergunta(QStringLiteral("Confirma o lançamento dos itens em estoque e contas a pagar da nota %1?").arg(numero),
                 QStringLiteral("Atenção"))) {
        Lancamento l;
        bool ok = false;
        // A failed launch also refreshes the list before the exception goes on to the caller, so
        // the row shows the state that is really stored.
        try {
            ok = LancarNota(id, id_usuario_nota, true, &l);
        } catch (...) {
            btPesquisarClick();
            throw;
        }
        // On false no success message is given. Without a default account the launch may still
        // succeed, and the text then adds that no account payable was created.
        if (ok) {
            QString texto = QStringLiteral("Nota itens em estoque e contas a pagar lançados com sucesso!");
            if (l.semContaPadrao)
                texto += QStringLiteral("\r\nNenhuma conta a pagar foi lançada: não foi definida a Conta Padrão para o "
                                        "lançamento das Contas a Pagar.");
            informacao(texto);
        }
    }
    btPesquisarClick();
}

// Import can go on without a default payable account, but only after the user accepts that the
// instalments of the XML will not be launched.
void TfrmControleNotaFiscalEntrada::btImportarXMLClick()
{
    const Result r = conexao().exec(QStringLiteral("select coalesce(id_conta_padrao_cpagar_nfe, 0) from empresas "
                                                   "where emp_001 = :emp"),
                                    Params{{QStringLiteral("emp"), RecProj().iEmp}});
    // No company row, a null account and an account of 0 all count as not defined. With an account
    // set, the question is not asked. Any answer other than Yes stops the import.
    if ((r.isEmpty() || r.field(0, 0).asInt() <= 0)
        && dialogs().message({QStringLiteral("ATENÇÃO: Não foi definida nas Configurações do Sistema a Conta Padrão para o "
                                             "lançamento das Contas a Pagar. Não será possível lançar as duplicatas do XML "
                                             "processado.\r\n\r\nDeseja continuar mesmo assim?"),
                              QStringLiteral("Aviso"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::No},
                             this)
               != MsgResult::Yes)
        return;
    // Hands over the permission already checked and its user, so that the import screen can work
    // under the same confirmation.
    ArgumentosTela a;
    a.owner = this;
    a.permissaoVerificada = QStringLiteral("b_acesso_nfe");
    a.usuarioPermissao = id_usuario_nota;
    // Destroys the screen when this method returns, after it has been shown modally.
    std::unique_ptr<QDialog> tela;
    try {
        // The screen is created by its registered name. Abort ends the action without a message,
        // while a null pointer means that the screen is not available and is reported below.
        tela.reset(criaTela(QStringLiteral("TfrmControleNotaFiscalEntradaImportacao"), a));
    } catch (const Abort &) {
        return;
    }
    if (!tela) {
        informacao(textoTelaIndisponivel());
        return;
    }
    dialogs().exec(tela.get());
    btPesquisarClick();
}

// The list is not searched again after this screen closes.
void TfrmControleNotaFiscalEntrada::btManifestoClick()
{
    ArgumentosTela a;
    a.owner = this;
    std::unique_ptr<QDialog> tela(criaTela(QStringLiteral("TFNotasEmitidas"), a));
    if (!tela) {
        informacao(textoTelaIndisponivel());
        return;
    }
    dialogs().exec(tela.get());
}

} // namespace invoices
