// The touch waiter dialog (opening, waiter identification, permission) and the opening it feeds.
#include "tables/uVendaTouchAbertura.h"

#include "mesa_apoio.h"
#include "core/TecladoTouch.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>

using namespace mesa;
using tables::TfrmVendaTouchAbertura;

namespace {

// Drives the waiter dialog as an operator would: each test builds a TfrmVendaTouchAbertura,
// confirma fills it in and presses the confirm button, and the outcome is read back from Tag,
// id_garcom and qtd_pessoas. Messages shown on the way are collected in dialogos, which the
// refusal tests compare. The first test also carries the dialog's answers into insereVendaMesa and
// checks the sale and table rows that result.
class TouchAbertura : public Fixture {
protected:
    // Touches the user, types the password and the counts, confirms.
    static void confirma(TfrmVendaTouchAbertura &f, int usuario, const QString &senha, const QString &m = QStringLiteral("0"),
                         const QString &fem = QStringLiteral("0"))
    {
        core::guarded([&] { f.selecionaGarcom(usuario); });
        f.edSenha->setText(senha);
        f.edCouvertM->setText(m);
        f.edCouvertF->setText(fem);
        f.btConfirma->click();
    }
};

} // namespace

TEST_F(TouchAbertura, AberturaComCouvertsDaTresPessoasEOGarcom)
{
    // The first flag turns on the password and the second the couvert counts, the same order as
    // senha and couvert in the table of cases below.
    TfrmVendaTouchAbertura f(nullptr, true, true, TfrmVendaTouchAbertura::Abertura);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Abertura de Venda"));
    // Waiters only.
    ASSERT_EQ(f.qrGarcom.size(), 1);
    EXPECT_EQ(f.qrGarcom[0].nome_gacom, QStringLiteral("Pedro"));
    confirma(f, GARCOM, QStringLiteral("ped"), QStringLiteral("2"), QStringLiteral("1"));
    ASSERT_EQ(f.Tag, 1);
    EXPECT_EQ(f.id_garcom, GARCOM);
    // The number of people is the sum of the two counts: 2 + 1 = 3.
    EXPECT_EQ(f.qtd_pessoas, 3);

    tables::DadosAbertura d;
    d.id_empresa = EMP;
    d.tipo = QStringLiteral("M");
    d.id_mesa = 13; // the reserved table: its reservation is cleared
    d.id_usuario = OPERADOR;
    // Filled by position: people, the two couvert counts, then the waiter. A swap would show in
    // the row below, which reads 3|2|1|2 before the status.
    d.pessoas = {f.qtd_pessoas, f.qtd_couvert_m, f.qtd_couvert_f, f.id_garcom};
    const tables::Abertura a = tables::insereVendaMesa(db(), d);
    ASSERT_TRUE(a.nova);
    EXPECT_EQ(linhas(QStringLiteral("select nro_pessoas, nro_couvert_m, nro_couvert_f, id_garcom_abertura, sit_001 from venda "
                                    "where ven_001 = %1").arg(a.id_venda)),
              QStringLiteral("3|2|1|2|8"));
    // coalesce turns a null name into "-", so "4|-" shows the reservation gone and the table back
    // at status 4.
    EXPECT_EQ(linhas(QStringLiteral("select sit_001, coalesce(nome_reserva, '-') from mesa where mes_001 = 13")), QStringLiteral("4|-"));
}

TEST_F(TouchAbertura, RecusasDeixamODialogoAberto)
{
    struct Caso {
        bool senha, couvert;
        int modo;
        int usuario;
        const char *digitada, *m, *f;
        const char *mensagem;
        int tag, pessoas;
    };
    const Caso casos[] = {
        {true, true, 1, GARCOM, "ped", "0", "0", "Quantidade de couvert informada é inválida!", 0, 1},
        {true, false, 1, GARCOM, "errada", "1", "0", "Senha inválida!", 0, 1},
        {false, false, 1, GARCOM, "", "x", "2", "", 1, 1},   // not a number: no couverts, one person
        {false, false, 1, GARCOM, "qualquer", "", "", "", 1, 1},
        {false, false, 2, GARCOM, "errada", "0", "0", "Senha inválida!", 0, 1}, // identification always asks
        {false, false, 2, GARCOM, "ped", "0", "0", "", 1, 1},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.digitada);
        dialogos.clear();
        TfrmVendaTouchAbertura f(nullptr, k.senha, k.couvert, k.modo);
        // The dialog is never shown here, so isVisible would be false for every widget;
        // isVisibleTo tells what would appear if it were.
        EXPECT_EQ(f.gbCouvert->isVisibleTo(&f), k.modo == 1);
        EXPECT_EQ(f.edSenha->isVisibleTo(&f), k.senha || k.modo != 1);
        confirma(f, k.usuario, QString::fromLatin1(k.digitada), QString::fromLatin1(k.m), QString::fromLatin1(k.f));
        EXPECT_EQ(mensagens(dialogos).join(QLatin1Char('|')), QString::fromUtf8(k.mensagem));
        EXPECT_EQ(f.Tag, k.tag);
        // A refused user leaves id_garcom at 0, although that user was touched.
        EXPECT_EQ(f.id_garcom, k.tag == 1 ? k.usuario : 0);
        EXPECT_EQ(f.qtd_pessoas, k.pessoas);
    }
}

TEST_F(TouchAbertura, PermissaoRecusaQuemNaoATemMesmoComSenhaCerta)
{
    TfrmVendaTouchAbertura f(nullptr, false, false, TfrmVendaTouchAbertura::Permissao, core::Permissao("b_cancelamento_mesa"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Informe o usuário"));
    EXPECT_EQ(f.qrGarcom.size(), 3); // every active user
    // The password is Pedro's own, so only the missing right can cause this refusal.
    confirma(f, GARCOM, QStringLiteral("ped"));
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Usuário Pedro não possui esta permissão!")});
    EXPECT_EQ(f.Tag, 0);
    // The same dialog is reused after a refusal. Pedro's password fails for the supervisor, so it
    // is checked against the user touched last.
    confirma(f, SUPERVISOR, QStringLiteral("ped"));
    EXPECT_EQ(f.Tag, 0);
    EXPECT_EQ(mensagens(dialogos).last(), QStringLiteral("Senha inválida!"));
    confirma(f, SUPERVISOR, QStringLiteral("sup"));
    EXPECT_EQ(f.Tag, 1);
    EXPECT_EQ(f.id_garcom, SUPERVISOR);
}

TEST_F(TouchAbertura, SemGarcomAtivoNadaAbre)
{
    db().execRaw(QStringLiteral("update usuarios set b_funcao_garcom = false"));
    // The constructor itself aborts, after showing its message, so no dialog object is left to
    // inspect.
    EXPECT_THROW(TfrmVendaTouchAbertura(nullptr, false, false, TfrmVendaTouchAbertura::Abertura), core::Abort);
    EXPECT_EQ(mensagens(dialogos), QStringList{QStringLiteral("Não foi encontrado nenhum garçom!")});
    // The permission mode lists every active user and still starts.
    TfrmVendaTouchAbertura p(nullptr, true, false, TfrmVendaTouchAbertura::Permissao, core::Permissao("b_cancelamento_mesa"));
    EXPECT_EQ(p.qrGarcom.size(), 3);
}

TEST_F(TouchAbertura, TecladoDigitaNaSenhaComFoco)
{
    TfrmVendaTouchAbertura f(nullptr, true, false, TfrmVendaTouchAbertura::Abertura);
    // The keys type into the focused widget, and focus needs a shown, active window.
    f.show();
    QApplication::setActiveWindow(&f);
    f.grdGarcom->toca(0);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), f.edSenha);
    // The text goes "1", "12", back to "1" with Del, then "13".
    for (const char *t : {"1", "2", "Del", "3"})
        f.pnTeclado->findChild<QPushButton *>(QStringLiteral("tecla_") + QLatin1String(t))->click();
    EXPECT_EQ(f.edSenha->text(), QStringLiteral("13"));
    EXPECT_EQ(f.usuarioAtual(), GARCOM);
    f.close();
}
