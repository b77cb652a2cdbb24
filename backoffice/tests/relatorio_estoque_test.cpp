// The stock reports: each kind's rows under its filters, the sector rows, the movement period up to 00:00
// of the day after "Fim", the templates' titles and footers, the spreadsheet and the supplier check.
#include "backoffice/tests/apoio_relatorios.h"

#include "backoffice/uRelatorioEstoque.h"
#include "testsupport/report_helpers.h"

using namespace backoffice;

namespace {

// SetUp replaces the stock tables with a small set whose dates, minimums and statuses sit on the
// edges the reports have to respect. The tests then either call RelatorioEstoque directly with a
// set of filters or work the screen.
class RelatorioEstoqueTeste : public ::testing::Test {
protected:
    void SetUp() override
    {
        relatorios::preparaMes();
        // Old movements, ingredients and note items go first, so the counts depend on the rows
        // below. The movements fall on both sides of the period's end: 23:59:59 of the 10th, then
        // 00:00:00 and 00:00:01 of the 11th. Notes 555 and 556 are already there and get new
        // items; note 554 is added with a February issue date to fall outside the period. C3 and
        // product 3 are inactive.
        relatorios::exec(QStringLiteral(
            "delete from setor_estoque; delete from setor_estoque_composicao; delete from composicao; "
            "delete from movimentoestoque; delete from movimento_estoque_composicao; delete from nota_entrada_item;"
            "insert into setor_estoque (id_setor, id_empresa, descricao, id_situacao) values (1, 1, 'COZINHA', 4), (2, 1, 'BAR', 4);"
            "insert into unidades (uni_001, emp_001, uni_002, uni_003) values (1, 1, 'UNIDADE', 'UN');"
            "update materiais set uni_001 = 1;"
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, cat_001, uni_001, sit_001) values "
            "  (3, 1, 'PRODUTO INATIVO', 'P03', 1, 1, 1, 1, 1);"
            "insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values (1, 2, 1, 4), (3, 1, 1, 2);"
            "insert into composicao (id_composicao, id_empresa, descricao, codigo_ref, valor_custo, estoque_minimo, id_unidade, "
            "  id_situacao, id_setor) values (1, 1, 'FARINHA', 'C1', 3, 5, 1, 4, 1), (2, 1, 'OVO', 'C2', 1, 10, 1, 4, 1),"
            "  (3, 1, 'SAL', 'C3', 1, 1, 1, 1, 1);"
            "insert into setor_estoque_composicao (id_composicao, id_setor, id_empresa, quantidade) values "
            "  (1, 1, 1, 5), (1, 2, 1, 8), (2, 1, 1, 3);"
            "insert into movimentoestoque (id_empresa, id_material, quantidade, id_usuario, observacao, tipo_movimento, data, "
            "  id_fornecedor, id_venda, id_setor) values "
            "  (1, 1, 5, 10, 'COMPRA', 'E', '2026-03-10 10:00', 1, null, 1),"
            "  (1, 1, 2, 10, 'VENDA', 'S', '2026-03-10 23:59:59', null, 1, 1),"
            "  (1, 2, 1, 10, 'VENDA', 'S', '2026-03-11 00:00:00', null, 2, 1),"
            "  (1, 2, 1, 10, 'VENDA', 'S', '2026-03-11 00:00:01', null, 1, 1);"
            "insert into movimento_estoque_composicao (id_empresa, id_composicao, quantidade, id_usuario, observacao, "
            "  tipo_movimento, data, id_setor) values (1, 1, 2, 10, 'ENTRADA', 'E', '2026-03-05 08:00', 1),"
            "  (1, 2, 1, 10, 'QUEBRA', 'S', '2026-03-10 12:00', 2);"
            "insert into nota_entrada (id_empresa, id_fornecedor, id_usuario, id_situacao, numero, data_emissao, cfop, valor_total) "
            "  values (1, 1, 10, 1, 554, '2026-02-01', '5102', 10);"
            "insert into nota_entrada_item (id_nota_entrada, id_empresa, item, id_material, descricao_fornecedor, quantidade, "
            "  valor_unitario, valor_base_pis_cofins, id_situacao, unidade) "
            "  select id_nota_entrada, 1, i, 1, 'REFRI LATA FORNEC', 10, 2.5, 25, 4, 'UN' from nota_entrada, generate_series(1, 2) i "
            "  where numero = 555 union all "
            "  select id_nota_entrada, 1, 1, 2, 'PAO', 1, 1, 1, 4, 'UN' from nota_entrada where numero in (556, 554)"));
    }
    // The starting filters: company 1, from the 1st to the 10th of March. The period ends on the
    // 10th so that the movement at 00:00 of the 11th is the first one out. Other fields keep their
    // defaults until a test sets them.
    FiltrosEstoque filtros() const
    {
        FiltrosEstoque f;
        f.empresa = 1;
        f.inicial = QDate(2026, 3, 1);
        f.final_ = QDate(2026, 3, 10);
        return f;
    }
    // Rows of one kind straight from the database, without the screen. No report counts as 0, so a
    // case expecting 0 accepts either a missing report or an empty one.
    static int conta(int tipo, const FiltrosEstoque &f)
    {
        auto r = RelatorioEstoque(testsupport::db(), tipo, f);
        return r ? r->linhas() : 0;
    }
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(RelatorioEstoqueTeste, EachKindGivesItsRowsUnderItsFilters)
{
    struct Caso {
        // The kind is the same number as the index in the screen's list, which the screen tests
        // select by.
        int tipo;
        int linhas;
        // Left empty, the case runs with the starting filters as they are.
        std::function<void(FiltrosEstoque &)> ajusta;
    };
    // How some counts come about: kind 0 has R01 twice, the inactive P03, and X01 without stock.
    // Kind 7 has C1 in COZINHA, 5 against a minimum of 5, and C2, 3 against 10, while C1 in BAR,
    // with 8, stays out. Kind 8 has the two items of note 555 and the one of 556. Kind 10 loses
    // X01 once the box for positive stock is on.
    const std::vector<Caso> casos = {
        {0, 4, {}},                                               // every status; R01 once per sector
        {0, 1, [](FiltrosEstoque &f) { f.categoria = 2; }},
        {1, 2, {}},                                               // up to 00:00 of the 11th, left out
        {1, 1, [](FiltrosEstoque &f) { f.tipoMovimento = 1; }},
        {1, 1, [](FiltrosEstoque &f) { f.tipoMovimento = 2; }},
        {1, 1, [](FiltrosEstoque &f) { f.fornecedor = 1; }},
        {2, 1, {}},                                               // only movements of sales dated in the period
        {3, 4, {}},
        {3, 4, [](FiltrosEstoque &f) { f.categoria = 2; }},       // the category has no effect
        {4, 2, {}},
        {5, 3, {}},
        {6, 2, {}},
        {7, 2, {}},                                               // a quantity equal to the minimum counts
        {8, 3, {}},                                               // issue date in the period
        {8, 0, [](FiltrosEstoque &f) { f.fornecedor = 7; }},
        {9, 3, {}},
        {10, 2, [](FiltrosEstoque &f) { f.somentePositivo = true; }},
        {10, 3, {}},
        {11, 3, {}},
        {11, 1, [](FiltrosEstoque &f) { f.setor = 2; }},
        {12, 3, {}},
        {12, 1, [](FiltrosEstoque &f) { f.setor = 2; }},
        {13, 3, {}},
        {14, 3, {}},
        {14, 2, [](FiltrosEstoque &f) { f.categoria = 1; }},
        {15, 2, {}},
        {15, 1, [](FiltrosEstoque &f) { f.setor = 2; }},
        {15, 1, [](FiltrosEstoque &f) { f.tipoMovimento = 2; }},
    };
    for (const Caso &c : casos) {
        // A new set for each case, so that one case's supplier or sector does not carry over to
        // the next.
        FiltrosEstoque f = filtros();
        // Calling an empty std::function throws, hence the test before the call.
        if (c.ajusta)
            c.ajusta(f);
        EXPECT_EQ(conta(c.tipo, f), c.linhas) << "kind " << c.tipo;
    }
}

// R01 has 10 in COZINHA and 4 in BAR. The kinds listed must show both balances, neither merging
// them into one row nor repeating them. The rest of the test covers the products with no balance
// and the purchase suggestion.
TEST_F(RelatorioEstoqueTeste, AProductWithTwoSectorBalancesIsListedOncePerSector)
{
    for (int tipo : {0, 5, 9, 10, 11, 14}) {
        auto r = RelatorioEstoque(testsupport::db(), tipo, filtros());
        ASSERT_TRUE(r) << tipo;
        int vezes = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (int i = 0; i < r->linhas(); ++i)
            vezes += r->dados->value(i, QStringLiteral("codigo")).toString() == QStringLiteral("R01");
        EXPECT_EQ(vezes, 2) << "kind " << tipo;
    }
    // Kind 11: the product without sector stock under "N/C", with quantity 0.
    auto r = RelatorioEstoque(testsupport::db(), 11, filtros());
    ASSERT_EQ(r->linhas(), 3);
    // The rows are ordered by sector, BAR, COZINHA, N/C, which is why the product without stock is
    // the last.
    EXPECT_EQ(r->dados->value(0, QStringLiteral("setor")).toString(), QStringLiteral("BAR"));
    EXPECT_EQ(r->dados->value(2, QStringLiteral("setor")).toString(), QStringLiteral("N/C"));
    EXPECT_EQ(r->dados->value(2, QStringLiteral("codigo")).toString(), QStringLiteral("X01"));
    EXPECT_EQ(r->dados->value(2, QStringLiteral("quantidade")).value<core::Currency>(), core::Currency());
    // Kind 10 without "Somente Estoque positivo": no stock row gives an empty quantity and total.
    const FiltrosEstoque f = filtros();
    auto inv = RelatorioEstoque(testsupport::db(), 10, f);
    ASSERT_EQ(inv->linhas(), 3);
    EXPECT_EQ(inv->dados->value(2, QStringLiteral("codigo")).toString(), QStringLiteral("X01"));
    // An invalid value and not 0: here the missing balance stays empty, whereas kind 11 above
    // turns it into 0.
    EXPECT_FALSE(inv->dados->value(2, QStringLiteral("quantidade")).isValid());
    // Kind 7: the shortfall.
    auto min = RelatorioEstoque(testsupport::db(), 7, filtros());
    ASSERT_EQ(min->linhas(), 2);
    // C1 is at its minimum and not below it, and is listed all the same.
    EXPECT_EQ(min->dados->value(0, QStringLiteral("codigo")).toString(), QStringLiteral("C1"));
    // C2 has 3 against a minimum of 10, so 7 are suggested.
    EXPECT_EQ(min->dados->value(1, QStringLiteral("sugestao_compra")).value<core::Currency>(), core::Currency::fromInt(7));
}

TEST_F(RelatorioEstoqueTeste, EveryKindPrintsItsTitleAndFooter)
{
    // Indexed by kind, so the order matters. Several kinds share a title, such as 1 and 2 or 11
    // and 13; a title found does not prove by itself that the right kind was printed.
    const QStringList titulos = {
        QStringLiteral("RELATÓRIO DE ESTOQUE"), QStringLiteral("RELATÓRIO DE MOVIMENTO DE ESTOQUE"),
        QStringLiteral("RELATÓRIO DE MOVIMENTO DE ESTOQUE"), QStringLiteral("RELATÓRIO DE INGREDIENTES (COMPOSIÇÃO)"),
        QStringLiteral("RELATÓRIO DE PRODUTOS COM INFORMAÇÕES FISCAIS"), QStringLiteral("RELATÓRIO DE ESTOQUE"),
        QStringLiteral("RELATÓRIO DE ESTOQUE"), QStringLiteral("RELATÓRIO DE ESTOQUE DE INGREDIENTES COM ESTOQUE MÍNIMO"),
        QStringLiteral("RELATÓRIO NOTAS DE ENTRADA"), QStringLiteral("RELATÓRIO DE ESTOQUE COM PREÇO"),
        QStringLiteral("RELATÓRIO DE INVENTÁRIO"), QStringLiteral("ESTOQUE POR SETOR - PRODUTO"),
        QStringLiteral("ESTOQUE POR SETOR - COMPOSIÇÃO"), QStringLiteral("ESTOQUE POR SETOR - PRODUTO"),
        QStringLiteral("RELATÓRIO DE PRODUTOS"), QStringLiteral("RELATÓRIO DE MOVIMENTO DE ESTOQUE(INGREDIENTES)")};
    // A kind added without its title fails here, before titulos[tipo] could read past the end of
    // the list.
    ASSERT_EQ(titulos.size(), QtdeRelatoriosEstoque);
    for (int tipo = 0; tipo < QtdeRelatoriosEstoque; ++tipo) {
        auto r = RelatorioEstoque(testsupport::db(), tipo, filtros());
        ASSERT_TRUE(r) << tipo;
        // The text is taken from the finished PDF, so it covers what the template prints and not
        // just the data behind it.
        const QString texto = relatorios::textoPdf(r->relatorio->prepare());
        EXPECT_TRUE(texto.contains(titulos[tipo])) << "kind " << tipo;
        EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 de 1"))) << "kind " << tipo;
        EXPECT_TRUE(texto.contains(QStringLiteral("Emitido em"))) << "kind " << tipo;
        if (tipo == 8) {
            // The items of the notes add up to 50 and 1, so this total is the note's own value and
            // not a sum of its items.
            EXPECT_TRUE(texto.contains(QStringLiteral("Valor total da Nota: 300,00"))) << texto.toStdString();
            // Note 555 has the two items that SetUp gave it.
            EXPECT_TRUE(texto.contains(QStringLiteral("Total de itens: 2")));
        }
        if (tipo == 10) {
            EXPECT_TRUE(texto.contains(QStringLiteral("VALOR TOTAL EM ESTOQUE R$")));
        }
        if (tipo == 11) {
            // The sector heading has to be printed for products without a sector too.
            EXPECT_TRUE(texto.contains(QStringLiteral("Setor: N/C")));
        }
    }
}

// One screen goes through the whole test, so each step starts with the kind, dates and supplier
// that the previous one left.
TEST_F(RelatorioEstoqueTeste, TheScreenPrintsWritesTheSpreadsheetAndChecksTheSupplier)
{
    TfrmRelatorioEstoque t(nullptr, 6);
    // The second constructor argument preselects the kind, as the ribbon entries do.
    EXPECT_EQ(t.cbRelatorio->currentIndex(), 6);
    // Changing the kind switches the filter groups on and off. Kind 6 uses neither the category
    // nor the positive-stock box; kind 10 brings the box back; kind 8 needs the dates and the
    // supplier part but no movement type.
    EXPECT_FALSE(t.gbCategoria->isEnabled());
    EXPECT_FALSE(t.CBestPositivo->isEnabled());
    t.cbRelatorio->setCurrentIndex(10);
    EXPECT_TRUE(t.CBestPositivo->isEnabled());
    t.cbRelatorio->setCurrentIndex(8);
    EXPECT_TRUE(t.gbMovimento->isEnabled());
    EXPECT_FALSE(t.gbTipoMovimento->isEnabled());
    EXPECT_TRUE(t.gbDatas->isEnabled());

    // Kind 1 with "Fim" on the 10th: the movement at 00:00 of the 11th is the 11th's.
    t.cbRelatorio->setCurrentIndex(1);
    t.dtpDataInicial->setDate(QDate(2026, 3, 1));
    t.dtpDataFinal->setDate(QDate(2026, 3, 10));
    t.btConfirma->click();
    ASSERT_TRUE(t.ultimoRelatorio());
    // The entry at 10:00 and the sale at 23:59:59, both of the 10th.
    EXPECT_EQ(t.ultimoRelatorio()->linhas(), 2);
    // Nothing was cleared before this, so the changes of kind above opened no dialog either.
    EXPECT_EQ(dialogos.count(), 1); // the preview

    // An unknown supplier: the warning, the filter off.
    t.edCodFornecedor->setText(QStringLiteral("99"));
    dialogos.clear();
    // Called directly because setting the text from code does not move the focus, and so does not
    // leave the field.
    t.edCodFornecedorExit();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Fornecedor não encontrada(o)!")});
    // 0 stands for no supplier, so the report would run unfiltered rather than with a code that
    // does not exist.
    EXPECT_EQ(t.cod_fornecedor, 0);
    EXPECT_TRUE(t.lbFornecedor->text().isEmpty());
    t.edCodFornecedor->setText(QStringLiteral("1"));
    t.edCodFornecedorExit();
    EXPECT_EQ(t.cod_fornecedor, 1);
    // A valid code fills in the name and stays set for the steps that follow.
    EXPECT_EQ(t.lbFornecedor->text(), QStringLiteral("DISTRIBUIDORA SUL LTDA"));

    // Nothing found.
    t.dtpDataInicial->setDate(QDate(2025, 1, 1));
    // A single day in 2025, before any movement of the fixture, with kind 1 still selected.
    t.dtpDataFinal->setDate(QDate(2025, 1, 1));
    dialogos.clear();
    t.btConfirma->click();
    // With no rows the screen gives this message where the preview would otherwise open.
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Sem dados para os critérios selecionados!")});

    // "Arquivo Excel": the kind's rows with its column titles.
    QTemporaryDir dir;
    const QString arquivo = dir.path() + QStringLiteral("/estoque.xlsx");
    // The dates of 2025 and supplier 1 are still set. Kind 5 lists current balances and must give
    // its three rows regardless.
    t.cbRelatorio->setCurrentIndex(5);
    t.rgTipoGeracaoRelatorio->button(1)->setChecked(true);
    // Queued before the click, because the file dialog opens during it.
    dialogos.answerFile(arquivo);
    t.btConfirma->click();
    ASSERT_TRUE(QFile::exists(arquivo));
    // An independent reader opens the file. It prints three lines: the number of rows without the
    // title row, the titles joined by a bar, and the first cell of the first data row.
    const QString lido = reptest::run(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import openpyxl,sys\nws=openpyxl.load_workbook(sys.argv[1]).active\nrows=list(ws.iter_rows(values_only=True))\n"
                        "print(len(rows)-1)\nprint('|'.join(str(c) for c in rows[0]))\nprint(rows[1][0])"),
         arquivo});
    const QStringList linhas = lido.split(QLatin1Char('\n'));
    // If the script fails there are fewer lines, and the indexes below would run past the list.
    // The output is shown to tell why.
    ASSERT_GE(linhas.size(), 3) << lido.toStdString();
    // R01 in two sectors and X01 without stock; the inactive product stays out of this kind.
    EXPECT_EQ(linhas[0], QStringLiteral("3"));
    EXPECT_EQ(linhas[1], QStringLiteral("Quantidade|Vl. Estoque|Unidade|Categoria|Código|Descrição|Setor"));
    // Quantities are numbers in the sheet.
    EXPECT_EQ(linhas[2], QStringLiteral("4"));
}

// "Somente Estoque positivo" ticked: each kind of stock balances lists only balances above 0, and each of its
// totals adds only those. Ticked before only for the inventory, the box stayed ticked beside "Estoque atual", whose
// "QTD. TOTAL" added the negative balances it listed.
TEST_F(RelatorioEstoqueTeste, APositiveOnlyListingHasNoBalanceAtOrBelowZeroAndTotalsOnlyThose)
{
    // Adds balances below, at and just above 0. For kind 0 the sum of everything would be 11.5,
    // while the positive balances alone give 16.5, so a total that still counts the negatives
    // shows up.
    relatorios::exec(QStringLiteral(
        "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, cat_001, uni_001, sit_001) values "
        "  (4, 1, 'AGUA', 'A04', 2, 1.5, 1, 1, 4);"
        "insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values "
        "  (2, 1, 1, -3), (2, 2, 1, 0.5), (4, 1, 1, 0), (4, 2, 1, -2);"
        "insert into setor_estoque_composicao (id_composicao, id_setor, id_empresa, quantidade) values (2, 2, 1, -4), (3, 1, 1, 0)"));
    // Every balance of company 1 in thousandths: product or ingredient, active, category, sector, quantity, cost in cents.
    struct Saldo {
        bool produto, ativo;
        QString categoria, setor;
        // Whole numbers keep the expected sums exact: 0.5 units is 500 and a cost of 2.00 is 200.
        qint64 milesimos, custo;
    };
    // Has to match the rows of SetUp and those just inserted, since the expected rows and totals
    // are worked out from this list. A balance added there must be added here.
    const QList<Saldo> saldos = {
        {true, true, QStringLiteral("BEBIDAS"), QStringLiteral("COZINHA"), 10000, 200},  // R01
        {true, true, QStringLiteral("BEBIDAS"), QStringLiteral("BAR"), 4000, 200},       // R01
        {true, false, QStringLiteral("BEBIDAS"), QStringLiteral("COZINHA"), 2000, 100},  // P03, inactive
        {true, true, QStringLiteral("LANCHES"), QStringLiteral("COZINHA"), -3000, 800},  // X01
        {true, true, QStringLiteral("LANCHES"), QStringLiteral("BAR"), 500, 800},        // X01
        {true, true, QStringLiteral("BEBIDAS"), QStringLiteral("COZINHA"), 0, 150},      // A04
        {true, true, QStringLiteral("BEBIDAS"), QStringLiteral("BAR"), -2000, 150},      // A04
        {false, true, QString(), QStringLiteral("COZINHA"), 5000, 0},                    // C1
        {false, true, QString(), QStringLiteral("BAR"), 8000, 0},                        // C1
        {false, true, QString(), QStringLiteral("COZINHA"), 3000, 0},                    // C2
        {false, true, QString(), QStringLiteral("BAR"), -4000, 0},                       // C2
        {false, false, QString(), QStringLiteral("COZINHA"), 0, 0},                      // C3, inactive
    };
    // Writes thousandths as the report prints a quantity, without trailing zeros: 16500 becomes
    // 16,5 and 14000 becomes 14. It is meant for sums above 0, as a negative remainder would bring
    // its own sign after the comma.
    const auto quantidade = [](qint64 milesimos) {
        QString t = QString::number(milesimos / 1000);
        // Padded to three digits so that 50 thousandths gives 0,05 and not 0,5.
        QString decimais = QStringLiteral("%1").arg(milesimos % 1000, 3, 10, QLatin1Char('0'));
        while (decimais.endsWith(QLatin1Char('0')))
            decimais.chop(1);
        return decimais.isEmpty() ? t : t + QLatin1Char(',') + decimais;
    };
    // How the report splits its totals: one for the whole listing, one per category or one per
    // sector.
    enum Grupo { Nenhum, Categoria, Setor };
    struct Caso {
        int tipo;
        // Which balances the kind lists: products or ingredients, and whether inactive ones are
        // left out.
        bool produtos, soAtivos;
        Grupo grupo;
        // The data column that holds the quantity, and the label that marks the total's line in
        // the printed text.
        const char *campo, *rotulo;
        bool ultimoNumero; // the quantity's total is the last number of its line (else the first)
    };
    const Caso casos[] = {
        {0, true, false, Nenhum, "estoque", "QTD. TOTAL", true},  // one unit: one run
        {3, false, false, Setor, "estoque", "QTD. TOTAL", true},
        {5, true, true, Nenhum, "quantidade", "TOTAL", false},
        {9, true, true, Categoria, "quantidade", "Quantidade Total", true},
        {10, true, true, Nenhum, "quantidade", "VALOR TOTAL EM ESTOQUE R$", true},
        {11, true, true, Setor, "quantidade", "Quantidade Total", false},
        {12, false, true, Setor, "quantidade", "Quantidade Total", false},
        {13, true, true, Setor, "quantidade", "Quantidade Total", false},
    };
    // The same screen serves all the kinds, so a tick that leaked from one kind to the next would
    // be seen.
    TfrmRelatorioEstoque t(nullptr, 0);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        t.cbRelatorio->setCurrentIndex(c.tipo);
        ASSERT_TRUE(t.CBestPositivo->isEnabled());
        // Each kind keeps its listing as it was until the box is ticked; the inventory starts ticked.
        EXPECT_EQ(t.CBestPositivo->isChecked(), c.tipo == 10);
        // Ticked by the test even for the inventory, so that all the kinds are compared under the
        // same condition.
        t.CBestPositivo->setChecked(true);
        dialogos.clear();
        t.btConfirma->click();
        const RelatorioPronto *r = t.ultimoRelatorio();
        ASSERT_TRUE(r);
        // The totals in group order (sector and category names sort as the report's groups).
        QMap<QString, qint64> somas;
        int positivos = 0;
        for (const Saldo &s : saldos) {
            // The same selection the report should make. A balance of exactly 0 is left out, such
            // as A04 in COZINHA.
            if (s.produto != c.produtos || (c.soAtivos && !s.ativo) || s.milesimos <= 0)
                continue;
            ++positivos;
            // Without grouping all balances share the empty key and give a single total.
            const QString grupo = c.grupo == Setor ? s.setor : c.grupo == Categoria ? s.categoria : QString();
            // The inventory's total is money: thousandths times cents. 10000 x 200 + 4000 x 200 +
            // 500 x 800 = 3200000, which is printed as 32,00 after dividing by 100000.
            somas[grupo] += c.tipo == 10 ? s.milesimos * s.custo : s.milesimos;
        }
        ASSERT_EQ(r->linhas(), positivos);
        // The row count alone would not show a negative balance listed in place of a positive one.
        for (int i = 0; i < r->linhas(); ++i)
            EXPECT_GT(r->dados->value(i, QLatin1String(c.campo)).value<core::Currency>(), core::Currency()) << "row " << i;
        QStringList esperadas;
        // QMap goes through its keys in ascending order, so BAR comes before COZINHA and BEBIDAS
        // before LANCHES. For kind 9 this gives 14 and then 0,5.
        for (const qint64 soma : somas)
            esperadas << (c.tipo == 10 ? QStringLiteral("%1,%2").arg(soma / 100000).arg(soma / 1000 % 100, 2, 10, QLatin1Char('0'))
                                       : quantidade(soma));
        QStringList impressas;
        for (const QString &linha : relatorios::textoPdf(r->relatorio->prepare()).split(QLatin1Char('\n'))) {
            // Runs of spaces are reduced to one, so that the first and the last word of the line
            // are real words.
            const QStringList palavras = linha.simplified().split(QLatin1Char(' '));
            const QString rotulo = QLatin1String(c.rotulo);
            // The short label TOTAL would also match lines with a total value, so lines containing
            // VALOR are skipped for that kind.
            if (!linha.contains(rotulo) || (rotulo == QLatin1String("TOTAL") && linha.contains(QStringLiteral("VALOR"))))
                continue;
            impressas << (c.ultimoNumero ? palavras.last() : palavras.first());
        }
        // Comparing whole lists also catches a group total that is missing, repeated or out of
        // order.
        EXPECT_EQ(impressas, esperadas);
    }
    // Back on "Estoque atual", its own choice (ticked above); unticked, it lists the balances at and below 0 again.
    t.cbRelatorio->setCurrentIndex(0);
    // The tick was made several kinds ago, and the kinds in between had their own.
    EXPECT_TRUE(t.CBestPositivo->isChecked());
    t.CBestPositivo->setChecked(false);
    t.btConfirma->click();
    ASSERT_TRUE(t.ultimoRelatorio());
    // R01, X01 and A04 twice each, and the inactive P03 once.
    EXPECT_EQ(t.ultimoRelatorio()->linhas(), 7);
    // The kinds that are not balances leave it unticked and disabled.
    for (int tipo : {1, 2, 4, 6, 7, 8, 14, 15}) {
        t.cbRelatorio->setCurrentIndex(tipo);
        // These eight and the eight cases above cover all the kinds, so a new kind has to be
        // placed in one of the two lists.
        EXPECT_FALSE(t.CBestPositivo->isEnabled()) << tipo;
        EXPECT_FALSE(t.CBestPositivo->isChecked()) << tipo;
    }
}
