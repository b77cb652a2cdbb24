// The query of open sales that every map shows.
#include "mesa_apoio.h"
#include "tables/FechamentoVenda.h"
#include "tables/VendaMesa.h"

using namespace mesa;
using core::Currency;

namespace {
class vendas_abertas : public Fixture {};
} // namespace

TEST_F(vendas_abertas, ListsOpenTablesReservationsAndComandasInOrder)
{
    // Sales are inserted for every case the query must tell apart. For a table the third argument
    // is the table's id, 11 for table 1, and for a comanda it is the number itself.
    insereVenda(1, "M", 11, 8);
    insereItem(1, 1, "80.00");
    tables::AtualizaTotalVenda(db(), EMP, 1);
    // The text in ven_027 comes back both as the note and behind the table number in the label.
    db().execRaw(QStringLiteral("update venda set ven_027 = 'ANIVERSÁRIO', nro_pessoas = 4, cpf_cliente = '12345678909' "
                                "where ven_001 = 1"));
    insereAntecipado(1, "30.00");
    insereAntecipado(1, "20.00", 2);           // cancelled advance: not counted
    insereVenda(2, "M", 12, 1, 0);             // closed and released: table 2 is free
    insereVenda(3, "M", 15, 1, 1);             // closed awaiting release
    insereVenda(4, "C", 7, 21);
    db().execRaw(QStringLiteral("update venda set ven_027 = 'JOSÉ' where ven_001 = 4"));
    insereVenda(5, "C", 2, 2);                 // cancelled comanda
    insereVenda(6, "C", 3, 8, 0, EMP2);        // another company

    const QList<tables::LinhaVendaAberta> l = tables::lerVendasAbertas(db(), EMP);
    QStringList chaves;
    for (const auto &r : l)
        chaves << r.tipo_venda + QString::number(r.nro_mesa);
    // Tables come first by number, then comandas. M3 has no sale inserted here: it is listed for
    // its reservation alone. Table 2, the cancelled comanda 2 and the other company's comanda 3
    // must be absent.
    EXPECT_EQ(chaves, (QStringList{"M1", "M3", "M5", "C7"}));
    // Asserted because the rest of the test takes the rows by position.
    ASSERT_EQ(l.size(), 4);

    const tables::LinhaVendaAberta &aberta = l[0];
    EXPECT_EQ(aberta.id_mesa, 11);
    EXPECT_EQ(aberta.id_venda, 1);
    EXPECT_EQ(aberta.cod_venda, 1);
    EXPECT_EQ(aberta.status, 8);
    EXPECT_EQ(aberta.desc_status, QStringLiteral("ABERTA"));
    EXPECT_EQ(aberta.descricao_mesa, QStringLiteral("MESA 1"));
    EXPECT_EQ(aberta.nro_nome_mesa, QStringLiteral("1 ANIVERSÁRIO"));
    EXPECT_EQ(aberta.obs_mesa, QStringLiteral("ANIVERSÁRIO"));
    EXPECT_EQ(aberta.valor_venda, Currency::fromInt(80));
    EXPECT_EQ(aberta.valor_antecipado, Currency::fromInt(30));
    // The pending amount is 80.00 less the one valid advance of 30.00. Counting the cancelled
    // 20.00 would give 30.00 instead of 50.00.
    EXPECT_EQ(aberta.valor_pendente, Currency::fromInt(50));
    EXPECT_EQ(aberta.nro_pessoas, 4);
    EXPECT_EQ(aberta.cpf_cliente, QStringLiteral("12345678909"));
    EXPECT_TRUE(aberta.data_abertura.isValid());

    // A reserved table has no sale behind it, so its sale code is -1 and its value zero, and code
    // using the row must ask temVenda() first. The reservation's time goes into the description
    // and its name into the label.
    const tables::LinhaVendaAberta &reservada = l[1];
    EXPECT_EQ(reservada.status, 19);
    EXPECT_FALSE(reservada.temVenda());
    EXPECT_EQ(reservada.cod_venda, -1);
    EXPECT_EQ(reservada.descricao_mesa, QStringLiteral("MESA 3 20:30"));
    EXPECT_EQ(reservada.nro_nome_mesa, QStringLiteral("3 JOAO"));
    EXPECT_EQ(reservada.desc_status, QStringLiteral("RESERVADA"));
    EXPECT_EQ(reservada.telefone_reserva, QStringLiteral("3333-4444"));
    EXPECT_EQ(reservada.data_reserva, QDate(2026, 12, 24));
    EXPECT_EQ(reservada.hora_reserva, QTime(20, 30));
    EXPECT_EQ(reservada.tipo_venda, QStringLiteral("M"));
    EXPECT_EQ(reservada.valor_venda, Currency());

    // The sale is stored with status 1 and still awaits release, so the row carries the displayed
    // status 15.
    EXPECT_EQ(l[2].status, 15);
    EXPECT_EQ(l[2].id_venda, 3);
    // Without a name the label is the bare number, with no trailing space.
    EXPECT_EQ(l[2].nro_nome_mesa, QStringLiteral("5"));

    const tables::LinhaVendaAberta &comanda = l[3];
    EXPECT_EQ(comanda.status, 21);
    // A comanda belongs to no table, so its table id is 0 and its number is found in nro_mesa.
    EXPECT_EQ(comanda.id_mesa, 0);
    EXPECT_EQ(comanda.descricao_mesa, QStringLiteral("COMANDA 7"));
    EXPECT_EQ(comanda.nro_nome_mesa, QStringLiteral("7 JOSÉ"));
    EXPECT_EQ(comanda.desc_status, QStringLiteral("CONTA IMPRESSA"));
    EXPECT_TRUE(comanda.nome_reserva.isEmpty());

    // Number and type identify a sale together: 7 exists as a comanda but not as a table. Table 2
    // is not found because its sale was closed and released.
    EXPECT_EQ(tables::buscaVendaAberta(db(), EMP, 7, QStringLiteral("C"))->id_venda, 4);
    EXPECT_FALSE(tables::buscaVendaAberta(db(), EMP, 7, QStringLiteral("M")).has_value());
    EXPECT_FALSE(tables::buscaVendaAberta(db(), EMP, 2, QStringLiteral("M")).has_value());
    // The search by id follows the same rule as the list: sale 3, awaiting release, is found, and
    // cancelled sale 5 is not.
    EXPECT_EQ(tables::buscaVendaAbertaPorId(db(), EMP, 3)->nro_mesa, 5);
    EXPECT_FALSE(tables::buscaVendaAbertaPorId(db(), EMP, 5).has_value());
    EXPECT_EQ(tables::lerVendasAbertas(db(), EMP2).size(), 1);
}

TEST_F(vendas_abertas, OpenSalesAreReadFromTheirOwnIndexNotFromTheHistory)
{
    // With sequential scans priced out, both parts of the map (tables and comandas, of both variants) read the
    // sales through the index of open sales: their status conditions are the ones it keeps.
    db().execRaw(QStringLiteral("set enable_seqscan = off"));
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch);
        // EXPLAIN returns the plan without running the query, so this checks how the rows would be
        // reached and needs no sales in the table.
        const core::Result r = db().exec(QStringLiteral("explain ") + tables::sqlVendasAbertas(touch),
                                         core::Params{{QStringLiteral("emp"), EMP}});
        // The plan arrives as one text row per line and is joined so that it can be searched, and
        // printed whole when a check fails.
        QString plano;
        for (int i = 0; i < r.rowCount(); ++i)
            plano += r.field(i, 0).asString() + QLatin1Char('\n');
        // The index must appear twice, once for the tables and once for the comandas. If a status
        // condition of the query drifts from the index's own condition, PostgreSQL can no longer
        // use it and the count drops.
        EXPECT_EQ(plano.count(QStringLiteral("ix_venda_aberta")), 2) << qPrintable(plano);
        EXPECT_FALSE(plano.contains(QStringLiteral("pk_venda"))) << qPrintable(plano);
    }
    // The setting lasts for the whole database session, so it is put back for whatever uses this
    // connection next.
    db().execRaw(QStringLiteral("reset enable_seqscan"));
}

TEST_F(vendas_abertas, TheSweepOfDocumentsNotWrittenReadsItsOwnIndexNotTheHistory)
{
    // Every sales screen looks for the sales whose document left with its key pending: with sequential scans
    // priced out, the sales come from the index of pending keys alone.
    db().execRaw(QStringLiteral("set enable_seqscan = off"));
    const core::Result r = db().exec(QStringLiteral("explain ") + tables::sqlDocumentosNaoGravados(),
                                     core::Params{{QStringLiteral("emp"), EMP}});
    QString plano;
    for (int i = 0; i < r.rowCount(); ++i)
        plano += r.field(i, 0).asString() + QLatin1Char('\n');
    // The sweep has a single read of the sales, so it is enough that the index of pending keys
    // appears and the primary key does not.
    EXPECT_TRUE(plano.contains(QStringLiteral("ix_venda_chave_pendente"))) << qPrintable(plano);
    EXPECT_FALSE(plano.contains(QStringLiteral("pk_venda"))) << qPrintable(plano);
    db().execRaw(QStringLiteral("reset enable_seqscan"));
}
