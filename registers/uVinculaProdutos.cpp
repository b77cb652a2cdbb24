/*
 * Shows the products returned by a web service in a grid and lets the user look up a local product
 * code beside them. btListarClick() fetches the list and builds the grid's columns from the fields
 * it finds, so columns are found by their header text and not by a fixed index. mostraLinha()
 * copies the current row into the read-only fields whenever the row changes. The product search
 * fills only the local code.
 */
#include "registers/uVinculaProdutos.h"

#include "core/AppContext.h"
#include "core/Projeto.h"
#include "core/uBuscaRegistro.h"
#include "platform/HttpClient.h"
#include "registers/ProdutoFerramentas.h"

#include <QGridLayout>
#include <QEventLoop>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

using namespace core;

namespace registers {

TfrmVinculaProdutos::TfrmVinculaProdutos(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Vincular Produtos LUMERIO"));
    resize(900, 560);
    auto *lay = new QVBoxLayout(pnPrincipal);
    btListar = new QPushButton(QStringLiteral("Listar Produtos"), pnPrincipal);
    lay->addWidget(btListar, 0, Qt::AlignLeft);
    tbProdutos = new QStandardItemModel(this);
    gridProdutos = new QTableView(pnPrincipal);
    gridProdutos->setModel(tbProdutos);
    gridProdutos->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridProdutos->setSelectionMode(QAbstractItemView::SingleSelection);
    gridProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(gridProdutos, 1);
    auto *g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Código Lumerio"), pnPrincipal), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Nome do Produto Dir Avorozev"), pnPrincipal), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Código Produto Local"), pnPrincipal), 0, 2);
    edIdProduto = new QLineEdit(pnPrincipal);
    edNome = new QLineEdit(pnPrincipal);
    edCodExterno = new QLineEdit(pnPrincipal);
    for (QLineEdit *e : {edIdProduto, edNome, edCodExterno})
        e->setReadOnly(true);
    g->addWidget(edIdProduto, 1, 0);
    g->addWidget(edNome, 1, 1);
    g->addWidget(edCodExterno, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Código Produto Local"), pnPrincipal), 2, 0);
    edCodigoLocal = new QLineEdit(pnPrincipal);
    g->addWidget(edCodigoLocal, 3, 0);
    btBuscaProduto = new QPushButton(QStringLiteral("..."), pnPrincipal);
    btBuscaProduto->setToolTip(QStringLiteral("Pesquisar Produto"));
    g->addWidget(btBuscaProduto, 3, 1, Qt::AlignLeft);
    btVincular = new QPushButton(QStringLiteral("Vincular Produto"), pnPrincipal);
    g->addWidget(btVincular, 3, 2);
    lay->addLayout(g);
    btGravarVinculos = novoBotao("btGravarVinculos", QStringLiteral("Gravar Vínculos"));
    btGravarVinculos->hide(); // the pairing is not stored yet
    btFechar = novoBotao("btFechar", QStringLiteral("Fechar"));
    conecta(btListar, this, &TfrmVinculaProdutos::btListarClick);
    conecta(btBuscaProduto, this, &TfrmVinculaProdutos::btBuscaProdutoClick);
    conecta(btVincular, this, &TfrmVinculaProdutos::btVincularClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    // The selection model is created by setModel(), so this connection must come after it; a later
    // setModel() would bring a new selection model without the connection.
    connect(gridProdutos->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { mostraLinha(); });
}

void TfrmVinculaProdutos::showEvent(QShowEvent *ev)
{
    TfrmModelo::showEvent(ev);
    Atualizar = false;
}

// Finds a column by its exact header text, with upper and lower case distinct. Gives -1 when the
// answer had no such field or nothing is loaded yet.
int TfrmVinculaProdutos::coluna(const QString &campo) const
{
    for (int c = 0; c < tbProdutos->columnCount(); ++c)
        if (tbProdutos->headerData(c, Qt::Horizontal).toString() == campo)
            return c;
    return -1;
}

void TfrmVinculaProdutos::mostraLinha()
{
    const int r = gridProdutos->currentIndex().row();
    const auto valor = [&](const char *campo) {
        const int c = coluna(QLatin1String(campo));
        // Without a current row r is -1, and an absent field gives c = -1; both yield an empty
        // text instead of reaching for an item. Otherwise the item exists, because btListarClick()
        // adds one per column to each row.
        return r >= 0 && c >= 0 ? tbProdutos->item(r, c)->text() : QString();
    };
    edIdProduto->setText(valor("ID_PRODUTO"));
    edNome->setText(valor("nome"));
    edCodExterno->setText(valor("COD_EXTERNO"));
}

void TfrmVinculaProdutos::btListarClick()
{
    tbProdutos->clear();
    // The model is empty now, so this blanks the fields and no old product stays on screen if the
    // request fails.
    mostraLinha();
    const Result r = conexao().exec(QStringLiteral("select cliente_secret_viviv from empresas where emp_001 = :emp"),
                                    Params{{QStringLiteral("emp"), RecProj().iEmp}});
    const QString token = r.isEmpty() ? QString() : r.field(0, 0).asString();
    platform::HttpRequest req;
    req.url = RecProj().BaseURL + QStringLiteral("/admin/cardapios");
    req.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer " + token.toUtf8()}};
    // The call runs on a worker thread; the screen stays repainted meanwhile.
    platform::HttpResponse resp;
    {
        QEventLoop espera;
        // The request is copied into the thread, but the response is written through a reference.
        // It must therefore outlive the thread and be read only after wait() returns.
        std::unique_ptr<QThread> trabalho(QThread::create([&resp, req] { resp = platform::HttpClient().send(req); }));
        // Connected before start(), so the end of the thread cannot be missed. The loop belongs to
        // the screen's thread, so the quit is queued and still arrives if the request ends before
        // exec() begins.
        connect(trabalho.get(), &QThread::finished, &espera, &QEventLoop::quit);
        btListar->setEnabled(false);
        dialogs().notice(QStringLiteral("Consultando os produtos..."), windowTitle());
        trabalho->start();
        // Painting and timers go on, but clicks and keys are held back, so the user cannot close
        // the form or start a second request during the wait.
        espera.exec(QEventLoop::ExcludeUserInputEvents);
        trabalho->wait();
        dialogs().notice(QString());
        btListar->setEnabled(true);
    }
    // The checks go from the outside in: first whether an answer came at all, then its HTTP
    // status, then its content. For a status other than 200 the body itself is shown as the
    // message.
    if (!resp.completed()) {
        erro(resp.errorText());
        return;
    }
    if (resp.status != 200) {
        erro(QString::fromUtf8(resp.body));
        return;
    }
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(resp.body, &e);
    // The top level must be an array. Broken JSON leaves a null document and shows the parser's
    // message; valid JSON of another kind, such as a single object, shows "lista esperada".
    if (e.error != QJsonParseError::NoError || !doc.isArray()) {
        erro(QStringLiteral("Resposta inválida do servidor: ") + (doc.isNull() ? e.errorString() : QStringLiteral("lista esperada")));
        return;
    }
    // One column per field, in the order the answer first names them.
    QStringList campos;
    const QJsonArray lista = doc.array();
    // All rows are read before the columns are set, since a field may appear only in a later one.
    // Rows with the fields a, b and then b, c give the columns a, b, c.
    for (const QJsonValue &v : lista)
        for (const QString &k : v.toObject().keys())
            if (!campos.contains(k))
                campos << k;
    tbProdutos->setColumnCount(int(campos.size()));
    tbProdutos->setHorizontalHeaderLabels(campos);
    for (const QJsonValue &v : lista) {
        const QJsonObject o = v.toObject();
        QList<QStandardItem *> linha;
        for (const QString &k : campos) {
            // A field missing from this product, or null, matches none of the branches and leaves
            // an empty cell, which keeps the row aligned with the headers.
            const QJsonValue c = o.value(k);
            QString texto;
            if (c.isString())
                texto = c.toString();
            else if (c.isDouble())
                texto = QString::number(c.toDouble(), 'g', 15);
            else if (c.isBool())
                texto = c.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            else if (c.isArray() || c.isObject())
                texto = QString::fromUtf8(c.isArray() ? QJsonDocument(c.toArray()).toJson(QJsonDocument::Compact)
                                                      : QJsonDocument(c.toObject()).toJson(QJsonDocument::Compact));
            linha << new QStandardItem(texto);
        }
        // The model takes ownership of the items, so they are not deleted here.
        tbProdutos->appendRow(linha);
    }
    if (tbProdutos->rowCount() > 0)
        gridProdutos->selectRow(0);
    // Selecting the first row already fills the fields through the signal; this call also covers
    // an empty list, where no row is selected.
    mostraLinha();
}

void TfrmVinculaProdutos::btBuscaProdutoClick()
{
    // The search is limited to active products of the current company. Cancelling it keeps the
    // local code already in the field.
    TfrmBuscaRegistro busca(this, sqlBuscaProdutoAtivo(false), {0, 1, 2, 3, 4},
                            {QStringLiteral("Código"), QStringLiteral("Produto"), QStringLiteral("Categoria"),
                             QStringLiteral("Unidade"), QStringLiteral("Preço")},
                            1, 0, QStringLiteral(" sit_001 = 4 and emp_001 = ") + QString::number(RecProj().iEmp), 800, 500,
                            false, QString(), true);
    dialogs().exec(&busca);
    if (busca.Tag != 1)
        return;
    edCodigoLocal->setText(busca.valor_retorno.toString());
    btVincular->setFocus();
}

void TfrmVinculaProdutos::btVincularClick()
{
    Atualizar = true;
}

} // namespace registers
