/*
 * Keeps a company's dining tables: adds a run of numbers, removes the active ones and spreads the
 * numbers over four environments. Each operation that writes uses one transaction, and creation
 * and removal first take the same advisory lock, so what they read from mesa still holds when they
 * write. gravaAmbientes lets recusaAmbientes judge the ranges before its first update.
 * lerAmbientes reads the names from ambiente_mesa but rebuilds the ranges from the tables
 * themselves, since the ranges are not stored anywhere on their own.
 */
#include "tables/CadastroMesa.h"

#include "core/Database.h"
#include "core/Funcao_DB.h"
#include "tables/VendaMesa.h"

#include <stdexcept>

namespace tables {

using core::Params;

namespace {

Params emp(int id_empresa)
{
    return Params{{QStringLiteral("emp"), id_empresa}};
}

// The company's lock on its tables: creating a range and removing tables never interleave.
void travaMesas(core::Connection &c, int id_empresa)
{
    // A transaction-level lock is released by the commit or the rollback, so this must be called
    // after the Transaction is opened. The company is the second key: two companies do not wait
    // for each other.
    c.exec(QStringLiteral("select pg_advisory_xact_lock(7305, :emp)"), emp(id_empresa));
}

} // namespace

std::optional<RecusaFaixa> criaMesas(core::Connection &c, int id_empresa, int id_usuario, const QString &nome, int inicial,
                                     int final)
{
    // Only the test is made on the trimmed name; the stored name is built from `nome` as typed and
    // trimmed after the number is added.
    if (nome.trimmed().isEmpty())
        return RecusaFaixa{QStringLiteral("CAMPO DESCRIÇÃO NÃO PODE SER VAZIO"), true};
    // A table 0 would be created by a range starting at 0: either number below 1 is refused.
    if (inicial < 1 || final < 1)
        return RecusaFaixa{QStringLiteral("FAIXA DE MESAS NÃO PODE SER 0")};
    // Equal ends are accepted: 5 to 5 creates the single table 5.
    if (final < inicial)
        return RecusaFaixa{QStringLiteral("O NÚMERO FINAL NÃO PODE SER MENOR QUE O NÚMERO INICIAL")};

    core::Transaction t(c);
    // Taken before the search for existing numbers: otherwise two terminals could both find the
    // range free and both insert it.
    travaMesas(c, id_empresa);
    // One number in use refuses the whole range. Inactive tables do not count, so a number freed
    // by excluiMesas through inactivation can be created again beside the old row.
    const core::Result existe = c.exec(
        QStringLiteral("select 1 from mesa where emp_001 = :emp and sit_001 <> :inativa and mes_003 between :ini and :fim limit 1"),
        Params{{QStringLiteral("emp"), id_empresa},
               {QStringLiteral("inativa"), situacao::Inativa},
               {QStringLiteral("ini"), inicial},
               {QStringLiteral("fim"), final}});
    if (!existe.isEmpty())
        return RecusaFaixa{QStringLiteral("ESSE NÚMERO DE MESA JÁ EXISTE, POR FAVOR INFORME UM NÚMERO VÁLIDO")};
    // Read once, so that the whole range carries the same creation time.
    const QDateTime agora = core::DataServer(c);
    for (int n = inicial; n <= final; ++n) {
        // The key and the table number are separate: `id` goes to mes_001, which sales refer to,
        // and `n` to mes_003, which people see.
        const int id = core::NovoId(c, QStringLiteral("mesa"), QStringLiteral("mes_001"), id_empresa, QStringLiteral("emp_001"));
        c.exec(QStringLiteral("insert into mesa (mes_001, emp_001, mes_002, mes_003, sit_001, usu_001_1, dat_001_1) "
                              "values (:id, :emp, :nome, :numero, :ativa, :usu, :data)"),
               Params{{QStringLiteral("id"), id},
                      {QStringLiteral("emp"), id_empresa},
                      {QStringLiteral("nome"), QString(nome + QLatin1Char(' ') + QString::number(n)).trimmed()},
                      {QStringLiteral("numero"), n},
                      {QStringLiteral("ativa"), situacao::Ativa},
                      {QStringLiteral("usu"), id_usuario},
                      {QStringLiteral("data"), agora}});
    }
    t.commit();
    return std::nullopt;
}

ResultadoExclusaoMesas excluiMesas(core::Connection &c, int id_empresa)
{
    ResultadoExclusaoMesas r;
    core::Transaction t(c);
    travaMesas(c, id_empresa);
    // One set serves the three statements below: the update uses all six values, while the delete
    // names just the company and the active status.
    const Params p{{QStringLiteral("emp"), id_empresa},
                   {QStringLiteral("ativa"), situacao::Ativa},
                   {QStringLiteral("aberta"), situacao::Aberta},
                   {QStringLiteral("impressa"), situacao::ContaImpressa},
                   {QStringLiteral("fechada"), situacao::Fechada},
                   {QStringLiteral("inativa"), situacao::Inativa}};
    // A sale in service keeps its table on the maps.
    const QString emServico = QStringLiteral(
        "exists (select 1 from venda v where v.emp_001 = m.emp_001 and v.ven_025 = m.mes_001 and v.ven_024 = 'M' "
        "and (v.sit_001 in (:aberta, :impressa) or (v.sit_001 = :fechada and coalesce(v.ven_015, 0) = 1)))");
    // Wider than emServico: a sale of any status or kind counts, so a table in service is also a
    // referenced one.
    const QString referenciada =
        QStringLiteral("exists (select 1 from venda v where v.emp_001 = m.emp_001 and v.ven_025 = m.mes_001)");
    // Counted first, while the active status still covers every candidate. With 10 active tables,
    // 2 in service and 3 others that have old sales, the results are 2 kept, 3 inactivated and 5
    // deleted.
    r.mantidas = c.exec(QStringLiteral("select count(*) from mesa m where m.emp_001 = :emp and m.sit_001 = :ativa and ") + emServico,
                        p)
                     .field(0, 0)
                     .asInt();
    r.inativadas = c.exec(QStringLiteral("update mesa m set sit_001 = :inativa where m.emp_001 = :emp and m.sit_001 = :ativa "
                                         "and not ")
                              + emServico + QStringLiteral(" and ") + referenciada
                              + QStringLiteral(" returning mes_001"),
                          p)
                       .rowCount();
    // The tables inactivated above have already left the active status, and those in service are
    // referenced, so this reaches only tables that no sale points to.
    r.excluidas = c.exec(QStringLiteral("delete from mesa m where m.emp_001 = :emp and m.sit_001 = :ativa and not ") + referenciada
                             + QStringLiteral(" returning mes_001"),
                         p)
                      .rowCount();
    t.commit();
    return r;
}

AmbientesMesa lerAmbientes(core::Connection &c, int id_empresa)
{
    AmbientesMesa a;
    // A company without a row here keeps four empty names.
    const core::Result n = c.exec(
        QStringLiteral("select ambiente1, ambiente2, ambiente3, ambiente4 from ambiente_mesa where id_empresa = :emp"),
        emp(id_empresa));
    if (!n.isEmpty())
        for (int i = 0; i < 4; ++i)
            a[i].nome = n.field(0, i).asString();
    // Just the two ends are read: tables 1, 2 and 9 in an environment come back as 1 to 9. The
    // filter on 1 to 4 also keeps the index below inside the array.
    const core::Result f = c.exec(QStringLiteral("select ambiente, min(mes_003), max(mes_003) from mesa where emp_001 = :emp "
                                                 "and sit_001 <> :inativa and ambiente between 1 and 4 group by ambiente"),
                                  Params{{QStringLiteral("emp"), id_empresa}, {QStringLiteral("inativa"), situacao::Inativa}});
    for (int i = 0; i < f.rowCount(); ++i) {
        // Environments are numbered from 1 in the database and from 0 in the array.
        AmbienteMesa &am = a[f.field(i, 0).asInt() - 1];
        am.de = f.field(i, 1).asInt();
        am.ate = f.field(i, 2).asInt();
    }
    return a;
}

std::optional<RecusaAmbientes> recusaAmbientes(const AmbientesMesa &a)
{
    // An unused environment, 0 to 0, passes. The index returned counts from 0 while the text shows
    // the number from 1.
    for (int i = 0; i < 4; ++i)
        if (a[i].ate < a[i].de)
            return RecusaAmbientes{i, QStringLiteral("Faixa de mesa inválida para o ambiente %1!").arg(i + 1)};
    // Each range must end before the start of every later one that is in use: 1 to 10 followed by
    // 11 to 20 passes, 1 to 10 followed by 10 to 20 is refused because 10 >= 10. A later start of
    // 0 means unused and is not compared.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (a[j].de != 0 && a[i].ate >= a[j].de)
                return RecusaAmbientes{-1, QStringLiteral("Faixas de mesas inválidas! O número da mesa não deve repetir em "
                                                          "outro ambiente, verifique se não houve sobreposição!")};
    return std::nullopt;
}

void gravaAmbientes(core::Connection &c, int id_empresa, const AmbientesMesa &a)
{
    // Checked before the transaction is opened, so a refused set of ranges changes neither the
    // tables nor the names.
    if (const auto recusa = recusaAmbientes(a))
        throw std::invalid_argument(recusa->texto.toStdString());
    core::Transaction t(c);
    for (int i = 0; i < 4; ++i) {
        // Environment 1 is updated even at 0 to 0, which matches no table that criaMesas made, as
        // its numbers start at 1. Tables outside all the ranges keep the environment they had.
        if (i > 0 && a[i].de <= 0)
            continue;
        c.exec(QStringLiteral("update mesa set ambiente = :amb where emp_001 = :emp and mes_003 between :de and :ate"),
               Params{{QStringLiteral("amb"), i + 1},
                      {QStringLiteral("emp"), id_empresa},
                      {QStringLiteral("de"), a[i].de},
                      {QStringLiteral("ate"), a[i].ate}});
    }
    // One row per company: the conflict clause needs id_empresa to be unique, and turns the second
    // and later saves into an update.
    c.exec(QStringLiteral("insert into ambiente_mesa (id_empresa, ambiente1, ambiente2, ambiente3, ambiente4) "
                          "values (:emp, :a1, :a2, :a3, :a4) on conflict (id_empresa) do update set "
                          "ambiente1 = excluded.ambiente1, ambiente2 = excluded.ambiente2, "
                          "ambiente3 = excluded.ambiente3, ambiente4 = excluded.ambiente4"),
           Params{{QStringLiteral("emp"), id_empresa},
                  {QStringLiteral("a1"), a[0].nome},
                  {QStringLiteral("a2"), a[1].nome},
                  {QStringLiteral("a3"), a[2].nome},
                  {QStringLiteral("a4"), a[3].nome}});
    t.commit();
}

} // namespace tables
