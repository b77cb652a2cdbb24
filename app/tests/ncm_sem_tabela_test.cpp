// The NCM without the internet, across the screens: "Atualizar Tabela NCM" fails (the server answers an error,
// nothing listens at its address), and then the product form keeps an NCM of eight digits unchecked, with its
// message, and refuses any other text.
#include "core/AppContext.h"
#include "core/Database.h"
#include "fiscal/uVerificaNCM.h"
#include "registers/uDetalheProduto.h"
#include "settings_print/ChavesConfiguracao.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/forms_apoio.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

// The fixture leaves the NCM table empty and puts in one product (code 1) with its unit and
// category, so that a product form can be opened on it and saved.
class ncm_sem_tabela : public ::testing::Test {
protected:
    void SetUp() override
    {
        apoio::limpa();
        // The products go before the categories they point at through cat_001; cascade also
        // empties the tables that reference the four named ones.
        db().execRaw(QStringLiteral("truncate table materiais, ibpt, ncm, cest cascade; delete from categoria where emp_001 = 1"));
        apoio::insere({10, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), QStringLiteral("op"), true, 4, false,
                       {QStringLiteral("b_acesso_produtos")}});
        apoio::sessao(10, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), 1);
        apoio::insereUnidade(1, 1, QStringLiteral("UNIDADE"), QStringLiteral("UN"));
        db().execRaw(QStringLiteral(
            "insert into categoria (cat_001, emp_001, cat_002) values (1, 1, 'SUCOS');"
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, mat_012, cat_001, uni_001, sit_001, "
            "  tamanho_padrao) values (1, 1, 'SUCO', 'A', 10, 0, 1, 1, 4, 'M')"));
        // modoComboDaLista gives a reference to a pointer that outlives the form, so whatever an
        // earlier test may have put there is cleared.
        registers::TfrmDetalheProduto::modoComboDaLista() = nullptr;
    }
    static core::Connection &db() { return testsupport::db(); }
    // The product form's NCM typed and left: the messages shown, and what stays in the field.
    QStringList digitaNcm(registers::TfrmDetalheProduto &f, const QString &ncm)
    {
        dialogos.clear();
        f.edNcm->setText(ncm);
        // In Qt setText does not emit editingFinished, so the signal that leaving the field would
        // send is emitted by hand.
        Q_EMIT f.edNcm->editingFinished();
        return dialogos.texts();
    }
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

TEST_F(ncm_sem_tabela, AFailedDownloadLeavesAnEightDigitNcmKeptUncheckedAndAnyOtherRefused)
{
    testsupport::FakeHttpServer falha([](const testsupport::FakeHttpRequest &) {
        return testsupport::FakeHttpResponse::text(503, "fora do ar");
    });
    // Listening without naming a port lets the system pick a free one. Its number is read before
    // close, because serverPort gives 0 afterwards.
    QTcpServer livre;
    ASSERT_TRUE(livre.listen(QHostAddress::LocalHost));
    const QString semServidor = QStringLiteral("http://127.0.0.1:%1").arg(livre.serverPort());
    livre.close(); // nothing listens there any more
    for (const QString &origem : {falha.baseUrl(), semServidor}) {
        SCOPED_TRACE(origem.toStdString());
        // The first round saves 21069090 in the product. Without this reset the last check of the
        // second round would pass even if nothing had been saved.
        db().execRaw(QStringLiteral("update materiais set ncm = null"));
        settings_print::chaves::EDURLNOMENCLATURANCM.gravar(origem);
        dialogos.clear();
        {
            fiscal::TfrmVerificaNCM baixa;
            baixa.btAtualizar->click();
        }
        // The list must hold a message before its first element is read.
        ASSERT_FALSE(dialogos.texts().isEmpty());
        EXPECT_TRUE(dialogos.texts()[0].startsWith(QStringLiteral("Erro ao realizar o download."))) << dialogos.texts()[0].toStdString();
        EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from ncm")).toInt(), 0);

        registers::TfrmDetalheProduto f(nullptr, 1);
        f.show();
        f.btEditar->click();
        const QStringList recusa = digitaNcm(f, QStringLiteral("1234"));
        EXPECT_EQ(recusa, QStringList{QStringLiteral("NCM inválido! O NCM tem 8 dígitos, sem pontos.")});
        EXPECT_TRUE(f.edNcm->text().isEmpty());
        const QStringList mantido = digitaNcm(f, QStringLiteral("21069090"));
        ASSERT_EQ(mantido.size(), 1);
        EXPECT_TRUE(mantido[0].startsWith(QStringLiteral("O NCM 21069090 foi mantido sem ser conferido"))) << mantido[0].toStdString();
        EXPECT_EQ(f.edNcm->text(), QStringLiteral("21069090"));
        f.btSalvar->click();
        EXPECT_EQ(apoio::valor(QStringLiteral("select ncm from materiais where mat_001 = 1 and emp_001 = 1")).toString(),
                  QStringLiteral("21069090"));
    }
    // One request in all, the download of the first round: the second round goes to the other
    // address, and neither product form asks this server about the NCM.
    EXPECT_EQ(falha.requestCount(), 1);
}
