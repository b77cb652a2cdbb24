// The program's own wiring (app::Servicos, what main() makes at start-up): every service a registered screen
// takes from another folder is installed, every screen the ribbon or another screen opens by name is
// registered, and the services reach the screens: the purchase history's receipt reprint and the CNPJ lookup
// of the installation's gateway.
#include "app/Servicos.h"
#include "core/Database.h"
#include "core/RegistroTelas.h"
#include "core/ServicosMenu.h"
#include "core/uLogin.h"
#include "core/uMenu.h"
#include "delivery/ServicoIFood.h"
#include "fiscal/TNFCe.h"
#include "fiscal/uEnvioCFe.h"
#include "registers/Cadastro.h"
#include "registers/ServicosCliente.h"
#include "registers/uCaptcha.h"
#include "registers/uCliente.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "settings_print/ServicosConfiguracao.h"
#include "settings_print/ServicosSAT.h"
#include "tables/ServicosFechamento.h"
#include "testsupport/CapturePrinter.h"
#include "testsupport/FakeCnpjRegistry.h"
#include "testsupport/PastaAplicacao.h"
#include "testsupport/PastaFonte.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/forms_apoio.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTabWidget>
#include <gtest/gtest.h>

using namespace core;

namespace {

// A file that cannot be opened gives an empty text rather than a failure; the README's reader
// passes that on, and the test stops on it.
QString leFonte(const QString &relativo)
{
    QFile f(QDir(testsupport::pastaFonte()).filePath(relativo));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The "What it does not do yet" section of the README.
QString naoFazAinda()
{
    const QString readme = leFonte(QStringLiteral("README.md"));
    const int inicio = readme.indexOf(QStringLiteral("## What it does not do yet"));
    if (inicio < 0)
        return {};
    // The section ends at the next heading of the same level. A "### " subheading does not match,
    // because the pattern wants a space after the second sign. With no later heading, -1 makes mid
    // take the rest of the text.
    const int fim = readme.indexOf(QStringLiteral("\n## "), inicio + 1);
    return readme.mid(inicio, fim < 0 ? -1 : fim - inicio);
}

// The screen classes the program's own code opens by name (not its tests).
QSet<QString> telasAbertasPorNome()
{
    // Only a literal class name that directly follows the opening parenthesis is found, on the
    // same line or the next; a name held in a variable or passed as a later argument is not. The
    // capture holds the name alone, as in exibeTela(QStringLiteral("TfrmX")) giving TfrmX.
    static const QRegularExpression chamada(QStringLiteral(
        R"re(\b(?:criaTela|exibeTela|exibeTelaMantida|abreTela|telaDisponivel)\(\s*QStringLiteral\("(T\w+)"\))re"));
    QSet<QString> classes;
    // The scan goes folder by folder below the source root, so .cpp files lying directly in the
    // root are not read.
    const QDir raiz(testsupport::pastaFonte());
    for (const QString &pasta : raiz.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pasta == QLatin1String("build") || pasta.startsWith(QLatin1Char('.')) || pasta == QLatin1String("testsupport")
            || pasta == QLatin1String("bench"))
            continue;
        QDirIterator it(raiz.filePath(pasta), {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString arquivo = it.next();
            // A module's tests may open screens that only they register, so their folders at any
            // depth are left out.
            if (arquivo.contains(QLatin1String("/tests/")))
                continue;
            QFile f(arquivo);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString texto = QString::fromUtf8(f.readAll());
            // A screen opened from several places is kept once, since the names go into a set.
            for (auto m = chamada.globalMatch(texto); m.hasNext();)
                classes.insert(m.next().captured(1));
        }
    }
    return classes;
}

// The fixture saves the installation settings before a test and puts them back after it, because
// the tests assign through the reference that instalacao() returns and the change would reach the
// tests that follow.
class servicos : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pasta.valida());
        antes = instalacao();
        // The registry is shared by the whole process. Emptied first, it holds just the screens
        // that the Servicos of the test registers, so telaDisponivel cannot succeed on an earlier
        // test's leftovers.
        limpaRegistroTelas();
    }
    void TearDown() override
    {
        instalacao() = antes;
        // One of the tests sets the cash session number in this global record, so it goes back to
        // its defaults.
        RecProj() = {};
    }
    testsupport::PastaAplicacao pasta;
    testsupport::ScriptedDialogs dialogos;
    ConfiguracaoInstalacao antes;
};

} // namespace

TEST_F(servicos, EveryServiceTheScreensTakeIsInstalledAndTakenBack)
{
    // The address has to be set before Servicos is built: with one, registroCnpj gives a client,
    // and with an empty one, at the end of this test, it gives null.
    instalacao().urlConsultaCnpj = QStringLiteral("https://127.0.0.1:1/cnpj");
    {
        // The inner block ends the life of this object before the checks below it, which expect
        // its destructor to have withdrawn the services and emptied the screen registry.
        app::Servicos s(testsupport::db());
        // The define.../set... setters and the service structs of the folders.
        EXPECT_NE(registers::reimpressaoCupom(), nullptr);
        EXPECT_NE(registers::registroCnpj(), nullptr);
        EXPECT_NE(registers::servicosCadastros().movimentoEstoque, nullptr);
        EXPECT_NE(fiscal::relatorioDocumentosFiscais(), nullptr);
        // Members holding a callable are checked through their conversion to bool, the others
        // against null.
        EXPECT_TRUE(bool(fiscal::ambienteNFCe().servidorNuvem));
        EXPECT_NE(servicosMenu().emissorFiscal, nullptr);
        EXPECT_NE(servicosMenu().impressaoProducao, nullptr);
        EXPECT_NE(servicosMenu().validadeCertificado, nullptr);
        EXPECT_TRUE(bool(servicosMenu().inicializaSAT));
        EXPECT_TRUE(bool(servicosMenu().verificaVersao));
        EXPECT_NE(settings_print::servicosConfiguracao().certificado, nullptr);
        EXPECT_NE(settings_print::servicosConfiguracao().seletorCertificado, nullptr);
        EXPECT_NE(settings_print::servicosConfiguracao().ifood, nullptr);
        EXPECT_NE(settings_print::servicosConfiguracao().logSAT, nullptr);
        EXPECT_NE(delivery::servicoIFood(), nullptr);
        EXPECT_NE(settings_print::configuracaoSAT(), nullptr);
        EXPECT_NE(settings_print::criaDispositivoSAT(), nullptr);
        EXPECT_NE(tables::servicosFechamento().planoFiado, nullptr);
        EXPECT_TRUE(bool(tables::servicosFechamento().fechamentoBalcao));

        // Every screen of the ribbon, and every screen the program opens by name, is registered. The entries not
        // built are named in the README's "What it does not do yet".
        const QString fora = naoFazAinda();
        // Without this stop an unreadable README, or one whose heading was renamed, would show up
        // as a separate failure for each entry that is not built.
        ASSERT_FALSE(fora.isEmpty());
        // An entry can name a main screen, an alternative one, both or neither; an empty name is
        // skipped. The trace puts the entry's caption into the failure message.
        for (const ItemMenu &i : itensMenu()) {
            SCOPED_TRACE(i.legenda.toStdString());
            if (!i.tela.isEmpty()) {
                EXPECT_TRUE(telaDisponivel(i.tela)) << i.tela.toStdString();
            }
            if (!i.telaAlternativa.isEmpty()) {
                EXPECT_TRUE(telaDisponivel(i.telaAlternativa)) << i.telaAlternativa.toStdString();
            }
            if (i.naoConstruida) {
                // The README has to contain the caption letter for letter, apart from spaces at
                // its ends, so renaming a menu entry that is not built means editing the README
                // too.
                EXPECT_TRUE(fora.contains(i.legenda.trimmed())) << "not in the README: " << i.legenda.toStdString();
            }
        }
        const QSet<QString> porNome = telasAbertasPorNome();
        // If the scan found nothing, for instance because the calls changed their form, the loop
        // below would pass without checking a screen. At least six names are asked for.
        EXPECT_GT(porNome.size(), 5);
        for (const QString &classe : porNome)
            EXPECT_TRUE(telaDisponivel(classe)) << classe.toStdString();
    }
    EXPECT_EQ(registers::reimpressaoCupom(), nullptr);
    EXPECT_EQ(registers::registroCnpj(), nullptr);
    EXPECT_EQ(servicosMenu().emissorFiscal, nullptr);
    EXPECT_EQ(delivery::servicoIFood(), nullptr);
    EXPECT_EQ(settings_print::configuracaoSAT(), nullptr);
    EXPECT_TRUE(telasRegistradas().isEmpty());

    // Without the gateway setting there is no lookup client: the customer screen says which setting enables it.
    instalacao().urlConsultaCnpj.clear();
    // A second object in the same process also shows that the wiring can be made again after it
    // was taken back.
    app::Servicos s(testsupport::db());
    // Just the lookup depends on the address: the receipt reprint is installed all the same.
    EXPECT_EQ(registers::registroCnpj(), nullptr);
    EXPECT_NE(registers::reimpressaoCupom(), nullptr);
}

namespace {

// Adds to the wiring fixture an emptied set of customer and sales tables, and a logged-in operator
// who may open the customer screens.
class wiring_cliente : public servicos {
protected:
    void SetUp() override
    {
        servicos::SetUp();
        apoio::limpa();
        // Rows that point at others go first: entries and closings before sales, sales before
        // customers. The companies let go of their city before the cities are deleted.
        db().execRaw(QStringLiteral(
            "delete from caixaitem; delete from encerravendaitem; delete from encerravenda; delete from creceber; "
            "delete from vendaitem; delete from venda; delete from movimentocontacliente; delete from clientes; "
            "delete from bairro; delete from convenio; delete from reserva_id; delete from formapgto where emp_001 = 1; delete from materiais where emp_001 = 1; "
            "update empresas set cid_001 = null; delete from ceps; delete from cidades;"));
        apoio::insere({10, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), QStringLiteral("op"), true, 4, false,
                       {QStringLiteral("b_acesso_clientes")}});
        apoio::sessao(10, QStringLiteral("Operador"), QStringLiteral("OPERADOR"), 1);
    }
    static core::Connection &db() { return testsupport::db(); }
};

} // namespace

// "REIMPRIMIR CUPOM" of the purchase history, through the reprint the program installs: a status-4 line of a
// closed credit sale prints that sale's receipt on the cash printer; a paid line prints nothing, and without an
// open cash register the closing form's message stops it.
TEST_F(wiring_cliente, PurchaseHistoryReprintsTheClosedCreditSaleOnTheCashPrinter)
{
    // Two sales of customer 5 that differ in what was paid: sale 100 owes its 40.00 (receivable in
    // status 4, paid 0) and sale 101 has paid all of its 30.50 (status 7). The entries of session
    // 5 carry the closing numbers 901 and 902 as their item numbers.
    db().execRaw(QStringLiteral(R"(
insert into caixa (id_caixa, id_empresa, id_usuario, id_situacao, valor_inicial, data_abertura) values (5, 1, 10, 4, 0, localtimestamp);
insert into formapgto (for_001, emp_001, for_002, sfi_codigo, b_fiado, sit_001) values (1, 1, 'FIADO', 5, true, 4);
insert into materiais (mat_001, emp_001, mat_003, mat_008) values (3, 1, 'PIZZA GRANDE', 40.00);
insert into clientes (cli_001, emp_001, cli_002, sit_001) values (5, 1, 'LEA', 4);
insert into venda (ven_001, emp_001, cli_001, ven_024, sit_001, ven_009, ven_004) values
  (100, 1, 5, 'P', 1, 40.00, localtimestamp), (101, 1, 5, 'P', 1, 30.50, localtimestamp);
insert into vendaitem (emp_001, ven_001, ite_001, mat_001, ite_002, ite_003, ite_005, desconto, acrescimo, sit_001, item_fracionado)
  values (1, 100, 1, 3, 1, 40.00, 40.00, 0, 0, 4, 0), (1, 101, 1, 3, 1, 30.50, 30.50, 0, 0, 4, 0);
insert into encerravenda (enc_001, emp_001, ven_001, for_001, enc_003) values (901, 1, 100, 1, 40.00), (902, 1, 101, 1, 30.50);
insert into caixaitem (id_caixa, id_empresa, item, tipo_movimento, valor, id_venda) values
  (5, 1, 901, 'E', 40.00, 100), (5, 1, 902, 'E', 30.50, 101);
insert into creceber (id_empresa, id_cliente, id_venda, data, valor_nota, valor, valor_pago, data_vencimento, id_situacao) values
  (1, 5, 100, localtimestamp, 40.00, 40.00, 0, current_date + 30, 4),
  (1, 5, 101, localtimestamp, 30.50, 30.50, 30.50, current_date, 7);
)"));
    settings_print::ImpressorasPOS impressoras;
    testsupport::CapturePrinter captura{pasta.caminho()};
    settings_print::chaves::CXMODOIMPCAIXA.gravar(int(settings_print::mdEscPos));
    settings_print::chaves::PRE_FECHAMENTOPDVCKIMPCUPOM.gravar(true);
    // The printer set is handed over by address, so it has to stay alive until the call with
    // nullptr further down withdraws it.
    settings_print::setImpressorasPOS(&impressoras);
    captura.observa(impressoras.DAZuPosPrinter1);
    captura.gravaLayout(QStringLiteral("CAIXA"), 48);

    app::Servicos s(db());
    {
        registers::TfrmDetalheCliente f(nullptr, 5);
        f.show();
        // The rows are picked by index below, so both have to be there.
        ASSERT_EQ(f.qrHistorico->rowCount(), 2);
        f.grHistorico->setCurrentIndex(f.qrHistorico->index(1, 0)); // sale 101, paid
        f.acReimprimirCupom->trigger();
        EXPECT_TRUE(captura.impressoes().isEmpty());
        f.grHistorico->setCurrentIndex(f.qrHistorico->index(0, 0)); // sale 100, open
        f.acReimprimirCupom->trigger(); // no cash register of the user: the closing form's message stops it
        // Session 5 of this user is open in the table, yet the message comes: what the reprint
        // goes by is the session number in RecProj, which is set a few lines below.
        EXPECT_EQ(apoio::mensagens(dialogos), QStringList{QStringLiteral("Não existe caixa aberto para o usuário Operador!")});
        EXPECT_TRUE(captura.impressoes().isEmpty());
        // Cleared so that the check for no messages after the block covers the last reprint alone.
        dialogos.clear();
        RecProj().iIDCaixa = 5;
        f.acReimprimirCupom->trigger();
    }
    settings_print::setImpressorasPOS(nullptr);
    EXPECT_TRUE(apoio::mensagens(dialogos).isEmpty()) << qPrintable(apoio::mensagens(dialogos).join(QLatin1Char('|')));
    // Exactly one print over the three triggers, and it has to be there before its text is read.
    ASSERT_EQ(captura.impressoes().size(), 1);
    const QString recibo = QString::fromLatin1(captura.impressoes()[0]);
    EXPECT_TRUE(recibo.contains(QStringLiteral("PIZZA GRANDE"))) << qPrintable(recibo);
    EXPECT_TRUE(recibo.contains(QStringLiteral("40,00"))) << qPrintable(recibo);
}

// "Novo Sintegra (F1)" through the gateway of the installation's settings, on the loopback registry.
TEST_F(wiring_cliente, NewCompanyCustomerFromTheInstallationsGateway)
{
    testsupport::FakeCnpjRegistry registro;
    QJsonObject r;
    r.insert(QStringLiteral("razao_social"), QStringLiteral("PADARIA BOM PAO LTDA"));
    r.insert(QStringLiteral("nome_fantasia"), QStringLiteral("BOM PAO"));
    r.insert(QStringLiteral("logradouro"), QStringLiteral("RUA DAS FLORES"));
    r.insert(QStringLiteral("numero"), QStringLiteral("120"));
    r.insert(QStringLiteral("cep"), QStringLiteral("12227-000"));
    r.insert(QStringLiteral("uf"), QStringLiteral("SP"));
    // Both phones come in one text. Saved, they are split at the slash and lose the space after
    // the area code: (11)1234-5678 in cli_012 and (11)8765-4321 in cli_013.
    r.insert(QStringLiteral("telefone"), QStringLiteral("(11) 1234-5678 / (11) 8765-4321"));
    r.insert(QStringLiteral("bairro"), QStringLiteral("Jardim Aquário"));
    r.insert(QStringLiteral("municipio"), QStringLiteral("São José dos Campos"));
    registro.responde(QStringLiteral("11222333000181"), r);
    // The city is stored without accents and in capitals, while the registry answers "São José dos
    // Campos"; the form has to match the two and take code 3549904. The insert selects from
    // estados, so it needs the SP row to be there.
    db().execRaw(QStringLiteral("insert into cidades (cid_001, cid_002, est_001) select 3549904, 'SAO JOSE DOS CAMPOS', est_001 "
                                "from estados where est_003 = 'SP'"));
    instalacao().urlConsultaCnpj = registro.baseUrl();
    instalacao().caConsultaCnpj = testsupport::TestCertificates::instance().caCert;
    app::Servicos s(db());

    registers::TfrmDetalheCliente f(nullptr, 0);
    f.show();
    f.btCancelar->click();
    // The answers are queued before the click, because the prompt and the dialog run inside it.
    dialogos.answerPrompt(QStringLiteral("11.222.333/0001-81"));
    dialogos.answerDialog([&registro](QDialog *d) {
        // The cast is unchecked, so the dialog that this answer meets has to be the captcha form.
        // The code is read from the registry while the dialog is open, not when the answer is
        // queued.
        auto *c = static_cast<registers::TfrmCaptcha *>(d);
        c->edCaptcha->setText(registro.captcha);
        c->btOK->click();
        return c->result();
    });
    f.btNovoSintegra->click();
    EXPECT_TRUE(apoio::mensagens(dialogos).isEmpty()) << qPrintable(apoio::mensagens(dialogos).join(QLatin1Char('|')));
    EXPECT_EQ(f.edBairroDesc->text(), QStringLiteral("Jardim Aquário"));
    // The district keeps the registry's spelling, while the city shows the name held in the table.
    EXPECT_EQ(f.edCidadeDesc->text(), QStringLiteral("SAO JOSE DOS CAMPOS"));
    f.edRgIe->setText(QStringLiteral("123456"));
    f.btSalvar->click();
    // In SQL joining a null with || gives null, so this one comparison also shows that none of the
    // columns was left empty. SetUp deleted the districts, so the joined one was created by the
    // save, with fee 0.00 and status 4.
    EXPECT_EQ(apoio::valor(QStringLiteral(
                  "select c.cli_002 || '/' || c.cli_003 || '/' || c.cep_004 || '/' || c.cli_008 || '/' || c.cep_002 || '/' || "
                  "c.uf || '/' || c.cli_012 || '/' || c.cli_013 || '/' || b.bai_002 || '/' || b.bai_003 || '/' || b.sit_001 "
                  "|| '/' || c.cid_001 from clientes c join bairro b on b.bai_001 = c.bai_001 and b.emp_001 = c.emp_001"))
                  .toString(),
              QStringLiteral("PADARIA BOM PAO LTDA/BOM PAO/RUA DAS FLORES/120/12227-000/SP/(11)1234-5678/(11)8765-4321/"
                             "Jardim Aquário/0.00/4/3549904"));
}

// Without the setting the lookup names it, and the new company record keeps the typed CNPJ.
TEST_F(wiring_cliente, WithoutTheGatewayTheLookupNamesTheSetting)
{
    instalacao().urlConsultaCnpj.clear();
    app::Servicos s(db());
    registers::TfrmDetalheCliente f(nullptr, 0);
    f.show();
    f.btCancelar->click();
    dialogos.answerPrompt(QStringLiteral("11.222.333/0001-81"));
    f.btNovoSintegra->click();
    ASSERT_EQ(apoio::mensagens(dialogos).size(), 1);
    const QString texto = apoio::mensagens(dialogos)[0];
    EXPECT_TRUE(texto.contains(QStringLiteral("ConsultaCnpj")) && texto.contains(QStringLiteral("INSTALACAO.INI")))
        << qPrintable(texto);
    // Trying again would not help without the setting, so the text must not invite the user to.
    EXPECT_FALSE(texto.contains(QStringLiteral("Tente Novamente")));
    EXPECT_EQ(f.edCpfCnpj->text(), QStringLiteral("11.222.333/0001-81"));
    EXPECT_EQ(f.cbTipoPessoa->currentData().toString(), QStringLiteral("J"));
}
