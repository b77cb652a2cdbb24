/*
 * Loads a product list from a spreadsheet, keeps it on disk and hands it on for a price import.
 * m_lista is the state the steps share: the constructor fills it from base.xml, the load button
 * replaces it with the sheet's rows and saves it, and the import button turns it into plain rows
 * for importaPrecos. The grid only displays the list. A sheet is first read into a separate
 * packet, so one that cannot be read leaves the current list as it was.
 */
#include "registers/uImportadorExcel.h"

#include "core/AppContext.h"
#include "core/Projeto.h"
#include "platform/Excecao.h"
#include "platform/LeitorXlsx.h"

#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace core;

namespace registers {

namespace {

// The list's fields in the grid's order, with their captions.
const char *const kCampos[7] = {"codigo", "descricao", "categoria", "unidade", "quantidade", "valor", "status"};
// Shares its index with kCampos and the grid columns. Two positions are also used as bare numbers:
// 1, the description that stretches, and 5, the value that mostraLista formats.
const char *const kLegendas[7] = {"Código", "Descrição", "Categoria", "Unidade", "Quantidade", "Valor", "Status"};

// Runs f and turns its errors into a message, after which the caller carries on; one that must
// know the outcome keeps its own flag, like lida. Abort passes through, and since handlers are
// tried in order it must stay ahead of the general one.
template <typename F>
void comErro(F &&f)
{
    try {
        f();
    } catch (const Abort &) {
        throw;
    } catch (const platform::EDAZuException &e) {
        erro(QStringLiteral("Erro: ") + QString::fromStdString(e.what()));
    } catch (const PacketError &e) {
        erro(QStringLiteral("Erro: ") + e.message());
    } catch (const std::exception &e) {
        erro(QStringLiteral("Erro: ") + QString::fromStdString(e.what()));
    }
}

} // namespace

TFmImportadorExcel::TFmImportadorExcel(QWidget *owner) : TfrmModelo(owner)
{
    setWindowTitle(QStringLiteral("Importador Excel"));
    resize(900, 560);
    auto *lay = new QVBoxLayout(pnPrincipal);
    pcAcoes = new QTabWidget(pnPrincipal);
    auto *aba = new QWidget(pcAcoes);
    pcAcoes->addTab(aba, QStringLiteral("Ações Manuais / Actions"));
    auto *g = new QGridLayout(aba);
    g->addWidget(new QLabel(QStringLiteral("Arquivo"), aba), 0, 0);
    edArquivo = new QLineEdit(aba);
    g->addWidget(edArquivo, 0, 1);
    btArquivo = new QPushButton(QStringLiteral("..."), aba);
    g->addWidget(btArquivo, 0, 2);
    btCarregar = new QPushButton(QStringLiteral("Carregar lista a partir de arquivo"), aba);
    g->addWidget(btCarregar, 0, 3);
    auto *titulo = new QLabel(QStringLiteral("Produtos"), aba);
    g->addWidget(titulo, 1, 0, 1, 4);
    gridProdutos = new QTableWidget(0, 7, aba);
    QStringList legendas;
    for (const char *l : kLegendas)
        legendas << QString::fromUtf8(l);
    gridProdutos->setHorizontalHeaderLabels(legendas);
    // Typing in a cell would not reach m_lista, so the grid is read-only.
    gridProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridProdutos->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    g->addWidget(gridProdutos, 2, 0, 1, 4);
    pbProgresso = new QProgressBar(aba);
    g->addWidget(pbProgresso, 3, 0, 1, 4);
    btImportar = new QPushButton(QStringLiteral("Importar/Atualizar Procutos"), aba);
    g->addWidget(btImportar, 4, 3);
    lay->addWidget(pcAcoes);
    btFechar = novoBotao("btFechar", QStringLiteral("Fechar"));
    conecta(btArquivo, this, &TFmImportadorExcel::btArquivoClick);
    conecta(btCarregar, this, &TFmImportadorExcel::btCarregarClick);
    conecta(btImportar, this, &TFmImportadorExcel::btImportarClick);
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);

    // Set before the file is touched: if base.xml can be neither created nor read, the form still
    // opens with a list that has its fields and no rows.
    m_lista = listaVazia();
    comErro([this] {
        if (!QFile::exists(arquivoBase()))
            listaVazia().salvar(arquivoBase());
        m_lista = DataPacket::carregar(arquivoBase());
    });
    mostraLista();
}

QString TFmImportadorExcel::arquivoBase()
{
    return appPath(QStringLiteral("base.xml"));
}

// Both a new base.xml and each sheet being loaded start from this structure, so its field names
// must agree with kCampos.
DataPacket TFmImportadorExcel::listaVazia()
{
    return DataPacket({{QStringLiteral("codigo"), TipoCampo::String, 250},
                       {QStringLiteral("descricao"), TipoCampo::String, 500},
                       {QStringLiteral("categoria"), TipoCampo::String, 250},
                       {QStringLiteral("unidade"), TipoCampo::String, 20},
                       {QStringLiteral("quantidade"), TipoCampo::Float},
                       {QStringLiteral("valor"), TipoCampo::Fixed, 19, 4},
                       {QStringLiteral("status"), TipoCampo::String, 50}});
}

// Redraws the whole grid from m_lista. setItem hands the new item to the table, which deletes the
// one it replaces.
void TFmImportadorExcel::mostraLista()
{
    gridProdutos->setRowCount(m_lista.recordCount());
    for (int r = 0; r < m_lista.recordCount(); ++r)
        for (int c = 0; c < 7; ++c) {
            const QVariant v = m_lista.value(r, QLatin1String(kCampos[c]));
            QString texto = v.toString();
            // Only the value column is formatted, with two decimals; an invalid variant stays an
            // empty cell.
            if (c == 5 && v.isValid())
                texto = Currency::fromString(texto).toBr(2);
            gridProdutos->setItem(r, c, new QTableWidgetItem(texto));
        }
}

void TFmImportadorExcel::btArquivoClick()
{
    FileRequest req;
    req.title = QStringLiteral("Arquivo");
    req.filter = QStringLiteral("Planilhas (*.xlsx)");
    // A cancelled choice returns nothing and leaves the path as it was.
    if (const auto arquivo = dialogs().chooseFile(req, this))
        edArquivo->setText(*arquivo);
}

// Columns A to G hold code, description, category, unit, quantity, value and status. Any error
// leaves the lambda before m_lista is replaced, so a sheet is taken whole or not at all.
void TFmImportadorExcel::btCarregarClick()
{
    DataPacket nova = listaVazia();
    bool lida = false;
    comErro([&] {
        platform::LeitorXlsx planilha;
        planilha.abre(edArquivo->text().trimmed());
        // A maximum of 0 would turn the bar into a busy indicator, hence at least 1.
        pbProgresso->setRange(0, std::max(planilha.linhas(), 1));
        pbProgresso->setValue(0);
        int vazias = 0;
        // Row 1 is skipped; data begins in row 2.
        for (int linha = 2; linha <= planilha.linhas(); ++linha) {
            const auto cel = [&](const char *c) { return planilha.celula(QLatin1String(c), linha); };
            // A row without code and description counts as blank even if it has a price. The count
            // is not reset by a filled row: five blank rows are passed over, and the sixth ends
            // the reading without an error.
            if (cel("A").trimmed().isEmpty() && cel("B").trimmed().isEmpty()) {
                if (++vazias > 5)
                    break;
                continue;
            }
            const int r = nova.appendNull();
            nova.setValue(r, QStringLiteral("codigo"), cel("A"));
            nova.setValue(r, QStringLiteral("unidade"), cel("D"));
            nova.setValue(r, QStringLiteral("descricao"), cel("B"));
            const QString valor = cel("F").trimmed();
            // An empty cell leaves the field null, whereas text that cannot be parsed refuses the
            // whole sheet and names its row.
            if (!valor.isEmpty()) {
                const auto v = Currency::parse(valor);
                if (!v)
                    throw std::runtime_error(QStringLiteral("valor inválido na linha %1: %2").arg(linha).arg(valor).toStdString());
                nova.setValue(r, QStringLiteral("valor"), v->toSql());
            }
            const QString qtd = cel("E").trimmed();
            if (!qtd.isEmpty()) {
                bool ok = false;
                const double q = qtd.toDouble(&ok);
                if (!ok)
                    throw std::runtime_error(QStringLiteral("quantidade inválida na linha %1: %2").arg(linha).arg(qtd).toStdString());
                nova.setValue(r, QStringLiteral("quantidade"), q);
            }
            nova.setValue(r, QStringLiteral("status"), cel("G"));
            nova.setValue(r, QStringLiteral("categoria"), cel("C"));
            pbProgresso->setValue(std::min(linha, pbProgresso->maximum()));
        }
        lida = true;
        m_lista = nova;
        mostraLista();
        informacao(QStringLiteral("A importação foi realizada com êxito."));
        m_lista.salvar(arquivoBase());
    });
    // A refused file is not taken at all: the list stays the one loaded before (the one saved).
    if (!lida)
        mostraLista();
}

// Reads m_lista rather than the grid, whose values are rounded for display. An empty quantity
// becomes 0 here, so blank and zero can no longer be told apart.
QList<LinhaImportacao> TFmImportadorExcel::linhasImportacao() const
{
    QList<LinhaImportacao> l;
    for (int r = 0; r < m_lista.recordCount(); ++r) {
        LinhaImportacao i;
        i.codigo = m_lista.value(r, QStringLiteral("codigo")).toString();
        i.descricao = m_lista.value(r, QStringLiteral("descricao")).toString();
        i.categoria = m_lista.value(r, QStringLiteral("categoria")).toString();
        i.unidade = m_lista.value(r, QStringLiteral("unidade")).toString();
        i.quantidade = m_lista.value(r, QStringLiteral("quantidade")).toDouble();
        i.valor = Currency::fromString(m_lista.value(r, QStringLiteral("valor")).toString());
        i.status = m_lista.value(r, QStringLiteral("status")).toString();
        l << i;
    }
    return l;
}

void TFmImportadorExcel::btImportarClick()
{
    MessageRequest m;
    m.text = QStringLiteral("Esse processo vai alterar o valor de venda dos produtos com base no seu código!\r\n\r\n"
                            "Tem cereteza que deseja continuar?");
    m.title = QStringLiteral("Atenção");
    m.icon = MsgIcon::Question;
    m.buttons = MsgButtons::YesNo;
    // Any answer other than Yes stops here, before anything is changed. The rows may also come
    // from the base.xml read at opening, so no sheet has to be loaded first.
    if (dialogs().message(m, this) != MsgResult::Yes)
        return;
    importaPrecos(conexao(), RecProj().iEmp, linhasImportacao());
}

} // namespace registers
