// The settings screen's tools driven headless: the IBPT import, the keyboard map, the waiter web app (its row, QR
// print, package download and unpacking, server start), the delivery-app token, the forced product delete and the
// reduction of the sale totals.
#include "settings_print/FerramentasConfiguracao.h"
#include "settings_print/uConfiguracao.h"

#include "core/AppContext.h"
#include "core/ServicosMenu.h"
#include "core/uFuncoes.h"
#include "core/uLogin.h"
#include "core/uMD5.h"
#include "platform/ClienteLumerio.h"
#include "platform/LeitorIdChamada.h"
#include "settings_print/Balanca.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/ServicosConfiguracao.h"
#include "settings_print/SimuladorECFTef.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/FakeBalanca.h"
#include "testsupport/FakeHttpServer.h"
#include "testsupport/PeerIdChamada.h"
#include "testsupport/RespostasDialogos.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TelaConfiguracaoTeste.h"
#include "testsupport/TefRoteirizado.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/forms_apoio.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>

using namespace settings_print;
using core::MsgResult;
using testsupport::FakeHttpRequest;
using testsupport::FakeHttpResponse;
using testsupport::FakeHttpServer;

namespace {

// Creates the folders above the file as well, so a test can name a path in a folder that is not
// there yet. A failed open ends this helper alone: the caller goes on after the failure is
// recorded.
void grava(const QString &caminho, const QByteArray &dados)
{
    QDir().mkpath(QFileInfo(caminho).absolutePath());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// A ZIP archive of stored members (name, data), as any archiver writes one.
QByteArray zipArmazenado(const QList<std::pair<QByteArray, QByteArray>> &membros)
{
    // Builds the archive in one pass: zip receives each local header with its data while central
    // collects the matching directory entries. The directory is appended after the last member,
    // followed by the end record that tells where it starts.
    QByteArray zip, central;
    // ZIP numbers are little-endian. le32 writes the low half first through le16, so 0x04034b50
    // comes out as the bytes 50 4b 03 04, the "PK" mark of a member.
    auto le16 = [](QByteArray &b, quint16 v) { b.append(char(v & 0xff)).append(char(v >> 8)); };
    auto le32 = [&](QByteArray &b, quint32 v) {
        le16(b, quint16(v & 0xffff));
        le16(b, quint16(v >> 16));
    };
    for (const auto &[nome, dados] : membros) {
        const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(dados.constData()), uInt(dados.size())));
        // Must be taken before the header is written: the directory entry points to where the
        // member's header begins, not to its data.
        const quint32 local = quint32(zip.size());
        le32(zip, 0x04034b50);
        // Version 2.0, no flags, method 0 (stored), and time and date left at zero. Because
        // nothing is compressed, the two sizes that follow are equal.
        le16(zip, 20), le16(zip, 0), le16(zip, 0), le16(zip, 0), le16(zip, 0);
        le32(zip, crc), le32(zip, quint32(dados.size())), le32(zip, quint32(dados.size()));
        le16(zip, quint16(nome.size())), le16(zip, 0);
        zip.append(nome).append(dados);
        le32(central, 0x02014b50);
        le16(central, 20), le16(central, 20), le16(central, 0), le16(central, 0), le16(central, 0), le16(central, 0);
        le32(central, crc), le32(central, quint32(dados.size())), le32(central, quint32(dados.size()));
        le16(central, quint16(nome.size())), le16(central, 0), le16(central, 0), le16(central, 0), le16(central, 0);
        // The last number is the offset saved above, by which a reader finds the member from the
        // directory.
        le32(central, 0), le32(central, local);
        central.append(nome);
    }
    // The end record needs the offset at which the directory starts, so it is read before central
    // is appended.
    const quint32 inicio = quint32(zip.size());
    zip.append(central);
    le32(zip, 0x06054b50);
    le16(zip, 0), le16(zip, 0), le16(zip, quint16(membros.size())), le16(zip, quint16(membros.size()));
    le32(zip, quint32(central.size())), le32(zip, inicio), le16(zip, 0);
    return zip;
}

// Lower-case hexadecimal, the form in which the tests store the expected checksum of the package.
QString sha256(const QByteArray &b) { return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex()); }

// Certificate and key for the loopback server. They belong with the CA that tlsCliente trusts, so
// the https calls of these tests are really verified and need no switch to turn checking off.
testsupport::LoopbackTls tlsServidor()
{
    testsupport::LoopbackTls t;
    t.certFile = testsupport::TestCertificates::instance().serverCert;
    t.keyFile = testsupport::TestCertificates::instance().serverKey;
    return t;
}

platform::TlsOptions tlsCliente()
{
    platform::TlsOptions t;
    t.caBundle = testsupport::TestCertificates::instance().caCert;
    return t;
}

// Opens the settings screen over a test database and a temporary program folder. Several tests
// change the same tables, so SetUp empties them and puts company 1 back to known values before
// each one. Dialog answers are queued in dialogos before the click that will ask for them.
class Ferramentas : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::preparaTelaConfiguracao(dir.path());
        // Sale items go before sales, and the rows that refer to products before the products
        // themselves. Keyboards 1 and 2 are kept, which is why the keyboard test counts three
        // after adding one.
        apoio::db().execRaw(QStringLiteral(
            "delete from ibpt; delete from teclados_teclas; delete from teclados where id > 2; delete from config_mobile; "
            "delete from vendaitem; delete from venda; delete from movimentoestoque; delete from setor_estoque_material; "
            "delete from nota_entrada_item; delete from materiais; delete from auditoria; "
            "update empresas set emp_002 = 'GASTREL LTDA', emp_003 = 'GASTREL', emp_004 = '12.345.678/0001-95', emp_012 = 1, "
            "numero_comanda_inicio = 1, numero_comanda_fim = 999, username_viviv = 'loja@gastrel', password_viviv = null, "
            "cliente_secret_viviv = 'ANTIGO', perc_red = 0 where emp_001 = 1"));
        // The second company exists so that tests can show that its products and sales are left
        // alone.
        apoio::insereEmpresa(2, QStringLiteral("OUTRA"));
        testsupport::entraComoConfigurador();
    }
    void TearDown() override
    {
        core::servicosMenu() = {};
        core::setAppDir(QString());
    }

    static std::unique_ptr<TfrmConfiguracao> abre() { return testsupport::abreTelaConfiguracao(); }
    static QString texto(const QString &sql) { return apoio::valor(sql).toString(); }
    // Adds a product with the few columns the tests need. sit 4 is the state in which the lookups
    // offer a product; the tests pass 1 for one that must not be found.
    static void produto(int id, int emp, const QString &nome, int sit = 4)
    {
        apoio::db().exec(QStringLiteral("insert into materiais (mat_001, emp_001, mat_003, sit_001) values (:id, :emp, :n, :s)"),
                         core::Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}, {QStringLiteral("n"), nome},
                                      {QStringLiteral("s"), sit}});
    }

    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
};

} // namespace

// The same file imported twice inserts, then only updates; an inserted description keeps its trailing blanks and
// an updated one loses them; a quote in an NCM is only data.
TEST_F(Ferramentas, ImportacaoIBPTDuasVezes)
{
    const QString csv = dir.filePath(QStringLiteral("SP.csv"));
    // The first description has blanks at both ends and the second NCM contains a quote. Together
    // the two rows cover trimming and quoting in one import.
    grava(csv, "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;vigenciafim;chave;versao;fonte\n"
               "01012100;;0;  Cavalos reprodutores   ;4.20;6.10;18.00;0.00;01/01/2026;31/12/2026;A1B2;26.1.A;IBPT\n"
               "0102'9;;0;Bovinos;4.20;6.10;18.00;0.00;01/01/2026;31/12/2026;A1B2;26.1.A;IBPT\n");
    auto f = abre();
    dialogos.answerFile(csv);
    f->btImportarIBPT->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Tabela IBPT atualizada!\r\nItens inseridos: 2\r\nItens atualizados: 0"));
    // The two leading blanks are gone, the text is in upper case and the three trailing blanks are
    // still there. After the second import the same row has lost them.
    EXPECT_EQ(texto(QStringLiteral("select descricao from ibpt where ncm = '01012100'")), QStringLiteral("CAVALOS REPRODUTORES   "));
    EXPECT_EQ(texto(QStringLiteral("select descricao from ibpt where ncm = '0102''9'")), QStringLiteral("BOVINOS"));
    EXPECT_FALSE(f->pbIBPT->isVisible());

    // Choosing the same file again must find both rows by their NCM. The counts turn from 2 and 0
    // into 0 and 2, and the table still has two rows.
    dialogos.answerFile(csv);
    f->btImportarIBPT->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Tabela IBPT atualizada!\r\nItens inseridos: 0\r\nItens atualizados: 2"));
    EXPECT_EQ(texto(QStringLiteral("select descricao from ibpt where ncm = '01012100'")), QStringLiteral("CAVALOS REPRODUTORES"));
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from ibpt")).toInt(), 2);

    // A cancelled chooser or a missing file does nothing and says nothing.
    const int antes = dialogos.messages().size();
    // nullopt stands for the user closing the file chooser without a choice.
    dialogos.answerFile(std::nullopt);
    f->btImportarIBPT->click();
    dialogos.answerFile(dir.filePath(QStringLiteral("nao-existe.csv")));
    f->btImportarIBPT->click();
    EXPECT_EQ(dialogos.messages().size(), antes);
}

// The keyboard map: the refusals, a new keyboard, the product lookup and the duplicate key.
TEST_F(Ferramentas, MapaDoTeclado)
{
    produto(7, 1, QStringLiteral("CERVEJA"));
    produto(8, 1, QStringLiteral("INATIVO"), 1);
    auto f = abre();
    // Index -1 means that no keyboard is chosen. This is the first thing refused; the missing key
    // is reported once a keyboard is there.
    f->cbTeclado->setCurrentIndex(-1);
    f->btGravarTecla->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Informe um tipo de teclado"));

    dialogos.answerPrompt(QStringLiteral("BAR"));
    f->btNovoTeclado->click();
    ASSERT_EQ(f->cbTeclado->count(), 3);
    EXPECT_EQ(f->cbTeclado->itemText(2), QStringLiteral("BAR"));

    f->cbTeclado->setCurrentIndex(0); // keyboard 1
    // Setting the index in code does not move the focus, so the exit handler is called by hand, as
    // for the product and customer fields further down.
    f->cbTecladoExit();
    EXPECT_EQ(f->edAcao->text(), QStringLiteral("Produto"));
    f->btGravarTecla->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Informe a tecla"));

    // Product 8 exists, but with state 1, so it gets the same answer as a code that is not there.
    f->edCodProduto->setText(QStringLiteral("8"));
    f->edCodProdutoExit();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Produto não encontrado!"));

    f->edCodProduto->setText(QStringLiteral("7"));
    f->edCodProdutoExit();
    // The key field keeps only the last key pressed.
    QTest::keyClicks(f->edTecla, QStringLiteral("AB"));
    // Two keys were typed and "B" replaced "A": one binding holds one key.
    EXPECT_EQ(f->edTecla->text(), QStringLiteral("B"));
    f->btGravarTecla->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Gravado com sucesso!"));
    // Joins the columns into one text, so a single comparison checks keyboard, action, product and
    // key. trim keeps padding blanks in the columns out of it.
    EXPECT_EQ(texto(QStringLiteral("select teclado_id || ':' || trim(acao) || ':' || parametro || ':' || trim(tecla) from teclados_teclas")),
              QStringLiteral("1:Produto:7:B"));

    // Nothing was changed since the first save, so keyboard, action and key are all the same. The
    // count afterwards shows that the refusal wrote nothing.
    f->btGravarTecla->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Tecla já configurada"));
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from teclados_teclas")).toInt(), 1);

    // Looking the product up again shows its bound key.
    f->edTecla->clear();
    f->edCodProduto->setText(QStringLiteral("7"));
    f->edCodProdutoExit(); // same product: nothing looked up again
    f->edCodProduto->setText(QString());
    f->edCodProdutoExit();
    // The lookup is called directly here. It returns an empty optional when there is nothing to
    // show, as with 2 for the last argument, so has_value has to be tested before tecla is read.
    EXPECT_TRUE(BuscaProdutoTecla(apoio::db(), 7, 1).has_value());
    EXPECT_EQ(BuscaProdutoTecla(apoio::db(), 7, 1)->tecla, QStringLiteral("B"));
    EXPECT_FALSE(BuscaProdutoTecla(apoio::db(), 7, 2).has_value());

    // The same key with another action is accepted; a customer's key carries the customer.
    f->edCliente->setText(QStringLiteral("55"));
    f->edClienteExit();
    EXPECT_EQ(f->edAcao->text(), QStringLiteral("btFiado"));
    EXPECT_TRUE(f->edCodProduto->text().isEmpty());
    // "B" is already bound to the product. That it is saved again shows that the duplicate check
    // looks at the action together with the key.
    f->edTecla->setText(QStringLiteral("B"));
    f->btGravarTecla->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Gravado com sucesso!"));
    EXPECT_EQ(texto(QStringLiteral("select parametro from teclados_teclas where trim(acao) = 'btFiado'")), QStringLiteral("55"));

    // The card items put their own names in the action field.
    f->findChild<QAction *>(QStringLiteral("idVisa"))->trigger();
    EXPECT_EQ(f->edAcao->text(), QStringLiteral("idVisa"));
}

// The key map's and the scale's product lookups list nothing until something is typed, then the products each
// offers.
TEST_F(Ferramentas, BuscasDeProdutoListamAoDigitar)
{
    // The three beers differ in one respect each: 7 can be offered, 8 has state 1 and 9 belongs to
    // the other company. Typing "cer" must therefore list 7 alone.
    produto(7, 1, QStringLiteral("CERVEJA"));
    produto(8, 1, QStringLiteral("CERVEJA VELHA"), 1);
    produto(9, 2, QStringLiteral("CERVEJA DA OUTRA"));
    produto(10, 1, QStringLiteral("QUEIJO"));
    produto(11, 1, QStringLiteral("QUEIJO RALADO"));
    // Marks product 10 as sold by weight and the others as not. Both cheeses match "q", but the
    // scale's lookup may list just this one.
    apoio::db().execRaw(QStringLiteral("update materiais set b_peso_balanca = (mat_001 = 10)"));
    auto f = abre();
    testsupport::BuscaDigitada visto;
    testsupport::respondeBuscaDigitada(dialogos, 1, QStringLiteral("cer"), 0, QStringLiteral("7"), visto);
    f->btBuscaProdutoTecla->click();
    // aoAbrir holds how many rows were there before anything was typed, listados the codes that
    // were shown after the typing.
    EXPECT_EQ(visto.aoAbrir, 0);
    EXPECT_EQ(visto.listados, QStringList{QStringLiteral("7")});
    EXPECT_EQ(f->edCodProduto->text(), QStringLiteral("7"));

    testsupport::respondeBuscaDigitada(dialogos, 1, QStringLiteral("q"), 0, QStringLiteral("10"), visto);
    f->EDTPRODUTOBALANCAClick();
    EXPECT_EQ(visto.aoAbrir, 0);
    EXPECT_EQ(visto.listados, QStringList{QStringLiteral("10")});
    EXPECT_EQ(f->findChild<QLineEdit *>(QStringLiteral("EDTPRODUTOBALANCA"))->text(), QStringLiteral("10"));
}

// Showing the Mobile page writes the default row once and shows the address; the QR print carries it.
TEST_F(Ferramentas, PaginaMobileEQRCode)
{
    // The printers outlive the capture, which lets go of their log when it ends.
    ImpressorasPOS impressoras;
    setImpressorasPOS(&impressoras);
    testsupport::CapturePrinter captura(dir.path());
    captura.observa(impressoras.DAZuPosPrinter1);
    captura.gravaLayout(QStringLiteral("CAIXA"));

    auto f = abre();
    // The form opens on another page, and it is the change to this one that writes the default row
    // and fills in the address.
    f->pgPrincipal->setCurrentWidget(f->pagina(QStringLiteral("Mobile")));
    // Turning the whole row into text lets one comparison cover all fourteen columns, with f and t
    // for the booleans. A new column with a default belongs in both the query and the expected
    // text.
    EXPECT_EQ(texto(QStringLiteral("select row(id, ordenacao_produtos, tipo_ordenacao, tipo_comanda, pagina_inicial, permite_reimpressao, "
                                   "exibe_botao_adicionar_rodape, calcular_taxa_mesa, calcular_taxa_comanda, "
                                   "cobrar_maior_valor_fracionado, exibe_imagem_cardapio, venda_escolha_sabores, habilita_etapa, "
                                   "monitora_cozinha)::text from config_mobile")),
              QStringLiteral("(1,DESCRICAO,ASC,2,MESAS,f,t,f,f,t,f,t,f,f)"));
    const QString endereco = QStringLiteral("http://") + core::GetIP(QStringLiteral("localhost")) + QStringLiteral("/comanda/");
    EXPECT_EQ(f->lbLinkMobile->text(), endereco);
    EXPECT_FALSE(f->imgQRCodeMobile->pixmap().isNull());
    // The table stores "ASC" while the list shows "CRESCENTE", so the page translates between the
    // two.
    EXPECT_EQ(f->findChild<QComboBox *>(QStringLiteral("cbTipoOrdenacao"))->currentText(), QStringLiteral("CRESCENTE"));
    // Leaves the page and comes back, so that it is shown a second time. The count of one proves
    // that the existing row is reused.
    f->pgPrincipal->setCurrentWidget(f->pagina(QStringLiteral("Geral")));
    f->pgPrincipal->setCurrentWidget(f->pagina(QStringLiteral("Mobile")));
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from config_mobile")).toInt(), 1);

    f->btImprimirQRCode->click();
    ASSERT_EQ(captura.impressoes().size(), 1);
    const QByteArray bytes = captura.impressoes().first();
    // GS ( k is the ESC/POS command for two-dimensional codes, so the printer draws the QR code
    // itself and receives the address as plain text, which the next check looks for.
    EXPECT_TRUE(bytes.contains(QByteArray("\x1d(k", 3))) << bytes.toHex().toStdString();
    EXPECT_TRUE(bytes.contains(endereco.toLatin1()));
    // The TearDown of this fixture does not touch the printers, so they are taken out here, before
    // the local object ends and leaves a dangling pointer.
    setImpressorasPOS(nullptr);
}

// The package is kept only when its SHA-256 matches, and an archive that would write outside the folder writes
// nothing at all.
TEST_F(Ferramentas, PacoteMobileConferidoEDescompactadoComSeguranca)
{
    const QByteArray bom = zipArmazenado({{"xampp/", ""}, {"xampp/apache_start.sh", "echo ok\n"}});
    // The harmless member stands first on purpose. An unpacker that checked names one at a time
    // would already have written leia.txt by the time it met "../fora.txt".
    const QByteArray ruim = zipArmazenado({{"xampp/leia.txt", "a"}, {"../fora.txt", "b"}});
    QByteArray servido = bom;
    // Any other path gets a 404, so a successful download also proves that the address was put
    // together correctly from the configured base.
    FakeHttpServer servidor([&](const FakeHttpRequest &r) {
        if (r.path() != "/suporte/Vantora/xampp.zip")
            return FakeHttpResponse::text(404, "nao");
        return FakeHttpResponse::text(200, servido, "application/zip");
    },
                            tlsServidor());
    chaves::EDURLMODULOMOBILE.gravar(servidor.baseUrl());
    auto f = abre();
    // The form uses these options for its own requests. Without the test CA the loopback server's
    // certificate would be refused.
    f->tlsFerramentas = tlsCliente();

    // A checksum that does not match: nothing kept, nothing unpacked.
    chaves::EDSHA256MODULOMOBILE.gravar(sha256("outro"));
    // The server sends the good package, but the configured checksum is that of other data.
    // Neither the archive nor the script inside it may be left in the folder.
    f->btBaixarMobile->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Falha ao baixar arquivo."));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("xampp.zip"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("xampp/apache_start.sh"))));

    chaves::EDSHA256MODULOMOBILE.gravar(sha256(bom));
    // The button does both steps: after the checksum matches, the archive is unpacked, and the
    // script must have exactly the bytes that went into it.
    f->btBaixarMobile->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Arquivo baixado com sucesso!"));
    QFile script(dir.filePath(QStringLiteral("xampp/apache_start.sh")));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    EXPECT_EQ(script.readAll(), QByteArray("echo ok\n"));

    // A package whose checksum matches but that holds "../fora.txt" is refused whole.
    QTemporaryDir sub;
    // The target is a folder inside the temporary one, so that "../fora.txt" would land in a place
    // the test can inspect and that is deleted with it.
    const QString pasta = sub.filePath(QStringLiteral("programa"));
    QDir().mkpath(pasta);
    grava(pasta + QStringLiteral("/xampp.zip"), ruim);
    EXPECT_THROW(ExtraiPacoteMobile(pasta + QStringLiteral("/xampp.zip"), pasta), ErroPacoteMobile);
    EXPECT_FALSE(QFile::exists(sub.filePath(QStringLiteral("fora.txt"))));
    // This member is valid on its own and comes first in the archive. Its absence shows that the
    // names are checked before the first file is written.
    EXPECT_FALSE(QFile::exists(pasta + QStringLiteral("/xampp/leia.txt")));
    EXPECT_THROW(ExtraiPacoteMobile(pasta + QStringLiteral("/nada.zip"), pasta), ErroPacoteMobile);
    // Calls it once more to read the message. That an exception comes at all is checked by the
    // line before, since this block would pass silently without one.
    try {
        ExtraiPacoteMobile(pasta + QStringLiteral("/nada.zip"), pasta);
    } catch (const ErroPacoteMobile &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Não encontrei: ") + pasta + QStringLiteral("/nada.zip"));
    }
}

// "Iniciar Servidor" runs only the configured command with its argument list, after the question.
TEST_F(Ferramentas, IniciarServidorRodaOComandoConfigurado)
{
    auto f = abre();
    // The question comes first, and a missing command is reported after "Yes".
    dialogos.answer(MsgResult::Yes);
    f->btIniciarServidor->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("O comando do servidor do aplicativo MOBILE não está configurado."));

    // The file name contains a semicolon and blanks. Passed through a shell it would be split into
    // two commands, and the file with this full name would not appear.
    const QString marca = dir.filePath(QStringLiteral("iniciado; rm -rf x"));
    chaves::EDCOMANDOSERVIDORMOBILE.gravar(QStringLiteral("/usr/bin/touch"));
    // The quotes hold the name together as one argument. Without them the blanks would separate it
    // into several.
    chaves::EDARGUMENTOSSERVIDORMOBILE.gravar(QStringLiteral("\"") + marca + QStringLiteral("\""));
    dialogos.answer(MsgResult::No);
    f->btIniciarServidor->click();
    EXPECT_FALSE(QFile::exists(marca));
    dialogos.answer(MsgResult::Yes);
    f->btIniciarServidor->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Aplicativo Iniciado"));
    // The message comes once the program has been started, which can be before it has created the
    // file. The loop therefore looks every 50 ms, up to 600 times, and stops as soon as the file
    // is there.
    for (int i = 0; i < 600 && !QFile::exists(marca); ++i) // up to 30 s
        QThread::msleep(50);
    EXPECT_TRUE(QFile::exists(marca)); // one argument, never split by a shell
}

// "Pegar Token" sends the stored digest (or the digest of an older clear value) and keeps the reply's token; a
// refused login shows the reply and leaves the token.
TEST_F(Ferramentas, TokenDoAplicativoDeDelivery)
{
    // The server's handler holds a reference to this flag, so setting it later changes the answer
    // without starting another server.
    bool recusa = false;
    FakeHttpServer servidor([&](const FakeHttpRequest &r) {
        if (r.method != "POST" || r.path() != "/api/admin/usuarios/login")
            return FakeHttpResponse::text(404, "nao");
        if (recusa)
            return FakeHttpResponse::text(401, "{\"erro\":\"Usuário ou senha inválidos\"}", "application/json");
        return FakeHttpResponse::json("{\"token\":\"TK-123\",\"nome\":\"Loja\"}");
    },
                            tlsServidor());
    // The address is stored with a slash at the end, and the direct call further down uses it
    // without one. Both have to reach the same path, because the server answers 404 to a doubled
    // slash.
    chaves::EDURLAPILUMERIO.gravar(servidor.baseUrl() + QStringLiteral("/"));
    const QString digest = core::SaltPassword(QStringLiteral("segredo"));
    // Stored before the form is opened, so that the form loads the digest with the company's row.
    apoio::db().exec(QStringLiteral("update empresas set password_viviv = :p where emp_001 = 1"),
                     core::Params{{QStringLiteral("p"), digest}});
    auto f = abre();
    f->tlsFerramentas = tlsCliente();
    f->btPegarToken->click();
    ASSERT_EQ(servidor.requestCount(), 1);
    const QJsonObject corpo = QJsonDocument::fromJson(servidor.requests().first().body).object();
    EXPECT_EQ(corpo.value(QStringLiteral("email")).toString(), QStringLiteral("loja@gastrel"));
    // The stored value is already a digest and must go out unchanged. Digesting it a second time
    // would send something the service does not know.
    EXPECT_EQ(corpo.value(QStringLiteral("senha")).toString(), digest);
    EXPECT_EQ(servidor.requests().first().header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(texto(QStringLiteral("select cliente_secret_viviv from empresas where emp_001 = 1")), QStringLiteral("TK-123"));
    EXPECT_EQ(f->edTokenViviv->text(), QStringLiteral("TK-123"));

    // An older clear value is sent as its digest.
    EXPECT_EQ(PegaTokenAplicativo(QStringLiteral("x"), QStringLiteral("segredo"), servidor.baseUrl(), tlsCliente()),
              QStringLiteral("TK-123"));
    EXPECT_EQ(QJsonDocument::fromJson(servidor.requests().last().body).object().value(QStringLiteral("senha")).toString(), digest);

    recusa = true;
    apoio::db().execRaw(QStringLiteral("update empresas set cliente_secret_viviv = 'ANTIGO' where emp_001 = 1"));
    // The row was changed behind the form's back. Reading it again gives the form the old token,
    // so the check afterwards shows that a refused login did not replace it.
    f->qrEmpresa.refresh();
    f->btPegarToken->click();
    // The service's answer is shown as it came, JSON included, and is not turned into a message of
    // the program's own.
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("{\"erro\":\"Usuário ou senha inválidos\"}"));
    EXPECT_EQ(texto(QStringLiteral("select cliente_secret_viviv from empresas where emp_001 = 1")), QStringLiteral("ANTIGO"));

    // No https address: refused before anything is sent.
    const int enviados = servidor.requestCount();
    // Both a plain http address and an empty one end in an exception. The unchanged request count
    // confirms that neither call reached the server.
    EXPECT_THROW(PegaTokenAplicativo(QStringLiteral("x"), digest, QStringLiteral("http://127.0.0.1:1"), {}), platform::ErroLumerio);
    EXPECT_THROW(PegaTokenAplicativo(QStringLiteral("x"), digest, QString(), {}), platform::ErroLumerio);
    EXPECT_EQ(servidor.requestCount(), enviados);
}

// The cloud defaults come from the installation, never for the DALVIX brand.
TEST_F(Ferramentas, PadraoDaNuvem)
{
    // Host and user come from the installation record. The port is not set in this test, so 9096
    // is the value PadraoNuvemInstalacao brings itself.
    core::instalacao().nuvemHost = QStringLiteral("nuvem.exemplo");
    core::instalacao().nuvemUsuario = QStringLiteral("loja");
    core::instalacao().nuvemSenha = QStringLiteral("a123456");
    const auto p = PadraoNuvemInstalacao(QStringLiteral("BREVON"));
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->host, QStringLiteral("nuvem.exemplo"));
    EXPECT_EQ(p->porta, QStringLiteral("9096"));
    EXPECT_EQ(p->senha, QStringLiteral("a123456"));
    // The excluded brand is given in lower case here, so the comparison does not depend on case.
    // The caller gets an empty optional and has no defaults to fill in.
    EXPECT_FALSE(PadraoNuvemInstalacao(QStringLiteral("dalvix")).has_value());
    auto f = abre();
    f->btRedefinirNuvem->click();
    EXPECT_EQ(f->controle<QLineEdit>(QStringLiteral("EHOST"))->text(), QStringLiteral("nuvem.exemplo"));
    EXPECT_EQ(f->controle<QLineEdit>(QStringLiteral("EPORT"))->text(), QStringLiteral("9096"));
    // The installation record is global and the fixture does not reset it, so the test puts back
    // an empty one.
    core::instalacao() = core::ConfiguracaoInstalacao{};
}

// The forced delete removes an unused product with its stock-sector rows and an audit row; a sold product is
// refused and stays whole.
TEST_F(Ferramentas, ExclusaoForcadaDeProduto)
{
    produto(20, 1, QStringLiteral("SEM USO"));
    produto(21, 1, QStringLiteral("VENDIDO"));
    // Both products have a stock row, but product 21 alone appears in a sale. The sale is what
    // must make the difference, not the stock.
    apoio::db().execRaw(QStringLiteral(
        "insert into setor_estoque_material (id_material, id_setor, id_empresa, quantidade) values (20, 1, 1, 3), (21, 1, 1, 2);"
        "insert into venda (ven_001, emp_001) values (500, 1);"
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) values (1, 500, 1, 21, 1, 5, 5, 4)"));
    auto f = abre();
    // No code has been entered yet, so the button stops before it asks for confirmation.
    f->btExcluirProduto->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Informe o Código do Produto"));

    f->edCodProdutoExcluir->setValue(20);
    dialogos.answer(MsgResult::Yes);
    f->btExcluirProduto->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Produto Excluído com sucesso!!!"));
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from materiais where mat_001 = 20")).toInt(), 0);
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from setor_estoque_material where id_material = 20")).toInt(), 0);
    // One audit row for the deleted product. The same count at the end of the test shows that the
    // refused delete adds none.
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from auditoria where tabela = 'materiais'")).toInt(), 1);

    f->edCodProdutoExcluir->setValue(21);
    // The user agrees this time too. The refusal comes from the sale found for the product and not
    // from the answer.
    dialogos.answer(MsgResult::Yes);
    f->btExcluirProduto->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("O produto não pode ser excluído porque ele já foi vendido."));
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from materiais where mat_001 = 21")).toInt(), 1);
    // The stock row has to be there as well: a refusal that came after the stock rows were deleted
    // would leave the product without them.
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from setor_estoque_material where id_material = 21")).toInt(), 1);
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from auditoria where tabela = 'materiais'")).toInt(), 1);
}

// "Aplicar" recomputes only the current company's sales in the chosen dates.
TEST_F(Ferramentas, ReducaoSoNasVendasDaEmpresaNoPeriodo)
{
    // The three sales separate the two conditions: 1 meets both, 2 is outside the dates and 3
    // belongs to company 2. That company has the same 10 percent, so its sale is spared because of
    // the company and not for want of a percentage.
    apoio::db().execRaw(QStringLiteral(
        "update empresas set perc_red = 10 where emp_001 in (1, 2);"
        "insert into venda (ven_001, emp_001, ven_004, ven_009, total_venda) values "
        "(1, 1, '2026-03-10 12:00', 0, 0), (2, 1, '2026-04-01 09:00', 0, 0), (3, 2, '2026-03-10 12:00', 0, 0);"
        "insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, sit_001) values "
        "(1, 1, 1, 1, 1, 100, 100, 4), (1, 2, 1, 1, 1, 100, 100, 4), (2, 3, 1, 1, 1, 100, 100, 4)"));
    auto f = abre();
    // The answers are used in the order they are queued: first the start date, then the end date.
    dialogos.answerPrompt(QStringLiteral("01/03/2026"));
    dialogos.answerPrompt(QStringLiteral("31/03/2026"));
    f->btAplicarReducao->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Redução aplicada a 1 venda(s)."));
    // The item of 100 less 10 percent gives 90.00 for sale 1. The sales start with a total of 0,
    // so an untouched one still reads 0.00.
    EXPECT_EQ(texto(QStringLiteral("select string_agg(ven_001 || ':' || emp_001 || ':' || total_venda, ',' order by emp_001, ven_001) from venda")),
              QStringLiteral("1:1:90.00,2:1:0.00,3:2:0.00"));
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from auditoria where tabela = 'venda'")).toInt(), 1);

    // The form stays open across this change, so the refusal shows that the click goes by the
    // stored percentage.
    apoio::db().execRaw(QStringLiteral("update empresas set perc_red = 0 where emp_001 = 1"));
    f->btAplicarReducao->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Informe a porcentagem de redução e confirme as configurações antes de aplicar."));
}

// The iFood buttons hand the typed credentials (and the code) to the installed component.
TEST_F(Ferramentas, BotoesDoIFood)
{
    // Stands in for the component and records each call as one text joined with "|", two parts for
    // the verification and three for the authorization. Comparing the list at the end checks the
    // arguments and the order together.
    struct Gravado : AutorizacaoIFood {
        QStringList chamadas;
        void verificacao(const QString &id, const QString &segredo) override { chamadas << id + QLatin1Char('|') + segredo; }
        void autorizacao(const QString &id, const QString &segredo, const QString &codigo) override
        {
            chamadas << id + QLatin1Char('|') + segredo + QLatin1Char('|') + codigo;
        }
    } ifood;
    auto f = abre();
    // No component is installed yet, so the button has to say so and must not call through a null
    // pointer.
    f->btVerificacaoIFood->click();
    EXPECT_EQ(dialogos.messages().last(), core::textoTelaIndisponivel());

    servicosConfiguracao().ifood = &ifood;
    f->controle<QLineEdit>(QStringLiteral("edClient_id"))->setText(QStringLiteral("cli"));
    f->controle<QLineEdit>(QStringLiteral("edClient_secret"))->setText(QStringLiteral("seg"));
    // Despite its name, this field supplies the code that goes out as the third argument of the
    // authorization.
    f->controle<QLineEdit>(QStringLiteral("edtVerificationUrl"))->setText(QStringLiteral("ABCD"));
    f->btVerificacaoIFood->click();
    f->btAutorizacaoIFood->click();
    // The service holds a pointer to the local object, and this fixture's TearDown does not clear
    // it, so it is removed here while the object still exists.
    servicosConfiguracao() = {};
    EXPECT_EQ(ifood.chamadas, (QStringList{QStringLiteral("cli|seg"), QStringLiteral("cli|seg|ABCD")}));
}

// The caller-id line: the number as sent, without the area code when asked, and a private number.
TEST(IdChamada, NumeroDaChamada)
{
    // The number is what stands before the "E". Blanks around it and whatever follows the "E" are
    // dropped, as in " 1133334444E0105 \r\n". Without an "E", or with nothing before it, the call
    // counts as private. Ignoring the area code takes off two digits: 1133334444 becomes 33334444.
    struct Caso {
        const char *recebido;
        bool ignorarDDD;
        const char *numero;
    } casos[] = {
        {"1133334444E", false, "1133334444"},
        {" 1133334444E0105 \r\n", false, "1133334444"},
        {"1133334444E", true, "33334444"},
        {"1133334444", false, "NÚMERO PRIVADO"},
        {"E", false, "NÚMERO PRIVADO"},
        {"", true, "NÚMERO PRIVADO"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(platform::LeitorIdChamada::NumeroChamada(QString::fromLatin1(c.recebido), c.ignorarDDD), QString::fromUtf8(c.numero))
            << c.recebido;
}

TEST_F(Ferramentas, TesteDoIdentificadorDeChamada)
{
    testsupport::PeerIdChamada linha;
    // Without a port for the simulated line the rest would test nothing, so the test stops here.
    ASSERT_FALSE(linha.porta().isEmpty());
    auto f = abre();
    // Begins with a port that cannot be opened. The error box and the text in the memo must both
    // appear, and the button must work again afterwards with a good port.
    f->controle<QLineEdit>(QStringLiteral("edPortaIDChamada"))->setText(dir.filePath(QStringLiteral("nao-existe")));
    f->btTesteIdChamada->click();
    EXPECT_TRUE(dialogos.messages().last().startsWith(QStringLiteral("Erro ao iniciar o identificador de chamada! Detalhes:\r\n")));
    EXPECT_EQ(f->meIdchamda->toPlainText(), QStringLiteral("Erro de configuração"));

    f->controle<QLineEdit>(QStringLiteral("edPortaIDChamada"))->setText(linha.porta());
    f->btTesteIdChamada->click();
    ASSERT_EQ(f->meIdchamda->toPlainText(), QStringLiteral("Configuração OK!\nAguardando chamada"))
        << dialogos.messages().last().toStdString();
    // Waits for the memo to show the expected text while letting the form's events run. A plain
    // sleep would block the thread in which the form updates itself. The comparison after the loop
    // reports the actual text if the time runs out.
    auto espera = [&](const QString &esperado) {
        for (int i = 0; i < 1500 && f->meIdchamda->toPlainText() != esperado; ++i) // up to 30 s
            QTest::qWait(20);
        EXPECT_EQ(f->meIdchamda->toPlainText(), esperado);
    };
    ASSERT_TRUE(linha.envia("1133334444E"));
    espera(QStringLiteral("Chamada identificada\n1133334444"));

    f->controle<QCheckBox>(QStringLiteral("CKIGNORADDDIDCHAMADA"))->setChecked(true);
    // The test is started again after ticking the box, so the new setting is in force when the
    // next call comes in.
    f->btTesteIdChamada->click();
    ASSERT_TRUE(linha.envia("1133334444E"));
    espera(QStringLiteral("Chamada identificada\n33334444"));
    // The line sends digits without the closing "E", which is reported as a private number, as in
    // the table of the previous test.
    ASSERT_TRUE(linha.envia("123"));
    espera(QStringLiteral("Chamada identificada\nNÚMERO PRIVADO"));
}

// The computer-name button fills the SAT queue terminal with the full host name; the logo chooser keeps an
// existing file and clears a missing one.
TEST_F(Ferramentas, NomeDoComputadorELogotipo)
{
    auto f = abre();
    f->bnPegaNome->click();
    EXPECT_EQ(f->controle<QLineEdit>(QStringLiteral("EDITMONITORPC"))->text(), core::NomeDoTerminal());

    const QString png = dir.filePath(QStringLiteral("logo.png"));
    // A real image is needed, because the test also checks that the preview has a picture and not
    // just that the path was taken.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    dialogos.answerFile(png);
    f->btLogo->click();
    EXPECT_EQ(f->controle<QLineEdit>(QStringLiteral("edLogotipo"))->text(), png);
    EXPECT_FALSE(f->imgLogo->pixmap().isNull());
    // The chosen file does not exist. Both the path and the preview of the earlier logo must go,
    // so the screen does not show a picture that belongs to no file.
    dialogos.answerFile(dir.filePath(QStringLiteral("sumiu.png")));
    f->btLogo->click();
    EXPECT_TRUE(f->controle<QLineEdit>(QStringLiteral("edLogotipo"))->text().isEmpty());
    EXPECT_TRUE(f->imgLogo->pixmap().isNull());
}

// Choosing the SSL library sets the three back ends it brings; choices without a back end here cannot be made,
// and the TLS version is offered only with an HTTP library that takes one.
TEST_F(Ferramentas, ListasDaBibliotecaSSL)
{
    auto f = abre();
    auto *lib = f->controle<QComboBox>(QStringLiteral("cbNFCeTipoEmissaoSSLLib"));
    auto *http = f->controle<QComboBox>(QStringLiteral("cbNFCEHttpLib"));
    auto *tipo = f->controle<QComboBox>(QStringLiteral("cbSSLType"));
    lib->setCurrentIndex(1); // libOpenSSL
    // The handler is called by hand after the index is set. It moves the three dependent lists,
    // for cryptography, HTTP and signature, in one step.
    f->cbNFCeTipoEmissaoSSLLibChange();
    EXPECT_EQ(f->controle<QComboBox>(QStringLiteral("cbNFCECryptLib"))->currentText(), QStringLiteral("cryOpenSSL"));
    EXPECT_EQ(http->currentText(), QStringLiteral("httpOpenSSL"));
    EXPECT_EQ(f->controle<QComboBox>(QStringLiteral("cbNFCEXmlSignLib"))->currentText(), QStringLiteral("xsLibXml2"));
    EXPECT_TRUE(tipo->isEnabled());
    // The first entry takes the HTTP library back to its first item as well, and with that the TLS
    // version can no longer be chosen.
    lib->setCurrentIndex(0);
    f->cbNFCeTipoEmissaoSSLLibChange();
    EXPECT_EQ(http->currentIndex(), 0);
    EXPECT_FALSE(tipo->isEnabled());
    // Ordinals kept: WinCrypt is still item 4, marked and not selectable.
    auto *m = qobject_cast<QStandardItemModel *>(lib->model());
    // The list's items can be inspected one by one through this model type alone, so the test
    // stops if the form uses another.
    ASSERT_NE(m, nullptr);
    // The text begins with the library's name and may go on with the mark. Removing the item
    // instead would move the ones after it to other positions.
    EXPECT_TRUE(m->item(4)->text().startsWith(QStringLiteral("libWinCrypt")));
    EXPECT_FALSE(m->item(4)->isEnabled());
    EXPECT_TRUE(m->item(1)->isEnabled());
}

// The scale test on the page's serial settings: the weight, the raw answer and each status from the fake scale; a
// time-out text that is no number reads with 2000 ms; a port that does not open shows the error and the button
// comes back.
TEST_F(Ferramentas, TesteDeLeituraDaBalanca)
{
    using Modo = testsupport::FakeBalanca::Modo;
    testsupport::FakeBalanca balanca;
    auto f = abre();
    auto *utiliza = f->controle<QCheckBox>(QStringLiteral("CKUTILIZABALANCA"));
    // Clicks only if the box is not ticked yet, because a click on a ticked box would turn the
    // scale off. The click, unlike setting the value, behaves as the user's action does.
    if (!utiliza->isChecked())
        utiliza->click();
    ASSERT_TRUE(f->btBalancaLerPeso->isEnabled());
    f->cbBalancaModelo->setCurrentIndex(1);
    auto *porta = f->controle<QComboBox>(QStringLiteral("cbBalancaPortaSerial"));
    porta->setEditText(balanca.porta());
    auto *timeOut = f->controle<QSpinBox>(QStringLiteral("edBalancaTimeOut"));
    timeOut->setValue(300);
    // The weight shown doubles as a status code: 1452 grams read as 1,452, while negative values
    // stand for a condition, such as -1 for unstable and -10 for overload. The raw answer shows
    // control characters as "#" and their number. The order matters: the last row expects the
    // status left by the silent scale before it.
    const struct {
        Modo modo;
        int gramas;
        const char *peso, *resposta, *status;
    } casos[] = {
        {Modo::Peso, 1452, "1,452", "#2 0 1 4 5 2 #3 ", "Leitura OK !"},
        {Modo::Sobrepeso, 0, "-10,000", "#2 S S S S S #3 ", "Sobrepeso !"},
        {Modo::Negativo, 0, "-2,000", "#2 N N N N N #3 ", "Peso Negativo !"},
        {Modo::Instavel, 0, "-1,000", "#2 I I I I I #3 ", "Peso Instavel ! \nTente Nova Leitura"},
        {Modo::Silencio, 0, "0,000", "", "TimeOut !\nColoque o produto sobre a Balança!"},
        // An answer that is no frame keeps the status of the reading before.
        {Modo::Lixo, 0, "-9,000", "#21 ? x # #3 ", "TimeOut !\nColoque o produto sobre a Balança!"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.status);
        balanca.responde(c.modo, c.gramas);
        // Only the silent scale waits out the time-out, which is then what is tested.
        timeOut->setValue(c.modo == Modo::Silencio ? 300 : 10000);
        f->btBalancaLerPeso->click();
        EXPECT_EQ(dialogos.count(), 0) << (dialogos.messages().isEmpty() ? std::string() : dialogos.messages().last().toStdString());
        EXPECT_EQ(f->sttPeso->text(), QString::fromLatin1(c.peso));
        EXPECT_EQ(f->sttResposta->text(), QString::fromLatin1(c.resposta));
        EXPECT_EQ(f->meBalancaStatus->toPlainText(), QString::fromUtf8(c.status));
        EXPECT_TRUE(f->btBalancaLerPeso->isEnabled());
    }
    const QString log = dir.filePath(QStringLiteral("Log/Balanca/Balanca_%1.log").arg(QDate::currentDate().toString(QStringLiteral("ddMMyyyy"))));
    ASSERT_TRUE(QFile::exists(log));

    // "abc" as the time-out: the reading waits 2000 ms.
    timeOut->findChild<QLineEdit *>()->setText(QStringLiteral("abc"));
    // Writing into the inner edit field goes around the spin box's own check of typed text. This
    // makes sure that "abc" is really still there, since a corrected number would make the test
    // pointless.
    ASSERT_EQ(timeOut->text(), QStringLiteral("abc"));
    balanca.responde(Modo::Peso, 250);
    f->btBalancaLerPeso->click();
    EXPECT_EQ(f->sttPeso->text(), QStringLiteral("0,250"));
    QFile arq(log);
    ASSERT_TRUE(arq.open(QIODevice::ReadOnly));
    const QList<QByteArray> linhas = arq.readAll().split('\n');
    // The log is the one place where the time-out actually used can be seen. Each sent request
    // leaves a "TX: " line, and what stands before that mark is cut off so the lines can be
    // compared exactly.
    QByteArrayList envios;
    for (const QByteArray &l : linhas)
        if (l.contains("TX: "))
            envios.append(l.mid(l.indexOf("TX: ")));
    // Six readings from the table and the one with "abc" make seven requests. Index 4 below is the
    // fifth row, the silent scale, so adding rows before it means changing that index.
    ASSERT_EQ(envios.size(), int(std::size(casos)) + 1);
    EXPECT_EQ(envios.first(), QByteArray("TX: #5 (time-out 10000 ms)"));
    EXPECT_EQ(envios[4], QByteArray("TX: #5 (time-out 300 ms)")); // the silent scale
    EXPECT_EQ(envios.last(), QByteArray("TX: #5 (time-out 2000 ms)"));
    // Blanks around a valid number are accepted and do not lead to the 2000 ms fallback.
    EXPECT_EQ(settings_print::TimeOutTesteBalanca(QStringLiteral(" 1500 ")), 1500);

    // A port that does not open.
    porta->setEditText(dir.filePath(QStringLiteral("nao-existe")));
    f->btBalancaLerPeso->click();
    // No box has appeared before in this test, so the one found here belongs to the port. That the
    // button is enabled again afterwards shows that the failure path restores it too.
    ASSERT_EQ(dialogos.shown().size(), 1);
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Error);
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));
    EXPECT_TRUE(dialogos.shown()[0].text.startsWith(
        QStringLiteral("Erro ao executar o teste, verifique as configurações! Detalhes do erro:\r\n")));
    EXPECT_TRUE(f->btBalancaLerPeso->isEnabled());
}

namespace {

// The TEF page with the scripted client installed; the waits of the page are only recorded.
class PaginaTef : public Ferramentas {
protected:
    void SetUp() override
    {
        // The base comes first, because it prepares the folder, the database and the login the
        // form needs. The scripted client must then be installed before the form is opened.
        Ferramentas::SetUp();
        servicosConfiguracao().tef = &tef;
        // The simulator's state is shared by the whole program and outlives a form, so each test
        // has to start from a known one.
        SimuladorECFTef::estado() = SimuladorECFTef::Livre;
        f = abre();
        // Replaces the page's waiting with a record of the requested time and of the operator's
        // text at that moment. The tests run without delay and can still check the whole
        // countdown.
        f->esperaTef = [this](int ms) {
            esperas.append(ms);
            textosOperador.append(f->lMensagemOperador->text());
        };
    }
    void TearDown() override
    {
        // Closes the form while the client is still installed, because the form takes its event
        // handlers back from it. After that the services can be cleared and the base can restore
        // the rest.
        f.reset();
        servicosConfiguracao() = {};
        Ferramentas::TearDown();
    }
    // Empty lines are left out, so an empty memo gives an empty list and the number of entries
    // equals the number of log lines.
    QStringList memo() const { return f->MemoCupomTEF->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // Shown on the TEF page (the page itself need not be the current one).
    bool visivel(QWidget *w) const { return w->isVisibleTo(f->pagina(QStringLiteral("TEF"))); }
    QString cor(const char *tipo) const { return f->findChild<QLabel *>(QStringLiteral("sh") + QString::fromLatin1(tipo))->styleSheet(); }
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user. It is
    // emitted by hand so that the page reacts as it would to a real choice.
    void escolhe(int tipo)
    {
        auto *cb = f->controle<QComboBox>(QStringLiteral("cbxGP"));
        cb->setCurrentIndex(tipo);
        Q_EMIT cb->activated(tipo);
    }

    // Declared before the form, so that it is destroyed after it: the form and its events refer to
    // this client.
    testsupport::TefRoteirizado tef;
    std::unique_ptr<TfrmConfiguracao> f;
    QList<int> esperas;
    QStringList textosOperador;
};

} // namespace

// The simulated fiscal printer's answers to the client's requests, in the order of a card sale: the answer, the
// log line it writes and the state letter after it.
TEST_F(PaginaTef, RespostasDoSimuladorECF)
{
    using Op = platform::TDAZuTEFDOperacaoECF;
    using Rel = platform::TDAZuTEFDTipoRelatorio;
    using Info = platform::TDAZuTEFDInfoECF;
    f->btInicializar->click(); // the state is set free and the page answers the client's events
    ASSERT_EQ(tef.chamadas, QStringList{QStringLiteral("Inicializar 0")});
    // The rows build on one another, because the state carries over from one to the next, so they
    // cannot be reordered. For example closing the report leaves "R", and it stays there through
    // the line feed until the subtotal sets "P".
    const struct {
        const char *passo;
        std::function<int()> pedido;
        const char *log; // nullptr: nothing written
        const char *estado;
    } casos[] = {
        {"abre gerencial", [&] { return tef.comando(Op::opeAbreGerencial); }, "Abre Gerencial", "L"},
        {"via gerencial", [&] { return tef.imprimeVia(Rel::trGerencial, QStringLiteral("COMPROVANTE ADM")); },
         "GERENCIAL:COMPROVANTE ADM", "L"},
        {"fecha gerencial", [&] { return tef.comando(Op::opeFechaGerencial); }, nullptr, "R"},
        {"pula linhas", [&] { return tef.comando(Op::opePulaLinhas); }, "PulaLinhas", "R"},
        {"subtotal", [&] { return tef.subTotal(core::Currency::fromString(QStringLiteral("1.50"))); }, nullptr, "P"},
        {"subtotaliza", [&] { return tef.comando(Op::opeSubTotalizaCupom); }, "Sub Totaliza", "P"},
        {"pagamentos", [&] { return tef.comando(Op::opeImprimePagamentos); }, "ImprimePagamentos", "P"},
        {"abre vinculado", [&] { return tef.abreVinculado(); }, nullptr, "P"},
        {"via vinculada", [&] { return tef.imprimeVia(Rel::trVinculado, QStringLiteral("VIA CLIENTE")); },
         "VINCULADO:VIA CLIENTE", "P"},
        {"fecha vinculado", [&] { return tef.comando(Op::opeFechaVinculado); }, nullptr, "R"},
        {"fecha cupom", [&] { return tef.comando(Op::opeFechaCupom); }, nullptr, "L"},
        {"cancela cupom", [&] { return tef.comando(Op::opeCancelaCupom); }, nullptr, "L"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.passo);
        const QStringList antes = memo();
        // The simulator answers 1 to each of these requests, whether or not it writes a line.
        EXPECT_EQ(c.pedido(), 1);
        const QStringList depois = memo();
        if (c.log) {
            ASSERT_EQ(depois.size(), antes.size() + 1);
            EXPECT_EQ(depois.last(), QString::fromUtf8(c.log));
        } else {
            // The steps without a log text must leave the memo exactly as it was, and not just add
            // no line that is recognised.
            EXPECT_EQ(depois, antes);
        }
        EXPECT_EQ(tef.informacao(Info::ineEstadoECF), QString::fromLatin1(c.estado));
    }
    EXPECT_EQ(esperas, QList<int>{200}); // only the line feed waits
    // The simulator keeps no amounts: both totals are "0" even though a subtotal of 1.50 was
    // requested above.
    EXPECT_EQ(tef.informacao(Info::ineTotalAPagar), QStringLiteral("0"));
    EXPECT_EQ(tef.informacao(Info::ineSubTotal), QStringLiteral("0"));
    // None of the requests above leads to this state, so it is set directly to check its letter.
    // The same goes for 2, which is reported as "O".
    SimuladorECFTef::estado() = SimuladorECFTef::Venda;
    EXPECT_EQ(tef.informacao(Info::ineEstadoECF), QStringLiteral("V"));
    SimuladorECFTef::estado() = 2;
    EXPECT_EQ(tef.informacao(Info::ineEstadoECF), QStringLiteral("O"));
    // The state outlives the screen.
    f.reset();
    EXPECT_EQ(SimuladorECFTef::estado(), 2);
    EXPECT_FALSE(tef.eventos.comandaECF); // a closed screen answers no more events
}

// "Administrativo TEF (ADM)" runs the chosen client's function only while the simulated printer is free.
TEST_F(PaginaTef, AdministrativoSoComEstadoLivre)
{
    escolhe(platform::gpCliSiTef);
    // Any state other than free would do; here a payment is under way. The message must come
    // before the client is asked for anything, which the search for "ADM 4" confirms.
    SimuladorECFTef::estado() = SimuladorECFTef::Pagamento;
    f->btADM->click();
    ASSERT_EQ(dialogos.messages().size(), 1);
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Estado do Simulador ECF deve ser Livre"));
    EXPECT_FALSE(tef.chamadas.contains(QStringLiteral("ADM 4")));

    SimuladorECFTef::estado() = SimuladorECFTef::Livre;
    // Runs while the client carries out its administrative function, and prints a report through
    // the page's events the way a real client would during the call.
    tef.aoADM = [](testsupport::TefRoteirizado &t) {
        t.comando(platform::TDAZuTEFDOperacaoECF::opeAbreGerencial);
        t.imprimeVia(platform::TDAZuTEFDTipoRelatorio::trGerencial, QStringLiteral("ADM OK"));
        t.comando(platform::TDAZuTEFDOperacaoECF::opeFechaGerencial);
    };
    f->btADM->click();
    // This is the full list of calls, so the refused click has left nothing in it. The current
    // client is set first, and then the function is run for that same number.
    EXPECT_EQ(tef.chamadas, (QStringList{QStringLiteral("GPAtual 4"), QStringLiteral("ADM 4")}));
    EXPECT_EQ(memo(), (QStringList{QStringLiteral("Abre Gerencial"), QStringLiteral("GERENCIAL:ADM OK")}));
    // The report leaves the simulator in the report state and nothing sets it free again. The next
    // click therefore needs the state to be reset first.
    EXPECT_EQ(SimuladorECFTef::estado(), SimuladorECFTef::Relatorio);
    EXPECT_EQ(dialogos.messages().size(), 1);

    // An error of the client reaches the error dialog.
    SimuladorECFTef::estado() = SimuladorECFTef::Livre;
    // A failure is scripted under the same text with which the call would be recorded, function
    // name and client number.
    tef.falhas.insert(QStringLiteral("ADM 4"));
    f->btADM->click();
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Falha: ADM 4"));
}

// The one button toggles between "Inicializar" and "DesInicializar"; the shapes and boxes follow the client.
TEST_F(PaginaTef, InicializarDesInicializarEStatus)
{
    escolhe(platform::gpCliSiTef);
    // Enabled in the client without being chosen in the list. The box of this client must be
    // ticked and that of the chosen one not, while the green shape follows the choice.
    tef.habilitados.insert(platform::gpTefDial);
    f->btInicializar->click();
    EXPECT_EQ(f->btInicializar->text(), QStringLiteral("DesInicializar"));
    EXPECT_EQ(memo(), QStringList{QStringLiteral("Inicializar")});
    EXPECT_EQ(cor("CliSiTef"), QStringLiteral("background-color: green"));
    for (const char *outro : {"TEF_DIAL", "TEF_DISC", "HIPER_TEF", "VeSPague", "Auttar"})
        EXPECT_EQ(cor(outro), QStringLiteral("background-color: red")) << outro;
    EXPECT_TRUE(f->findChild<QCheckBox *>(QStringLiteral("ckTEF_DIAL"))->isChecked());
    EXPECT_FALSE(f->findChild<QCheckBox *>(QStringLiteral("ckCliSiTef"))->isChecked());

    // Activating the chosen client enables it, and the boxes are brought up to date right away.
    escolhe(platform::gpVeSPague);
    f->btAtivarGP->click();
    EXPECT_TRUE(f->findChild<QCheckBox *>(QStringLiteral("ckVeSPague"))->isChecked());
    EXPECT_EQ(memo().last(), QStringLiteral("AtivarGP"));

    // The client's current client is selected back in the list.
    tef.setGPAtual(platform::gpCliSiTef);
    f->btInicializar->click();
    EXPECT_EQ(f->btInicializar->text(), QStringLiteral("Inicializar"));
    EXPECT_EQ(memo().last(), QStringLiteral("DAZuTEFD.DesInicializar Executado"));
    EXPECT_EQ(cor("CliSiTef"), QStringLiteral("background-color: green"));
    EXPECT_EQ(f->controle<QComboBox>(QStringLiteral("cbxGP"))->currentIndex(), platform::gpCliSiTef);
    // The call carries the number chosen in the list when the button was pressed. Afterwards the
    // list has gone over to the client's own current choice.
    EXPECT_EQ(tef.chamadas.last(), QStringLiteral("DesInicializar 5"));

    // Initialising sets the simulated printer free; a failure keeps the caption.
    SimuladorECFTef::estado() = SimuladorECFTef::Relatorio;
    // The failure comes after the simulator was set free, so the state changes even though the
    // client does not start. The caption has to stay, or the next click would try to shut down
    // something that was not started.
    tef.falhas.insert(QStringLiteral("Inicializar 4"));
    f->btInicializar->click();
    EXPECT_EQ(SimuladorECFTef::estado(), SimuladorECFTef::Livre);
    EXPECT_EQ(dialogos.messages().last(), QStringLiteral("Falha: Inicializar 4"));
    EXPECT_EQ(f->btInicializar->text(), QStringLiteral("Inicializar"));
    EXPECT_EQ(f->controle<QComboBox>(QStringLiteral("cbxGP"))->itemText(0), QStringLiteral("Todos"));
    EXPECT_EQ(f->controle<QComboBox>(QStringLiteral("cbxGP"))->count(), 23);
}

// The client's messages: the boxes through the dialog service, the operator and customer labels with their
// panels, and the highlighted copy counting down its seconds on the page's timer.
TEST_F(PaginaTef, MensagensDoCliente)
{
    using Msg = platform::TDAZuTEFDOperacaoMensagem;
    f->btAtivarGP->click(); // the page answers the client's events from now on
    EXPECT_FALSE(visivel(f->pMensagem));
    tef.mensagem(Msg::opmExibirMsgOperador, QStringLiteral("AGUARDE"));
    EXPECT_EQ(f->lMensagemOperador->text(), QStringLiteral("AGUARDE"));
    EXPECT_TRUE(visivel(f->pMensagemOperador));
    EXPECT_FALSE(visivel(f->pMensagemCliente));
    tef.mensagem(Msg::opmExibirMsgCliente, QStringLiteral("PASSE O CARTÃO"));
    EXPECT_EQ(f->lMensagemCliente->text(), QStringLiteral("PASSE O CARTÃO"));
    EXPECT_TRUE(visivel(f->pMensagemCliente));

    tef.mensagem(Msg::opmDestaqueVia, QStringLiteral("Destaque a 1a via"));
    // Three seconds in steps of 200 ms make 15 waits. With five steps to a second, each of the
    // numbers 3, 2 and 1 is shown five times in a row.
    EXPECT_EQ(esperas, QList<int>(15, 200));
    QStringList contagem;
    for (const char *s : {"3", "3", "3", "3", "3", "2", "2", "2", "2", "2", "1", "1", "1", "1", "1"})
        contagem.append(QStringLiteral("Destaque a 1a via ") + QString::fromLatin1(s));
    EXPECT_EQ(textosOperador, contagem);
    // The countdown borrows the operator's label and then puts back the text that stood there
    // before.
    EXPECT_EQ(f->lMensagemOperador->text(), QStringLiteral("AGUARDE"));

    tef.mensagem(Msg::opmRemoverMsgOperador, QString());
    // Each part is hidden on its own, but the surrounding panel stays as long as one of them has a
    // text. It goes when the customer's message is removed as well.
    EXPECT_FALSE(visivel(f->pMensagemOperador));
    EXPECT_TRUE(visivel(f->pMensagem));
    tef.mensagem(Msg::opmRemoverMsgCliente, QString());
    EXPECT_FALSE(visivel(f->pMensagem));

    dialogos.clear();
    // A plain notice has one way out and returns true. The question returns the user's answer, and
    // the client decides by it how to go on.
    EXPECT_TRUE(tef.mensagem(Msg::opmOK, QStringLiteral("Transação aprovada")));
    dialogos.answer(MsgResult::No);
    EXPECT_FALSE(tef.mensagem(Msg::opmYesNo, QStringLiteral("Imprimir segunda via?")));
    dialogos.answer(MsgResult::Yes);
    EXPECT_TRUE(tef.mensagem(Msg::opmYesNo, QStringLiteral("Imprimir segunda via?")));
    EXPECT_EQ(dialogos.messages(), (QStringList{QStringLiteral("Transação aprovada"), QStringLiteral("Imprimir segunda via?"),
                                                QStringLiteral("Imprimir segunda via?")}));
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Information);
}

// Without an installed client the buttons say the function is not available.
TEST_F(Ferramentas, PaginaTefSemCliente)
{
    auto f = abre();
    f->btADM->click();
    EXPECT_EQ(dialogos.messages(), QStringList{core::textoTelaIndisponivel()});
    // The caption has not changed, so the page does not pretend to be connected to a client.
    EXPECT_EQ(f->btInicializar->text(), QStringLiteral("Inicializar"));
}

// With no client installed, the page loads the card-terminal library the terminal names; a library that is
// not there is said and nothing is called.
TEST_F(Ferramentas, TefPelaBibliotecaDoTerminal)
{
    // Makes sure that no client is installed, because an installed one would be used in place of
    // the library named in the settings.
    servicosConfiguracao() = {};
    chaves::EDTEFBIBLIOTECA.gravar(QStringLiteral("/nao/existe/libtef.so"));
    {
        auto f = abre();
        f->btInicializar->click();
        ASSERT_FALSE(dialogos.messages().isEmpty());
        // The message has to contain the path, so that the user can see which setting is wrong.
        // The caption stays as it was, and a later click tries again.
        EXPECT_TRUE(dialogos.messages().last().contains(QStringLiteral("/nao/existe/libtef.so"))) << dialogos.messages().last().toStdString();
        EXPECT_EQ(f->btInicializar->text(), QStringLiteral("Inicializar"));
    }
    // The path comes from the build and names a library made for the tests. A new form is opened
    // after the change, so this part does not depend on when a form reads the setting.
    chaves::EDTEFBIBLIOTECA.gravar(QStringLiteral(FAKEECF_PATH));
    auto f = abre();
    f->btInicializar->click();
    EXPECT_EQ(f->btInicializar->text(), QStringLiteral("DesInicializar"));
    EXPECT_EQ(f->MemoCupomTEF->toPlainText(), QStringLiteral("Inicializar"));
    chaves::EDTEFBIBLIOTECA.gravar(QString());
}
