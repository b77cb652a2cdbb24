/*
 * Gives tests a known starting state and short ways to build rows and read results back. The
 * fixture extends the cadastros one: its SetUp runs the base first, then empties the payable and
 * cash tables, seeds them and fixes the clock; its TearDown undoes the injected failure and the
 * clock before the base's own. In between, a test opens payables with conta, may make a statement
 * fail with falhaQuando, and compares rows through texto or a printed report through pdfTexto.
 */
#pragma once
// Helpers of the money screens' tests: a supplier, payable accounts, a bank account, payment forms and cash
// sessions of company 1, the clock fixed, and the financial permission already confirmed by user 10.
#include "registers/tests/cadastros_apoio.h"

#include <QProcess>

namespace financeiro {

using cadastros::exec;

inline const QDateTime kAgora(QDate(2026, 3, 10), QTime(10, 0));

// The text must be a valid amount, because the parse result is dereferenced directly.
inline core::Currency m(const char *v)
{
    return *core::Currency::parse(QString::fromLatin1(v));
}

// Flattens a query result for one comparison: fields joined by a bar, rows by a newline, SQL null
// as <null> so that it differs from an empty string. Rows (1, null) and (2, A) give "1|<null>",
// then "2|A"; no rows give an empty text.
inline QString texto(const QString &sql)
{
    const core::Result r = cadastros::db().exec(sql);
    QStringList linhas;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList campos;
        for (int c = 0; c < r.columnCount(); ++c)
            campos << (r.field(i, c).isNull() ? QStringLiteral("<null>") : r.field(i, c).asString());
        linhas << campos.join(QLatin1Char('|'));
    }
    return linhas.join(QLatin1Char('\n'));
}

// The arguments of a ribbon entry whose confirmation user 10 already gave.
inline core::ArgumentosTela confirmado()
{
    core::ArgumentosTela a;
    a.permissaoVerificada = QStringLiteral("b_acesso_cpagar_creceber");
    a.usuarioPermissao = 10;
    return a;
}

// The final "-" sends the text to standard output, and -layout keeps the columns of a printed row
// on one line.
inline QString pdfTexto(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class Teste : public cadastros::Teste {
protected:
    void SetUp() override
    {
        cadastros::Teste::SetUp();
        // A run stopped before its TearDown can leave the trigger behind. The triggers go before
        // the function, since PostgreSQL refuses to drop a function that a trigger still uses.
        exec(QStringLiteral("drop trigger if exists falha_teste on cpagar; drop trigger if exists falha_teste on caixaitem; "
                            "drop trigger if exists falha_teste on movimentocontacorrente; "
                            "drop trigger if exists falha_teste on tipo_movimento; drop trigger if exists falha_teste on contacorrente; "
                            "drop function if exists falha_teste()"));
        cadastros::db().execRaw(QStringLiteral(
            "truncate table cpagar, caixaitem, tipo_movimento, encerravendaitem, encerravenda, creceber"));
        // Supplier 3 belongs to company 2, and account 2 below has b_pagar false, so both can
        // serve as rows that a filter should leave out.
        exec(QStringLiteral("insert into fornecedor (id_fornecedor, id_empresa, nome_fantasia, razao_social) values "
                            "(1, 1, 'ACME', 'ACME LTDA'), (2, 1, 'LUZ', 'LUZ SA'), (3, 2, 'OUTRA', 'OUTRA')"));
        exec(QStringLiteral("insert into conta (id_conta, id_empresa, descricao, b_pagar, id_situacao) values "
                            "(1, 1, 'ALUGUEL', true, 4), (2, 1, 'VENDAS', false, 4), (3, 1, 'ENERGIA', true, 4)"));
        exec(QStringLiteral("insert into contacorrente (id_contacorrente, id_empresa, agencia, conta, banco, saldo, titular) "
                            "values (1, 1, '0001', '123-4', 'BANCO UM', 1000, 'LOJA'), "
                            "(2, 1, '0002', '555-5', 'BANCO DOIS', 500, 'LOJA')"));
        exec(QStringLiteral("insert into formapgto (for_001, emp_001, for_002) values (1, 1, 'DINHEIRO'), (2, 1, 'CHEQUE')"));
        exec(QStringLiteral("insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao) values "
                            "(4, 1, 10, 2), (5, 1, 10, 4)"));
        core::setRelogio([] { return kAgora; });
    }
    void TearDown() override
    {
        exec(QStringLiteral("drop trigger if exists falha_teste on cpagar; drop trigger if exists falha_teste on caixaitem; "
                            "drop trigger if exists falha_teste on movimentocontacorrente; "
                            "drop trigger if exists falha_teste on tipo_movimento; drop trigger if exists falha_teste on contacorrente; "
                            "drop function if exists falha_teste()"));
        core::setRelogio({});
        cadastros::Teste::TearDown();
    }
    // A trigger that fails the statement on `tabela` when `condicao` (on NEW) holds.
    static void falhaQuando(const QString &tabela, const QString &momento, const QString &condicao)
    {
        exec(QStringLiteral("create function falha_teste() returns trigger language plpgsql as $$ begin "
                            "if %1 then raise exception 'falha injetada'; end if; return new; end $$")
                 .arg(condicao));
        exec(QStringLiteral("create trigger falha_teste %1 on %2 for each row execute function falha_teste()")
                 .arg(momento, tabela));
    }
    // An open payable of company 1; its id.
    static int conta(const QString &valor, const QDate &vencimento, int fornecedor = 1, const QString &documento = QStringLiteral("D1"))
    {
        return cadastros::db()
            .exec(QStringLiteral("insert into cpagar (id_empresa, id_fornecedor, data, id_conta, nota, valor_nota, descricao, valor, "
                                 "data_vencimento, documento, especie, parcela_nota, id_usuario, id_situacao) values "
                                 "(1, :f, '2026-03-01', 1, 77, :v, 'CONTA TESTE', :v, :venc, :doc, 0, 1, 10, 4) returning id_cpagar"),
                  core::Params{{QStringLiteral("f"), fornecedor}, {QStringLiteral("v"), valor},
                               {QStringLiteral("venc"), vencimento}, {QStringLiteral("doc"), documento}})
            .field(0, 0)
            .asInt();
    }
};

} // namespace financeiro
