// Product labels: etq.ini, the print list, and the command streams of the five printer languages.
#include "backoffice/tests/estoque_apoio.h"
#include "backoffice/ufrmEtiquetas.h"
#include "core/AppContext.h"
#include "platform/PortasEtiqueta.h"
#include "testsupport/LoopbackServer.h"

#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSslSocket>
#include <QTableWidget>
#include <QThread>

#include <mutex>

using namespace estoque;
using backoffice::TfrmEtiquetas;

namespace {

class Etiquetas : public Teste {
protected:
    // Given as the port, this path makes the form write the printer commands to a file the test
    // can read.
    QString saida() const { return home.filePath(QStringLiteral("etiqueta.prn")); }
    // A file that can't be opened reads as empty, just like an empty one; callers that compare
    // contents must rule that out themselves.
    static QByteArray le(const QString &caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The print list holding the products of the given codes, in order.
    static void lista(TfrmEtiquetas &f, std::initializer_list<int> codigos)
    {
        // Goes through the search box and the add button as a user would, so each code must narrow
        // the search to its product before the click.
        for (int c : codigos) {
            f.edPesqCodigo->setText(QString::number(c));
            f.btAdicionaClick();
        }
    }
    // Overwrites the settings of the form, so a test that wants a different value must set it
    // after this call. The port is set as edit text because it need not be in the list.
    void configura(TfrmEtiquetas &f, int modelo, int dpi, const QString &porta)
    {
        f.cbModelo->setCurrentIndex(modelo);
        f.cbDPI->setCurrentIndex(dpi);
        f.cbPorta->setEditText(porta);
        f.eTemperatura->setText(QStringLiteral("8"));
        f.eVelocidade->setText(QStringLiteral("-1"));
        f.eCopias->setText(QStringLiteral("2"));
        f.eAvanco->setText(QStringLiteral("3"));
    }
};

TEST_F(Etiquetas, WithoutTheFileTheDefaultsShowAndTheFileWrittenOnCloseReadsBackEqual)
{
    {
        TfrmEtiquetas f(nullptr);
        EXPECT_EQ(f.cbModelo->currentText(), QStringLiteral("etqNenhum"));
        EXPECT_EQ(f.cbDPI->currentText(), QStringLiteral("dpi203"));
        EXPECT_EQ(f.cbPorta->currentIndex(), 0);
        for (QLineEdit *ed : {f.eTemperatura, f.eVelocidade, f.eAvanco, f.eCopias})
            EXPECT_EQ(ed->text(), QStringLiteral("0"));
        EXPECT_TRUE(f.ckMemoria->isChecked());
        // The advance can be edited only once a model is chosen: it is off at index 0 and on at
        // index 1.
        EXPECT_FALSE(f.eAvanco->isEnabled());
        f.cbModelo->setCurrentIndex(1);
        EXPECT_TRUE(f.eAvanco->isEnabled());
        f.cbModelo->setCurrentIndex(3);
        f.cbDPI->setCurrentIndex(1);
        f.cbBackFeed->setCurrentIndex(2);
        f.cbPadraoCodBarra->setCurrentIndex(4);
        f.cbPorta->setCurrentIndex(5);
        f.eTemperatura->setText(QStringLiteral("12"));
        // Not a number on purpose: the reopened form has to show 0 for it.
        f.eVelocidade->setText(QStringLiteral("abc"));
        f.ckMemoria->setChecked(false);
        f.ckPreco->setChecked(false);
        f.EditFonte2->setText(QStringLiteral("B"));
        f.EditMultV[3]->setText(QStringLiteral("7"));
        // Closing is what writes the file, so this must come before the file is read below.
        f.reject();
    }
    const QByteArray gravado = le(TfrmEtiquetas::ArquivoConfiguracao());
    EXPECT_TRUE(gravado.contains("[IMPRESSORA]"));
    EXPECT_TRUE(gravado.contains("MODELO=3"));
    // A second form, so the values checked here can only have come from the file.
    TfrmEtiquetas g(nullptr);
    EXPECT_EQ(g.cbModelo->currentIndex(), 3);
    EXPECT_EQ(g.cbDPI->currentIndex(), 1);
    EXPECT_EQ(g.cbBackFeed->currentIndex(), 2);
    EXPECT_EQ(g.cbPadraoCodBarra->currentIndex(), 4);
    EXPECT_EQ(g.cbPorta->currentIndex(), 5);
    EXPECT_EQ(g.eTemperatura->text(), QStringLiteral("12"));
    EXPECT_EQ(g.eVelocidade->text(), QStringLiteral("0"));
    EXPECT_FALSE(g.ckMemoria->isChecked());
    EXPECT_FALSE(g.ckPreco->isChecked());
    EXPECT_TRUE(g.ckGTIN->isChecked());
    EXPECT_EQ(g.EditFonte2->text(), QStringLiteral("B"));
    EXPECT_EQ(g.EditMultV[3]->text(), QStringLiteral("7"));
    g.reject();
    // Saving what was just loaded must give the same bytes, which would fail if a value changed on
    // its way in or out.
    EXPECT_EQ(le(TfrmEtiquetas::ArquivoConfiguracao()), gravado);
}

// The port list: the usual ports, "Digite a porta", the ports found on the machine, then the tail; a typed port
// is used as typed.
TEST_F(Etiquetas, PortListHoldsThePortsFoundAndATypedPort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("usb"));
    for (const char *n : {"lp0", "lp4"}) {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("usb/") + QLatin1String(n)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    {
        QFile f(QDir(dir.path()).filePath(QStringLiteral("lpstat")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Stands in for the system's lpstat and reports two printers. It is closed before use so
        // that the text is on disk and the script can be run.
        f.write("#!/bin/sh\nprintf 'ELGIN_L42\\nARGOX\\n'\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    // The port sources are shared by the whole process. They are swapped only while the form is
    // built, then put back before the checks, so a failure can't leave them changed for later
    // tests.
    const platform::OrigemPortasEtiqueta antes = platform::origemPortasEtiqueta();
    // Keeps the serial ports of the machine running the test out of the expected list.
    platform::origemPortasEtiqueta().portasSeriais = false;
    platform::origemPortasEtiqueta().pastaUsb = QDir(dir.path()).filePath(QStringLiteral("usb"));
    platform::origemPortasEtiqueta().programaLpstat = QDir(dir.path()).filePath(QStringLiteral("lpstat"));
    platform::origemPortasEtiqueta().pastaPpdCups = dir.path();
    TfrmEtiquetas f(nullptr);
    platform::origemPortasEtiqueta() = antes;
    QStringList itens;
    for (int i = 0; i < f.cbPorta->count(); ++i)
        itens << f.cbPorta->itemText(i);
    const QString usb = QDir(dir.path()).filePath(QStringLiteral("usb"));
    // ARGOX is reported by the script but is already among the usual ports, so it appears once;
    // ELGIN_L42 is new and is added after the USB ports. "Digite a porta" lands at index 7, used
    // below.
    EXPECT_EQ(itens, (QStringList{QStringLiteral("/dev/usb/lp0"), QStringLiteral("/dev/usb/lp1"), QStringLiteral("/dev/ttyS0"),
                                  QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyUSB0"), QStringLiteral("CUPS:ZEBRA"),
                                  QStringLiteral("CUPS:ARGOX"), QStringLiteral("Digite a porta"), usb + QStringLiteral("/lp0"),
                                  usb + QStringLiteral("/lp4"), QStringLiteral("CUPS:ELGIN_L42"), QStringLiteral("/dev/lp0"),
                                  core::appPath(QStringLiteral("etiqueta.txt")), QStringLiteral("TCP:192.168.0.100:9100")}));
    EXPECT_EQ(f.cbPorta->currentIndex(), 0);
    // "Digite a porta" clears the box for a typed port.
    f.cbPorta->setCurrentIndex(7);
    // Qt emits activated only for a choice made by the user, so setting the index in code needs
    // the signal sent by hand.
    emit f.cbPorta->activated(7);
    EXPECT_TRUE(f.cbPorta->currentText().isEmpty());
    f.cbPorta->setEditText(QStringLiteral("TCP:127.0.0.1:9101"));
    EXPECT_EQ(f.cbPorta->currentText(), QStringLiteral("TCP:127.0.0.1:9101"));
    f.reject();
}

TEST_F(Etiquetas, SearchesAndThePrintList)
{
    TfrmEtiquetas f(nullptr);
    // Every company's products.
    EXPECT_EQ(f.produtosFiltrados().size(), 5u);
    f.edPesqCodigo->setText(QStringLiteral("101"));
    ASSERT_EQ(f.produtosFiltrados().size(), 1u);
    // Typing in one search box empties the others, so the filters don't combine: code 101 no
    // longer limits this search.
    f.edPesqDescricao->setText(QStringLiteral("feij"));
    EXPECT_TRUE(f.edPesqCodigo->text().isEmpty());
    EXPECT_EQ(f.produtosFiltrados().size(), 2u); // FEIJAO and COMBO FEIJOADA
    // The prefix fits ARROZ and FEIJAO; the product of company 2 starts with 78910005 and stays
    // out.
    f.edPesqCodBarras->setText(QStringLiteral("78910001"));
    EXPECT_TRUE(f.edPesqDescricao->text().isEmpty());
    EXPECT_EQ(f.produtosFiltrados().size(), 2u);
    f.btAdicionaTodosClick();
    // The second click must add nothing, as a product already in the list is not repeated.
    f.btAdicionaTodosClick();
    EXPECT_EQ(f.imprimir().size(), 2u);
    // An 18-digit code, to show that the label keeps the first 14 digits.
    db().execRaw(QStringLiteral("update materiais set mat_004 = '789100010011012345' where mat_001 = 300"));
    TfrmEtiquetas g(nullptr);
    lista(g, {300, 100, 300});
    ASSERT_EQ(g.imprimir().size(), 2u);
    EXPECT_EQ(g.imprimir()[0].codBarra, QStringLiteral("78910001001101"));
    // Takes out ARROZ, the last product added, and leaves PRATO.
    g.btRemoveClick();
    ASSERT_EQ(g.imprimir().size(), 1u);
    EXPECT_EQ(g.imprimir()[0].codigo, PRATO);
    g.btRemoveTodosClick();
    EXPECT_TRUE(g.imprimir().empty());
    // The price text drops trailing zeros and uses a decimal comma: 12.50 gives 12,5 and 30 has no
    // decimals.
    EXPECT_EQ(backoffice::TextoPrecoEtiqueta(core::Currency::fromString(QStringLiteral("12.50"))), QStringLiteral("12,5"));
    EXPECT_EQ(backoffice::TextoPrecoEtiqueta(core::Currency::fromInt(30)), QStringLiteral("30"));
}

// One label of FEIJAO (price 12.50, EAN-13 7891000100110) in each language at 203 and 300 dpi, two copies,
// advance 3.
TEST_F(Etiquetas, GoldenCommandStreams)
{
    // Indexed by the model's position in the combo box; position 0 is no printer, so the loop
    // starts at 1.
    const char *modelos[] = {nullptr, "ppla", "pplb", "zpl", "epl2", "esclabel"};
    for (int modelo = 1; modelo <= 5; ++modelo)
        for (int dpi : {0, 1}) {
            // Without this, the output of the previous round could be taken for this one's if
            // nothing were printed.
            QFile::remove(saida());
            TfrmEtiquetas f(nullptr);
            configura(f, modelo, dpi, saida());
            lista(f, {FEIJAO});
            f.btEtiquetaSimplesClick();
            // Model 3 at dpi index 1, for example, is compared with zpl_300.txt.
            const QString nome = QStringLiteral("%1_%2.txt").arg(QLatin1String(modelos[modelo])).arg(dpi ? 300 : 203);
            const QByteArray esperado = le(qEnvironmentVariable("VANTORA_TEST_DATA") + QStringLiteral("/etiquetas/") + nome);
            // A missing reference file reads as empty and would match an empty output, so it is
            // checked first.
            EXPECT_FALSE(esperado.isEmpty()) << nome.toStdString();
            EXPECT_EQ(le(saida()), esperado) << nome.toStdString();
        }
    // The ZPL text is still in the log after the two later languages have printed, so the log has
    // to keep earlier prints.
    EXPECT_TRUE(le(home.filePath(QStringLiteral("log_imp_etq.log"))).contains("^FR^FDFEIJAO^FS"));
    EXPECT_TRUE(dialogos.messages().isEmpty());
}

TEST_F(Etiquetas, ABlockFromTheSecondRowPrintsTwoLabelsThroughTheNetworkAndSelectsTheFirstRow)
{
    // The handler fills these from the server's side while the test waits, so both take the mutex.
    // They are declared before the server so that they outlive it.
    std::mutex mx;
    QByteArray recebido;
    bool fechou = false;
    testsupport::LoopbackServer servidor({}, [&](QSslSocket *s) {
        QByteArray b;
        while (s->state() == QAbstractSocket::ConnectedState) {
            if (s->waitForReadyRead(200))
                b += s->readAll();
        }
        // Picks up bytes that arrived together with the disconnection, after the loop's last read.
        b += s->readAll();
        std::lock_guard<std::mutex> l(mx);
        recebido += b;
        fechou = true;
    });
    TfrmEtiquetas f(nullptr);
    configura(f, 3, 0, QStringLiteral("TCP:127.0.0.1:%1").arg(servidor.port()));
    lista(f, {ARROZ, FEIJAO, PRATO});
    // Row 1 is FEIJAO, so the block covers FEIJAO and PRATO and skips ARROZ.
    f.grdImprimir->setCurrentCell(1, 0);
    f.btBlocoEtiquetasClick();
    // The limit keeps a lost connection from hanging the test; the checks below then fail on the
    // missing data. The lock is released before each pause so that the handler can store its
    // result.
    QDeadlineTimer limite(60000);
    for (;;) {
        {
            std::lock_guard<std::mutex> l(mx);
            if (fechou || limite.hasExpired())
                break;
        }
        QThread::msleep(10);
    }
    std::lock_guard<std::mutex> l(mx);
    // In ZPL, ^XA opens a label and ^PQ sets its quantity: two products give two labels, each
    // asking for the 2 copies set in configura.
    EXPECT_EQ(recebido.count("^XA"), 2);
    EXPECT_EQ(recebido.count("^PQ2"), 2);
    EXPECT_FALSE(recebido.contains("ARROZ"));
    EXPECT_TRUE(recebido.contains("^FDFEIJAO^FS"));
    EXPECT_TRUE(recebido.contains("^FDPRATO FEITO^FS"));
    EXPECT_EQ(f.grdImprimir->currentRow(), 0);
}

TEST_F(Etiquetas, RefusalsOfTheComponentReachTheUser)
{
    TfrmEtiquetas f(nullptr);
    lista(f, {FEIJAO});
    // A new form without a settings file has no model chosen, which brings the first message. The
    // real button is clicked so that the error travels the same way as for a user.
    f.btEtiquetaSimples->click();
    configura(f, 3, 0, saida());
    f.eTemperatura->setText(QStringLiteral("x"));
    f.btEtiquetaSimples->click();
    EXPECT_EQ(dialogos.messages(), (QStringList{QStringLiteral("Modelo de impressora de etiquetas não definido."),
                                                QStringLiteral("'x' não é um valor inteiro válido.")}));
    // Both refusals must come before the port is opened, so no output file may exist.
    EXPECT_FALSE(QFile::exists(saida()));
}

} // namespace
