#pragma once
// Fixture of the table tests: companies 10 (perc_red 10) and 20 (perc_red 5), tables 1 to 5 of company 10
// (table 3 reserved, table 4 inactive), comandas 1 to 100, an operator without rights, a waiter and a
// supervisor, an open cash register, and a settings file of its own.
#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/Database.h"
#include "core/Dialogs.h"
#include "core/Projeto.h"
#include "testsupport/forms_apoio.h"
#include "core/uConfirmacaoSenha.h"
#include "core/uFuncoesConfig.h"
#include "core/uMemo.h"
#include "tables/RegrasMesa.h"
#include "tables/uTransferenciaiten.h"
#include "testsupport/RespostasDialogos.h"
#include "testsupport/ScriptedDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace mesa {

inline core::Connection &db() { return testsupport::db(); }

constexpr int EMP = 10, EMP2 = 20;
constexpr int OPERADOR = 1, GARCOM = 2, SUPERVISOR = 3;
constexpr int CAIXA = 5;
constexpr int CLIENTE = 70;

inline QVariant valor(const QString &sql, const core::Params &p = {})
{
    const core::Result r = db().exec(sql, p);
    return r.isEmpty() || r.field(0, 0).isNull() ? QVariant() : r.field(0, 0).value();
}

// The rows of a query as "a|b;c|d" (fields in their text form).
inline QString linhas(core::Connection &c, const QString &sql)
{
    const core::Result r = c.exec(sql);
    QStringList out;
    for (int i = 0; i < r.rowCount(); ++i) {
        QStringList campos;
        for (int k = 0; k < r.columnCount(); ++k)
            campos << r.field(i, k).asString();
        out << campos.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}
inline QString linhas(const QString &sql) { return linhas(db(), sql); }

inline void criaFixture()
{
    apoio::limpa();
    db().execRaw(QStringLiteral(R"(
delete from venda_pag_antecipado; delete from vendaitemopcional; delete from vendaitem; delete from venda;
delete from mesa; delete from clientes; delete from caixa; delete from reserva_id;
delete from empresas where emp_001 in (10, 20);
insert into empresas (emp_001, emp_002, emp_003, perc_red, numero_comanda_inicio, numero_comanda_fim) values
  (10, 'RESTAURANTE', 'RESTAURANTE', 10, 1, 100), (20, 'FILIAL', 'FILIAL', 5, 1, 100);
insert into mesa (mes_001, emp_001, mes_002, mes_003, sit_001, nome_reserva, telefone_reserva, data_reserva, hora_reserva) values
  (11, 10, 'MESA 1', 1, 4, null, null, null, null),
  (12, 10, 'MESA 2', 2, 4, null, null, null, null),
  (13, 10, 'MESA 3', 3, 19, 'JOAO', '3333-4444', '2026-12-24', '20:30'),
  (14, 10, 'MESA 4', 4, 3, null, null, null, null),
  (15, 10, 'MESA 5', 5, 4, null, null, null, null);
insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial) values (5, 10, 1, 4, 0);
insert into clientes (cli_001, emp_001, cli_002, cli_004, sit_001) values
  (70, 10, 'MARIA CLIENTE', '12345678909', 4), (71, 10, 'FORMATADO', '987.654.321-00', 4),
  (72, 10, 'EMPRESA CLIENTE', '11.222.333/0001-81', 4);
)"));
    apoio::insere({OPERADOR, QStringLiteral("Ana"), QStringLiteral("ANA"), QStringLiteral("ana")});
    apoio::insere({GARCOM, QStringLiteral("Pedro"), QStringLiteral("PEDRO"), QStringLiteral("ped"), true, 4, false,
                   {QStringLiteral("b_funcao_garcom")}});
    apoio::insere({SUPERVISOR, QStringLiteral("Sara"), QStringLiteral("SARA"), QStringLiteral("sup"), true, 4, false,
                   {QStringLiteral("b_cancelamento_mesa"), QStringLiteral("b_reabrir_mesa_comanda")}});
    apoio::sessao(OPERADOR, QStringLiteral("Ana"), QStringLiteral("ANA"), EMP);
    core::RecProj().iIDCaixa = CAIXA;
}

// A sale of company `emp` as the rules would have opened it, with its status and kind.
inline int insereVenda(int id, const QString &tipo, int mesaOuComanda, int sit, int ven_015 = 0, int emp = EMP)
{
    db().exec(QStringLiteral("insert into venda (ven_001, ven_029, emp_001, ven_024, ven_025, ven_026, sit_001, ven_015, "
                             "cli_001, ven_023, dat_001_1) values (:id, :id, :emp, :tipo, :mesa, :comanda, :sit, :lib, 0, 'N', localtimestamp)"),
              core::Params{{QStringLiteral("id"), id},
                           {QStringLiteral("emp"), emp},
                           {QStringLiteral("tipo"), tipo},
                           {QStringLiteral("mesa"), tipo == QLatin1String("M") ? QVariant(mesaOuComanda) : QVariant()},
                           {QStringLiteral("comanda"), tipo == QLatin1String("C") ? QVariant(mesaOuComanda) : QVariant()},
                           {QStringLiteral("sit"), sit},
                           {QStringLiteral("lib"), ven_015}});
    return id;
}

inline void insereItem(int venda, int item, const QString &total, int sit = 4, int emp = EMP)
{
    db().exec(QStringLiteral("insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) "
                             "values (:emp, :venda, :item, 1, 1, :total, :total, :sit)"),
              core::Params{{QStringLiteral("emp"), emp},
                           {QStringLiteral("venda"), venda},
                           {QStringLiteral("item"), item},
                           {QStringLiteral("total"), QVariant::fromValue(core::Currency::fromString(total))},
                           {QStringLiteral("sit"), sit}});
}

inline void insereAntecipado(int venda, const QString &v, int situacao = 4)
{
    db().exec(QStringLiteral("insert into venda_pag_antecipado (id_venda, id_empresa, valor, id_situacao) values (:v, :emp, :valor, :sit)"),
              core::Params{{QStringLiteral("v"), venda},
                           {QStringLiteral("emp"), EMP},
                           {QStringLiteral("valor"), QVariant::fromValue(core::Currency::fromString(v))},
                           {QStringLiteral("sit"), situacao}});
}

// Scripts one supervisor (or waiter) password: types the login and password and confirms; a refusal
// leaves the dialog open, which is then cancelled.
inline void respondeSenha(testsupport::ScriptedDialogs &d, const QString &login, const QString &senha)
{
    testsupport::respondeConfirmacaoSenha(d, login, senha);
}

// Scripts the item transfer dialog: the first item ticked, the first destination chosen, confirmed (the
// question that follows is answered by the caller).
inline void respondeTransferencia(testsupport::ScriptedDialogs &d)
{
    d.answerDialog([](QDialog *dlg) {
        auto *t = qobject_cast<tables::TfrmTransferenciaitem *>(dlg);
        EXPECT_NE(t, nullptr);
        if (!t)
            return 0;
        t->marca(0, true);
        t->cbDestino->setCurrentIndex(0);
        t->btConfirmar->click();
        return t->Tag;
    });
}

// Scripts the cancellation reason of CancelaVenda.
inline void respondeJustificativa(testsupport::ScriptedDialogs &d, const QString &texto)
{
    d.answerDialog([texto](QDialog *dlg) {
        auto *m = static_cast<core::TfrmMemo *>(dlg);
        m->Memo1->setPlainText(texto);
        m->btConfirma->click();
        return m->result();
    });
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

// Base of the table tests: the fixture, a settings file in a temporary application folder, scripted dialogs.
class Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        core::setAppDir(dir.path());
        core::CriaArquivoConfig(core::CaminhoConfiguracaoTerminal());
        criaFixture();
    }
    void TearDown() override { core::setAppDir({}); }

    tables::ContextoMesa contexto(const tables::ConfiguracaoMesa &cfg = {})
    {
        return tables::ContextoMesa{db(), core::RecProj(), core::dialogs(), cfg, tables::lerFaixaComanda(db(), EMP),
                                    QStringLiteral("Controle de Mesas")};
    }

    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace mesa
