// A cash printer on the network: set up with the printer set-up screen as "TCP:127.0.0.1:<port>" of a loopback
// listener, the bill ("Pré fechamento") of a table with items typed on the older map reaches the listener as ESC/POS.
#include "tables/Telas.h"
#include "tables/uControleMesaV1.h"
#include "tables/uFechamentoMesaComanda.h"

#include "mesa_apoio.h"
#include "core/RegistroTelas.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/TFrmPosPrinterConfig.h"
#include "testsupport/LoopbackServer.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QSslSocket>
#include <QSpinBox>
#include <QThread>
#include <QTimer>

#include <mutex>

using namespace mesa;
namespace chaves = settings_print::chaves;

namespace {

class ContaRede : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        db().execRaw(QStringLiteral(
            "update usuarios set b_acesso_venda_mesa = true where usu_001 = 1; "
            "delete from materiais where emp_001 = 10; "
            "insert into materiais (mat_001, emp_001, mat_003, mat_004, mat_008, sit_001) values "
            " (101, 10, 'REFRIGERANTE LATA', '500', 5.50, 4), (102, 10, 'FILE A PARMEGIANA', '710', 62.90, 4);"));
        chaves::CKVENDERSEMESTOQUE.gravar(true);
        chaves::TAXAADICIONAL.gravar(true);
        settings_print::setImpressorasPOS(&impressoras);
        core::limpaRegistroTelas();
        tables::registraTelas();
    }
    void TearDown() override
    {
        impressoras.DAZuPosPrinter1.Desativar();
        settings_print::setImpressorasPOS(nullptr);
        core::limpaRegistroTelas();
        Fixture::TearDown();
    }
    // What the listener received so far.
    QByteArray recebido()
    {
        std::lock_guard<std::mutex> l(mx);
        return bytes;
    }

    std::mutex mx;
    QByteArray bytes;
    testsupport::LoopbackServer servidor{{}, [this](QSslSocket *s) {
                                             QObject::connect(s, &QIODevice::readyRead, s, [this, s] {
                                                 std::lock_guard<std::mutex> l(mx);
                                                 bytes += s->readAll();
                                             });
                                         }};
    settings_print::ImpressorasPOS impressoras;
};

} // namespace

TEST_F(ContaRede, TheBillOfATableReachesANetworkPrinter)
{
    // The cash printer: ESC/POS, its port typed on the set-up screen (closing it saves the layout file).
    chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
    {
        settings_print::TFrmPosPrinterConfig cfg(nullptr, QStringLiteral("CAIXA"));
        cfg.cbxModelo->setCurrentIndex(platform::ppEscPosEpson);
        cfg.cbxPorta->setEditText(QStringLiteral("TCP:127.0.0.1:%1").arg(servidor.port()));
        cfg.accept();
    }

    // Table 1 opened on the older map, two items typed by their codes.
    tables::TfrmControleMesaV1 mapa(nullptr, QStringLiteral("M"));
    mapa.Timer1->stop();
    mapa.edMesa->setText(QStringLiteral("1"));
    core::guarded([&] { mapa.edMesaExit(); });
    for (const char *codigo : {"500", "710"}) {
        mapa.edCodProduto->setText(QLatin1String(codigo));
        core::guarded([&] { mapa.edCodProdutoExit(); });
    }
    ASSERT_EQ(linhas(QStringLiteral("select string_agg(mat_001::text, ',' order by ite_001) from vendaitem "
                                    "where emp_001 = 10 and sit_001 = 4")),
              QStringLiteral("101,102"))
        << dialogos.texts().join(QLatin1Char('|')).toStdString();

    // "Pré fechamento [F5]" with the pre-closing dialog confirmed for the table.
    dialogos.answerDialog([](QDialog *d) {
        auto *f = qobject_cast<tables::TfrmFechamentoMesaComanda *>(d);
        EXPECT_NE(f, nullptr);
        if (f)
            f->btConfirma->click();
        return int(QDialog::Accepted);
    });
    mapa.acPreFechamentoImprimir->trigger();

    // The printer gets the whole bill: the driver's reset, the items, the service charge of 10 % on 68,40, the
    // total and the cut.
    const QByteArray fim("\x1d\x56", 2);
    QDeadlineTimer limite(60000);
    while (!recebido().contains(fim) && !limite.hasExpired())
        QThread::msleep(10);
    const QByteArray b = recebido();
    ASSERT_TRUE(b.contains(fim)) << dialogos.texts().join(QLatin1Char('|')).toStdString() << " / " << b.toHex(' ').toStdString();
    EXPECT_TRUE(b.contains("\x1b\x40")) << b.toHex(' ').toStdString();
    EXPECT_TRUE(b.contains("REFRIGERANTE LATA"));
    EXPECT_TRUE(b.contains("FILE A PARMEGIANA"));
    EXPECT_TRUE(b.contains("6,84"));  // 68,40 x 10 %
    EXPECT_TRUE(b.contains("75,24")); // 68,40 + 6,84
    EXPECT_FALSE(b.contains("</")) << "tags left untranslated";
    // The bill went out: the sale is marked as printed.
    EXPECT_EQ(valor(QStringLiteral("select distinct v.sit_001 from venda v join vendaitem i on i.ven_001 = v.ven_001 and i.emp_001 = v.emp_001 where v.emp_001 = 10")).toInt(), 21)
        << dialogos.texts().join(QLatin1Char('|')).toStdString();
}
