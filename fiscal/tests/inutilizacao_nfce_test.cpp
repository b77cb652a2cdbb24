// The number-range voiding dialog: the proposal by kind, the checks in order with their focus, the request
// as the fake authority receives it, and the dialog staying open after a failure.
#include "ApoioNFCeEmitida.h"
#include "fiscal/uInutilizacaoNFCe.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

using testsupport::FakeSefaz;

namespace {

// The company, the fake authority and the scripted dialogs come from the base fixture. This one
// adds known series numbers and a helper that fills the form, so each test can go straight from
// typed values to the confirm button.
class Inutilizacao : public apoio_nfce::NFCeEmitida {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the update below needs the company it leaves in
        // empresa.
        NFCeEmitida::SetUp();
        // The two series differ on purpose: a dialog reading the wrong column would propose 7 for
        // an NFC-e or 4 for an NFe, and the proposal test would notice.
        testsupport::db().exec(QStringLiteral("update empresas set serie_nfce = 4, serie_nfe = 7 where emp_001 = :e"),
                               core::Params{{QStringLiteral("e"), empresa->empresa()}});
    }
    // Takes the values in the order year, series, initial, final, justification. The model is left
    // out because the dialog fills it from its kind. The list must hold five entries, since the
    // loop indexes it without checking its size.
    static void preenche(fiscal::TfrmInutilizacaoNFCe &f, const QStringList &v)
    {
        QLineEdit *eds[] = {f.edAno, f.edSerie, f.edNroInicial, f.edNroFinal, f.edJustificativa};
        for (int i = 0; i < 5; ++i)
            eds[i]->setText(v[i]);
    }
};

TEST_F(Inutilizacao, PropostaPeloTipo)
{
    fiscal::TfrmInutilizacaoNFCe a(nullptr, QStringLiteral("NFCE"));
    EXPECT_EQ(a.windowTitle(), QStringLiteral("Inutilização de NFe / NFCe"));
    EXPECT_EQ(a.edModelo->text(), QStringLiteral("65"));
    EXPECT_EQ(a.edSerie->text(), QStringLiteral("4"));
    EXPECT_EQ(a.edAno->text(), QString::number(core::agora().date().year()));
    EXPECT_TRUE(a.edModelo->isReadOnly());
    // Built while the first dialog still exists: the kind belongs to each instance, so the same
    // company row gives model 65 with series 4 there and model 55 with series 7 here.
    fiscal::TfrmInutilizacaoNFCe b(nullptr, QStringLiteral("NFE"));
    EXPECT_EQ(b.edModelo->text(), QStringLiteral("55"));
    EXPECT_EQ(b.edSerie->text(), QStringLiteral("7"));
}

TEST_F(Inutilizacao, VerificacoesEmOrdem)
{
    // Trimmed, this has 16 characters, above the minimum of 15, so the rows that use it fail for
    // their own reason and not for the justification.
    const QString just = QStringLiteral("  Numeracao pulada ");
    // Each row is valid up to the field it aims at, so its message shows the order of the checks:
    // with all fields empty, just the year is reported. The range 10 to 9 is refused as inverted.
    // The last justification has 16 characters as typed but 12 once trimmed, so it fails only if
    // the blanks are removed before counting.
    const struct {
        QStringList valores; // year, series, initial, final, justification
        bool semModelo;
        const char *mensagem;
        // Index into the array of six fields built inside the loop. It is not the order used by
        // preenche, which has no model: the series is 2 here and 1 there.
        int foco; // 0 year, 1 model, 2 series, 3 initial, 4 final, 5 justification
    } casos[] = {
        {{"", "", "", "", ""}, false, "Preencha o ano!", 0},
        {{"2025", "1", "10", "12", just}, true, "Preencha o modelo!", 1},
        {{"2025", "", "", "", ""}, false, "Preencha a série!", 2},
        {{"2025", "1", "", "", ""}, false, "Preencha o número inicial!", 3},
        {{"2025", "1", "10", "", ""}, false, "Preencha o número final!", 4},
        {{"2025", "1", "10", "9", just}, false, "O número final não pode ser menor que o núemro inicial!", 4},
        {{"2025", "1", "10", "12", QStringLiteral("  curta demais  ")}, false, "A justificativa deve ter ao menos 15 caracteres!", 5},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.mensagem);
        // A new dialog for each row, so neither focus nor text carries over from the row before.
        fiscal::TfrmInutilizacaoNFCe f(nullptr, QStringLiteral("NFCE"));
        f.show();
        preenche(f, c.valores);
        // The field is read-only for the user, but clear() called from code still empties it. This
        // is how the test reaches the check on the model, which the constructor has already filled
        // in.
        if (c.semModelo)
            f.edModelo->clear();
        dialogos.clear();
        f.btConfirmar->click();
        // Joining the messages makes an unexpected second one show up in the comparison. It is an
        // ASSERT because the next line reads the first dialog, which must exist.
        ASSERT_EQ(dialogos.messages().join(QLatin1Char('|')).toStdString(), std::string(c.mensagem));
        EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
        QLineEdit *eds[] = {f.edAno, f.edModelo, f.edSerie, f.edNroInicial, f.edNroFinal, f.edJustificativa};
        // focusWidget() gives the child that last received setFocus inside the dialog, so the
        // check does not depend on the window being the active one on the desktop.
        EXPECT_EQ(f.focusWidget(), eds[c.foco]);
        EXPECT_TRUE(f.isVisible());
    }
    // Checked once after the loop: none of the seven refused inputs led to a request.
    EXPECT_TRUE(sefaz->requests().isEmpty());
}

TEST_F(Inutilizacao, FaixaChegaComOCnpjEFalhaMantemAberto)
{
    fiscal::TfrmInutilizacaoNFCe f(nullptr, QStringLiteral("NFCE"));
    f.show();
    // A justification of exactly 15 characters after trimming goes as typed; one number is a range.
    preenche(f, {QStringLiteral("2025"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("12"),
                 QStringLiteral(" Numero pulado!! ")});
    FakeSefaz::Cenario cen;
    // The authority's refusal code does not reach the start of the message, which shows -1
    // instead.
    cen.cStatInutilizacao = 241;
    sefaz->setCenario(cen);
    f.btConfirmar->click();
    ASSERT_EQ(dialogos.messages().size(), 1);
    // Just the beginning is compared; the text after the line break is left open.
    EXPECT_TRUE(dialogos.messages()[0].startsWith(QStringLiteral("Erro ao inutilizar! Código erro NFe: -1\r\n")))
        << dialogos.messages()[0].toStdString();
    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(sefaz->inutilizadas().isEmpty());

    // Takes away the refusal, so the second click can succeed. The fields are not filled again:
    // what is sent is what the failed attempt left in the open dialog.
    sefaz->reset();
    dialogos.clear();
    f.btConfirmar->click();
    EXPECT_EQ(dialogos.messages(), QStringList{QStringLiteral("Inutilização efetuada com sucesso!")});
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(sefaz->inutilizadas().size(), 1);
    QByteArray corpo;
    // Without a break the last matching request wins, so the body examined is that of the latest
    // voiding sent.
    for (const testsupport::FakeHttpRequest &q : sefaz->requests())
        if (q.path().endsWith("/NFeInutilizacao4"))
            corpo = q.body;
    // The year goes out with two digits, 2025 as 25, and the justification without the blanks
    // typed around it. Series and numbers go without leading zeros.
    const struct {
        const char *tag, *valor;
    } campos[] = {{"CNPJ", "11222333000181"}, {"ano", "25"},      {"mod", "65"},
                  {"serie", "1"},             {"nNFIni", "10"},   {"nNFFin", "12"},
                  {"xJust", "Numero pulado!!"}};
    for (const auto &c : campos)
        EXPECT_EQ(FakeSefaz::valorTag(corpo, c.tag), QByteArray(c.valor)) << c.tag;
}

// A range the authority voids is kept once with its protocol and the day of the voiding; one it refuses is not; one it
// had voided already (563, the first answer lost) is kept without a protocol.
TEST_F(Inutilizacao, FaixaInutilizadaFicaGuardadaUmaVez)
{
    const int emp = empresa->empresa();
    // Lists the company's stored ranges in the order they were inserted, one text per row such as
    // 65/4/20-22/protocolo/hoje. The protocol is reduced to present or absent, so the test does
    // not depend on its value.
    const auto faixas = [emp] {
        // A null protocol and an empty one both read as missing because of the coalesce. The day
        // is compared inside the database, so both sides come from the same clock.
        const core::Result r = testsupport::db().exec(
            QStringLiteral("select modelo, serie, numero_inicial, numero_final, coalesce(protocolo, ''), "
                           "data_inutilizacao::date = current_date from nfe_inutilizacao where id_empresa = :e "
                           "order by id_inutilizacao"),
            core::Params{{QStringLiteral("e"), emp}});
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << QStringLiteral("%1/%2/%3-%4/%5/%6")
                       .arg(r.field(i, 0).asInt())
                       .arg(r.field(i, 1).asInt())
                       .arg(r.field(i, 2).asInt())
                       .arg(r.field(i, 3).asInt())
                       .arg(r.field(i, 4).asString().isEmpty() ? QStringLiteral("sem protocolo")
                                                               : QStringLiteral("protocolo"))
                       .arg(r.field(i, 5).asBool() ? QStringLiteral("hoje") : QStringLiteral("outro dia"));
        return out;
    };
    // Runs one whole confirmation in its own dialog and returns the messages of that click alone,
    // since the list is cleared just before it.
    const auto confirma = [this](const QStringList &valores) {
        fiscal::TfrmInutilizacaoNFCe f(nullptr, QStringLiteral("NFCE"));
        f.show();
        preenche(f, valores);
        dialogos.clear();
        f.btConfirmar->click();
        return dialogos.messages();
    };
    const QString ano = QString::number(core::agora().date().year());
    const QString just = QStringLiteral("Numeracao pulada pelo sistema");
    FakeSefaz::Cenario recusa;
    recusa.cStatInutilizacao = 241;
    sefaz->setCenario(recusa);
    EXPECT_EQ(confirma({ano, QStringLiteral("4"), QStringLiteral("20"), QStringLiteral("22"), just}).size(), 1);
    EXPECT_EQ(faixas(), QStringList());

    sefaz->setCenario(FakeSefaz::Cenario());
    // The same range is confirmed twice and the user sees success both times; the final comparison
    // expects a single 20-22 row.
    for (int vez = 0; vez < 2; ++vez)
        EXPECT_EQ(confirma({ano, QStringLiteral("4"), QStringLiteral("20"), QStringLiteral("22"), just}),
                  QStringList{QStringLiteral("Inutilização efetuada com sucesso!")});
    FakeSefaz::Cenario jaInutilizada;
    jaInutilizada.cStatInutilizacao = 563;
    sefaz->setCenario(jaInutilizada);
    // One number alone is a valid range, because the final number is refused only when it is
    // smaller than the initial one. The user still gets an error, although the range is kept.
    const QStringList msgs = confirma({ano, QStringLiteral("4"), QStringLiteral("30"), QStringLiteral("30"), just});
    ASSERT_EQ(msgs.size(), 1);
    EXPECT_TRUE(msgs[0].startsWith(QStringLiteral("Erro ao inutilizar!"))) << msgs[0].toStdString();
    // The refused attempt on 20-22 left no row, the two accepted ones left one between them, and
    // the 563 answer left 30-30 without a protocol.
    EXPECT_EQ(faixas(), (QStringList{QStringLiteral("65/4/20-22/protocolo/hoje"),
                                     QStringLiteral("65/4/30-30/sem protocolo/hoje")}));
}

} // namespace
