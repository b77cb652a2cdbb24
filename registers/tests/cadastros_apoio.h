#pragma once
// Helpers of the register tests: two companies, the ribbon's list arguments, rows and values.
#include "core/RegistroTelas.h"
#include "testsupport/forms_apoio.h"
#include "core/uMenu.h"
#include "registers/Cadastro.h"
#include "registers/Telas.h"
#include "testsupport/ScriptedDialogs.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']'; }

namespace cadastros {

using apoio::db;
using apoio::valor;

// Empties the register tables and leaves companies 1 and 2, each with its stock sector 1, and user 10
// logged in company 1.
inline void prepara()
{
    db().execRaw(QStringLiteral(
        "truncate table adquirentes, pos, despesas, formapgto, condicaopagamentoparcela, condicaopagamento, conta, "
        "movimentocontacorrente, contacorrente, materiais_composicao, setor_estoque_composicao, composicao, "
        "setor_estoque, opcional, categoria, fornecedor, reserva_id cascade"));
    apoio::limpa();
    apoio::insereEmpresa(2, QStringLiteral("FILIAL"));
    db().execRaw(QStringLiteral("insert into setor_estoque (id_setor, id_empresa, descricao) values "
                                "(1, 1, 'ALMOXARIFADO'), (1, 2, 'ALMOXARIFADO')"));
    apoio::insere({10, QStringLiteral("MARIA"), QStringLiteral("MARIA"), QStringLiteral("segredo1")});
    apoio::sessao(10, QStringLiteral("MARIA"), QStringLiteral("MARIA"));
    core::limpaRegistroTelas();
    registers::registraTelas();
}

// The ribbon entry that opens the class.
inline core::ItemMenu itemDoMenu(const QString &classe)
{
    for (const core::ItemMenu &i : core::itensMenu())
        if (i.tela == classe)
            return i;
    ADD_FAILURE() << "no ribbon entry for " << classe.toStdString();
    return {};
}

// The arguments the main form gives the screen (the company condition completed with the session's company).
inline core::ArgumentosTela argumentos(const QString &classe)
{
    core::ArgumentosTela a = itemDoMenu(classe).args;
    if (!a.lista.filtroWhere.isEmpty())
        a.lista.filtroWhere += QString::number(core::RecProj().iEmp);
    return a;
}

// Two new records of one form opened at two terminals before either is saved: the first on the shared
// connection, the second on a connection of its own.
template <typename Form>
struct DoisTerminais {
    std::unique_ptr<core::Connection> outra = testsupport::TestDatabase::instance().connect();
    std::unique_ptr<Form> a, b;
    DoisTerminais()
    {
        core::Connection &primeira = core::conexao();
        a = std::make_unique<Form>(nullptr, 0);
        a->show();
        core::setConexao(outra.get());
        b = std::make_unique<Form>(nullptr, 0);
        b->show();
        core::setConexao(&primeira);
    }
};

// True when no file under the folder holds the text.
inline bool nenhumArquivoContem(const QString &pasta, const QString &texto)
{
    QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile arq(it.next());
        if (!arq.open(QIODevice::ReadOnly) || arq.readAll().contains(texto.toUtf8()))
            return false;
    }
    return true;
}

inline void exec(const QString &sql, const core::Params &p = {})
{
    db().exec(sql, p);
}

// The fixture of the register screens: prepara(), the application folder in a temporary directory and the
// scripted dialogs.
class Teste : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        core::setAppDir(home.path());
        prepara();
    }
    void TearDown() override
    {
        core::setAppDir(QString());
        registers::servicosCadastros() = {};
    }
    QTemporaryDir home;
    testsupport::ScriptedDialogs dialogos;
};

// A row pointing to a register row by its key, so the database refuses to delete it; gone with the object.
class Uso {
public:
    Uso(const QString &tabela, const QStringList &chave, const QList<int> &valores)
    {
        QStringList colunas, refs, vals;
        for (int i = 0; i < chave.size(); ++i) {
            colunas << QStringLiteral("c%1 integer").arg(i);
            refs << QStringLiteral("c%1").arg(i);
            vals << QString::number(valores.value(i));
        }
        exec(QStringLiteral("drop table if exists uso_teste"));
        exec(QStringLiteral("create table uso_teste (%1, foreign key (%2) references %3 (%4))")
                 .arg(colunas.join(QStringLiteral(", ")), refs.join(QStringLiteral(", ")), tabela,
                      chave.join(QStringLiteral(", "))));
        exec(QStringLiteral("insert into uso_teste values (%1)").arg(vals.join(QStringLiteral(", "))));
    }
    ~Uso() { exec(QStringLiteral("drop table if exists uso_teste")); }
};

} // namespace cadastros
