#pragma once
// Helpers of the screen tests: rows of users, companies and units in the program's test database.
#include "core/AppContext.h"
#include "core/Database.h"
#include "core/PasswordDigest.h"
#include "core/Projeto.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestDatabase.h"

#include <QStringList>

namespace apoio {

inline core::Connection &db() { return testsupport::db(); }

// Empties the tables the screen tests write and resets the session.
inline void limpa()
{
    db().execRaw(QStringLiteral("delete from caixa; delete from unidades; delete from usuarios; "
                                "delete from empresas where emp_001 <> 1; "
                                "update empresas set identificador = 'GASTREL', b_pdv_nao_coletivo = true"));
    core::RecProj() = core::Projeto{};
    core::setIteracoesDigestSenha(1000);
}

struct Usuario {
    int id;
    QString nome, login, senha;   // senha: the typed password
    bool digest = true;          // stored as a digest (else in clear, as an older version did)
    int situacao = 4;
    bool excluido = false;
    QStringList permissoes;      // columns set to true
};

inline void insere(const Usuario &u)
{
    db().exec(QStringLiteral("insert into usuarios (usu_001, usu_002, usu_003, usu_004, sit_001, dat_001_3) "
                             "values (:id, :nome, :login, :senha, :sit, :exc)"),
              core::Params{{QStringLiteral("id"), u.id},
                           {QStringLiteral("nome"), u.nome},
                           {QStringLiteral("login"), u.login},
                           {QStringLiteral("senha"), u.digest ? core::GeraDigestSenha(u.senha) : u.senha},
                           {QStringLiteral("sit"), u.situacao},
                           {QStringLiteral("exc"), u.excluido ? QVariant(QDateTime::currentDateTime()) : QVariant()}});
    for (const QString &p : u.permissoes)
        db().exec(QStringLiteral("update usuarios set %1 = true where usu_001 = :id").arg(p),
                  core::Params{{QStringLiteral("id"), u.id}});
}

inline void insereEmpresa(int id, const QString &nome)
{
    db().exec(QStringLiteral("insert into empresas (emp_001, emp_002, emp_003) values (:id, :nome, :nome)"),
              core::Params{{QStringLiteral("id"), id}, {QStringLiteral("nome"), nome}});
}

inline void insereUnidade(int id, int emp, const QString &nome, const QString &sigla)
{
    db().exec(QStringLiteral("insert into unidades (uni_001, emp_001, uni_002, uni_003) values (:id, :emp, :n, :s)"),
              core::Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}, {QStringLiteral("n"), nome},
                           {QStringLiteral("s"), sigla}});
}

inline QVariant valor(const QString &sql)
{
    const core::Result r = db().exec(sql);
    return r.isEmpty() ? QVariant() : r.field(0, 0).value();
}

// A helper table of one test: created afresh, dropped when the test ends, also after a failed assertion.
class TabelaTeste {
public:
    TabelaTeste(const QString &nome, const QString &colunas) : m_nome(nome)
    {
        db().execRaw(QStringLiteral("drop table if exists ") + m_nome);
        db().execRaw(QStringLiteral("create table ") + m_nome + QStringLiteral(" (") + colunas + QStringLiteral(")"));
    }
    ~TabelaTeste()
    {
        try {
            db().execRaw(QStringLiteral("drop table if exists ") + m_nome);
        } catch (const std::exception &) {
        }
    }
    TabelaTeste(const TabelaTeste &) = delete;
    TabelaTeste &operator=(const TabelaTeste &) = delete;

private:
    QString m_nome;
};

// Logs a user in the session as the login would.
inline void sessao(int idUsuario, const QString &nome, const QString &login, int emp = 1)
{
    core::RecProj().iUsuario = idUsuario;
    core::RecProj().sUsuario = nome;
    core::RecProj().sLoginUsuario = login;
    core::RecProj().iEmp = emp;
}

// The rows of a query as "a|b;c|d" (fields in their text form).
inline QString linhas(const QString &sql)
{
    const core::Result r = db().exec(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList campos;
        for (int k = 0; k < r.columnCount(); ++k)
            campos << r.field(i, k).asString();
        out << campos.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}

// The texts of the message boxes and questions shown, in order (modal dialogs left out).
inline QStringList mensagens(const testsupport::ScriptedDialogs &d)
{
    QStringList out;
    for (const testsupport::ShownDialog &s : d.shown())
        if (s.kind == testsupport::ShownDialog::Message)
            out << s.text;
    return out;
}

} // namespace apoio
