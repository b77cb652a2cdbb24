// The terminal settings screen driven headless: defaults of a new terminal, the generic load and save against the
// key catalogue, the confirmation's refusals before any write, the writes in the database, secrets and the company row.
#include "settings_print/uConfiguracao.h"

#include "core/AppContext.h"
#include "core/ConfiguracaoXML.h"
#include "core/DataPacket.h"
#include "core/ServicosMenu.h"
#include "testsupport/forms_apoio.h"
#include "core/uFuncoes.h"
#include "core/uFuncoesConfig.h"
#include "core/uMD5.h"
#include "core/uBuscaRegistro.h"
#include "core/uMenu.h"
#include "settings_print/ChavesConfiguracao.h"
#include "settings_print/ControlesConfiguracao.h"
#include "platform/DAZuEscPos.h"
#include "settings_print/LayoutImpressoraPOS.h"
#include "testsupport/ScriptedDialogs.h"
#include "testsupport/TelaConfiguracaoTeste.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace settings_print;
using core::MsgResult;

namespace {

// Gives each test a temporary application directory, company 1 in a known state, company 2 as the
// outsider and a signed-in user who may open the screen. Tests open the screen with abre(), change
// controls, end with confirma() and then look at the file, the database and the recorded dialogs.
class TelaConfiguracao : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        testsupport::preparaTelaConfiguracao(dir.path());
        // Rows that refer to others go first: ceps, cidades, estados, paises. Address ids from 900
        // up belong to the tests. Company 1 is updated, not inserted, so its row must already
        // exist.
        apoio::db().execRaw(QStringLiteral(
            "delete from formapgto; delete from configuracoes; delete from clientes; delete from series; "
            "delete from ceps where cep_001 >= 900; delete from cidades where cid_001 >= 900; "
            "delete from estados where est_001 >= 900; delete from paises where pai_001 >= 900; "
            "update empresas set emp_002 = 'GASTREL LTDA', emp_003 = 'GASTREL', emp_004 = '12.345.678/0001-95', "
            "emp_012 = 1, numero_comanda_inicio = 1, numero_comanda_fim = 999, b_pdv_coletivo = false, "
            "b_pdv_nao_coletivo = true, utiliza_ifood = false, tipo_calculo_juros = 1, id_conta_padrao_cpagar_nfe = null, "
            "password_viviv = null, utiliza_viviv = false, cid_001 = null, cep_002 = null, cep_004 = null "
            "where emp_001 = 1"));
        apoio::insereEmpresa(2, QStringLiteral("OUTRA"));
        testsupport::entraComoConfigurador();
    }
    void TearDown() override
    {
        // The services are global and outlive a test. Some tests store a lambda or a pointer that
        // refers to their own local variables, so leaving them installed would let a later test
        // call into dead objects.
        core::servicosMenu() = {};
        core::setAppDir(QString());
    }

    QString arquivo() const { return dir.filePath(QStringLiteral("CONF/CONFIGURACAO.XML")); }

    static std::unique_ptr<TfrmConfiguracao> abre() { return testsupport::abreTelaConfiguracao(); }
    // Answers Yes to "Confirma as alterações?" and confirms.
    void confirma(TfrmConfiguracao &f)
    {
        // The answer is queued before the click because the question is shown while click() is
        // still running.
        dialogos.answer(MsgResult::Yes);
        f.btConfirmar->click();
    }
    static bool temLinha(const QString &arq, const QString &chave)
    {
        // A missing file counts as a missing row, so this can be asked before the first save.
        return QFile::exists(arq) && core::DataPacket::carregar(arq).locate(QStringLiteral("NOME"), chave) >= 0;
    }
    static QByteArray conteudo(const QString &arq)
    {
        // A file that cannot be opened reads as empty, so a "does not contain" check on it passes;
        // pair it with a check that needs real content.
        QFile f(arq);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString empresa()
    {
        // The whole row as one JSON text, so a change in any column shows up when two snapshots
        // are compared.
        return apoio::valor(QStringLiteral("select row_to_json(e)::text from empresas e where emp_001 = 1")).toString();
    }
    static QString formas()
    {
        // One text for the whole table, as id:company:fiscal:type. Form 3 of company 2 as
        // insereForma leaves it reads "3:2:true:2". The fixed order makes the texts comparable,
        // and an empty table gives an empty text.
        return apoio::valor(QStringLiteral("select string_agg(for_001 || ':' || emp_001 || ':' || emite_fiscal || ':' || "
                                           "tipo_fiscal, ',' order by emp_001, for_001) from formapgto"))
            .toString();
    }
    static void insereForma(int id, int emp)
    {
        // A new form starts with its fiscal route set, true and 2, so that clearing it to false
        // and 0 can be seen.
        apoio::db().exec(QStringLiteral("insert into formapgto (for_001, emp_001, for_002, emite_fiscal, tipo_fiscal) "
                                        "values (:id, :emp, 'DINHEIRO', true, 2)"),
                         core::Params{{QStringLiteral("id"), id}, {QStringLiteral("emp"), emp}});
    }

    QTemporaryDir dir;
    testsupport::ScriptedDialogs dialogos;
};

// Finds a control by name and type. A wrong name or type is reported with the name, but the null
// is still returned, so the caller's next use of it ends the run right after that report.
template <typename T>
T *ctl(TfrmConfiguracao &f, const char *nome)
{
    T *w = f.controle<T>(QString::fromLatin1(nome));
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

// Works out from the widget's class which kind of value the catalogue should give for it. The
// class alone does not decide for a combo box: ComboPorIndice tells whether its position or its
// text is stored.
TipoChave tipoDoControle(QWidget *w)
{
    if (qobject_cast<QCheckBox *>(w) || qobject_cast<QRadioButton *>(w))
        return TipoChave::Logico;
    if (qobject_cast<QLineEdit *>(w))
        return TipoChave::Texto;
    if (auto *c = qobject_cast<QComboBox *>(w))
        return ComboPorIndice(c->objectName()) ? TipoChave::Inteiro : TipoChave::Texto;
    if (qobject_cast<QDoubleSpinBox *>(w))
        return TipoChave::Real;
    return TipoChave::Inteiro; // spin edits and radio groups
}

// The search is recursive and also meets the inner edits of combo and spin boxes. Those have no
// "Tag" property, which reads as 0, so only the controls marked with 1 are returned.
QList<QWidget *> controlesComTag(const QWidget &f)
{
    QList<QWidget *> l;
    for (QWidget *w : f.findChildren<QWidget *>())
        if (w->property("Tag").toInt() == 1)
            l << w;
    return l;
}

} // namespace

// A new terminal shows the documented defaults and confirming writes them; the rest shows empty, 0 or unchecked.
TEST_F(TelaConfiguracao, NovoTerminalMostraEGravaOsPadroes)
{
    auto f = abre();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Configurações "));
    EXPECT_EQ(f->pnCabecalho->text(), QStringLiteral("Geral"));
    EXPECT_EQ(ctl<QComboBox>(*f, "CBBALANCAPORTASERIAL")->currentText(), QStringLiteral("COM1"));
    EXPECT_EQ(ctl<QComboBox>(*f, "CBBALANCABAUD")->currentText(), QStringLiteral("9600"));
    EXPECT_EQ(ctl<QComboBox>(*f, "CBBALANCADATABITS")->currentText(), QStringLiteral("8"));
    EXPECT_EQ(ctl<QSpinBox>(*f, "EDBALANCATIMEOUT")->value(), 2000);
    EXPECT_EQ(ctl<QLineEdit>(*f, "edNFCeAguardar")->text(), QStringLiteral("1"));
    EXPECT_EQ(ctl<QLineEdit>(*f, "edNFCeTentativas")->text(), QStringLiteral("5"));
    EXPECT_EQ(ctl<QLineEdit>(*f, "edNFCeIntervalo")->text(), QStringLiteral("1"));
    EXPECT_EQ(ctl<QLineEdit>(*f, "edNFCeTimeout")->text(), QStringLiteral("20"));
    EXPECT_EQ(ctl<QLineEdit>(*f, "edSATVersaoLayout")->text(), QStringLiteral("0,07"));
    // The screen shows names, but the reader returns numbers: after the confirmation below "ve400"
    // is read as 3 and "veqr200" as 2.
    EXPECT_EQ(ctl<QComboBox>(*f, "cbNFCeVersaoDF")->currentText(), QStringLiteral("ve400"));
    EXPECT_EQ(ctl<QComboBox>(*f, "cbNFCeVersaoQR")->currentText(), QStringLiteral("veqr200"));
    EXPECT_FALSE(ctl<QCheckBox>(*f, "CKVERSAONOVA")->isChecked());
    EXPECT_EQ(ctl<QLineEdit>(*f, "edNFCeFormatoAlerta")->text(), QString()); // the load replaces the design text
    EXPECT_EQ(ctl<QComboBox>(*f, "cbSSLType")->currentIndex(), 0);
    EXPECT_EQ(f->edRazaoSocial->text(), QStringLiteral("GASTREL LTDA"));
    // The company row must already be in edit state when the screen appears, since its fields are
    // changed through the same form.
    EXPECT_TRUE(f->qrEmpresa.editando());

    confirma(*f);
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    const QString a = arquivo();
    // The raw readers get an empty text or 0 as default, so a missing row fails here. The key
    // objects would hide it behind their own defaults.
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("CBBALANCAPORTASERIAL"), a, QString()), QStringLiteral("COM1"));
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("CBBALANCABAUD"), a, QString()), QStringLiteral("9600"));
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("CBBALANCADATABITS"), a, QString()), QStringLiteral("8"));
    EXPECT_EQ(core::LerIntegerConfig(QStringLiteral("EDBALANCATIMEOUT"), a, 0), 2000);
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("EDNFCEAGUARDAR"), a, QString()), QStringLiteral("1"));
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("EDNFCETENTATIVAS"), a, QString()), QStringLiteral("5"));
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("EDNFCEINTERVALO"), a, QString()), QStringLiteral("1"));
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("EDNFCETIMEOUT"), a, QString()), QStringLiteral("20"));
    EXPECT_EQ(core::LerStringConfig(QStringLiteral("EDSATVERSAOLAYOUT"), a, QString()), QStringLiteral("0,07"));
    EXPECT_EQ(chaves::CBNFCEVERSAODF.lerDe(a), 3);
    EXPECT_EQ(chaves::CBNFCEVERSAOQR.lerDe(a), 2);
    // First item, 0 and empty text leave no row: each reader gets its own default.
    EXPECT_FALSE(temLinha(a, QStringLiteral("CBSSLTYPE")));
    // These are the readers' defaults and may differ from the screen: cbSSLType showed position 0,
    // yet its reader returns 1.
    EXPECT_EQ(chaves::CBSSLTYPE.lerDe(a), 1);
    EXPECT_EQ(chaves::EDNFCENUMEROVIAS.lerDe(a), 1);
    EXPECT_EQ(chaves::EDORCAMENTODIASVALIDADE.lerDe(a), 30);
    EXPECT_TRUE(temLinha(a, QStringLiteral("CKVERSAONOVA"))); // a check box always keeps its row
}

// Stored values set back to the first item, 0 or an empty text remove their rows.
TEST_F(TelaConfiguracao, PrimeiroItemZeroETextoVazioApagamALinha)
{
    // The rows are written before the screen opens, as it reads them while being shown.
    core::CriaArquivoConfig(arquivo());
    core::GravaIntegerConfig(QStringLiteral("CBNFCEHTTPLIB"), 2, arquivo());
    core::GravaIntegerConfig(QStringLiteral("EDNFCENUMEROVIAS"), 3, arquivo());
    core::GravaStringConfig(QStringLiteral("EDEMAILFECHAMENTOCAIXA"), QStringLiteral("caixa@gastrel.com"), arquivo());
    auto f = abre();
    // Checks that the stored values were really loaded; otherwise the missing rows at the end
    // could come from a load that never happened.
    ASSERT_EQ(ctl<QComboBox>(*f, "cbNFCEHttpLib")->currentIndex(), 2);
    ASSERT_EQ(ctl<QSpinBox>(*f, "EDNFCENUMEROVIAS")->value(), 3);
    ASSERT_EQ(ctl<QLineEdit>(*f, "edEmailFechamentoCaixa")->text(), QStringLiteral("caixa@gastrel.com"));
    ctl<QComboBox>(*f, "cbNFCEHttpLib")->setCurrentIndex(0);
    ctl<QSpinBox>(*f, "EDNFCENUMEROVIAS")->setValue(0);
    ctl<QLineEdit>(*f, "edEmailFechamentoCaixa")->clear();
    confirma(*f);
    for (const char *k : {"CBNFCEHTTPLIB", "EDNFCENUMEROVIAS", "EDEMAILFECHAMENTOCAIXA"})
        EXPECT_FALSE(temLinha(arquivo(), QString::fromLatin1(k))) << k;
    // The reader now returns 3, which is neither the old 2 nor the chosen position 0, so the row
    // is really gone.
    EXPECT_EQ(chaves::CBNFCEHTTPLIB.lerDe(arquivo()), 3);
    EXPECT_EQ(chaves::EDNFCENUMEROVIAS.lerDe(arquivo()), 1);
    EXPECT_EQ(chaves::EDEMAILFECHAMENTOCAIXA.lerDe(arquivo()), QString());
}

// Every settings control names a key of the catalogue of the same kind, and every key the screen owns has a control.
TEST_F(TelaConfiguracao, ControlesConferemComOCatalogo)
{
    // The verified right lets the constructor pass without asking a supervisor. The form is never
    // shown, since this test needs its controls and not their values.
    core::ArgumentosTela a;
    a.permissaoVerificada = QStringLiteral("b_acesso_configuracao");
    TfrmConfiguracao f(nullptr, -1, a);
    QSet<QString> vistas;
    for (QWidget *w : controlesComTag(f)) {
        // Object names are in mixed case while catalogue names are in upper case, so the names are
        // folded before they are looked up.
        const QString chave = w->objectName().toUpper();
        const EntradaChave *e = EntradaDaChave(chave);
        ASSERT_NE(e, nullptr) << qPrintable(w->objectName());
        EXPECT_EQ(e->origem, OrigemChave::Controle) << qPrintable(chave);
        EXPECT_EQ(int(e->tipo), int(tipoDoControle(w))) << qPrintable(chave);
        // Two controls whose names differ only in case would share one row, and one would
        // overwrite the other on saving.
        EXPECT_FALSE(vistas.contains(chave)) << "duplicated " << qPrintable(chave);
        vistas.insert(chave);
        if (e->segredo) {
            auto *ed = qobject_cast<QLineEdit *>(w);
            ASSERT_NE(ed, nullptr) << qPrintable(chave);
            // A secret must be a line edit that hides its text. A key newly marked as secret in
            // the catalogue fails here until its control does so too.
            EXPECT_EQ(ed->echoMode(), QLineEdit::Password) << qPrintable(chave);
        }
    }
    // The other direction: a key that the catalogue gives to a control must have been met in the
    // loop above.
    for (const EntradaChave &e : CatalogoChaves()) {
        if (e.origem == OrigemChave::Controle) {
            EXPECT_TRUE(vistas.contains(e.nome)) << "no control for " << qPrintable(e.nome);
        }
    }
    // Change this count together with the pages when one is added or removed.
    EXPECT_EQ(f.pgPrincipal->count(), 22);
}

// Every control given a value that is not its default is written and read back; every key written by name has its row.
TEST_F(TelaConfiguracao, TodasAsChavesSaoGravadasERelidas)
{
    // Item 1 is chosen in every radio group below, the printing modes included. With a layout
    // stored for each logical printer, no ESC/POS choice can make the confirmation refuse.
    for (const ImpressoraLogica &imp : ImpressorasLogicas())
        GravarLayoutImpressora(CaminhoLayoutImpressora(imp.nome), LayoutImpressora::PadraoConfiguracao());
    // The default customer code is checked against the table, so code 5 needs a real customer of
    // company 1.
    apoio::db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002) values (5, 1, 'CLIENTE PADRAO')"));
    QHash<QString, QVariant> dados;
    {
        auto f = abre();
        for (QWidget *w : controlesComTag(*f)) {
            const QString chave = w->objectName().toUpper();
            QVariant v;
            if (auto *e = qobject_cast<QLineEdit *>(w)) {
                // Each text holds its own key, so two keys swapped in saving or loading are
                // noticed. The customer code is the exception, as it must be an existing number.
                e->setText(chave == QLatin1String("CODCLIENTEPADRAO") ? QStringLiteral("5") : QStringLiteral("v_") + chave);
                v = e->text();
            } else if (auto *e = qobject_cast<QComboBox *>(w)) {
                // An editable combo takes free text, the others only a position. Position 1 is
                // used because position 0 leaves no row behind.
                if (e->isEditable()) {
                    e->setCurrentText(QStringLiteral("t_") + chave);
                    v = e->currentText();
                } else {
                    e->setCurrentIndex(1);
                    v = e->currentIndex();
                }
            } else if (auto *e = qobject_cast<QCheckBox *>(w)) {
                e->setChecked(true);
                v = true;
            } else if (qobject_cast<QRadioButton *>(w)) {
                // Buttons of a group exclude each other, so checking each in turn would leave just
                // the last one set. They get no entry in dados, and one is chosen by name after
                // the loop.
                continue;
            } else if (auto *e = qobject_cast<QDoubleSpinBox *>(w)) {
                // 12.5 has an exact binary form, so it can be compared for equality after the trip
                // through the file.
                e->setValue(12.5);
                v = 12.5;
            } else if (auto *e = qobject_cast<QSpinBox *>(w)) {
                e->setValue(7);
                v = 7;
            } else if (auto *e = qobject_cast<TRadioGrupo *>(w)) {
                e->setItemIndex(1);
                v = 1;
            }
            dados.insert(chave, v);
        }
        ctl<QRadioButton>(*f, "RBCODBARRAPESO")->setChecked(true);
        // These queues are stored under names other than those of their controls: edImpCozinha1 as
        // CAMIMPCOZINHA and edCaminhoImp as CAMIMPARGOX. The control's name in the value shows
        // later which one filled which key.
        for (QComboBox *c : {f->edCaminhoImp, f->edImpBalcao, f->edImpCozinha1, f->edImpCozinha2, f->edImpBar1, f->edImpBar2,
                             f->edImpCaixa, f->edImpDelivery, f->edImpExtra1, f->edImpExtra2})
            c->setCurrentText(QStringLiteral("FILA_") + c->objectName());
        // Position 0 is "Sim", so the stored key must read as true and the reopened screen must
        // show "Sim".
        f->edTaxaAdicional->setCurrentIndex(0);
        f->edTaxaAdicionalComanda->setCurrentIndex(0);
        for (QComboBox *c : {f->cbModeloImpGaveta, f->cbBalancaModelo, f->cbBalancaParity, f->cbBalancaStopBits,
                             f->cbBalancaHandShaking})
            c->setCurrentIndex(2);
        f->ckCodificacaoEtiqueta->setText(QStringLiteral("2CCCC0TTTTTTDV"));
        f->TEFTransmissao->setText(QStringLiteral("/tef/req"));
        f->TEFRecepcao->setText(QStringLiteral("/tef/resp"));
        f->edtLinhaEntreExtratos->setValue(4);
        f->edtEspacoEntreLinhas->setValue(2);
        f->edtLarguraCodigoBarra->setValue(3);
        confirma(*f);
        // When the confirmation is refused, the dialog texts are printed, which tells which check
        // stopped it.
        ASSERT_EQ(f->result(), int(QDialog::Accepted)) << qPrintable(dialogos.texts().join(QLatin1Char('|')));
    }
    // The extract printer with ESC/POS support writes its own group only.
    const QSet<QString> semSuporte{QStringLiteral("EXIBIRPREVIEWEXTRATO"), QStringLiteral("LARGURA"),
                                   QStringLiteral("MARGEMTOPO"), QStringLiteral("MARGEMRODAPE"),
                                   QStringLiteral("MARGEMESQUERDA"), QStringLiteral("MARGEMDIREITA")};
    for (const EntradaChave &e : CatalogoChaves()) {
        // Keys of other origins are not written by this screen's controls or by name, so nothing
        // is claimed about them.
        if (e.origem != OrigemChave::Controle && e.origem != OrigemChave::PorNome)
            continue;
        // Checks both directions: the keys in semSuporte must have no row, the others must have
        // one.
        EXPECT_EQ(temLinha(arquivo(), e.nome), !semSuporte.contains(e.nome)) << qPrintable(e.nome);
    }
    EXPECT_EQ(chaves::CAMIMPCOZINHA.lerDe(arquivo()), QStringLiteral("FILA_edImpCozinha1"));
    EXPECT_EQ(chaves::CAMIMPARGOX.lerDe(arquivo()), QStringLiteral("FILA_edCaminhoImp"));
    EXPECT_TRUE(chaves::TAXAADICIONAL.lerDe(arquivo()));
    // PREVIEWSATFORTES is a choice of items, not a check box: the item 1 set in the loop means
    // "NÃO", so it reads as false.
    EXPECT_FALSE(chaves::PREVIEWSATFORTES.lerDe(arquivo())); // item 1 ("NÃO")
    EXPECT_EQ(chaves::TEF_TIPO.lerDe(arquivo()), 1);
    EXPECT_EQ(chaves::CBBALANCAMODELO.lerDe(arquivo()), 2);
    EXPECT_TRUE(chaves::RBCODBARRAPESO.lerDe(arquivo()));
    EXPECT_FALSE(chaves::RBCODBARRAPRECOTOTAL.lerDe(arquivo()));
    // The running program's copy of the settings must be renewed by the confirmation, without a
    // restart.
    EXPECT_EQ(core::RecProj().dTEF_REQ, QStringLiteral("/tef/req"));
    EXPECT_EQ(core::RecProj().dTEF_TIPO, 1);
    EXPECT_TRUE(core::RecProj().SincronizaNFCe);

    // A second form is opened so that the values come from the file and not from controls that
    // still hold them.
    auto f = abre();
    for (QWidget *w : controlesComTag(*f)) {
        const QString chave = w->objectName().toUpper();
        // Radio buttons have no entry in dados and are checked below by name. The two version
        // combos are left out of this comparison; the numbers stored for their defaults are
        // checked in NovoTerminalMostraEGravaOsPadroes.
        if (chave == QLatin1String("CBNFCEVERSAODF") || chave == QLatin1String("CBNFCEVERSAOQR") || !dados.contains(chave))
            continue;
        const QVariant v = dados.value(chave);
        QVariant lido;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            lido = e->text();
        else if (auto *e = qobject_cast<QComboBox *>(w))
            lido = e->isEditable() ? QVariant(e->currentText()) : QVariant(e->currentIndex());
        else if (auto *e = qobject_cast<QCheckBox *>(w))
            lido = e->isChecked();
        else if (auto *e = qobject_cast<QDoubleSpinBox *>(w))
            lido = e->value();
        else if (auto *e = qobject_cast<QSpinBox *>(w))
            lido = e->value();
        else if (auto *e = qobject_cast<TRadioGrupo *>(w))
            lido = e->itemIndex();
        EXPECT_EQ(lido, v) << qPrintable(chave);
    }
    EXPECT_TRUE(ctl<QRadioButton>(*f, "RBCODBARRAPESO")->isChecked());
    EXPECT_EQ(f->edImpBar2->currentText(), QStringLiteral("FILA_edImpBar2"));
    EXPECT_EQ(f->edTaxaAdicional->currentText(), QStringLiteral("Sim"));
    EXPECT_EQ(f->cbBalancaHandShaking->currentIndex(), 2);
    EXPECT_EQ(f->edtLinhaEntreExtratos->value(), 4);
}

// Each refusal is shown before anything is written: the file, the company row and the payment forms stay as they were.
TEST_F(TelaConfiguracao, RecusasNaoGravamNada)
{
    // The form's fiscal route is set and the fiscal menu is visible by default, so a confirmation
    // that got through would clear the route. The unchanged forms therefore prove that the refusal
    // came first.
    insereForma(1, 1);
    // One refusal: prepara makes the screen invalid, then texto and titulo are what the refusing
    // dialog must show.
    struct Caso {
        const char *nome;
        std::function<void(TfrmConfiguracao &)> prepara;
        QString texto, titulo;
    };
    const QString comanda = QStringLiteral("O número final das comandas deve ser maior que o número inicial!");
    const QString couvert = QStringLiteral("É necessário informar a mensagem do couvert!");
    const QString mfe = QStringLiteral("Dados do integrador MFE não informados!");
    const QList<Caso> casos = {
        {"comanda 1-1",
         [](TfrmConfiguracao &f) {
             // Equal limits are refused, as the last number must be greater than the first; 1-2 is
             // the smallest range starting at 1 that passes.
             f.edNumeroComandaInicio->setText(QStringLiteral("1"));
             f.edNumeroComandaFim->setText(QStringLiteral("1"));
         },
         comanda, QStringLiteral("Atenção")},
        {"comanda vazia",
         [](TfrmConfiguracao &f) {
             f.edNumeroComandaInicio->clear();
             f.edNumeroComandaFim->clear();
         },
         comanda, QStringLiteral("Atenção")},
        {"couvert mesa",
         [](TfrmConfiguracao &f) {
             ctl<QCheckBox>(f, "CKCOUVERTMESA")->setChecked(true);
             // Blanks alone count as no message.
             ctl<QLineEdit>(f, "edMensagemCouvertMesa")->setText(QStringLiteral("   "));
         },
         couvert, QStringLiteral("Atenção")},
        {"couvert comanda", [](TfrmConfiguracao &f) { ctl<QCheckBox>(f, "CKCOUVERTCOMANDA")->setChecked(true); }, couvert,
         QStringLiteral("Atenção")},
        {"tres modos de caixa",
         [](TfrmConfiguracao &f) {
             // With all three modes checked the longer text must appear. The two-mode condition
             // holds here as well, so the three-mode check has to come before it.
             f.ckPdvColetivo->setChecked(true);
             f.ckPdvNaoColetivo->setChecked(true);
             ctl<QCheckBox>(f, "ckcaixa_garcom")->setChecked(true);
         },
         QStringLiteral("NÃO É POSSÍVEL DEIXAR O PDV COLETIVO SELECIONADO E O MICRO DO GARÇOM SELECIONADO E CAIXA "
                        "INDIVIDUAL, POR FAVOR SELECIONE APENAS UMA OPÇÃO"),
         QStringLiteral("ALERTA")},
        {"dois modos de caixa",
         [](TfrmConfiguracao &f) {
             f.ckPdvColetivo->setChecked(true);
             f.ckPdvNaoColetivo->setChecked(true);
         },
         QStringLiteral("NÃO É POSSÍVEL DEIXAR O PDV COLETIVO SELECIONADO E O CAIXA INDIVIDUAL, POR FAVOR SELECIONE "
                        "APENAS UMA OPÇÃO"),
         QStringLiteral("ALERTA")},
        {"ifood client_id",
         [](TfrmConfiguracao &f) {
             f.ckUtilizaIFood->setChecked(true);
             // The secret is filled in so that client_id is the only thing missing; the next case
             // does the reverse.
             ctl<QLineEdit>(f, "edClient_secret")->setText(QStringLiteral("s"));
         },
         QStringLiteral("É necessário informar o client_id do IFood!"), QStringLiteral("Alerta")},
        {"ifood client_secret",
         [](TfrmConfiguracao &f) {
             f.ckUtilizaIFood->setChecked(true);
             ctl<QLineEdit>(f, "edClient_id")->setText(QStringLiteral("id"));
         },
         QStringLiteral("É necessário informar o client_secret do IFood!"), QStringLiteral("Alerta")},
        {"pasta MFE",
         [](TfrmConfiguracao &f) {
             ctl<QCheckBox>(f, "ckUtilizaSAT")->setChecked(true);
             ctl<TRadioGrupo>(f, "rgTipoSisSAT")->setItemIndex(1);
             // One blank folder is enough for the refusal, even though the output folder is given.
             ctl<QLineEdit>(f, "edMFEInput")->setText(QStringLiteral(" "));
             ctl<QLineEdit>(f, "edMFEOutput")->setText(QStringLiteral("/saida"));
         },
         mfe, QStringLiteral("Atenção")},
        {"impressora ESC/POS sem layout",
         [](TfrmConfiguracao &f) {
             // Both printers are in ESC/POS mode without a layout, yet a single message is
             // expected, and it names Balcão.
             ctl<TRadioGrupo>(f, "cxModoImpCaixa")->setItemIndex(mdEscPos);
             ctl<TRadioGrupo>(f, "cxModoImpBalcao")->setItemIndex(mdEscPos);
         },
         QStringLiteral("A impressora Balcão foi definida como ESC/POS porém esta não foi configurada! Faça a "
                        "configuração antes de continuar"),
         QStringLiteral("Atenção")},
        {"pasta de backup", [](TfrmConfiguracao &f) { ctl<QCheckBox>(f, "ckBackupAutomatico")->setChecked(true); },
         QStringLiteral("O diretório do backup não pode ser vazio, se tiver marcado a opção executar Backup "
                        "Automaticamente nesse computador, Por favor define um local para o backup ser executado"),
         QStringLiteral("alerta")},
    };
    // Taken once before the loop: since no case may write, the same snapshots hold for all of
    // them.
    const QString antesEmpresa = empresa();
    const QString antesFormas = formas();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        dialogos.clear();
        auto f = abre();
        c.prepara(*f);
        confirma(*f);
        // Exactly two dialogs, the question and one refusal: the checks stop at the first failure.
        ASSERT_EQ(dialogos.count(), 2);
        EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Confirma as alterações?"));
        EXPECT_EQ(dialogos.shown()[1].text, c.texto);
        EXPECT_EQ(dialogos.shown()[1].title, c.titulo);
        // The form stays open, so the user can correct the value without typing the rest again.
        EXPECT_TRUE(f->isVisible());
        // Opening the screen must not create the file either, or this would fail before the
        // refusal is tested.
        EXPECT_FALSE(QFile::exists(arquivo()));
        EXPECT_EQ(empresa(), antesEmpresa);
        EXPECT_EQ(formas(), antesFormas);
        EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from configuracoes")).toInt(), 0);
        f->btCancelar->click();
    }
}

// A comanda range 1-2 is accepted; none of the three cash-register modes makes the company collective.
TEST_F(TelaConfiguracao, ComandaValidaENenhumModoTornaColetivo)
{
    auto f = abre();
    f->edNumeroComandaInicio->setText(QStringLiteral("1"));
    f->edNumeroComandaFim->setText(QStringLiteral("2"));
    // The company starts with the collective mode off, so unchecking this one leaves no
    // cash-register mode chosen.
    f->ckPdvNaoColetivo->setChecked(false);
    confirma(*f);
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    // The box on the form is changed as well, not just the stored column, so screen and row agree.
    EXPECT_TRUE(f->ckPdvColetivo->isChecked());
    EXPECT_EQ(apoio::valor(QStringLiteral("select numero_comanda_inicio || '-' || numero_comanda_fim || ':' || b_pdv_coletivo "
                                          "|| ':' || b_pdv_nao_coletivo from empresas where emp_001 = 1"))
                  .toString(),
              QStringLiteral("1-2:true:false"));
    // The company names held for the running session are renewed from the saved row.
    EXPECT_EQ(core::RecProj().sEmp, QStringLiteral("GASTREL LTDA"));
    EXPECT_EQ(core::RecProj().sEmpFantasia, QStringLiteral("GASTREL"));
}

// With the fiscal menu shown, every confirmation clears the fiscal route of the company's payment forms, and only hers.
TEST_F(TelaConfiguracao, MenuFiscalVisivelLimpaRotaDasFormasDaEmpresa)
{
    insereForma(1, 1);
    insereForma(2, 1);
    // The form of company 2 is the control: its route must survive all three confirmations.
    insereForma(3, 2);
    core::CriaArquivoConfig(arquivo());
    core::GravaBooelanConfig(QStringLiteral("CKOCULTAR_MENU_FISCAL"), true, arquivo());
    {
        auto f = abre(); // hidden fiscal menu: the routes stay
        confirma(*f);
        EXPECT_EQ(formas(), QStringLiteral("1:1:true:2,2:1:true:2,3:2:true:2"));
    }
    auto f = abre();
    // The screen opened with the menu hidden; the value at the moment of confirming decides, not
    // the one that was loaded.
    ctl<QCheckBox>(*f, "ckOcultar_menu_fiscal")->setChecked(false);
    confirma(*f);
    EXPECT_EQ(formas(), QStringLiteral("1:1:false:0,2:1:false:0,3:2:true:2"));
    // The routes are set again behind the screen's back, so that the next confirmation, with no
    // change made on the form, has something to clear.
    apoio::db().execRaw(QStringLiteral("update formapgto set emite_fiscal = true, tipo_fiscal = 1 where emp_001 = 1"));
    auto g = abre(); // nothing changed on the screen: cleared again
    confirma(*g);
    EXPECT_EQ(formas(), QStringLiteral("1:1:false:0,2:1:false:0,3:2:true:2"));
}

// The terminal's copy is inserted, then updated; secrets are kept protected in the file and in the copy.
TEST_F(TelaConfiguracao, CopiaDoTerminalESegredos)
{
    const QString terminal = core::NomeDoTerminal();
    const QString csc = QStringLiteral("CSC-SEGREDO-4821");
    {
        auto f = abre();
        ctl<QLineEdit>(*f, "EDNFCETOKEN")->setText(csc);
        confirma(*f);
    }
    const core::Params p{{QStringLiteral("t"), terminal}};
    EXPECT_EQ(apoio::db().exec(QStringLiteral("select count(*) from configuracoes where terminal = :t"), p).field(0, 0).asInt(), 1);
    QString copia = apoio::db().exec(QStringLiteral("select configuracao from configuracoes where terminal = :t"), p).field(0, 0).asString();
    // The database copy equals the file byte for byte, so a secret protected in one is protected
    // in the other.
    EXPECT_EQ(copia.toUtf8(), conteudo(arquivo()));
    EXPECT_FALSE(copia.contains(csc));
    EXPECT_FALSE(conteudo(arquivo()).contains(csc.toUtf8()));
    // Reading through the key object undoes the protection, so callers get the clear value while
    // the file never shows it.
    EXPECT_EQ(chaves::EDNFCETOKEN.ler(), csc);
    {
        auto f = abre();
        EXPECT_EQ(ctl<QLineEdit>(*f, "EDNFCETOKEN")->text(), csc);
        // Changes one setting so that the second save differs from the first; the copy must follow
        // it.
        ctl<QCheckBox>(*f, "CKVERSAONOVA")->setChecked(true);
        confirma(*f);
    }
    // Counted without the terminal filter: a second save that inserted a row, under this or
    // another name, would give 2.
    EXPECT_EQ(apoio::db().exec(QStringLiteral("select count(*) from configuracoes")).field(0, 0).asInt(), 1);
    copia = apoio::db().exec(QStringLiteral("select configuracao from configuracoes where terminal = :t"), p).field(0, 0).asString();
    EXPECT_EQ(copia.toUtf8(), conteudo(arquivo()));
    EXPECT_TRUE(chaves::CKVERSAONOVA.lerDe(arquivo()));
}

// A secret kept in the clear by an older file is shown and rewritten protected.
TEST_F(TelaConfiguracao, SegredoEmClaroDeArquivoAntigoEhProtegido)
{
    core::CriaArquivoConfig(arquivo());
    // The raw writer does not protect the value, which is how this test gets a clear secret into
    // the file.
    core::GravaStringConfig(QStringLiteral("EDSATCODATIVACAO"), QStringLiteral("ATIVA-998877"), arquivo());
    auto f = abre();
    EXPECT_EQ(ctl<QLineEdit>(*f, "EDSATCODATIVACAO")->text(), QStringLiteral("ATIVA-998877"));
    // Nothing is edited before confirming: the save alone has to replace the clear text.
    confirma(*f);
    EXPECT_FALSE(conteudo(arquivo()).contains("ATIVA-998877"));
    EXPECT_EQ(chaves::EDSATCODATIVACAO.ler(), QStringLiteral("ATIVA-998877"));
    EXPECT_FALSE(apoio::valor(QStringLiteral("select configuracao from configuracoes")).toString().contains(QStringLiteral("ATIVA-998877")));
}

// The delivery-app password is stored as its SaltPassword digest, never in the clear, and never shown.
TEST_F(TelaConfiguracao, SenhaDoAplicativoGuardadaComoDigest)
{
    const QString senha = QStringLiteral("lumerio-Senha-77");
    {
        auto f = abre();
        f->CkUtilizaLumerio->setChecked(true);
        // setChecked does not emit clicked, so the handler that enables the password edit is
        // called by hand.
        f->CkUtilizaLumerioClick();
        EXPECT_TRUE(f->edSenhaViviv->isEnabled());
        EXPECT_EQ(f->edSenhaViviv->echoMode(), QLineEdit::Password);
        f->edSenhaViviv->setText(senha);
        confirma(*f);
        ASSERT_EQ(f->result(), int(QDialog::Accepted));
    }
    const QString armazenada = apoio::valor(QStringLiteral("select password_viviv from empresas where emp_001 = 1")).toString();
    // The digest is the same each time for the same password, which is why it can be compared here
    // and recognised later.
    EXPECT_EQ(armazenada, core::SaltPassword(senha));
    EXPECT_TRUE(EhDigestSenhaAplicativo(armazenada));
    // A stored digest must be sent unchanged; digesting it again would give a value that no longer
    // matches the password.
    EXPECT_EQ(SenhaAplicativoParaEnvio(armazenada), armazenada);
    EXPECT_FALSE(empresa().contains(senha));
    EXPECT_FALSE(apoio::valor(QStringLiteral("select configuracao from configuracoes")).toString().contains(senha));
    // Looks through every file below the application directory, not just the settings file, so a
    // log that repeats the password fails too.
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(conteudo(it.next()).contains(senha.toUtf8())) << qPrintable(it.filePath());
    auto f = abre();
    // The stored digest is not put into the edit. An empty edit therefore says nothing about
    // whether a password exists.
    EXPECT_EQ(f->edSenhaViviv->text(), QString());
    EXPECT_EQ(f->edUsuarioViviv->text(), QString());
}

// A clear password of an older version is sent digested and replaced by its digest at the next save.
TEST_F(TelaConfiguracao, SenhaAntigaEmClaroEhTrocadaPeloDigest)
{
    apoio::db().execRaw(QStringLiteral("update empresas set password_viviv = 'antiga123' where emp_001 = 1"));
    // The short text is not recognised as a digest, which is what makes it go through SaltPassword
    // both on sending and on saving.
    EXPECT_FALSE(EhDigestSenhaAplicativo(QStringLiteral("antiga123")));
    EXPECT_EQ(SenhaAplicativoParaEnvio(QStringLiteral("antiga123")), core::SaltPassword(QStringLiteral("antiga123")));
    auto f = abre();
    EXPECT_EQ(f->edSenhaViviv->text(), QString());
    // Confirming with the password edit empty must not erase the stored password; here it only
    // changes its form.
    confirma(*f);
    EXPECT_EQ(apoio::valor(QStringLiteral("select password_viviv from empresas where emp_001 = 1")).toString(),
              core::SaltPassword(QStringLiteral("antiga123")));
}

// Typing a customer code runs the check on each digit; a code no customer has is refused and emptied.
TEST_F(TelaConfiguracao, ClientePadraoConferidoACadaDigito)
{
    // The codes build on each other: typing 1, 2, 3 passes through 1 (ANA), 12 (JOAO) and 123,
    // which exists but belongs to company 2.
    apoio::db().execRaw(QStringLiteral("insert into clientes (cli_001, emp_001, cli_002) values (1, 1, 'ANA'), (12, 1, 'JOAO'), "
                                       "(123, 2, 'OUTRA EMPRESA')"));
    auto f = abre();
    auto *ed = ctl<QLineEdit>(*f, "CODCLIENTEPADRAO");
    ed->setFocus();
    QTest::keyClick(ed, Qt::Key_1);
    EXPECT_EQ(f->lbCliente->text(), QStringLiteral("ANA"));
    EXPECT_EQ(f->idClientePadrao(), 1);
    QTest::keyClick(ed, Qt::Key_2);
    EXPECT_EQ(f->lbCliente->text(), QStringLiteral("JOAO"));
    EXPECT_EQ(f->idClientePadrao(), 12);
    // Both partial codes belong to customers, so typing on must not have brought up a message so
    // far.
    EXPECT_TRUE(dialogos.shown().isEmpty());
    QTest::keyClick(ed, Qt::Key_3); // 123 belongs to another company
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Clientes não encontrada(o)!"));
    // The refusal resets edit, label and id together, so the id of the earlier match, 12, cannot
    // be saved by mistake.
    EXPECT_EQ(ed->text(), QString());
    EXPECT_EQ(f->lbCliente->text(), QString());
    EXPECT_EQ(f->idClientePadrao(), 0);
}

// Without the right, a refusing supervisor means no screen; with the ribbon's check nothing is asked.
TEST_F(TelaConfiguracao, PermissaoDeAcesso)
{
    apoio::insere({20, QStringLiteral("Joao"), QStringLiteral("JOAO"), QStringLiteral("321")});
    apoio::sessao(20, QStringLiteral("Joao"), QStringLiteral("JOAO"));
    // The refusal leaves the constructor as core::Abort, so there is no half-built form to show or
    // delete.
    EXPECT_THROW(TfrmConfiguracao(nullptr, -1), core::Abort);
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].className, QStringLiteral("core::TfrmConfirmacaoSenha"));
    dialogos.clear();
    core::ArgumentosTela a;
    // User 20 still lacks the right; naming it as already verified is what skips the supervisor's
    // password.
    a.permissaoVerificada = QStringLiteral("b_acesso_configuracao");
    TfrmConfiguracao f(nullptr, -1, a);
    EXPECT_TRUE(dialogos.shown().isEmpty());
    // User 10 has the right, so the plain constructor must not ask either.
    apoio::sessao(10, QStringLiteral("Maria"), QStringLiteral("MARIA"));
    TfrmConfiguracao g(nullptr, 3);
    EXPECT_TRUE(dialogos.shown().isEmpty());
    g.show();
    EXPECT_EQ(g.pgPrincipal->currentWidget(), g.pagina(QStringLiteral("Geral")));
}

// Switching CNPJ to CPF re-masks the stored digits.
TEST_F(TelaConfiguracao, EmpresaTrocaCNPJPorCPF)
{
    auto f = abre();
    EXPECT_EQ(f->edCNPJ->text(), QStringLiteral("12.345.678/0001-95"));
    f->cbTipoEmp->setCurrentIndex(1);
    // The mask keeps the first 11 of the 14 digits: 12345678000195 becomes 123.456.780-00. The
    // text is only reformatted here, not checked as a CPF.
    EXPECT_EQ(f->edCNPJ->text(), core::Ajusta_Valor_Mask(QStringLiteral("12.345.678/0001-95"), QStringLiteral("999.999.999-99")));
    EXPECT_EQ(f->edCNPJ->text(), QStringLiteral("123.456.780-00"));
}

// A CEP whose city has no IBGE code fills the address, then warns; a CEP holding a quote is harmless.
TEST_F(TelaConfiguracao, EmpresaCEP)
{
    // City 900 has no IBGE code and is the one the CEP leads to; city 901 has one and is chosen
    // later through the search.
    apoio::db().execRaw(QStringLiteral(
        "insert into paises (pai_001, pai_002) values (900, 'BRASIL'); "
        "insert into estados (est_001, est_003, pai_001) values (900, 'SC', 900); "
        "insert into cidades (cid_001, cid_002, cid_003, est_001) values (900, 'NOVA CIDADE', null, 900), "
        "(901, 'FLORIANOPOLIS', '4205407', 900); "
        "insert into ceps (cep_001, cep_002, cep_004, cid_001) values (900, '88000-001', 'RUA DAS FLORES', 900)"));
    auto f = abre();
    f->edCEP->setText(QStringLiteral("88000-001"));
    // Setting the text from code does not emit editingFinished, so the signal is sent by hand to
    // start the lookup.
    Q_EMIT f->edCEP->editingFinished();
    EXPECT_EQ(f->edEndereco->text(), QStringLiteral("RUA DAS FLORES"));
    EXPECT_EQ(f->edNomeCidade->text(), QStringLiteral("NOVA CIDADE"));
    EXPECT_EQ(f->edUF->text(), QStringLiteral("SC"));
    EXPECT_EQ(f->edCidade->text(), QStringLiteral("900"));
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text,
              QStringLiteral("A cidade selecionada não possui código de IBGE. Este é um campo obrigatório para SAT e NFCe!"));
    EXPECT_EQ(dialogos.shown()[0].title, QStringLiteral("Atenção"));

    dialogos.clear();
    // The quote must reach the query as part of the value. No CEP matches, so the address already
    // on the form stays and no message is shown.
    f->edCEP->setText(QStringLiteral("88'0-0001"));
    Q_EMIT f->edCEP->editingFinished();
    EXPECT_TRUE(dialogos.shown().isEmpty());
    EXPECT_EQ(f->edEndereco->text(), QStringLiteral("RUA DAS FLORES"));
    EXPECT_EQ(apoio::valor(QStringLiteral("select count(*) from ceps where cep_001 = 900")).toInt(), 1);

    f->edCidade->setText(QStringLiteral("7777"));
    Q_EMIT f->edCidade->editingFinished();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Cidade não encontrada(o)!"));
    EXPECT_EQ(f->edCidade->text(), QString());
    // The field of the row becomes null as well; otherwise the form would look empty while the old
    // city was saved.
    EXPECT_TRUE(f->qrEmpresa.value(QStringLiteral("cid_001")).isNull());

    dialogos.clear();
    // Stands in for the user in the search dialog: it checks that the inserted cities can be
    // listed, then sets Tag and valor_retorno as a choice of city 901. The cast relies on the
    // dialog being a TfrmBuscaRegistro, which the class name below confirms.
    dialogos.answerDialog([](QDialog *d) {
        auto *busca = static_cast<core::TfrmBuscaRegistro *>(d);
        EXPECT_GE(busca->qrBusca->rowCount(), 2);
        busca->Tag = 1;
        busca->valor_retorno = 901;
        return int(QDialog::Accepted);
    });
    f->btBuscaCidade->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].className, QStringLiteral("core::TfrmBuscaRegistro"));
    EXPECT_EQ(f->edCidade->text(), QStringLiteral("901"));
    EXPECT_EQ(f->edNomeCidade->text(), QStringLiteral("FLORIANOPOLIS"));
    // The IBGE code comes with the chosen city, so this time no warning follows: the search was
    // the only dialog.
    EXPECT_EQ(f->edIBGE->text(), QStringLiteral("4205407"));
    dialogos.clear();
    confirma(*f);
    EXPECT_EQ(f->result(), int(QDialog::Accepted)) << qPrintable(dialogos.texts().join(QLatin1Char('|')));
    // The CEP with the quote is saved just as typed, next to the street found by the earlier
    // lookup.
    EXPECT_EQ(apoio::valor(QStringLiteral("select cid_001 || ':' || cep_002 || ':' || cep_004 from empresas where emp_001 = 1"))
                  .toString(),
              QStringLiteral("901:88'0-0001:RUA DAS FLORES"));
}

// Interest type 3 is stored as chosen, and a row holding it opens with "Mora diária (R$)" enabled.
TEST_F(TelaConfiguracao, EmpresaTipoDeJurosComMora)
{
    {
        auto f = abre();
        EXPECT_FALSE(f->edMoraValor->isEnabled());
        EXPECT_FALSE(f->edMoraPercent->isEnabled());
        // Position 2 is interest type 3. It enables the amount and leaves the percentage disabled.
        f->cbTipoCalculoJuros->setCurrentIndex(2);
        EXPECT_TRUE(f->edMoraValor->isEnabled());
        EXPECT_FALSE(f->edMoraPercent->isEnabled());
        f->edMoraValor->setValue(1.25);
        confirma(*f);
        ASSERT_EQ(f->result(), int(QDialog::Accepted));
    }
    EXPECT_EQ(apoio::valor(QStringLiteral("select tipo_calculo_juros || ':' || juros_mora_valor from empresas where emp_001 = 1"))
                  .toString(),
              QStringLiteral("3:1.25"));
    auto f = abre();
    // The type is compared through the item's data because positions start at 0 and types at 1.
    EXPECT_EQ(f->cbTipoCalculoJuros->currentData().toInt(), 3);
    EXPECT_TRUE(f->edMoraValor->isEnabled());
    EXPECT_FALSE(f->edMoraPercent->isEnabled());
    EXPECT_TRUE(f->qrEmpresa.editando());
}

// An account that is no payable account of the company is cleared without stopping the screen.
TEST_F(TelaConfiguracao, EmpresaContaInexistenteEhLimpa)
{
    // The two accounts differ in their owner: 4712 belongs to company 1 and is accepted, 4711 to
    // company 2 and must be dropped.
    apoio::db().execRaw(QStringLiteral("delete from conta where id_conta in (4711, 4712); "
                                       "insert into conta (id_conta, id_empresa, descricao, b_pagar) values "
                                       "(4711, 2, 'DE OUTRA EMPRESA', true), (4712, 1, 'FORNECEDORES', true)"));
    apoio::db().execRaw(QStringLiteral("update empresas set id_conta_padrao_cpagar_nfe = 4712 where emp_001 = 1"));
    {
        auto f = abre();
        EXPECT_EQ(f->edIDContaPagarPadaraoNfe->text(), QStringLiteral("4712"));
        EXPECT_EQ(f->lbConta->text(), QStringLiteral("FORNECEDORES"));
    }
    apoio::db().execRaw(QStringLiteral("update empresas set id_conta_padrao_cpagar_nfe = 4711 where emp_001 = 1"));
    auto f = abre();
    // Clearing the account must not throw the row out of its edit state, or the confirmation below
    // could not save it.
    EXPECT_TRUE(f->qrEmpresa.editando());
    EXPECT_EQ(f->edIDContaPagarPadaraoNfe->text(), QString());
    EXPECT_EQ(ctl<QLineEdit>(*f, "edNFCeAguardar")->text(), QStringLiteral("1")); // later show steps ran
    confirma(*f);
    // The clearing is saved too: the column that held 4711 is null after the confirmation.
    EXPECT_TRUE(apoio::valor(QStringLiteral("select id_conta_padrao_cpagar_nfe from empresas where emp_001 = 1")).isNull());
}

// Receipt messages are cut to 40 characters when their edit is left; the minus key is swallowed in amounts.
TEST_F(TelaConfiguracao, MensagensEValores)
{
    auto f = abre();
    auto *msg = ctl<QLineEdit>(*f, "edMensagemCupomDelivery");
    msg->setText(QString(50, QLatin1Char('x')));
    // The cut happens on leaving the edit, so the signal is sent by hand; 50 characters must come
    // back as 40.
    Q_EMIT msg->editingFinished();
    EXPECT_EQ(msg->text().size(), 40);
    auto *valor = ctl<QDoubleSpinBox>(*f, "edValorCouvertFem");
    valor->setFocus();
    valor->setValue(5);
    QTest::keyClick(valor, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(valor->value(), 5.0);
    // The heading follows the item chosen in the navigation, even when that item is shown on a
    // page of another name, as "Catraca" is on "Geral".
    f->escolheCategoria(QStringLiteral("Equipamentos"), QStringLiteral("Catraca"));
    EXPECT_EQ(f->pnCabecalho->text(), QStringLiteral("Catraca"));
    EXPECT_EQ(f->pgPrincipal->currentWidget(), f->pagina(QStringLiteral("Geral")));
    f->escolheCategoria(QStringLiteral("Vendas"), QStringLiteral("Mobile(garçom)"));
    // isVisible also depends on the parents, so the page has to be chosen first. Only then does
    // the result speak for the group itself.
    EXPECT_FALSE(f->grConfigMobile->isVisible());
    ctl<QCheckBox>(*f, "CHServerMobi")->click();
    EXPECT_TRUE(f->grConfigMobile->isVisible());
    f->escolheCategoria(QStringLiteral("Integrações"), QStringLiteral("Delivery"));
    EXPECT_EQ(f->pgPrincipal->currentWidget(), f->pagina(QStringLiteral("InteDElivery")));
}

// The NFC-e series page shows the next number of the stored series, the series passed as a parameter.
TEST_F(TelaConfiguracao, SerieNfceMostraOProximoNumero)
{
    // Series numbers and ids differ, 3 against 1 and 4 against 2, so a lookup by id would not find
    // 57 or 900.
    apoio::db().execRaw(QStringLiteral("insert into series (id, serie, sequencial) values (1, 3, 57), (2, 4, 900)"));
    core::CriaArquivoConfig(arquivo());
    core::GravaStringConfig(QStringLiteral("CODSERIENFCE"), QStringLiteral("3"), arquivo());
    core::GravaBooelanConfig(QStringLiteral("CKUTILIZANFE"), true, arquivo());
    auto f = abre();
    f->escolheCategoria(QStringLiteral("Documentos Fiscais"), QStringLiteral("NF-e/NFC-e"));
    EXPECT_EQ(f->LblNumeroSeqNfce->text(), QStringLiteral("57"));
    // The number is looked up when the first tab is entered, so the test leaves it, changes the
    // series and comes back.
    f->pgcNFe->setCurrentIndex(1);
    // Joined into the SQL text, this would match every series and show a number. As a parameter it
    // is a series that does not exist, so the label is empty.
    ctl<QLineEdit>(*f, "CodSerieNfce")->setText(QStringLiteral("4' or '1'='1"));
    f->pgcNFe->setCurrentIndex(0);
    EXPECT_EQ(f->LblNumeroSeqNfce->text(), QString());
    ctl<QLineEdit>(*f, "CodSerieNfce")->setText(QStringLiteral("4"));
    // This time the series changed while the first tab was open, so the tab must be left and
    // entered again to refresh the label.
    f->pgcNFe->setCurrentIndex(1);
    f->pgcNFe->setCurrentIndex(0);
    EXPECT_EQ(f->LblNumeroSeqNfce->text(), QStringLiteral("900"));
}

// Automatic backup needs the dump tool: a missing one is reported and the box unchecked.
TEST_F(TelaConfiguracao, BackupAutomaticoSemPgDump)
{
    auto f = abre();
    ctl<QLineEdit>(*f, "edCaminhoPgDump")->setText(QStringLiteral("/nao/existe/pg_dump"));
    auto *ck = ctl<QCheckBox>(*f, "ckBackupAutomatico");
    // click() is used rather than setChecked because the check for the tool answers a user's
    // click.
    ck->click();
    ASSERT_EQ(dialogos.count(), 1);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("Não foi possível acessar o aplicativo pg_dump no caminho:\n/nao/existe/pg_dump!"));
    EXPECT_EQ(dialogos.shown()[0].icon, core::MsgIcon::Warning);
    EXPECT_FALSE(ck->isChecked());
    // An empty file is enough: the click only needs the path to exist and does not run the tool.
    QFile dump(dir.filePath(QStringLiteral("pg_dump")));
    ASSERT_TRUE(dump.open(QIODevice::WriteOnly));
    dump.close();
    ctl<QLineEdit>(*f, "edCaminhoPgDump")->setText(dump.fileName());
    ck->click();
    EXPECT_TRUE(ck->isChecked());
    // Still the one dialog from the missing tool, so the accepted path added none.
    EXPECT_EQ(dialogos.count(), 1);
}

// The SAT is set up again after a confirmation only when the terminal now uses it.
TEST_F(TelaConfiguracao, SATReiniciadoQuandoUtilizado)
{
    int chamadas = 0;
    // Counts the calls in place of the real start-up. The lambda refers to a local variable, which
    // is why TearDown empties the services.
    core::servicosMenu().inicializaSAT = [&] { ++chamadas; };
    {
        auto f = abre();
        confirma(*f);
    }
    // The first confirmation had the SAT switched off, so saving alone must not start it.
    EXPECT_EQ(chamadas, 0);
    auto f = abre();
    ctl<QCheckBox>(*f, "ckUtilizaSAT")->setChecked(true);
    confirma(*f);
    EXPECT_EQ(chamadas, 1);
}

// A printing row's "Configurar" opens the ESC/POS set-up of its logical printer; the drawer test opens the drawer
// on the port typed on the page.
TEST_F(TelaConfiguracao, LinhaDeImpressoraEGaveta)
{
    auto f = abre();
    // The set-up dialog is answered with Rejected, so this test stores no printer layout.
    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    f->findChild<QPushButton *>(QStringLiteral("btConfigurarSALAO"))->click();
    // First the notice that the set-up only matters in ESC/POS mode, then the set-up itself,
    // titled with the logical printer taken from the button.
    ASSERT_EQ(dialogos.count(), 2);
    EXPECT_EQ(dialogos.shown()[0].text, QStringLiteral("As configurações a seguir somente tem efeito para a impressora no modo ESC/POS!"));
    EXPECT_EQ(dialogos.shown()[1].title, QStringLiteral("Configuração de impressora ESC/POS - SALAO"));

    EXPECT_FALSE(f->btTestarGaveta->isEnabled());
    ctl<QCheckBox>(*f, "CKUTILIZAGAVETA")->click(); // enables the drawer group
    ASSERT_TRUE(f->btTestarGaveta->isEnabled());
    // The port is a plain file in the temporary directory, so the bytes sent to the drawer can be
    // read back.
    const QString porta = dir.filePath(QStringLiteral("gaveta.prn"));
    ctl<QComboBox>(*f, "CBPORTAIMPGAVETA")->setCurrentText(porta);
    f->cbModeloImpGaveta->setCurrentIndex(platform::ppEscPosEpson);
    f->btTestarGaveta->click();
    // ESC p 0 is the start of the ESC/POS drawer pulse. The length 3 is given because the last
    // byte is zero and would otherwise end the text early.
    EXPECT_TRUE(conteudo(porta).startsWith(QByteArray("\x1bp\x00", 3))) << qPrintable(dialogos.texts().join(QLatin1Char('|')));
}

// The path a printer warning gives is there: the ribbon's tab and button, the navigation's "Impressoras", the row of
// the logical printer with its modes and its "Configurar", which opens that printer's set-up.
TEST_F(TelaConfiguracao, APrinterWarningsPathLeadsToItsRow)
{
    // The warning quotes tab, button, navigation item and row by their captions. Renaming one of
    // them on the screen or in the menu means changing this text too, and the rest of the test
    // finds each by the same caption.
    const QString onde = OndeConfigurarImpressora(QStringLiteral("CAIXA"));
    EXPECT_TRUE(onde.contains(QStringLiteral(
        "\"8 - CONFIGURAÇÃO DO SISTEMA\" > \"CONFIGURAÇÃO PRINCIPAL\" > \"Impressoras\", na linha \"Caixa\"")))
        << onde.toStdString();
    for (const QString &parte : {QStringLiteral("\"Modo gráfico\""), QStringLiteral("\"ESC/POS (Serial)\""),
                                 QStringLiteral("\"Configurar\""), QStringLiteral("TCP:192.168.0.100:9100"),
                                 dir.filePath(QStringLiteral("impressao_caixa.txt"))})
        EXPECT_TRUE(onde.contains(parte)) << parte.toStdString() << " in " << onde.toStdString();

    // Tab, caption and form must match in the same menu entry; three separate hits in different
    // entries would not lead the user there.
    bool noMenu = false;
    for (const core::ItemMenu &i : core::itensMenu())
        noMenu = noMenu
                 || (i.aba == QStringLiteral("8 - CONFIGURAÇÃO DO SISTEMA") && i.legenda == QStringLiteral("CONFIGURAÇÃO PRINCIPAL")
                     && i.tela == QLatin1String("TfrmConfiguracao"));
    EXPECT_TRUE(noMenu);

    auto f = abre();
    const QList<QTreeWidgetItem *> impressoras = f->nbNavegacao->findItems(QStringLiteral("Impressoras"), Qt::MatchExactly | Qt::MatchRecursive);
    // The caption must be unique in the whole tree, sub-items included, or the path in the warning
    // would be ambiguous.
    ASSERT_EQ(impressoras.size(), 1);
    emit f->nbNavegacao->itemClicked(impressoras[0], 0);
    auto *configurar = f->findChild<QPushButton *>(QStringLiteral("btConfigurarCAIXA"));
    ASSERT_NE(configurar, nullptr);
    // Shows that the click led to the page that really holds the button, not just that the button
    // exists somewhere on the form.
    EXPECT_TRUE(f->pgPrincipal->currentWidget()->isAncestorOf(configurar));
    QGridLayout *grade = nullptr;
    // The rows have no object of their own, so the grid is found as the one that contains the
    // button; indexOf gives -1 for the others.
    for (QGridLayout *g : f->findChildren<QGridLayout *>())
        if (g->indexOf(configurar) >= 0)
            grade = g;
    ASSERT_NE(grade, nullptr);
    int linha = -1, coluna = -1, rs = 0, cs = 0;
    // The button's row links the parts: column 0 of that row holds the printer's label and column
    // 2 its printing modes.
    grade->getItemPosition(grade->indexOf(configurar), &linha, &coluna, &rs, &cs);
    auto *rotulo = qobject_cast<QLabel *>(grade->itemAtPosition(linha, 0)->widget());
    ASSERT_NE(rotulo, nullptr);
    EXPECT_EQ(rotulo->text(), QStringLiteral("Caixa"));
    QStringList modos;
    for (QRadioButton *r : grade->itemAtPosition(linha, 2)->widget()->findChildren<QRadioButton *>())
        modos << r->text();
    EXPECT_TRUE(modos.contains(QStringLiteral("Modo gráfico")) && modos.contains(QStringLiteral("ESC/POS (Serial)")))
        << modos.join(QLatin1Char('|')).toStdString();

    dialogos.answerDialog([](QDialog *) { return int(QDialog::Rejected); });
    configurar->click();
    ASSERT_FALSE(dialogos.shown().isEmpty());
    // The last dialog is compared because a notice comes before the set-up.
    EXPECT_EQ(dialogos.shown().last().title, QStringLiteral("Configuração de impressora ESC/POS - CAIXA"));
}

// The night-club document choice shows "C" as CPF and anything else as RG, and keeps the stored value unless chosen.
TEST_F(TelaConfiguracao, DocumentoDoClienteDaCasaNoturna)
{
    // "X" is neither of the two offered choices, so it tells whether confirming rewrites a value
    // that nobody chose.
    apoio::db().execRaw(QStringLiteral("update empresas set campo_doc_cliente_cnoturna = 'X' where emp_001 = 1"));
    {
        auto f = abre();
        EXPECT_EQ(f->cbCampoDocCliente->currentText(), QStringLiteral("RG"));
        confirma(*f);
    }
    EXPECT_EQ(apoio::valor(QStringLiteral("select campo_doc_cliente_cnoturna from empresas where emp_001 = 1")).toString(),
              QStringLiteral("X"));
    auto f = abre();
    f->cbCampoDocCliente->setCurrentIndex(0);
    // Changing the index from code does not emit activated, which Qt sends for a user's choice, so
    // it is sent by hand. Here position 0, CPF, is stored as "C".
    Q_EMIT f->cbCampoDocCliente->activated(0);
    confirma(*f);
    EXPECT_EQ(apoio::valor(QStringLiteral("select campo_doc_cliente_cnoturna from empresas where emp_001 = 1")).toString(),
              QStringLiteral("C"));
}

// The main form's certificate warning runs after the confirmation; its failure is shown with its own text and the
// confirmation still ends.
TEST_F(TelaConfiguracao, AvisoDoCertificadoComSeuErro)
{
    // Stands in for the certificate query and always fails, so that the text of its error can be
    // followed into the dialog.
    struct Falha : core::ValidadeCertificado {
        QDateTime CertDataVenc(const QString &, int) override { throw std::runtime_error("certificado ausente"); }
    } falha;
    core::servicosMenu().validadeCertificado = &falha;
    core::TfrmMenu menu;
    menu.cdsCFG.AbreXMLCFG();
    // The warning belongs to the main form, so one has to be registered with its settings loaded
    // before the screen confirms.
    core::setFrmMenu(&menu);
    auto f = abre();
    ctl<QLineEdit>(*f, "EDNFCENUMSERIECERTIFICADO")->setText(QStringLiteral("ABC123"));
    confirma(*f);
    // Cleared before the assertions: menu is local, and a failing ASSERT would return early and
    // leave the global pointing at a destroyed form.
    core::setFrmMenu(nullptr);
    EXPECT_EQ(f->result(), int(QDialog::Accepted));
    ASSERT_EQ(dialogos.count(), 2);
    // The question is dialog 0 and the failure is dialog 1. The exception's own text is set into
    // the fixed message, and the confirmation still counts as accepted.
    EXPECT_EQ(dialogos.shown()[1].text, QStringLiteral("Falha ao Verificar a validade do Certificado digital!!\n\nErro: "
                                                       "certificado ausente\n\nclique em OK para continuar!"));
    EXPECT_EQ(dialogos.shown()[1].icon, core::MsgIcon::Information);
}

// The company's CNPJ or CPF is checked with its check digits before anything is saved.
TEST_F(TelaConfiguracao, DocumentoDaEmpresaComDigitosVerificadores)
{
    // For 529.982.247 the weighted sum is 295, which leaves 9 on division by 11, so the first
    // digit is 11 - 9 = 2. The second sum, 347, leaves 6 and gives 5, so -25 passes and -24 fails.
    // Type 2 takes free text without a check.
    const struct {
        int tipo; // index of "Tipo": 0 CNPJ, 1 CPF, 2 Outros
        const char *documento;
        bool aceito;
    } casos[] = {
        {0, "11.222.333/0001-82", false}, {0, "11.222.333/0001-81", true}, {0, "11.111.111/1111-11", false},
        {1, "529.982.247-25", true},      {1, "529.982.247-24", false},    {2, "ISENTO 123", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.documento);
        // Taken anew for each case, because the accepted documents before it have changed the row.
        const QString antes = empresa();
        auto f = abre();
        // The type comes before the document: changing it re-masks whatever the edit holds and
        // would alter a document entered earlier.
        f->cbTipoEmp->setCurrentIndex(c.tipo);
        f->edCNPJ->setText(QString::fromLatin1(c.documento));
        dialogos.clear();
        confirma(*f);
        if (c.aceito) {
            EXPECT_FALSE(dialogos.messages().contains(QStringLiteral("CPF/CNPJ inválido"))) << dialogos.messages().join(u'|').toStdString();
            EXPECT_EQ(apoio::valor(QStringLiteral("select emp_004 from empresas where emp_001 = 1")).toString(),
                      QString::fromLatin1(c.documento));
        } else {
            // The list is compared whole: the question, then the refusal and nothing after it, so
            // the remaining steps of the save did not report anything.
            EXPECT_EQ(dialogos.messages(), (QStringList{QStringLiteral("Confirma as alterações?"), QStringLiteral("CPF/CNPJ inválido")}));
            EXPECT_EQ(empresa(), antes);
            // The refused document stays in the edit as typed, so that it can be corrected.
            EXPECT_EQ(f->edCNPJ->text(), QString::fromLatin1(c.documento));
        }
    }
}
