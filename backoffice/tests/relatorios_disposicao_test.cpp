// The printed layout of the A4 sales, stock and session reports over the seeded month: no two texts over
// each other and none cut (the report layer's own placed texts, and the PDF's words as pdftotext -bbox reads
// them), a 13-digit bar code and a 60-character name shown whole, the stock footers beside their sums; and
// the spreadsheet of a report carrying the figures of its PDF under the columns' captions.
#include "backoffice/tests/mes_apoio.h"

#include "backoffice/RelatoriosCaixa.h"
#include "backoffice/uRelatorioEstoque.h"
#include "backoffice/uRelatorioVendas.h"
#include "platform/reports/Output.h"
#include "testsupport/DisposicaoRelatorio.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/report_helpers.h"

#include <QAbstractButton>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

using namespace backoffice;
using namespace mes;

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Disposicao : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        core::setConexao(&apoio::db());
        semeia();
    }
    void TearDown() override { core::RecProj() = {}; }

    // The faults of the report's layout, in the layer's boxes and in its PDF; the texts of one control
    // (its lines in order, a space apart) and the PDF's words.
    struct Verificacao {
        QStringList defeitos;
        QStringList palavras;
        QMap<QString, QStringList> linhas; // control -> its lines
    };
    Verificacao verifica(const reports::PreparedReport &p, const QString &nome)
    {
        Verificacao v;
        v.defeitos = testsupport::defeitosDisposicao(p);
        const QString pdf = dir.filePath(nome + QStringLiteral(".pdf"));
        reports::exportPdf(p, pdf);
        reptest::keep(pdf);
        const auto palavras = testsupport::palavrasPdf(pdf);
        v.defeitos << testsupport::sobreposicoesPdf(palavras);
        for (const auto &w : palavras)
            v.palavras << w.texto;
        for (int pg = 0; pg < p.pageCount(); ++pg)
            for (const reports::PlacedText &t : reports::placedTexts(p, pg))
                v.linhas[t.control] << t.text;
        return v;
    }
    // Every product code of the report's rows is one whole word of the PDF and one whole line of the layer;
    // the long name reads whole across the lines of its column.
    void confereCodigosENomes(const Verificacao &v, const RelatorioPronto &r, const QString &campoCodigo, const QString &controleNome)
    {
        bool temNomeLongo = false;
        for (int i = 0; i < r.linhas(); ++i) {
            const QString codigo = r.dados->value(i, campoCodigo).toString();
            if (codigo.isEmpty())
                continue;
            EXPECT_TRUE(v.palavras.contains(codigo)) << codigo.toStdString();
            bool linhaInteira = false;
            for (const QStringList &l : v.linhas)
                linhaInteira |= l.contains(codigo);
            EXPECT_TRUE(linhaInteira) << codigo.toStdString();
            temNomeLongo |= codigo == produto(2).codigo;
        }
        if (temNomeLongo && !controleNome.isEmpty()) {
            EXPECT_TRUE(v.linhas.value(controleNome).join(QLatin1Char(' ')).contains(nomeLongo()))
                << v.linhas.value(controleNome).join(QStringLiteral(" | ")).toStdString();
            for (const QString &palavra : nomeLongo().split(QLatin1Char(' ')))
                EXPECT_TRUE(v.palavras.contains(palavra)) << palavra.toStdString();
        }
    }

    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    QTemporaryDir dir;
};

FiltrosRelatorio marco()
{
    FiltrosRelatorio f;
    f.empresa = 1;
    f.inicial = QDate(2026, 3, 1);
    f.final_ = QDate(2026, 3, 31);
    return f;
}

// The detail label of a template's column.
QString controleDaColuna(const QVector<ColunaRelatorio> &colunas, const QString &campo)
{
    for (int i = 0; i < colunas.size(); ++i)
        if (colunas[i].campo == campo)
            return QStringLiteral("lb_%1").arg(i);
    return {};
}

} // namespace

TEST_F(Disposicao, SalesReportsShowCodesAndNamesWholeAndNoTextOverAnother)
{
    for (int tipo : {0, 1, 2, 3, 20}) {
        SCOPED_TRACE(tipo);
        FiltrosRelatorio f = marco();
        f.fornecedor = 0;
        auto r = executaRelatorio(apoio::db(), tipo, f);
        if (tipo == 3) { // no supplier: nothing to lay out
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        ASSERT_GT(r->linhas(), 0);
        const Verificacao v = verifica(r->relatorio->prepare(), QStringLiteral("vendas%1").arg(tipo));
        EXPECT_TRUE(v.defeitos.isEmpty()) << v.defeitos.join(QLatin1Char('\n')).toStdString();
        confereCodigosENomes(v, *r, QStringLiteral("codigo"), controleDaColuna(r->colunas, QStringLiteral("descricao")));
        // The page number at the foot of the page.
        if (tipo == 0) {
            EXPECT_EQ(v.linhas.value(QStringLiteral("lbPagina")), QStringList{QStringLiteral("Página: 1")});
        }
    }
}

// The sales dialog's roll reports (the products sold and the service charges on "Térmica (bobina)"): on the
// 80 mm roll, no text over another or cut, every bar code and the long name whole.
TEST_F(Disposicao, ThermalSalesReportsShowCodesAndNamesWholeOnTheRoll)
{
    for (int tipo : {0, 4}) {
        SCOPED_TRACE(tipo);
        FiltrosRelatorio f = marco();
        f.termica = true;
        auto r = executaRelatorio(apoio::db(), tipo, f);
        ASSERT_TRUE(r);
        ASSERT_TRUE(r->termico);
        ASSERT_GT(r->linhas(), 0);
        const reports::PreparedReport &p = r->relatorio->prepare();
        ASSERT_GT(p.pageCount(), 0);
        EXPECT_NEAR(p.pages[0].sizeMM.width(), 80, 1);
        const Verificacao v = verifica(p, QStringLiteral("bobina%1").arg(tipo));
        EXPECT_TRUE(v.defeitos.isEmpty()) << v.defeitos.join(QLatin1Char('\n')).toStdString();
        if (tipo == 0) {
            confereCodigosENomes(v, *r, QStringLiteral("codigo"), controleDaColuna(r->colunas, QStringLiteral("descricao")));
        } else {
            // Each person's name heads its group whole.
            for (int i = 0; i < r->linhas(); ++i) {
                const QString pessoa = r->dados->value(i, QStringLiteral("pessoa")).toString();
                bool inteiro = false;
                for (const QStringList &l : v.linhas)
                    inteiro |= l.contains(pessoa);
                EXPECT_TRUE(inteiro) << pessoa.toStdString();
            }
        }
    }
}

TEST_F(Disposicao, StockReportsPutTheirTotalBesideItsSum)
{
    FiltrosEstoque f;
    f.empresa = 1;
    f.inicial = QDate(2026, 3, 1);
    f.final_ = QDate(2026, 3, 31);
    for (int tipo : {0, 1, 5, 6, 9, 10, 11, 13, 14}) {
        SCOPED_TRACE(tipo);
        auto r = RelatorioEstoque(apoio::db(), tipo, f);
        ASSERT_TRUE(r);
        const reports::PreparedReport &p = r->relatorio->prepare();
        const Verificacao v = verifica(p, QStringLiteral("estoque%1").arg(tipo));
        EXPECT_TRUE(v.defeitos.isEmpty()) << v.defeitos.join(QLatin1Char('\n')).toStdString();
        if (!controleDaColuna(r->colunas, QStringLiteral("codigo")).isEmpty()) {
            confereCodigosENomes(v, *r, QStringLiteral("codigo"), controleDaColuna(r->colunas, QStringLiteral("descricao")));
        } else {
            EXPECT_TRUE(v.linhas.value(controleDaColuna(r->colunas, QStringLiteral("descricao"))).join(QLatin1Char(' ')).contains(nomeLongo()));
        }
        if (tipo == 9 || tipo == 11) {
            // "Quantidade Total" stands on the line of its sum, beside it.
            const QString rotulo = v.linhas.value(QStringLiteral("lbSubTotal_Rotulo")).value(0);
            EXPECT_EQ(rotulo, QStringLiteral("Quantidade Total"));
            const auto textos = reports::placedTexts(p, 0);
            QRectF caixaRotulo, caixaSoma;
            for (const reports::PlacedText &t : textos) {
                if (t.control == QStringLiteral("lbSubTotal_Rotulo") && caixaRotulo.isNull())
                    caixaRotulo = t.box;
                if (t.control == QStringLiteral("lbSubTotal_quantidade") && caixaSoma.isNull())
                    caixaSoma = t.box;
            }
            ASSERT_FALSE(caixaRotulo.isNull());
            ASSERT_FALSE(caixaSoma.isNull());
            EXPECT_NEAR(caixaRotulo.top(), caixaSoma.top(), 0.5);
            EXPECT_FALSE(caixaRotulo.intersects(caixaSoma));
        }
    }
}

// The foot of each page says when the report was issued: the date, a comma and the time in hours and minutes.
TEST_F(Disposicao, ThePageFootSaysWhenTheReportWasIssued)
{
    FiltrosEstoque f;
    f.empresa = 1;
    auto r = RelatorioEstoque(apoio::db(), 0, f);
    ASSERT_TRUE(r);
    r->relatorio->clock = [] { return QDateTime(QDate(2026, 12, 19), QTime(18, 1, 33)); };
    const reports::PreparedReport &p = r->relatorio->prepare();
    ASSERT_GT(p.pageCount(), 0);
    for (int pg = 0; pg < p.pageCount(); ++pg) {
        QStringList pe;
        for (const reports::PlacedText &t : reports::placedTexts(p, pg))
            if (t.control == QStringLiteral("lbEmitido"))
                pe << t.text;
        EXPECT_EQ(pe, QStringList{QStringLiteral("Emitido em 19/12/2026, 18:01")}) << "page " << pg + 1;
    }
}

TEST_F(Disposicao, SessionReportsShowCodesAndNamesWhole)
{
    for (const auto &[caixa, numero, opcao] : {std::tuple{1, int(relProdutosVendidos), 0}, std::tuple{1, int(relLucroVenda), 0},
                                               std::tuple{3, int(relDetalheVendas), 0}, std::tuple{1, int(relProdutosCancelados), 0},
                                               std::tuple{4, int(relVendasFiado), 0}}) {
        SCOPED_TRACE(numero);
        ResumoCaixa s;
        s.id_caixa = caixa;
        s.id_empresa = 1;
        s.nome_usuario = nomeUsuario(MARIA);
        s.data_abertura = QDate(2026, 3, 1);
        auto r = RelatorioSessao(apoio::db(), numero, opcao, s);
        ASSERT_TRUE(r);
        ASSERT_GT(r->linhas(), 0);
        const Verificacao v = verifica(r->relatorio->prepare(), QStringLiteral("sessao%1").arg(numero));
        EXPECT_TRUE(v.defeitos.isEmpty()) << v.defeitos.join(QLatin1Char('\n')).toStdString();
        if (numero == relProdutosVendidos) {
            // Code and name are one text there: the name reads whole across its lines.
            EXPECT_TRUE(v.linhas.value(QStringLiteral("lb_0")).join(QLatin1Char(' ')).contains(produto(2).codigo + QStringLiteral(" - ") + nomeLongo()));
            EXPECT_TRUE(v.palavras.contains(produto(2).codigo));
        }
        if (numero == relDetalheVendas)
            confereCodigosENomes(v, *r, QStringLiteral("codigo"), QString());
    }
}

TEST_F(Disposicao, SpreadsheetOfTheSalesAndStockReportsCarriesThePdfFiguresUnderCaptions)
{
    apoio::sessao(MARIA, nomeUsuario(MARIA), QStringLiteral("MARIA"), 1);
    const QString pdfVendas = dir.filePath(QStringLiteral("vendas.pdf")), xlsxVendas = dir.filePath(QStringLiteral("vendas.xlsx"));
    // The sales report's preview: its PDF and spreadsheet buttons.
    TfrmRelatorioVendas v(nullptr, 0);
    v.show();
    v.dtpDataInicial->setDate(QDate(2026, 3, 1));
    v.dtpDataFinal->setDate(QDate(2026, 3, 31));
    dialogos.answerPrompt(pdfVendas);
    dialogos.answerPrompt(xlsxVendas);
    bool temPlanilha = false;
    dialogos.answerDialog([&](QDialog *d) {
        d->findChild<QToolButton *>(QStringLiteral("btPDF"))->click();
        if (auto *b = d->findChild<QToolButton *>(QStringLiteral("btPlanilha"))) {
            temPlanilha = true;
            b->click();
        }
        return int(QDialog::Rejected);
    });
    v.btImprimir->click();
    ASSERT_TRUE(temPlanilha);

    // The stock report: the preview's PDF, then the screen's "Arquivo Excel".
    const QString pdfEstoque = dir.filePath(QStringLiteral("estoque.pdf")), xlsxEstoque = dir.filePath(QStringLiteral("estoque.xlsx"));
    TfrmRelatorioEstoque e(nullptr, 9);
    dialogos.answerPrompt(pdfEstoque);
    dialogos.answerDialog([&](QDialog *d) {
        d->findChild<QToolButton *>(QStringLiteral("btPDF"))->click();
        return int(QDialog::Rejected);
    });
    e.btConfirmaClick();
    e.rgTipoGeracaoRelatorio->button(1)->setChecked(true);
    dialogos.answerPrompt(xlsxEstoque);
    e.btConfirmaClick();

    const struct {
        QString pdf, xlsx;
        QStringList titulos;
        int colunaCodigo;
        QList<int> numeros; // columns with figures, and their decimals in the PDF
        QList<int> casas;
    } casos[] = {{pdfVendas, xlsxVendas,
                  {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Qtde."), QStringLiteral("Estoque"),
                   QStringLiteral("Acréscimo"), QStringLiteral("Desconto"), QStringLiteral("Total")},
                  0, {2, 3, 6}, {-1, -1, 2}},
                 {pdfEstoque, xlsxEstoque,
                  {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Unidade"), QStringLiteral("Preço"),
                   QStringLiteral("Estoque"), QStringLiteral("Setor")},
                  0, {3, 4}, {2, -1}}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.xlsx.toStdString());
        ASSERT_TRUE(QFile::exists(c.pdf));
        ASSERT_TRUE(QFile::exists(c.xlsx));
        // Read by an outside reader.
        const QString py = QStringLiteral("import json, openpyxl\nws = openpyxl.load_workbook('%1').active\n"
                                          "print(json.dumps([list(r) for r in ws.iter_rows(values_only=True)]))")
                               .arg(c.xlsx);
        const QJsonArray linhas = QJsonDocument::fromJson(reptest::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), py}).toUtf8()).array();
        ASSERT_GT(linhas.size(), 1);
        QStringList cabecalho;
        for (const auto &t : linhas[0].toArray())
            cabecalho << t.toString();
        EXPECT_EQ(cabecalho, c.titulos);
        const QStringList pdf = reptest::pdfText(c.pdf).split(QLatin1Char('\n'));
        for (const QString &t : c.titulos)
            EXPECT_TRUE(pdf.join(QLatin1Char('\n')).contains(t)) << t.toStdString();
        for (int i = 1; i < linhas.size(); ++i) {
            const QJsonArray l = linhas[i].toArray();
            const QString codigo = l[c.colunaCodigo].toString();
            QStringList numeros;
            for (int k = 0; k < c.numeros.size(); ++k) {
                const double x = l[c.numeros[k]].toDouble();
                const int casas = c.casas[k];
                // Quantities in the shortest form, amounts with two decimals, the comma as decimal point.
                QString numero = casas < 0 ? QString::number(x, 'f', 3).remove(QRegularExpression(QStringLiteral("\\.?0+$")))
                                           : QString::number(x, 'f', casas);
                numeros << numero.replace(QLatin1Char('.'), QLatin1Char(','));
            }
            // A line of the PDF holds the row's code and every figure of the row.
            bool achou = false;
            for (const QString &p : pdf) {
                const QStringList palavras = p.simplified().split(QLatin1Char(' '));
                if (!palavras.contains(codigo))
                    continue;
                bool todos = true;
                for (const QString &n : numeros)
                    todos &= palavras.contains(n);
                achou |= todos;
            }
            EXPECT_TRUE(achou) << codigo.toStdString() << ": " << numeros.join(QLatin1Char(' ')).toStdString();
        }
    }
}
